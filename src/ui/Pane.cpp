/*
 * Keeps the tree links and list of subpanes, and implements what a plain pane does when it is
 * asked for something. Most service requests climb mParent one pane at a time, shifting rectangles
 * or offsets into each parent's coordinates, until an override answers or the chain ends. Hit
 * testing and painting go the other way, down mSubpanes, whose order is also the stacking order.
 * Removal must follow a fixed order, because focus, repainting and the notices to ancestors all
 * need the link to the parent that it finally cuts.
 */
#include "ui/Pane.h"

#include "base/Assert.h"
#include "ui/GraphicsContext.h"
#include "ui/RootPane.h"
#include "ui/ViewDelegates.h"

#include <algorithm>

namespace Zorvanta {

bool PaneList::erase(Pane* p)
{
    auto it = std::find(mPanes.begin(), mPanes.end(), p);
    if (it == mPanes.end())
        return false;
    // The remaining panes keep their order, so removing one does not change which of the others is
    // on top.
    mPanes.erase(it);
    return true;
}

bool PaneList::contains(const Pane* p) const { return std::find(mPanes.begin(), mPanes.end(), p) != mPanes.end(); }

// Looks at the pane's own flag only: a pane under a hidden ancestor still counts, while null or a
// pane without a parent does not.
bool PaneIsVisible(Pane* pane) { return pane && pane->Parent() && pane->IsVisible(); }

Pane::Pane() = default;

Pane::~Pane()
{
#ifndef NDEBUG
    // The owner must call Destroy() first, while the pane's own overrides can still run.
    ZV_ASSERT(mParent == nullptr);
#endif
    // Detach before the subpanes go, so the root hands focus and hover to the parent.
    if (mParent)
        mParent->RemovePane(this);
    // In a destructor this virtual call reaches Pane's own version. It detaches the subpanes and
    // frees the list, but does not delete them.
    if (mSubpanes)
        destroySubpanes();
    // Only a multicaster is deleted here; a single listener registered directly stays with whoever
    // made it.
    if (MouseEventMulticaster::check_type(mMouseListener))
        delete mMouseListener;
}

// Tree and lifetime.

void Pane::Create(Pane* parent, const Rect& bounds)
{
    // The bounds are set before attaching, so a parent that lays out in LayoutChanged already sees
    // them.
    mBounds = bounds;
    if (parent)
        parent->AddPane(this);
}

void Pane::AfterCreate()
{
    // The list and its size are read again on each turn, since a callback may remove panes or free
    // the list.
    for (int i = 0; mSubpanes && i < mSubpanes->size(); ++i)
        (*mSubpanes)[i]->AfterCreate();
}

void Pane::BeforeDestroy()
{
    // Setting the flag first lets Destroy see that this step has run, so a subpane reached through
    // its parent's BeforeDestroy is not told twice.
    mFlags |= kBeingDestroyed;
    for (int i = 0; mSubpanes && i < mSubpanes->size(); ++i)
        (*mSubpanes)[i]->BeforeDestroy();
}

// The whole subtree hears BeforeDestroy while it is still attached, then the subpanes go, then the
// pane itself. Detaching comes last so that removing the subpanes can still reach the root for
// focus and repainting.
void Pane::Destroy()
{
    if (!IsBeingDestroyed())
        BeforeDestroy();
    if (mSubpanes)
        destroySubpanes();
    if (mParent)
        mParent->RemovePane(this);
}

void Pane::AddPane(Pane* subpane)
{
    // A pane has one parent at a time, so it must be removed from the old one before it is added
    // here.
    ZV_ASSERT(subpane && subpane->mParent == 0);
    // Adding an ancestor, or the pane itself, would close a loop and the walks along mParent would
    // never end.
    ZV_ASSERT(!subpane->IsAncestorOf(this));
    subpane->mParent = this;
    // The list is made with the first subpane, so mSubpanes is null for a pane that never had any
    // and must be tested before use.
    if (!mSubpanes)
        mSubpanes = new PaneList;
    mSubpanes->push_back(subpane);
    LayoutChanged();
}

// Unlinks the subpane without deleting it. Focus, layout and removal notices go out while it is
// still in the tree, so those who receive them can still find its place there; LayoutChanged
// follows once the list is final.
void Pane::RemovePane(Pane* subpane)
{
    ZV_ASSERT(subpane && subpane->mParent == this && mSubpanes != 0);
    if (!mSubpanes->contains(subpane))
        return;
    // This pane is offered as the replacement, so the focus need not stay on something about to
    // leave.
    resetFocus(subpane, this);
    LayoutWillChange();
    PaneWillBeRemoved(subpane);
    subpane->Invalidate(); // while still attached, so its area is repainted
    subpane->mParent = nullptr;
    mSubpanes->erase(subpane);
    LayoutChanged();
}

void Pane::destroySubpanes()
{
    ZV_ASSERT(mSubpanes != 0);
    // Each Destroy normally removes the pane from the list, so index 0 is the next one on every
    // turn.
    while (!mSubpanes->empty()) {
        Pane* first = (*mSubpanes)[0];
        // This may delete the pane, as a pop-up with mDeleteOnDestroy does. The test below
        // therefore looks for the pointer in the list before it reads through it.
        first->Destroy();
        // An override of Destroy that forgot to detach would otherwise loop for ever.
        if (!mSubpanes->empty() && (*mSubpanes)[0] == first && first->mParent == this)
            RemovePane(first);
    }
    delete mSubpanes;
    mSubpanes = nullptr;
}

// Geometry and hit testing.

Rect Pane::ContentRect() const { return Bounds(); }

bool Pane::Contains(Point p) const { return Bounds().Contains(p); }

Pane* Pane::GetSubpaneAt(Point p) const
{
    if (!mSubpanes)
        return nullptr;
    // Runs from the last added, since that one is painted over the others.
    for (int i = mSubpanes->size() - 1; i >= 0; --i) {
        Pane* sub = (*mSubpanes)[i];
        // IsEnabled also looks at the ancestors, so under a disabled pane no subpane is hit and
        // the point falls to the pane itself.
        if (!sub->IsVisible() || !sub->IsEnabled() || !sub->mBounds.Contains(p))
            continue;
        // The point moves into the subpane's coordinates: (35, 50) over a subpane at (30, 40)
        // becomes (5, 10). If the subpane declines it through its own Contains, the search goes on
        // with those beneath.
        if (Pane* hit = sub->GetPaneAt(p - sub->Position()))
            return hit;
    }
    return nullptr;
}

Pane* Pane::GetPaneAt(Point p) const
{
    if (Pane* hit = GetSubpaneAt(p))
        return hit;
    return Contains(p) ? const_cast<Pane*>(this) : nullptr;
}

bool Pane::IsFocusRoot() const { return false; }

bool Pane::IsPaneInFocus(const Pane* p) const { return mParent ? mParent->IsPaneInFocus(p) : false; }

void Pane::SetVisible(bool visible)
{
    if (IsVisible() == visible)
        return;
    // Repainting is asked for after hiding as well as showing, so what lies behind a hidden pane
    // appears.
    SetFlag(kVisible, visible);
    Invalidate();
    LayoutChanged();
}

void Pane::SetEnabled(bool enabled)
{
    SetFlag(kEnabled, enabled);
    Invalidate();
}

int Pane::SubpaneCount() const { return mSubpanes ? mSubpanes->size() : 0; }

Pane* Pane::SubpaneAt(int index)
{
    if (index < 0 || index >= AttachedCount())
        return nullptr;
    return (*mSubpanes)[index];
}

Rect Pane::PaddedBounds() const
{
    // A 100 by 50 pane with paddings of 5 at the sides and 3 above and below gives (5, 3, 90, 44).
    return Rect(mPaddingLeft, mPaddingTop, mBounds.width - mPaddingLeft - mPaddingRight,
        mBounds.height - mPaddingTop - mPaddingBottom);
}

Point Pane::PositionInWorld() const
{
    Point p;
    // The topmost pane's position is included: a pane at (5, 5) in a panel at (20, 10) under a
    // root at (0, 0) gives (25, 15).
    for (const Pane* pane = this; pane; pane = pane->mParent)
        p += pane->Position();
    return p;
}

Pane* Pane::GetTopmostAncestor()
{
    Pane* p = this;
    while (p->mParent)
        p = p->mParent;
    return p;
}

bool Pane::IsAncestorOf(const Pane* p) const
{
    for (; p; p = p->mParent) {
        if (p == this)
            return true;
    }
    return false;
}

void Pane::SetBounds(const Rect& r)
{
    // The old area must be reported before mBounds changes, because Invalidate works from the
    // current size and position.
    Invalidate();
    mBounds = r;
    Invalidate();
}

bool Pane::IsEnabled() const
{
    for (const Pane* p = this; p; p = p->mParent) {
        if (!(p->mFlags & kEnabled))
            return false;
    }
    return true;
}

// Looks.

void Pane::SetBackgroundColor(Color c)
{
    mBackground = c;
    mFlags |= kHasBackground;
    Invalidate();
}

void Pane::SetBackgroundDisabledColor(Color c)
{
    mBackgroundDisabled = c;
    mFlags |= kHasDisabledBackground;
    Invalidate();
}

void Pane::ClearBackgroundColor()
{
    mFlags &= ~kHasBackground;
    Invalidate();
}

void Pane::ClearBackgroundDisabledColor()
{
    mFlags &= ~kHasDisabledBackground;
    Invalidate();
}

void Pane::SetBorder(bool border)
{
    if (HasBorder() == border)
        return;
    SetFlag(kHasBorder, border);
    Invalidate();
}

void Pane::SetBorderColor(Color c)
{
    mBorderColor = c;
    // Without a border the colour is only stored, and shows once SetBorder turns the border on.
    if (HasBorder())
        Invalidate();
}

const Color& Pane::BackgroundDisabledColor() const
{
    return (mFlags & kHasDisabledBackground) ? mBackgroundDisabled : mBackground;
}

// Tree queries.

Pane* Pane::FindById(int id)
{
    // Panes start with id -1, so a search for it would match the first pane without an id.
    if (id == -1)
        return nullptr;
    if (mId == id)
        return this;
    // Walks the attached panes rather than SubpaneCount, which a pop-up answers for its content;
    // this way the content pane itself is found too.
    for (int i = AttachedCount() - 1; i >= 0; --i) {
        if (Pane* hit = (*mSubpanes)[i]->FindById(id))
            return hit;
    }
    return nullptr;
}

Pane* Pane::GetFocus()
{
    // The top of a detached tree is an ordinary pane, for which the cast gives null and no focus
    // owner.
    RootPane* root = dynamic_cast<RootPane*>(GetTopmostAncestor());
    return root ? root->GetFocusOwner() : nullptr;
}

// Platform services, passed up to the root.

void* Pane::systemWindow() { return mParent ? mParent->systemWindow() : nullptr; }

GraphicsContext* Pane::create_graphics_with_offset(Point offset)
{
    // The offset grows on the way up: a pane at (10, 5) asked for (2, 3) passes (12, 8) to its
    // parent.
    return mParent ? mParent->create_graphics_with_offset(offset + Position()) : nullptr;
}

void Pane::LayoutWillChange()
{
    if (mParent)
        mParent->LayoutWillChange();
}

// Unlike LayoutWillChange, this does not climb; it is a hook for the pane whose subpanes or
// visibility changed.
void Pane::LayoutChanged() {}

void Pane::StartPeriodic(Delegate* action, unsigned interval)
{
    if (mParent)
        mParent->StartPeriodic(action, interval);
}

void Pane::StopPeriodic(Delegate* action)
{
    if (mParent)
        mParent->StopPeriodic(action);
}

void Pane::DeferTask(Delegate* task)
{
    if (!task)
        return;
    // The thread is tested before mParent is read, because the tree belongs to the UI thread.
    if (!UiThread::IsCurrent()) {
        UiTaskQueue::Post(task);
        return;
    }
    if (mParent) {
        mParent->DeferTask(task);
        return;
    }
    Ref<Delegate> dropped(task); // nobody will run it: release it now
}

void Pane::SetCursor(Cursor cursor)
{
    if (mParent)
        mParent->SetCursor(cursor);
}

void Pane::setMenuHandler(MenuHandler* handler)
{
    if (mParent)
        mParent->setMenuHandler(handler);
    else
        delete handler; // handed over to be owned, and nobody above to own it
}

void Pane::setFocusTo(Pane* p)
{
    if (mParent)
        mParent->setFocusTo(p);
}

void Pane::resetFocus(Pane* p, Pane* replacement)
{
    if (mParent)
        mParent->resetFocus(p, replacement);
}

void Pane::invalidate(Rect& r)
{
    if (!mParent)
        return;
    // Changes the caller's rectangle in place, which is why Invalidate passes a copy.
    r.Offset(Position());
    mParent->invalidate(r);
}

int Pane::peerShowMenu(const MenuItemList& items, Rect& r)
{
    // A negative index means nothing was chosen, and ShowMenuReturnId relies on that.
    if (!mParent)
        return -1;
    r.Offset(Position());
    return mParent->peerShowMenu(items, r);
}

void Pane::peerShowMenu(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen)
{
    if (!mParent)
        return;
    r.Offset(Position());
    mParent->peerShowMenu(items, r, std::move(chosen));
}

void Pane::peerShowMenuReturnId(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen)
{
    if (!mParent)
        return;
    r.Offset(Position());
    mParent->peerShowMenuReturnId(items, r, std::move(chosen));
}

void Pane::turn_mouse_tracking_off()
{
    if (mParent)
        mParent->turn_mouse_tracking_off();
}

int Pane::Alert(const char* title, const char* message, int kind)
{
    return mParent ? mParent->Alert(title, message, kind) : 0;
}

bool Pane::DragFile(const char* path) { return mParent ? mParent->DragFile(path) : false; }

bool Pane::isCalledOnUIThread() const { return mParent ? mParent->isCalledOnUIThread() : false; }

void Pane::PaneWillBeRemoved(Pane* p)
{
    if (mParent)
        mParent->PaneWillBeRemoved(p);
}

bool Pane::StartDrag(ClipData* data) { return mParent ? mParent->StartDrag(data) : false; }

bool Pane::onDragEvent(DragEvent& e) { return mParent ? e.dispatch(mParent) : false; }

// Events.

void Pane::process(InputEvent& e) { HandleEvent(e); }

void Pane::process(MouseEvent& e) { HandleMouse(e); }

void Pane::process(KeyEvent& e) { HandleKey(e); }

void Pane::HandleEvent(InputEvent& e)
{
    // The range tests depend on the order of the event type constants. The casts guard against an
    // event whose type and class disagree, and types outside both ranges are ignored.
    if (e.type >= kMouseEnter && e.type <= kMouseWheel) {
        if (auto* mouse = dynamic_cast<MouseEvent*>(&e))
            HandleMouse(*mouse);
    } else if (e.type >= kKeyDown && e.type <= kKeyChar) {
        if (auto* key = dynamic_cast<KeyEvent*>(&e))
            HandleKey(*key);
    }
}

void Pane::HandleKey(KeyEvent& e)
{
    // A listener that returns true ends the bubbling, so no ancestor sees the key.
    if (!mKeyEvent.null() && mKeyEvent(e, this)) {
        e.handled = true;
        return;
    }
    CallHandleKey(mParent, e);
}

void Pane::CallHandleKey(Pane* p, KeyEvent& e)
{
    if (p)
        p->HandleKey(e);
    else
        e.handled = false;
}

void Pane::HandleMouse(MouseEvent& e)
{
    // Mouse events do not bubble as keys do; without a listener the event ends here.
    if (!mMouseListener)
        return;
    switch (e.type) {
    case kMouseDown:
        mMouseListener->mouseDown(e);
        break;
    case kMouseUp:
        mMouseListener->mouseUp(e);
        break;
    case kMouseEnter:
        mMouseListener->mouseEnter(e);
        break;
    case kMouseLeave:
        mMouseListener->mouseLeave(e);
        break;
    case kMouseMove:
        mMouseListener->mouseMove(e);
        break;
    case kMouseDrag:
        mMouseListener->mouseDrag(e);
        break;
    case kMouseWheel:
        mMouseListener->mouseWheel(e);
        break;
    default: // hovers and unknown types reach no listener
        break;
    }
}

bool Pane::DispatchDragEvent(DragEvent& e)
{
    if (!IsKnownDragAction(e.action))
        return false;
    if (!mDragEvent.null() && mDragEvent(this, e))
        return true;
    return onDragEvent(e);
}

// Adding or removing may change the head of the listener chain, so the result has to be stored.
void Pane::AddMouseListener(MouseListener* l) { mMouseListener = MouseEventMulticaster::make(mMouseListener, l); }

void Pane::RemoveMouseListener(MouseListener* l)
{
    mMouseListener = MouseEventMulticaster::remove(mMouseListener, l);
}

void Pane::OnFocusChanged(bool focused) { mFocusEvent(focused); }

// Repainting and painting.

void Pane::Invalidate(const Rect& r)
{
    Rect copy = r;
    invalidate(copy);
}

void Pane::Draw(GraphicsContext& gc)
{
    const Point previous = gc.ChangeOrigin(PositionInWorld());
    // A disabled pane uses its disabled colour if it has one, else the normal background; with
    // neither, nothing is filled.
    if (IsEnabled()) {
        if (HasBackgroundColor())
            gc.FillRect(Bounds(), mBackground);
    } else if (HasBackgroundDisabledColor()) {
        gc.FillRect(Bounds(), BackgroundDisabledColor());
    }
    if (HasBorder())
        gc.DrawRect(Bounds(), mBorderColor);
    DrawSelf(gc);
    // The caller's origin returns before the subpanes are drawn, because clips are in root
    // coordinates and each subpane sets its own origin from its world position.
    gc.SetOrigin(previous.x, previous.y);
    if (mSubpanes)
        drawSubpanes(gc);
}

void Pane::DrawSelf(GraphicsContext& gc) { CallOnDrawDelegate(gc); }

void Pane::DrawPane(GraphicsContext& gc, bool) { Draw(gc); }

void Pane::CallOnDrawDelegate(GraphicsContext& gc)
{
    if (mOnDraw)
        (*mOnDraw)(this, gc);
}

bool Pane::drawClipped(Pane* subpane, GraphicsContext& gc)
{
    // World bounds against the clip, which is held in root coordinates.
    const Rect world = subpane->BoundsInWorld();
    Region saved;
    gc.GetClipping(saved);
    if (!saved.Intersects(world))
        return false;
    gc.IntersectClipping(world);
    subpane->Draw(gc);
    // The full clip is put back so that one subpane's bounds do not cut the siblings drawn after
    // it.
    gc.SetClipping(saved);
    return true;
}

void Pane::drawSubpanes(GraphicsContext& gc)
{
    for (int i = 0; mSubpanes && i < mSubpanes->size(); ++i) {
        Pane* sub = (*mSubpanes)[i];
        if (sub->IsVisible())
            drawClipped(sub, gc);
    }
}

void Pane::drawOpaqueSubpanes(GraphicsContext& gc)
{
    // Goes front to back: each opaque subpane drawn is cut out of the clip, so panes behind it do
    // not paint there. The clip is still reduced on return.
    for (int i = SubpaneCount() - 1; i >= 0 && mSubpanes; --i) {
        // An override of SubpaneCount may count other panes than this list, and drawing may
        // shorten it, so the index is checked against the list itself.
        if (i >= mSubpanes->size())
            continue;
        Pane* sub = (*mSubpanes)[i];
        if (sub->IsVisible() && sub->IsOpaque() && drawClipped(sub, gc))
            gc.ExcludeClipping(sub->BoundsInWorld());
    }
}

// Menus.

int Pane::ShowMenu(const MenuItemList& items, const Rect& r)
{
    Rect copy = r;
    return peerShowMenu(items, copy);
}

int Pane::ShowMenuReturnId(const MenuItemList& items, const Rect& r)
{
    const int index = ShowMenu(items, r);
    // Both a cancelled menu and an index past the end give -1; with three items, index 2 is the
    // last one accepted.
    if (index < 0 || static_cast<unsigned long>(index) >= items.size())
        return -1;
    return items[static_cast<unsigned long>(index)].Id();
}

void Pane::ShowMenu(const MenuItemList& items, const Rect& r, Ref<Delegate1<int>> chosen)
{
    Rect copy = r;
    peerShowMenu(items, copy, std::move(chosen));
}

void Pane::ShowMenuReturnId(const MenuItemList& items, const Rect& r, Ref<Delegate1<int>> chosen)
{
    Rect copy = r;
    peerShowMenuReturnId(items, copy, std::move(chosen));
}

// Measuring.

bool Pane::canMeasure() const { return false; }

void Pane::setPadding(int left, int top, int right, int bottom)
{
    mPaddingLeft = left;
    mPaddingTop = top;
    mPaddingRight = right;
    mPaddingBottom = bottom;
}

// A plain pane has no measuring of its own, so measure may be called only on classes that override
// this.
void Pane::onMeasure(int, int) { ZV_ASSERT(false); }

} // namespace Zorvanta
