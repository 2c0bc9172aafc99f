#pragma once
// The two interfaces through which the X11 root view and its root pane talk, and nothing
// else: the view calls the pane through RootViewPeer (events, drawing, focus, drags);
// the pane asks the view for its window's services through RootPanePeer.
//
// Thread roles: the UI thread, except RootPanePeer::Invalidate, TakePendingRegion and
// OffsetPendingRegion [any].

#include "ui/Events.h"
#include "ui/Geometry.h"
#include "ui/Menu.h"
#include "ui/Pane.h"
#include "ui/Region.h"

typedef struct _cairo cairo_t;

namespace zorvanta::x11 {

class RootPanePeer;

class RootViewPeer {
public:
    // Attaching a second peer, or null, is a programming error and stops the program.
    virtual void AttachPeer(RootPanePeer* peer) = 0;
    virtual void DetachPeer(RootPanePeer* peer) = 0;
    // Positions in the view's pixels. Answer whether the event was used.
    virtual bool OnMouseEvent(const Zorvanta::MouseEvent& e) = 0;
    virtual bool OnKeyEvent(const Zorvanta::KeyEvent& e) = 0;
    // Paints rect of the tree into cr, which is clipped to the damaged area.
    virtual void OnDraw(cairo_t* cr, Zorvanta::Rect rect) = 0;
    virtual void OnFocus(bool focused) = 0;
    virtual bool OnDragEvent(Zorvanta::DragEvent& e) = 0;
    // The view's size changed to bounds (origin 0, 0).
    virtual void OnBoundsChanged(const Zorvanta::Rect& bounds) { (void)bounds; }
    // Another client destroyed the view's window (a host closing its own): the tree goes,
    // the view stays as an empty object until its owner deletes it.
    virtual void OnWindowDestroyed() {}

protected:
    ~RootViewPeer() = default;
};

class RootPanePeer {
public:
    virtual ~RootPanePeer() = default;
    // [any]
    virtual void Invalidate(const Zorvanta::Rect& r) = 0;
    virtual Zorvanta::Rect Bounds() = 0;
    // The chosen item's index, −1 when none was chosen.
    virtual int ShowMenu(const Zorvanta::MenuItemList& items, const Zorvanta::Rect& r) = 0;
    // The view object.
    virtual void* SystemWindow() = 0;
    // Kind 1 asks "NO" or "YES" and answers true for "YES"; other kinds show "OK".
    virtual bool Alert(const char* title, const char* message, int kind) = 0;
    virtual void SetCursor(Zorvanta::Pane::Cursor cursor) = 0;
    virtual bool DragFile(const char* path) = 0;
    virtual void RequestFocus() = 0;
    virtual void ReleaseFocus() = 0;
    virtual bool StartDrag(Zorvanta::ClipData* data) = 0;
    // The attached pane is being destroyed without having been detached first; the view
    // must forget it.
    virtual void PeerDestroyed(RootViewPeer* pane) = 0;

    // The area other threads asked to repaint since the last drain: taken and emptied in
    // one step, or moved [any].
    virtual Zorvanta::Region TakePendingRegion() { return Zorvanta::Region(); }
    virtual void OffsetPendingRegion(int dx, int dy) { (void)dx, (void)dy; }
    // Paints what is waiting now rather than at the end of the loop's turn.
    virtual void PaintNow() {}
    // A context over the view's back buffer with its origin at origin, copied to the
    // window when deleted; null without a back buffer.
    virtual Zorvanta::GraphicsContext* CreateGraphics(Zorvanta::Point origin)
    {
        (void)origin;
        return nullptr;
    }
};

} // namespace zorvanta::x11
