/*
 * Routes a window's mouse, wheel, key and drag events to the panes of its tree, and runs its
 * timers, deferred tasks, focus and menus. OnMouse first moves the mouse target through the tree
 * with leave and enter events, then dispatches the event in the target's coordinates; drags keep a
 * target of their own, and keys go to the focus owner. A focus change takes two steps: setFocusTo
 * records the request, and HandleWindowFocus carries it out. The targets and focus records are
 * plain pointers, so they have to be cleared when their panes leave the tree.
 */
#include "ui/RootPane.h"

#include "base/Assert.h"
#include "ui/Config.h"
#include "ui/GraphicsContext.h"

namespace Zorvanta {

namespace {

// Trace of the routing, quiet unless someone needs it while debugging.
void Log(const char*, ...) {}

MouseEvent Copy(const MouseEvent& e, int type, Point local)
{
    MouseEvent copy(e);
    copy.type = type;
    copy.position = local;
    return copy;
}

} // namespace

RootPane::RootPane() = default;

RootPane::~RootPane() { delete mMenuHandler; }

void RootPane::Create(Pane* parent, const Rect& bounds)
{
    UiThread::Record();
    Pane::Create(parent, bounds);
    AfterCreate();
}

void RootPane::Destroy()
{
    BeforeDestroy();
    Pane::Destroy();
}

bool RootPane::IsPaneInFocus(const Pane* p) const { return p == mFocusOwner; }

void RootPane::RemovePane(Pane* subpane)
{
    if (mMouseTarget == subpane)
        mMouseTarget = nullptr;
    if (mDragTarget == subpane)
        mDragTarget = nullptr;
    Pane::RemovePane(subpane);
}

void RootPane::PaneWillBeRemoved(Pane* p) { forgetInside(p); }

void RootPane::forgetInside(Pane* removed)
{
    if (!removed)
        return;
    // None of these five pointers owns its pane, so one left pointing into the removed subtree
    // would be followed by a later event. A focus owner dropped here gets no
    // OnFocusChanged(false).
    for (Pane** ref : {&mMouseTarget, &mDragTarget, &mFocusOwner, &mRememberedFocus, &mRequestedFocus}) {
        if (*ref && removed->IsAncestorOf(*ref))
            *ref = nullptr;
    }
}

void RootPane::LayoutWillChange()
{
    // With both records gone, the next activation keeps the current owner, or picks the root when
    // there is none.
    mRememberedFocus = nullptr;
    mRequestedFocus = nullptr;
    Pane::LayoutWillChange();
}

// Timers and tasks.

void RootPane::StartPeriodic(Delegate* action, unsigned interval) { mTimers.add(action, interval); }

void RootPane::StopPeriodic(Delegate* action) { mTimers.remove(action); }

void RootPane::DeferTask(Delegate* task)
{
    if (!task)
        return;
    // A task from another thread goes through the queue that Tick drains, so this method touches
    // mTimers on the UI thread only.
    if (!UiThread::IsCurrent())
        UiTaskQueue::Post(task);
    else
        mTimers.add(task, 0);
}

bool RootPane::isCalledOnUIThread() const { return UiThread::IsCurrent(); }

void RootPane::Tick()
{
    // Posted tasks are drained before the timers advance, so a timer started by one of them is
    // already in the list when elapsed runs.
    UiTaskQueue::Drain();
    mTimers.elapsed(uiconfig::kTickMilliseconds);
}

// Repainting and painting.

void RootPane::invalidate(Rect& r) { peerInvalidate(r); }

bool RootPane::AllowOpaqueDrawing() { return true; }

void RootPane::OnDraw(GraphicsContext& gc)
{
    gc.SetClipping(Region(Frame()));
    AllowOpaqueDrawing();
    Draw(gc);
}

// Focus.

void RootPane::setFocusTo(Pane* p)
{
    // The owner does not change yet. With a null p no request is left, and a later activation can
    // bring the remembered owner back.
    mRememberedFocus = mFocusOwner;
    mRequestedFocus = p;
    if (p)
        peerRequestFocus();
    else
        peerReleaseFocus();
}

void RootPane::HandleWindowFocus(bool active)
{
    if (!active) {
        // Parks the owner for the next activation; until then OnKey sends keys to the root.
        mRememberedFocus = mFocusOwner;
        mFocusOwner = nullptr;
        return;
    }
    if (mRequestedFocus) {
        if (mRequestedFocus != mFocusOwner) {
            Pane* old = mFocusOwner;
            // The new owner is in place before the old one is told, so a handler that calls
            // IsPaneInFocus already sees the change.
            mFocusOwner = mRequestedFocus;
            if (old)
                old->OnFocusChanged(false);
        }
    } else {
        // A repeated activation keeps the owner the window already has.
        if (mRememberedFocus)
            mFocusOwner = mRememberedFocus;
        else if (!mFocusOwner)
            mFocusOwner = this;
        mRememberedFocus = nullptr;
    }
    // A request serves one activation; if kept, it would win over the remembered owner the next
    // time.
    mRequestedFocus = nullptr;
    if (mFocusOwner)
        mFocusOwner->OnFocusChanged(true);
}

void RootPane::resetFocus(Pane* p, Pane* replacement)
{
    if (!p)
        return;
    if (mRememberedFocus && p->IsAncestorOf(mRememberedFocus))
        mRememberedFocus = nullptr;
    if (mFocusOwner && p->IsAncestorOf(mFocusOwner)) {
        // Cleared before setFocusTo, which would otherwise remember the very pane that is losing
        // the focus.
        mFocusOwner = nullptr;
        setFocusTo(replacement);
    }
}

void RootPane::turn_mouse_tracking_on()
{
    // A press can arrive while the owner is still parked; it is restored first, and then the
    // pressed pane asks for the focus if it is not the owner.
    if (!mFocusOwner && mRememberedFocus)
        HandleWindowFocus(true);
    if (mMouseTarget && mMouseTarget != mFocusOwner)
        setFocusTo(mMouseTarget);
}

void RootPane::turn_mouse_tracking_off() {}

// Menus.

void RootPane::setMenuHandler(MenuHandler* handler)
{
    // The root owns its handler, so setting the same one again must not reach the delete.
    if (handler == mMenuHandler)
        return;
    delete mMenuHandler;
    mMenuHandler = handler;
}

int RootPane::peerShowMenu(const MenuItemList&, Rect&)
{
    // Both menu calls below come here when there is no handler. The −1 is passed on to chosen by
    // the first and dropped by peerShowMenuReturnId.
    ZV_ASSERT(false);
    return -1;
}

void RootPane::peerShowMenu(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen)
{
    if (mMenuHandler) {
        mMenuHandler->HandleShowMenu(items, r, chosen);
        return;
    }
    const int index = peerShowMenu(items, r);
    if (chosen)
        (*chosen)(index);
}

void RootPane::peerShowMenuReturnId(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen)
{
    if (mMenuHandler) {
        mMenuHandler->HandleShowMenuReturnId(items, r, chosen);
        return;
    }
    const int index = peerShowMenu(items, r);
    // An index the list does not hold names no item.
    if (chosen && index >= 0 && static_cast<unsigned long>(index) < items.size())
        (*chosen)(items[static_cast<unsigned long>(index)].Id());
}

// Mouse routing.

bool RootPane::CoveredAbove(const Pane* p, Point pos)
{
    // Later siblings lie on top. With A, B and C attached in that order, only C can cover B, and a
    // hidden or disabled C does not.
    const Pane* parent = p->Parent();
    if (!parent)
        return false;
    const int count = parent->AttachedCount();
    bool above = false;
    for (int i = 0; i < count; ++i) {
        Pane* sibling = parent->AttachedAt(i);
        if (sibling == p) {
            above = true;
            continue;
        }
        if (above && sibling->IsVisible() && sibling->IsEnabled()
            && sibling->Contains(pos - sibling->PositionInWorld()))
            return true;
    }
    return false;
}

Pane* RootPane::TopmostHolding(Pane* p, Point pos)
{
    // Runs from the last attached pane down, so the topmost match wins. It looks one level deep;
    // callers repeat it to descend.
    for (int i = p->AttachedCount() - 1; i >= 0; --i) {
        Pane* sub = p->AttachedAt(i);
        if (sub->IsVisible() && sub->IsEnabled() && sub->Contains(pos - sub->PositionInWorld()))
            return sub;
    }
    return nullptr;
}

void RootPane::leave_moused_upto(Pane* p, const MouseEvent& e)
{
    while (Pane* t = mMouseTarget) {
        // The target moves to the parent before the handler runs, so a handler that removes panes
        // corrects the value the loop reads next. For a target C inside B inside A, with p = B, C
        // and then B are left and A becomes the target; leaving the root itself ends with null.
        mMouseTarget = t->Parent();
        // A target a capture already told is not told twice; the panes above it were
        // never left.
        const bool told = !mInside;
        mInside = true;
        if (!told) {
            MouseEvent leave = Copy(e, kMouseLeave, e.position - t->PositionInWorld());
            leave.dispatch_to(*t);
        }
        if (t == p)
            break;
    }
}

void RootPane::OnMouse(MouseEvent& e)
{
    UiThread::Record();
    Log("OnMouse %s", e.to_text().c_str());
    // During a capture the target stays the same wherever the pointer goes, and mInside records
    // whether the pointer is over it, so a crossing is announced once.
    if (CaptureMouse() && mMouseTarget) {
        Pane* t = mMouseTarget;
        const Point local = e.position - t->PositionInWorld();
        const bool inside = t->Contains(local) && t->IsEnabled() && t->IsVisible();
        if (e.type == kMouseEnter || e.type == kMouseLeave) {
            // The window's own crossing is the target's notice when it changes whether the
            // pointer is over the target; it is never doubled by a copy.
            const bool over = e.type == kMouseEnter && inside;
            // A window leave with mInside true passes and is dispatched below as the target's own
            // notice; a second one stops here, as does an enter that lands outside the target.
            if (over == mInside || (e.type == kMouseEnter && !over))
                return;
            mInside = over;
        } else if (mInside && !inside) {
            mInside = false;
            MouseEvent leave = Copy(e, kMouseLeave, local);
            leave.dispatch_to(*t);
        } else if (!mInside && inside) {
            mInside = true;
            MouseEvent enter = Copy(e, kMouseEnter, local);
            enter.dispatch_to(*t);
        }
    } else {
        // The walk goes on to the root even when the target still holds the pointer, because an
        // ancestor may be covered by a sibling or no longer contain it.
        for (Pane* p = mMouseTarget; p; p = p->Parent()) {
            if (!p->Contains(e.position - p->PositionInWorld()) || CoveredAbove(p, e.position))
                leave_moused_upto(p, e);
        }
        // A pointer leaving the window must not make the root the target again. The root gets no
        // enter copy here.
        if (!mMouseTarget && e.type != kMouseLeave) {
            mMouseTarget = this;
            mInside = true;
        }
        if (!mMouseTarget)
            return;
        // A target that a capture told the pointer had left, and that holds it again now
        // the capture is over, is entered again.
        if (!mInside) {
            mInside = true;
            Pane* t = mMouseTarget;
            MouseEvent enter = Copy(e, kMouseEnter, e.position - t->PositionInWorld());
            enter.dispatch_to(*t);
            if (mMouseTarget != t)
                return;
        }
        while (Pane* found = TopmostHolding(mMouseTarget, e.position)) {
            // Descending one level per pass enters the outer panes before the inner ones. The
            // target is set before the dispatch so that a change made by the handler shows
            // afterwards.
            mMouseTarget = found;
            MouseEvent enter = Copy(e, kMouseEnter, e.position - found->PositionInWorld());
            enter.dispatch_to(*found);
            if (mMouseTarget != found) // the enter handler changed the tree
                break;
        }
    }
    Pane* t = mMouseTarget;
    if (!t)
        return;
    if (e.type == kMouseDown && (e.buttons & (kLeftButtonMask | kRightButtonMask | kMiddleButtonMask)))
        turn_mouse_tracking_on();
    else if (e.type == kMouseUp && !(e.buttons & (kLeftButtonMask | kRightButtonMask | kMiddleButtonMask)))
        turn_mouse_tracking_off();
    if (mMouseTarget != t) // a focus handler removed the target
        return;
    // The event is shifted in place, so this has to come after all routing, which needs root
    // coordinates.
    e.position -= t->PositionInWorld();
    e.dispatch_to(*t);
}

void RootPane::OnMouseWheel(MouseEvent& e)
{
    // The wheel goes to the pane under the pointer even when another has the focus, and uses the
    // target as the last OnMouse left it.
    Pane* t = mMouseTarget ? mMouseTarget : mFocusOwner;
    if (!t)
        return;
    e.position -= t->PositionInWorld();
    e.dispatch_to(*t);
}

// Keys.

bool RootPane::OnKey(KeyEvent& e)
{
    UiThread::Record();
    // Set in advance, so the answer is true unless a handler clears it.
    e.handled = true;
    e.dispatch_to(mFocusOwner ? *mFocusOwner : *this);
    return e.handled;
}

// Drags.

bool RootPane::OnDragging(DragEvent& e)
{
    UiThread::Record();
    // The highest pane on the target's chain that no longer holds the position; every
    // pane from the target up to it is told once that the drag left it, and it stays the
    // target for this event.
    Pane* left = nullptr;
    // Unlike OnMouse, this finds the highest pane left before telling any. With C inside B inside
    // A and a position outside B but within A, left is B, and C and then B are told.
    for (Pane* p = mDragTarget; p; p = p->Parent()) {
        if (!p->Contains(e.position - p->PositionInWorld()) || CoveredAbove(p, e.position))
            left = p;
    }
    if (left) {
        while (Pane* t = mDragTarget) {
            mDragTarget = t->Parent();
            DragEvent ended(kDragEnded, e.position - t->PositionInWorld());
            ended.target = t;
            t->DispatchDragEvent(ended);
            if (t == left)
                break;
        }
        if (left->GetTopmostAncestor() == this) // unless a handler took it out of the tree
            mDragTarget = left;
    }
    if (!mDragTarget)
        mDragTarget = this;
    // Panes found on the way down get no notice; only the final target receives the event.
    while (Pane* found = TopmostHolding(mDragTarget, e.position))
        mDragTarget = found;
    Pane* t = mDragTarget;
    if (e.dispatch(t)) {
        // An accepted drag brings the focus to its target, unless the handler changed the target,
        // for example by removing the pane.
        if (mDragTarget == t)
            setFocusTo(t);
        return true;
    }
    // After a refusal the next drag event searches from the root again.
    mDragTarget = nullptr;
    return false;
}

} // namespace Zorvanta
