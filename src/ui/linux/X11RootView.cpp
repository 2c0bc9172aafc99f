/*
 * Shows a pane tree in one window: it gathers damage, paints it into a back buffer, copies that to
 * the window, and turns window events into the pane's mouse, key, focus and drag calls. Damage
 * from the UI thread goes to mDamage; other threads add to mPending under mPendingLock and wake
 * the loop, and FlushRepaint joins the two. An open EditField is drawn over the tree and takes
 * input ahead of it, and a running drag session takes mouse and key events ahead of both. After
 * WindowDestroyed the object stays as an empty shell with mGone set.
 */
#include "ui/linux/X11RootView.h"

#include "base/Assert.h"
#include "platform/x11/UriList.h"
#include "ui/GraphicsContext.h"
#include "ui/linux/AlertWindow.h"
#include "ui/linux/ClipData.h"
#include "ui/linux/EditField.h"
#include "ui/linux/MenuWindow.h"
#include "ui/linux/Toolkit.h"

#include <cairo.h>

#include <cstdio>

using namespace Zorvanta;

namespace zorvanta::x11 {

namespace {

WindowSystem& ToolkitSystem()
{
    WindowSystem* system = Toolkit::System();
    ZV_ASSERT(system != nullptr);
    return *system;
}

std::vector<Rect> RectsOf(const Region& region)
{
    std::vector<Rect> rects;
    cairo_region_t* shape = region.Shape();
    const int n = cairo_region_num_rectangles(shape);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(shape, i, &r);
        rects.emplace_back(r.x, r.y, r.width, r.height);
    }
    return rects;
}

// The image that follows the pointer during a drag.
class DragImageWindow : public PaintedWindow {
public:
    DragImageWindow(WindowSystem& system, Bitmap& image, Point screen)
        : PaintedWindow(system, WindowKind::Popup, Rect(screen.x, screen.y, image.Width(), image.Height())),
          mImage(&image)
    {
    }

protected:
    void Paint(GraphicsContext& gc) override
    {
        gc.FillRect(Rect(0, 0, mImage->Width(), mImage->Height()), Color(0xFF, 0xFF, 0xFF));
        gc.DrawBitmap(Point(0, 0), mImage.get());
    }
    void OnEvent(WindowEvent&) override {}

private:
    Ref<Bitmap> mImage;
};

// A context over the back buffer outside the paint path; what its clip allows it to
// draw goes to the window when it is deleted.
class BufferGraphics final : public GraphicsContext {
public:
    BufferGraphics(X11RootView& view, std::weak_ptr<X11RootView*> alive, cairo_t* cr, const Rect& bounds)
        : GraphicsContext(cr, bounds, true), mView(view), mAlive(std::move(alive)), mBounds(bounds)
    {
    }
    // Runs before the base destructor, while the context can still be asked for its clip. The weak
    // pointer guards mView, which may have been deleted while the caller held the context.
    ~BufferGraphics() override
    {
        if (!mAlive.lock())
            return; // the view went first
        Region area;
        GetClipping(area);
        area.Intersect(Region(mBounds));
        mView.PresentArea(area);
    }

private:
    X11RootView& mView;
    std::weak_ptr<X11RootView*> mAlive;
    Rect mBounds;
};

} // namespace

// State of one drag, alive only inside RunDrag: HandleDragSession updates it from events, and done
// ends the nested loop. position is in the view's pixels; place stays Ours when no drag to other
// programs was begun.
struct X11RootView::DragSession {
    Ref<X11ClipData> clip;
    std::unique_ptr<DragImageWindow> image;
    bool entered = false;
    bool done = false;
    bool took = false; // a target took the drop
    bool outside = false; // another program may take it
    DragPlace place = DragPlace::Ours;
    Point position;
};

