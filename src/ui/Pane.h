#pragma once
// Zorvanta::Pane: the node of the retained widget tree that every widget, panel and page
// derives from.
//
// A pane holds its bounds relative to its parent, flags (visible, enabled, opaque,
// focusable), background and border colours, an id, paddings, its subpanes in the order
// added (the last one is the topmost), a mouse listener, key, focus and drag events and
// an on-draw delegate.
//
// Services of the platform (repainting, focus, cursors, menus, alerts, drags, timers,
// deferred tasks) are asked for by calling the pane's own virtual operation: a plain pane
// passes the call to its parent and the root pane answers. A pane that is not attached to
// a root gets the neutral answer (none, false, 0 or −1) and its deferred tasks are
// released unrun.
//
// Ownership: panes are not counted and a parent does not free its subpanes; whoever
// creates a pane owns it. The owner calls Destroy() before deleting a pane: that runs
// the pane's own BeforeDestroy and Destroy (stopping timers, closing editors, emptying
// owned lists), which a destructor can no longer reach. Deleting a pane that is still
// attached stops a debug build; a release build detaches it.
//
// Painting draws a pane's background, border and DrawSelf, then its subpanes in the order
// added, each clipped to its bounds. Mouse events reach the deepest pane under the
// pointer, searching the topmost subpanes first; keys go to the focus owner and bubble up
// to its parents until a key listener takes them.
//
// Thread roles: everything runs on the UI thread, except InvokeTask and DeferTask, which
// any thread may call: off the UI thread they touch no pane and queue their call for the
// UI thread's next tick (see ui/UiThread.h).

#include "base/Delegate.h"
#include "ui/Color.h"
#include "ui/DeferredCall.h"
#include "ui/Events.h"
#include "ui/Geometry.h"
#include "ui/LifeTracked.h"
#include "ui/Menu.h"
#include "ui/UiThread.h"

#include <cstdint>
#include <vector>

namespace Zorvanta {

class GraphicsContext;
class Pane;

// The subpanes of a pane in insertion order; the pointers are not owned.
class PaneList {
public:
    int size() const { return static_cast<int>(mPanes.size()); }
    bool empty() const { return mPanes.empty(); }
    Pane* operator[](int i) const { return mPanes[static_cast<std::size_t>(i)]; }
    void push_back(Pane* p) { mPanes.push_back(p); }
    // Erases the first occurrence of p; false when p is not in the list.
    bool erase(Pane* p);
    bool contains(const Pane* p) const;

private:
    std::vector<Pane*> mPanes;
};

class Pane : public LifeTracked {
public:
    enum Cursor : int { kArrowCursor = 1, kDragCopyCursor = 2, kClosedHandCursor = 3, kResizeLeftRightCursor = 4 };

    // What the root asks instead of the platform when it shows a menu with a delegate.
    class MenuHandler {
    public:
        virtual ~MenuHandler() = default;
        virtual void HandleShowMenu(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen) = 0;
        virtual void HandleShowMenuReturnId(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen) = 0;
    };

    // Flag bits.
    static constexpr uint32_t kVisible = 1u << 0;
    static constexpr uint32_t kEnabled = 1u << 1;
    static constexpr uint32_t kOpaque = 1u << 3;
    static constexpr uint32_t kFocusable = 1u << 4; // may take the keyboard focus
    static constexpr uint32_t kBeingDestroyed = 1u << 8;
    static constexpr uint32_t kHasBackground = 1u << 9;
    static constexpr uint32_t kHasDisabledBackground = 1u << 10;
    static constexpr uint32_t kHasBorder = 1u << 11;

