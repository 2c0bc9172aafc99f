/*
 * Joins a pane tree to the view that shows it: input, drawing and focus come down from the view
 * into RootPane, and the tree's requests go up through mPeer. AttachPeer must come first, since it
 * creates the tree at the view's bounds and starts the ticks; DetachPeer undoes both. With no
 * peer, requests to the view do nothing and answer null, false, 0, -1 or an empty region.
 */
#include "ui/linux/X11RootPane.h"

#include "base/Assert.h"
#include "ui/GraphicsContext.h"
#include "ui/UiThread.h"
#include "platform/x11/WindowSystem.h"
#include "ui/linux/Toolkit.h"

using namespace Zorvanta;

namespace zorvanta::x11 {

X11RootPane::X11RootPane() = default;

X11RootPane::~X11RootPane()
{
    // DetachPeer clears mPeer, so the pointer is kept in a local for telling the view afterwards.
    // After a proper detach mPeer is null and nothing happens here.
    if (RootPanePeer* peer = mPeer) {
        DetachPeer(peer);
        peer->PeerDestroyed(this);
    }
}

void X11RootPane::AttachPeer(RootPanePeer* peer)
{
    ZV_ASSERT(mPeer == nullptr);
    ZV_ASSERT(peer != nullptr);
    mPeer = peer;
    Toolkit::AttachRoot(this);
    Create(nullptr, peer->Bounds());
}

void X11RootPane::DetachPeer(RootPanePeer* peer)
{
    // A stranger or a repeated detach is ignored, so a view that has been replaced cannot tear
    // down the tree of the current one.
    if (!peer || peer != mPeer)
        return;
    Destroy();
    Toolkit::DetachRoot(this);
    mPeer = nullptr;
    mCapture = false;
    mInside = false;
}

bool X11RootPane::OnMouseEvent(const MouseEvent& e)
{
    UiThread::Record();
    const bool inside = Frame().Contains(e.position);
    auto deliver = [this](const MouseEvent& event, int type) {
        MouseEvent copy(event);
        copy.type = type;
        OnMouse(copy);
    };
    // Example: a captured drag crosses the edge. The first event outside sends a leave and then
    // the drag itself; later ones send the drag alone. Without capture they stop after the leave.
    if (inside && !mInside) {
        mInside = true;
        if (e.type != kMouseEnter)
            deliver(e, kMouseEnter);
    } else if (!inside && mInside) {
        mInside = false;
        if (e.type != kMouseLeave)
            deliver(e, kMouseLeave);
    }
    // A leave outside the bounds is delivered too, so the panes under the pointer hear it.
    if (inside || mCapture || e.type == kMouseLeave)
        deliver(e, e.type);
    return true;
}

bool X11RootPane::OnKeyEvent(const KeyEvent& e)
{
    UiThread::Record();
    KeyEvent copy(e);
    return OnKey(copy);
}

void X11RootPane::OnDraw(cairo_t* cr, Rect rect)
{
    // The bounds follow the view before clipping, since Frame() below is the clip; the damage
    // rectangle narrows it further.
    if (mPeer)
        setBoundsNoInvalidate(mPeer->Bounds());
    GraphicsContext gc(cr, rect);
    Ref<Font> standard = Font::Create("Helvetica Neue", "9pt", Font::Style(-1));
    AutoTool<Font> font(gc, standard.get());
    gc.SetClipping(Region(Frame()));
    gc.IntersectClipping(rect);
    AllowOpaqueDrawing();
    Draw(gc);
}

void X11RootPane::OnFocus(bool focused) { HandleWindowFocus(focused); }

void X11RootPane::OnBoundsChanged(const Rect& bounds) { setBoundsNoInvalidate(bounds); }

void X11RootPane::OnWindowDestroyed()
{
    // The peer stays attached: the view still exists and detaches later through setPeer.
    Destroy();
    mCapture = false;
    mInside = false;
}

void X11RootPane::Destroy()
{
    // A host may take the editor down from its own thread.
    WindowSystem* system = Toolkit::System();
    if (system && !system->OnUiThread()) {
        system->RunSync([this] { RootPane::Destroy(); });
        return;
    }
    RootPane::Destroy();
}

void X11RootPane::AddPane(Pane* subpane)
{
    RootPane::AddPane(subpane);
    // What is added to the root (an editor) shows at once, not at the end of the turn.
    if (mPeer) {
        mPeer->Invalidate(Bounds());
        mPeer->PaintNow();
    }
}

Region X11RootPane::moveInvalidRegion() { return mPeer ? mPeer->TakePendingRegion() : Region(); }

void X11RootPane::offsetInvalidRegionBy(int dx, int dy)
{
    if (mPeer)
        mPeer->OffsetPendingRegion(dx, dy);
}

GraphicsContext* X11RootPane::create_graphics_with_offset(Point offset)
{
    return mPeer ? mPeer->CreateGraphics(offset) : nullptr;
}

bool X11RootPane::OnDragEvent(DragEvent& e)
{
    const bool accepted = OnDragging(e);
    // The view's drag session swallows the mouse release, so a capture from the press that began
    // the drag is dropped here.
    if (e.action == kDragEnded)
        turn_mouse_tracking_off();
    return accepted;
}

void X11RootPane::turn_mouse_tracking_on()
{
    mCapture = true;
    RootPane::turn_mouse_tracking_on();
}

void X11RootPane::turn_mouse_tracking_off()
{
    RootPane::turn_mouse_tracking_off();
    mCapture = false;
}

int X11RootPane::peerShowMenu(const MenuItemList& items, Rect& r)
{
    if (!mPeer)
        return -1;
    const int chosen = mPeer->ShowMenu(items, r);
    // A capture left over from before the menu would keep letting events outside the bounds into
    // the tree.
    turn_mouse_tracking_off();
    return chosen;
}

void X11RootPane::SetCursor(Cursor cursor)
{
    if (mPeer)
        mPeer->SetCursor(cursor);
}

void X11RootPane::peerInvalidate(const Rect& r)
{
    if (mPeer)
        mPeer->Invalidate(r);
}

void X11RootPane::peerRequestFocus()
{
    if (mPeer)
        mPeer->RequestFocus();
}

void X11RootPane::peerReleaseFocus()
{
    if (mPeer)
        mPeer->ReleaseFocus();
}

void* X11RootPane::systemWindow() { return mPeer ? mPeer->SystemWindow() : nullptr; }

int X11RootPane::Alert(const char* title, const char* message, int kind)
{
    return mPeer && mPeer->Alert(title, message, kind) ? 1 : 0;
}

bool X11RootPane::DragFile(const char* path) { return mPeer && mPeer->DragFile(path); }

bool X11RootPane::StartDrag(ClipData* data) { return mPeer && mPeer->StartDrag(data); }

void X11RootPane::CreateChild(Pane* p, const Rect& r)
{
    if (!p)
        return;
    p->Create(this, r);
    p->Invalidate();
}

} // namespace zorvanta::x11