namespace {

// How long another program may take to say it has the drop.
constexpr int kDropAnswerMs = 5000;
// The drag image sits beside the pointer, so that the window under it stays findable.
constexpr int kImageOffset = 8;

// What a drag of clip offers other programs: its typed items under their names (the
// toolkit's text types under the MIME names too) and its files as a URI list.
std::vector<DragOffer> OffersOf(const X11ClipData& clip)
{
    // Bytes are passed on as they are; only names differ. A clip with one file and one item of
    // type public.plain-text gives two offers, the URI list first and then text/plain.
    std::vector<DragOffer> offers;
    if (!clip.Files().empty())
        offers.push_back({kUriListType, UriListFromPaths(clip.Files())});
    for (const auto& [type, bytes] : clip.Items()) {
        if (type == "public.utf8-plain-text") {
            for (const char* mime : kUtf8TextTypes)
                offers.push_back({mime, bytes});
        } else if (type == "public.plain-text") {
            offers.push_back({"text/plain", bytes});
        } else {
            offers.push_back({type, bytes});
        }
    }
    return offers;
}

} // namespace

X11RootView::X11RootView(unsigned long parent, int width, int height, const char* title)
    : X11RootView(ToolkitSystem(), parent, width, height, title)
{
}

X11RootView::X11RootView(WindowSystem& system, unsigned long parent, int width, int height, const char* title)
    : mSystem(system), mAlive(std::make_shared<X11RootView*>(this))
{
    const WindowKind kind = parent ? WindowKind::Child : WindowKind::TopLevel;
    mWindow = system.CreateWindow(kind, parent, WinRect {0, 0, width, height}, title, this);
    mBuffer.Resize(width, height);
    Toolkit::AddView(this);
}

X11RootView::~X11RootView()
{
    // The pane goes first, while the window still exists for it to call. mWindow is 0 when another
    // client has destroyed the window, so it is not destroyed twice.
    setPeer(nullptr);
    Toolkit::RemoveView(this);
    if (mWindow)
        mSystem.DestroyWindow(mWindow);
}

void X11RootView::setPeer(RootViewPeer* pane)
{
    // The old pane lets go before mPane changes. mPane is set ahead of AttachPeer, which calls
    // back into the view for its bounds while it creates the tree.
    if (mPane)
        mPane->DetachPeer(this);
    mPane = pane;
    if (mPane) {
        mPane->AttachPeer(this);
        Invalidate(Bounds());
    }
}

void X11RootView::PeerDestroyed(RootViewPeer* pane)
{
    if (mPane == pane)
        mPane = nullptr;
}

unsigned long X11RootView::NativeWindow() const { return mSystem.NativeId(mWindow); }

void X11RootView::Show()
{
    if (mGone)
        return;
    mSystem.ShowWindow(mWindow);
    Invalidate(Bounds());
}

void X11RootView::SetSize(int width, int height)
{
    if (mGone)
        return;
    // The position is kept. Resizing at once makes a later resize event of the same size fall out
    // at Resize's first test.
    const WinRect g = mSystem.Geometry(mWindow);
    mSystem.SetGeometry(mWindow, WinRect {g.x, g.y, width, height});
    Resize(width, height);
}

void X11RootView::Resize(int width, int height)
{
    if (width == mBuffer.Width() && height == mBuffer.Height())
        return;
    // Bounds reads the buffer's size, so the buffer changes before the damage is added and the
    // pane is told.
    mBuffer.Resize(width, height);
    Invalidate(Bounds());
    if (mPane)
        mPane->OnBoundsChanged(Bounds());
}

void X11RootView::WindowDestroyed()
{
    {
        // Other threads look at mRequestsDropped under the lock, not at mGone, which belongs to
        // the UI thread.
        std::lock_guard<std::mutex> guard(mPendingLock);
        mRequestsDropped = true;
        mPending.Empty();
        mDrainAsked = false;
    }
    mGone = true;
    mWindow = 0;
    mField = nullptr;
    if (mDrag)
        mDrag->done = true;
    mBuffer.Resize(0, 0);
    mDamage.Empty();
    if (mPane)
        mPane->OnWindowDestroyed();
}

Rect X11RootView::Bounds() { return Rect(0, 0, mBuffer.Width(), mBuffer.Height()); }

// Painting.