    // Detached, visible and enabled, id −1, empty bounds.
    Pane();
    virtual ~Pane();
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    // Tree and lifetime.
    virtual void Create(Pane* parent, const Rect& bounds);
    virtual void AfterCreate();
    virtual void BeforeDestroy();
    virtual void Destroy();
    // Geometry and hit testing (points in this pane's coordinates).
    virtual Rect ContentRect() const;
    virtual bool Contains(Point p) const;
    virtual Pane* GetPaneAt(Point p) const;
    virtual Pane* GetSubpaneAt(Point p) const;
    virtual bool IsFocusRoot() const;
    virtual bool IsPaneInFocus(const Pane* p) const;
    virtual void SetVisible(bool visible);
    virtual void SetEnabled(bool enabled);
    virtual int SubpaneCount() const;
    virtual Pane* SubpaneAt(int index);
    virtual void AddPane(Pane* subpane);
    virtual void RemovePane(Pane* subpane);
    // Platform services.
    virtual void* systemWindow();
    virtual GraphicsContext* create_graphics_with_offset(Point offset);
    // Events.
    virtual void process(InputEvent& e);
    virtual void process(MouseEvent& e);
    virtual void process(KeyEvent& e);
    // Painting.
    virtual void Draw(GraphicsContext& gc);
    virtual void DrawSelf(GraphicsContext& gc);
    virtual void HandleEvent(InputEvent& e);
    virtual void HandleKey(KeyEvent& e);
    virtual void HandleMouse(MouseEvent& e);
    virtual void LayoutWillChange();
    virtual void LayoutChanged();
    // Timers and tasks of the root.
    virtual void StartPeriodic(Delegate* action, unsigned interval);
    virtual void StopPeriodic(Delegate* action);
    // Runs task once on the UI thread at the root's next tick. Takes the first reference;
    // a detached pane releases the task at once and it never runs. Off the UI thread the
    // task goes to the UI task queue without touching the tree. A class that overrides
    // this writes "using Pane::DeferTask;" to keep the member-function forms visible.
    virtual void DeferTask(Delegate* task);
    virtual void SetCursor(Cursor cursor);
    // The root takes ownership of the handler.
    virtual void setMenuHandler(MenuHandler* handler);
    virtual void setFocusTo(Pane* p);
    virtual void resetFocus(Pane* p, Pane* replacement);
    virtual void invalidate(Rect& r);
    // r is in this pane's coordinates; it is shifted into each parent's on the way up.
    virtual int peerShowMenu(const MenuItemList& items, Rect& r);
    virtual void peerShowMenu(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen);
    virtual void peerShowMenuReturnId(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen);
    virtual void turn_mouse_tracking_off();
    virtual void drawSubpanes(GraphicsContext& gc);
    virtual void drawOpaqueSubpanes(GraphicsContext& gc);
    virtual void destroySubpanes();
    virtual int Alert(const char* title, const char* message, int kind);
    virtual bool DragFile(const char* path);
    virtual bool isCalledOnUIThread() const;
    virtual void OnFocusChanged(bool focused);
    virtual void PaneWillBeRemoved(Pane* p);
    virtual bool canMeasure() const;
    virtual void setPadding(int left, int top, int right, int bottom);
    virtual void onMeasure(int widthSpec, int heightSpec);
    virtual bool StartDrag(ClipData* data);
    virtual bool onDragEvent(DragEvent& e);

    // Identity and geometry.
    int Id() const { return mId; }
    void SetId(int id) { mId = id; }
    Pane* Parent() const { return mParent; }
    const Rect& Frame() const { return mBounds; }
    Point Position() const { return mBounds.Origin(); }
    int Width() const { return mBounds.width; }
    int Height() const { return mBounds.height; }
    // (0, 0, width, height).
    Rect Bounds() const { return Rect(0, 0, mBounds.width, mBounds.height); }
    Rect PaddedBounds() const;
    int ContentWidth() const { return ContentRect().width; }
    int ContentHeight() const { return ContentRect().height; }
    // The positions of this pane and all its ancestors added up.
    Point PositionInWorld() const;
    Rect BoundsInWorld() const { return Rect(PositionInWorld(), mBounds.GetSize()); }
    Pane* GetTopmostAncestor();
    // The subpanes as attached, whatever SubpaneCount and SubpaneAt answer (a pop-up
    // answers with its content pane's); routing walks these.
    int AttachedCount() const { return mSubpanes ? mSubpanes->size() : 0; }
    Pane* AttachedAt(int index) const { return (*mSubpanes)[index]; }
    // True when p is this pane or lies below it.
    bool IsAncestorOf(const Pane* p) const;

