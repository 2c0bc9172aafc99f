#pragma once
// zorvanta::x11::X11RootPane: the root pane of a tree shown in an X11 root view.
//
// It receives the view's events through its RootViewPeer facet (GetPeer), records the UI
// thread, keeps the mouse capture and the pointer's inside flag, and answers the root's
// platform operations by asking the view (RootPanePeer). While attached, the toolkit's
// loop ticks its timers every 10 ms.
//
// Mouse events: entering or leaving the root's bounds first delivers a synthesised enter
// or leave; outside the bounds only the leave itself and captured events reach the tree,
// so a drag that leaves the view goes on after one leave.
//
// Repaints that other threads ask for wait in the view's pending region until the UI
// thread drains it; moveInvalidRegion and offsetInvalidRegionBy work on it under its lock.
// A subpane added to the root is painted at once. Outside the paint path
// create_graphics_with_offset gives a context over the view's back buffer (null without
// one).
//
// Thread roles: UI thread only, except Destroy (any thread: it runs on the UI thread and
// waits), moveInvalidRegion and offsetInvalidRegionBy [any].

#include "ui/RootPane.h"
#include "ui/linux/Peers.h"

namespace zorvanta::x11 {

class X11RootPane : public Zorvanta::RootPane, public RootViewPeer {
public:
    X11RootPane();
    ~X11RootPane() override;

    // The facet the view attaches to.
    RootViewPeer* GetPeer() { return this; }
    RootPanePeer* Peer() const { return mPeer; }

    // RootViewPeer.
    void AttachPeer(RootPanePeer* peer) override;
    void DetachPeer(RootPanePeer* peer) override;
    bool OnMouseEvent(const Zorvanta::MouseEvent& e) override;
    bool OnKeyEvent(const Zorvanta::KeyEvent& e) override;
    void OnDraw(cairo_t* cr, Zorvanta::Rect rect) override;
    void OnFocus(bool focused) override;
    bool OnDragEvent(Zorvanta::DragEvent& e) override;
    void OnBoundsChanged(const Zorvanta::Rect& bounds) override;
    void OnWindowDestroyed() override;

    // The tree.
    void Destroy() override;
    void AddPane(Zorvanta::Pane* subpane) override;

    // The pending region of other threads' repaints.
    Zorvanta::Region moveInvalidRegion();
    void offsetInvalidRegionBy(int dx, int dy);

    // The root's platform operations.
    using RootPane::OnDraw;
    Zorvanta::GraphicsContext* create_graphics_with_offset(Zorvanta::Point offset) override;
    using RootPane::peerShowMenu;
    bool CaptureMouse() const override { return mCapture; }
    void turn_mouse_tracking_on() override;
    void turn_mouse_tracking_off() override;
    bool AllowOpaqueDrawing() override { return false; }
    int peerShowMenu(const Zorvanta::MenuItemList& items, Zorvanta::Rect& r) override;
    void SetCursor(Cursor cursor) override;
    void peerInvalidate(const Zorvanta::Rect& r) override;
    void peerRequestFocus() override;
    void peerReleaseFocus() override;
    void* systemWindow() override;
    int Alert(const char* title, const char* message, int kind) override;
    bool DragFile(const char* path) override;
    bool StartDrag(Zorvanta::ClipData* data) override;

    // Makes p a child of the root at r and repaints it.
    void CreateChild(Zorvanta::Pane* p, const Zorvanta::Rect& r);

private:
    RootPanePeer* mPeer = nullptr;
    bool mCapture = false;
    bool mInside = false;
};

} // namespace zorvanta::x11