void X11RootView::Invalidate(const Rect& r)
{
    if (mSystem.OnUiThread()) {
        if (!mGone)
            mDamage.Union(Region(r));
        return;
    }
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(mPendingLock);
        if (mRequestsDropped)
            return;
        mPending.Union(Region(r));
        // One wake serves all requests up to the next flush. If three threads ask in that time,
        // mPending grows three times, but mDrainRequests rises by 1 and Wake is called once. An
        // empty rectangle alone wakes nothing.
        if (!mDrainAsked && !mPending.IsEmpty()) {
            mDrainAsked = true;
            ++mDrainRequests;
            wake = true;
        }
    }
    if (wake)
        mSystem.Wake();
}

Region X11RootView::TakePendingRegion()
{
    std::lock_guard<std::mutex> guard(mPendingLock);
    // mDrainAsked stays set, which is how FlushRepaint learns that somebody took the region.
    Region taken(mPending);
    mPending.Empty();
    return taken;
}

void X11RootView::OffsetPendingRegion(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    std::lock_guard<std::mutex> guard(mPendingLock);
    mPending.Offset(dx, dy);
}

Region X11RootView::PendingRegion()
{
    std::lock_guard<std::mutex> guard(mPendingLock);
    return mPending;
}

unsigned long X11RootView::DrainRequests()
{
    std::lock_guard<std::mutex> guard(mPendingLock);
    return mDrainRequests;
}

void X11RootView::FlushRepaint()
{
    Region damage;
    bool drained = false;
    {
        std::lock_guard<std::mutex> guard(mPendingLock);
        // Flag and region are cleared under one lock, so a request that arrives later asks for a
        // new wake.
        drained = mDrainAsked;
        mDrainAsked = false;
        damage.Copy(mPending);
        mPending.Empty();
    }
    // The region was taken after the drain was asked for: what it held is unknown now.
    if (drained && damage.IsEmpty())
        damage = Region(Bounds());
    // mDamage is emptied before painting, so that what a pane invalidates while it draws is kept
    // for the next flush.
    damage.Union(mDamage);
    mDamage.Empty();
    Paint(damage);
}

void X11RootView::Paint(const Region& area)
{
    Region damage(area);
    damage.Intersect(Region(Bounds()));
    if (damage.IsEmpty() || mGone)
        return;
    // The clip keeps the exact rectangles while the pane gets their bounding box. Damage of (0, 0,
    // 10, 10) and (90, 90, 10, 10) calls OnDraw with (0, 0, 100, 100), yet only 200 pixels change
    // and are sent.
    const std::vector<Rect> rects = RectsOf(damage);
    cairo_t* cr = mBuffer.Begin(rects);
    if (!cr)
        return;
    // Whatever no pane paints stays black rather than showing what was there before.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    if (mPane)
        mPane->OnDraw(cr, damage.BoundingRect());
    if (mField) {
        GraphicsContext gc(cr, damage.BoundingRect());
        mField->Draw(gc);
    }
    cairo_destroy(cr);
    mBuffer.Present(mSystem, mWindow, rects);
}

GraphicsContext* X11RootView::CreateGraphics(Point origin)
{
    if (mGone || !mWindow)
        return nullptr;
    const Rect bounds = Bounds();
    // The clip is the whole view, not the damage, and nothing is cleared: the caller draws over
    // the present picture and deletes the context to show it.
    cairo_t* cr = mBuffer.Begin({bounds});
    if (!cr)
        return nullptr;
    auto* gc = new BufferGraphics(*this, mAlive, cr, bounds);
    gc->SetOrigin(origin.x, origin.y);
    return gc;
}

void X11RootView::PresentArea(const Region& area)
{
    if (mGone || area.IsEmpty())
        return;
    mBuffer.Present(mSystem, mWindow, RectsOf(area));
    mSystem.Flush();
}

uint32_t X11RootView::BufferPixel(int x, int y) const { return mBuffer.Pixel(x, y); }

// Events.