    // Moving and sizing repaint the old and the new area.
    void SetBounds(const Rect& r);
    void SetBounds(int x, int y, int w, int h) { SetBounds(Rect(x, y, w, h)); }
    void SetLocation(Point p) { SetBounds(Rect(p, mBounds.GetSize())); }
    void SetLocation(int x, int y) { SetLocation(Point(x, y)); }
    void SetSize(Size s) { SetBounds(Rect(mBounds.Origin(), s)); }
    void SetSize(int w, int h) { SetSize(Size(w, h)); }
    void setBoundsNoInvalidate(const Rect& r) { mBounds = r; }

    // Flags.
    uint32_t Flags() const { return mFlags; }
    bool IsVisible() const { return mFlags & kVisible; }
    // This pane and every ancestor are enabled.
    bool IsEnabled() const;
    bool IsOpaque() const { return mFlags & kOpaque; }
    void SetOpaque(bool opaque) { SetFlag(kOpaque, opaque); }
    bool IsFocusable() const { return mFlags & kFocusable; }
    void SetFocusable(bool focusable) { SetFlag(kFocusable, focusable); }
    bool IsBeingDestroyed() const { return mFlags & kBeingDestroyed; }

    // Looks.
    void SetBackgroundColor(Color c);
    void SetBackgroundDisabledColor(Color c);
    void ClearBackgroundColor();
    void ClearBackgroundDisabledColor();
    void SetBorder(bool border);
    void SetBorderColor(Color c);
    bool HasBackgroundColor() const { return mFlags & kHasBackground; }
    const Color& BackgroundColor() const { return mBackground; }
    // True when either background flag is set.
    bool HasBackgroundDisabledColor() const { return mFlags & (kHasBackground | kHasDisabledBackground); }
    // The disabled colour when its flag is set, else the background colour.
    const Color& BackgroundDisabledColor() const;
    bool HasBorder() const { return mFlags & kHasBorder; }
    const Color& BorderColor() const { return mBorderColor; }

    // Tree.
    // −1 finds nothing; else this pane, then the subpanes from the last added, depth first.
    Pane* FindById(int id);
    // The focus owner of the tree's root, when the top pane is a root.
    Pane* GetFocus();
    bool HasFocus() const { return IsPaneInFocus(this); }
    void SetFocus() { setFocusTo(this); }

    // Repainting.
    void Invalidate() { Invalidate(Bounds()); }
    void Invalidate(const Rect& r);

    // Drawing.
    void DrawPane(GraphicsContext& gc, bool opaque);
    void SetOnDraw(Ref<Delegate2<Pane*, GraphicsContext&, void>> onDraw) { mOnDraw = std::move(onDraw); }
    template <class K, class M>
        requires std::is_base_of_v<M, K>
    void SetOnDraw(K* object, void (M::*function)(Pane*, GraphicsContext&))
    {
        SetOnDraw(makeDelegate(object, function));
    }
    void CallOnDrawDelegate(GraphicsContext& gc);
    GraphicsContext* create_graphics() { return create_graphics_with_offset(Point()); }

    // Events.
    void DispatchEvent(InputEvent& e) { e.dispatch_to(*this); }
    static void CallHandleKey(Pane* p, KeyEvent& e);
    // Offers a drag event to the drag listeners, then to onDragEvent; an unknown action is
    // accepted by nobody.
    bool DispatchDragEvent(DragEvent& e);
    void AddMouseListener(MouseListener* l);
    void RemoveMouseListener(MouseListener* l);
    MouseListener* GetMouseListener() const { return mMouseListener; }

