#pragma once
// Zorvanta::RootPane: the top of a pane tree and its contact with the window layer.
//
// The window layer (an X11 window, or the off-screen root of the tests) derives from
// RootPane, answers its peer operations (repainting, focus, capture, menus, alerts,
// drags, cursors) and drives it:
//   - OnDraw(gc) to paint, with gc over the window's surface;
//   - OnMouse, OnKey and OnDragging for every event, positions in root coordinates;
//   - HandleWindowFocus when the window gains or loses the keyboard focus;
//   - Tick() every 10 ms while the window is attached.
// The root keeps the routing state: the focus owner (with the focus remembered while the
// window is inactive and the one requested until the platform grants it), the pane under
// the mouse, the pane receiving a drag, and an optional menu handler. It never keeps a
// reference into a subtree that was removed.
//
// Timers: the root owns its timer list from construction to destruction. StartPeriodic,
// StopPeriodic and DeferTask of any pane in the tree end up there; Tick() first runs the
// tasks other threads queued for the UI thread, then advances the timers by 10 ms. Tasks
// added before the first tick wait for it; destruction releases them unrun.
//
// Thread roles: UI thread only, except that StartPeriodic, StopPeriodic and DeferTask may
// be reached from any thread. Create and every event record the calling thread as the
// UI thread (ui/UiThread.h), which isCalledOnUIThread compares with.

#include "ui/Pane.h"
#include "ui/TimerActionList.h"

namespace Zorvanta {

class RootPane : public Pane {
public:
    RootPane();
    ~RootPane() override;
    using Pane::DeferTask;

    // Pane operations the root answers.
    void Create(Pane* parent, const Rect& bounds) override;
    void Destroy() override;
    bool IsPaneInFocus(const Pane* p) const override;
    void RemovePane(Pane* subpane) override;
    void LayoutWillChange() override;
    void StartPeriodic(Delegate* action, unsigned interval) override;
    void StopPeriodic(Delegate* action) override;
    void DeferTask(Delegate* task) override;
    void setMenuHandler(MenuHandler* handler) override;
    void setFocusTo(Pane* p) override;
    void resetFocus(Pane* p, Pane* replacement) override;
    void invalidate(Rect& r) override;
    // The window layer must answer the menu; the root alone stops the program.
    int peerShowMenu(const MenuItemList& items, Rect& r) override;
    void peerShowMenu(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen) override;
    void peerShowMenuReturnId(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen) override;
    void turn_mouse_tracking_off() override;
    bool isCalledOnUIThread() const override;
    void PaneWillBeRemoved(Pane* p) override;

    // Operations of the root and its window layer.
    virtual bool AllowOpaqueDrawing();
    // Paints the tree, clipped to the root's bounds.
    virtual void OnDraw(GraphicsContext& gc);
    // True while a pressed button captures the mouse.
    virtual bool CaptureMouse() const = 0;
    // Repaints r (root coordinates) later, through OnDraw.
    virtual void peerInvalidate(const Rect& r) = 0;
    // Called on a button press: restores or moves the keyboard focus to the pressed pane.
    // The window layer extends it to start the mouse capture.
    virtual void turn_mouse_tracking_on();
    // Asks the window for the keyboard focus; the window answers HandleWindowFocus(true).
    virtual void peerRequestFocus() = 0;
    virtual void peerReleaseFocus() = 0;
    virtual void HandleWindowFocus(bool active);

    // Event entries of the window layer.
    void OnMouse(MouseEvent& e);
    // Answers whether a pane consumed the key.
    bool OnKey(KeyEvent& e);
    // Answers whether a pane accepted the drag.
    bool OnDragging(DragEvent& e);
    // Sends a wheel event to the mouse target, or the focus owner when there is none.
    void OnMouseWheel(MouseEvent& e);
    // [UI] One 10 ms tick: the queued tasks of other threads, then the timers.
    void Tick();

    Pane* GetFocusOwner() const { return mFocusOwner; }
    Pane* MouseTarget() const { return mMouseTarget; }
    Pane* DragTarget() const { return mDragTarget; }
    void OnDisappearPane(Pane*) {}
    TimerActionList& Timers() { return mTimers; }

private:
    // True when a visible, enabled sibling above p (nearer the end of its parent's list)
    // holds pos (root coordinates).
    static bool CoveredAbove(const Pane* p, Point pos);
    // The topmost visible, enabled subpane of p that holds pos (root coordinates).
    static Pane* TopmostHolding(Pane* p, Point pos);
    // Sends MouseLeave from the mouse target up to and including p; the target ends as
    // p's parent.
    void leave_moused_upto(Pane* p, const MouseEvent& e);
    void forgetInside(Pane* removed);

    Pane* mFocusOwner = nullptr;
    Pane* mRememberedFocus = nullptr;
    Pane* mRequestedFocus = nullptr;
    Pane* mMouseTarget = nullptr;
    Pane* mDragTarget = nullptr;
    MenuHandler* mMenuHandler = nullptr;
    bool mInside = false;
    TimerActionList mTimers;
};

} // namespace Zorvanta