void X11RootView::OnWindowEvent(WindowId, WindowEvent& e)
{
    switch (e.kind) {
    case WindowEvent::kExpose:
        // The back buffer holds the picture; what is still to be painted comes at the end
        // of the turn.
        mBuffer.Present(mSystem, mWindow, {Rect(e.area.x, e.area.y, e.area.width, e.area.height)});
        return;
    case WindowEvent::kResized:
        Resize(e.area.width, e.area.height);
        return;
    case WindowEvent::kMoved:
        OffsetPendingRegion(e.x, e.y);
        return;
    case WindowEvent::kDestroyed:
        WindowDestroyed();
        return;
    case WindowEvent::kFocusIn:
    case WindowEvent::kFocusOut:
        mWindowFocused = e.kind == WindowEvent::kFocusIn;
        // While the field is open the tree already counts the view as unfocused.
        if (mPane && !mField)
            mPane->OnFocus(mWindowFocused);
        return;
    case WindowEvent::kCloseRequest:
        // The view does not close itself; without a handler the request is dropped.
        if (onCloseRequest)
            onCloseRequest();
        return;
    case WindowEvent::kMouse:
        if (mDrag)
            HandleDragSession(e);
        else
            HandleMouse(e);
        return;
    case WindowEvent::kKey:
        if (mDrag)
            HandleDragSession(e);
        else
            HandleKey(e);
        return;
    case WindowEvent::kDrag: {
        if (!mPane)
            return;
        X11DragEvent drag(e.type, Point(e.x, e.y), e.drop);
        e.accepted = mPane->OnDragEvent(drag);
        return;
    }
    }
}

void X11RootView::HandleMouse(WindowEvent& e)
{
    const Point position(e.x, e.y);
    // A click in the view takes the keyboard, as a click in a window does.
    if (e.type == kMouseDown && !mSystem.HasFocus(mWindow))
        mSystem.RequestFocus(mWindow);
    // While the field is tracking it also gets events outside its frame. Other events outside go
    // on to the panes, even with the field open.
    if (mField && (mField->Tracking() || mField->Frame().Contains(position))) {
        mField->Mouse(e.type, position, e.modifiers, e.clicks);
        return;
    }
    if (!mPane)
        return;
    MouseEvent m(e.type, position, 0, e.modifiers, MouseButtons::None, 0, 0);
    switch (e.type) {
    case kMouseDown:
        m.buttons = e.buttons;
        m.button = static_cast<MouseButtons>(e.button);
        m.clickCount = e.clicks;
        break;
    case kMouseDrag:
        m.buttons = e.buttons;
        break;
    case kMouseUp:
        m.button = static_cast<MouseButtons>(e.button);
        break;
    case kMouseWheel:
        if (e.wheel == 0)
            return;
        m.wheelDelta = e.wheel;
        break;
    // X11RootPane tests the position against its frame, so a leave at (5, 5) would count as
    // inside; (-1, -1) does not.
    case kMouseLeave:
        // The pointer is gone from every pane, wherever the server says it left.
        if (Bounds().Contains(position))
            m.position = Point(-1, -1);
        break;
    default:
        break;
    }
    // mLastMouse counts only during this call, so a menu or drag started from a mouse handler
    // opens at the pointer and one started elsewhere uses its fallback place.
    mHasMouse = true;
    mLastMouse = m.position;
    mPane->OnMouseEvent(m);
    mHasMouse = false;
}

void X11RootView::HandleKey(WindowEvent& e)
{
    // The field gets keys with negative codes too, together with the text; the tree does not.
    if (mField) {
        mField->Key(e.type, e.key, e.text, e.modifiers);
        return; // the field may be gone now
    }
    if (!mPane || e.key < 0)
        return;
    KeyEvent k(e.type, e.key, e.modifiers);
    mPane->OnKeyEvent(k);
}

// Services of the root pane.

Point X11RootView::ScreenPoint(Point viewPoint) const
{
    int x = viewPoint.x, y = viewPoint.y;
    mSystem.ToScreen(mWindow, x, y);
    return Point(x, y);
}