    // Menus; r is in this pane's coordinates. ShowMenu answers the chosen index or a
    // negative value; ShowMenuReturnId the chosen item's id, −1 when none was chosen.
    int ShowMenu(const MenuItemList& items, const Rect& r);
    int ShowMenuReturnId(const MenuItemList& items, const Rect& r);
    void ShowMenu(const MenuItemList& items, const Rect& r, Ref<Delegate1<int>> chosen);
    void ShowMenuReturnId(const MenuItemList& items, const Rect& r, Ref<Delegate1<int>> chosen);

    // Measuring.
    void measure(int widthSpec, int heightSpec) { onMeasure(widthSpec, heightSpec); }
    void setMeasuredDimension(int width, int height)
    {
        mMeasuredWidth = width;
        mMeasuredHeight = height;
    }
    int MeasuredWidth() const { return mMeasuredWidth; }
    int MeasuredHeight() const { return mMeasuredHeight; }
    int PaddingLeft() const { return mPaddingLeft; }
    int PaddingTop() const { return mPaddingTop; }
    int PaddingRight() const { return mPaddingRight; }
    int PaddingBottom() const { return mPaddingBottom; }

    // The pointer is not moved by the toolkit.
    void SetCursorPosition(const Point&) {}
    void set_cursor_position(const Point&) {}
    Point GetCursorPosition() const { return Point(); }

    // [any] Calls object->method(arguments...) at once when called on the UI thread for an
    // attached pane, otherwise runs it on the UI thread at the next tick with copies of
    // the arguments. A call for a LifeTracked object that is gone by then is dropped.
    template <class T, class M, class... P, class... X>
        requires std::is_base_of_v<M, T> && (sizeof...(P) <= 2) && (sizeof...(P) == sizeof...(X))
    void InvokeTask(T* object, void (M::*method)(P...), X&&... arguments)
    {
        if (UiThread::IsCurrent() && isCalledOnUIThread()) {
            (object->*method)(std::forward<X>(arguments)...);
            return;
        }
        DeferTask(object, method, std::forward<X>(arguments)...);
    }
    // [any] Runs object->method(arguments...) on the UI thread at the next tick.
    template <class T, class M, class... P, class... X>
        requires std::is_base_of_v<M, T> && (sizeof...(P) <= 2) && (sizeof...(P) == sizeof...(X))
    void DeferTask(T* object, void (M::*method)(P...), X&&... arguments)
    {
        Delegate* call = DeferredCall(object, method, std::forward<X>(arguments)...);
        if (!UiThread::IsCurrent())
            UiTaskQueue::Post(call);
        else
            DeferTask(call);
    }

    // The events: focus changes, keys (a listener answering true takes the key) and drags
    // (a listener answering true accepts the drag).
    Event1<bool> mFocusEvent;
    Event2<const KeyEvent&, Pane*, bool> mKeyEvent;
    Event2<Pane*, DragEvent&, bool> mDragEvent;

protected:
    void SetFlag(uint32_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }

    uint32_t mFlags = kVisible | kEnabled;
    Pane* mParent = nullptr;
    PaneList* mSubpanes = nullptr;

private:
    // Paints one subpane clipped to its world bounds, when it meets the clip.
    bool drawClipped(Pane* subpane, GraphicsContext& gc);

    Rect mBounds;
    Color mBackground;
    Color mBackgroundDisabled;
    Color mBorderColor;
    MouseListener* mMouseListener = nullptr;
    Ref<Delegate2<Pane*, GraphicsContext&, void>> mOnDraw;
    int mId = -1;
    int mMeasuredWidth = 0;
    int mMeasuredHeight = 0;
    int mPaddingLeft = 0;
    int mPaddingRight = 0;
    int mPaddingTop = 0;
    int mPaddingBottom = 0;
};

} // namespace Zorvanta