int X11RootView::ShowMenu(const MenuItemList& items, const Rect& r)
{
    // With no mouse event at hand, r = (10, 20, 80, 16) puts the menu at (10, 36) in the view, the
    // rectangle's lower left corner.
    if (mGone)
        return -1;
    // The menu opens at the mouse event being handled, else below the rectangle.
    const Point at = mHasMouse ? mLastMouse : Point(r.x, r.y + r.height);
    const Point screen = ScreenPoint(at);
    return RunPopupMenu(mSystem, items, screen.x, screen.y);
}

bool X11RootView::Alert(const char* title, const char* message, int kind)
{
    if (mGone)
        return false;
    const Rect b = Bounds();
    const Point centre = ScreenPoint(Point(b.width / 2, b.height / 2));
    return RunAlert(mSystem, title, message, kind, centre.x, centre.y);
}

void X11RootView::SetCursor(Pane::Cursor cursor)
{
    if (static_cast<int>(cursor) == mCursor || mGone)
        return;
    mCursor = static_cast<int>(cursor);
    PointerShape shape = PointerShape::Arrow;
    switch (cursor) {
    case Pane::kClosedHandCursor:
        shape = PointerShape::Grabbing;
        break;
    case Pane::kResizeLeftRightCursor:
        shape = PointerShape::ResizeLeftRight;
        break;
    case Pane::kDragCopyCursor:
        shape = PointerShape::Copy;
        break;
    default:
        break;
    }
    mSystem.SetCursor(mWindow, shape);
}

void X11RootView::RequestFocus()
{
    if (mGone)
        return;
    // With the focus already here no change event is due, so the tree is told directly. While a
    // field is open it keeps the keys, and the tree hears nothing.
    if (mSystem.HasFocus(mWindow)) {
        if (mPane && !mField)
            mPane->OnFocus(true);
        return;
    }
    // Refused, the tree keeps the focus it had: it moves only when the window gains it.
    if (!mSystem.RequestFocus(mWindow))
        std::fprintf(stderr, "kavelin: window %lu refused the keyboard focus\n", NativeWindow());
}

void X11RootView::ReleaseFocus()
{
    if (mSystem.HasFocus(mWindow))
        mSystem.ReleaseFocus(mWindow);
}

// The in-place field.

void X11RootView::OpenField(EditField* field)
{
    if (!field || field == mField)
        return;
    if (mField)
        Invalidate(mField->Frame());
    // Replacing one field by another does not repeat OnFocus(false). The view does not own the
    // field: its owner must call CloseField before deleting it.
    const bool wasOpen = mField != nullptr;
    mField = field;
    if (mPane && !wasOpen)
        mPane->OnFocus(false);
    Invalidate(field->Frame());
}

void X11RootView::CloseField(EditField* field)
{
    if (!field || field != mField)
        return;
    Invalidate(field->Frame());
    // Cleared before OnFocus, so the tree's reaction already finds no open field. If the window
    // lost the focus meanwhile, the tree is told at the next focus-in event instead.
    mField = nullptr;
    if (mPane && mSystem.HasFocus(mWindow))
        mPane->OnFocus(true);
}

bool X11RootView::GetClipboardText(std::string& text) { return !mGone && mSystem.GetClipboardText(mWindow, text); }

void X11RootView::SetClipboardText(const std::string& text)
{
    if (!mGone)
        mSystem.SetClipboardText(mWindow, text);
}

// Drags that start here.

bool X11RootView::DragFile(const char* path)
{
    if (!path || !*path)
        return false;
    Ref<X11ClipData> clip(new X11ClipData());
    clip->addDragFileItem(path);
    return RunDrag(clip);
}

bool X11RootView::StartDrag(ClipData* data)
{
    // Nothing to drag, nothing starts.
    auto* clip = dynamic_cast<X11ClipData*>(data);
    if (!clip || (clip->Items().empty() && clip->Files().empty()))
        return false;
    return RunDrag(Ref<X11ClipData>(clip));
}

// Runs a nested loop on the UI thread until the session is done, and answers whether the drop was
// taken. A second drag, a closed window or a missing image gives false before anything is grabbed.
bool X11RootView::RunDrag(Ref<X11ClipData> clip)
{
    if (mDrag || mGone)
        return false;
    Ref<Bitmap> image = CreateBitmap("midifile.png");
    if (!image)
        return false;
    const Rect b = Bounds();
    mDragStart = mHasMouse ? mLastMouse : Point(b.width / 2, b.height / 2);
    mDrag = std::make_unique<DragSession>();
    mDrag->clip = clip;
    mDrag->position = mDragStart;
    const Point screen = ScreenPoint(mDragStart);
    // With the pointer at (200, 150) on the screen the image opens at (208, 158).
    mDrag->image = std::make_unique<DragImageWindow>(
        mSystem, *image, Point(screen.x + kImageOffset, screen.y + kImageOffset));
    mDrag->image->Show();
    // Either of these two calls can fail alone; the drag goes on without it, and only what
    // succeeded is undone below.
    const bool grabbed = mSystem.GrabInput(mWindow);
    mDrag->outside = mSystem.BeginDragOut(mWindow, OffersOf(*clip));
    mSystem.RunUntil([this] { return mDrag->done; });
    if (mDrag->outside)
        mSystem.EndDragOut();
    if (grabbed)
        mSystem.UngrabInput();
    if (!mDrag->done && mPane) {
        // The loop gave up (no more input): the drag still ends for the tree.
        InProcessDragEvent ended(kDragEnded, mDrag->position, mDrag->clip.get());
        mPane->OnDragEvent(ended);
        mDrag->took = true; // as a release over the view would have
    }
    const bool took = mDrag->took;
    mDrag.reset();
    return took;
}

// Each way of finishing here sends kDragEnded and then sets done. The send helper tests mPane
// again because an earlier call may have detached the pane.
void X11RootView::HandleDragSession(WindowEvent& e)
{
    DragSession& d = *mDrag;
    if (d.done || !mPane)
        return;
    const X11ClipData* clip = d.clip.get();
    auto send = [&](int action) {
        InProcessDragEvent drag(action, d.position, clip);
        return mPane && mPane->OnDragEvent(drag);
    };
    if (e.kind == WindowEvent::kKey) {
        if (e.key == 53 && e.type == kKeyDown) { // Escape abandons the drag
            if (d.entered)
                send(kDragExited);
            send(kDragEnded);
            d.done = true;
        }
        return;
    }
    d.position = Point(e.x, e.y);
    const bool inside = Bounds().Contains(d.position);
    const Point screen = ScreenPoint(d.position);
    // Outside the view the window under the pointer may be another program's.
    if (d.outside && (e.type == kMouseMove || e.type == kMouseDrag || e.type == kMouseUp)) {
        const DragPlace place = mSystem.MoveDragOut(screen.x, screen.y);
        // The view's own area wins over what the system reports, except that an ended drag stays
        // ended: Foreign inside the view becomes Ours.
        d.place = inside && place != DragPlace::Ended ? DragPlace::Ours : place;
    }
    if (d.place == DragPlace::Ended) {
        if (d.entered)
            send(kDragExited);
        send(kDragEnded);
        d.done = true;
        return;
    }
    switch (e.type) {
    case kMouseMove:
    case kMouseDrag: {
        d.image->MoveTo(screen.x + kImageOffset, screen.y + kImageOffset);
        // Enter and exit come in pairs: two moves inside and then two outside send entered, moved,
        // exited and nothing.
        if (inside) {
            send(d.entered ? kDragMoved : kDragEntered);
            d.entered = true;
        } else if (d.entered) {
            send(kDragExited);
            d.entered = false;
        }
        return;
    }
    case kMouseUp:
    case kMouseDown:
        // A press finishes the drag just as a release does. Outside the view, with no other
        // program under the pointer, took stays false.
        if (inside) {
            send(kDragDropped);
            d.took = true; // performed, whether or not a pane used it
        } else if (d.place == DragPlace::Foreign) {
            // The image goes away before the wait for the other program, which may last up to 5000
            // ms, and the answer becomes the drag's result.
            d.image.reset();
            d.took = mSystem.DropDragOut(kDropAnswerMs);
        }
        send(kDragEnded);
        d.done = true;
        return;
    default:
        return;
    }
}

} // namespace zorvanta::x11
