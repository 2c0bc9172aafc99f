#pragma once
// zorvanta::x11::X11RootView: the X11 window that shows a root pane's tree.
//
// Its window is a child of a given parent window at (0, 0, width, height), or a top-level
// window of its own. It turns the window's events into toolkit events for the attached
// root pane (setPeer) and serves the pane's platform operations: painting through a back
// buffer, menus, alerts, cursors, focus, the in-place text field and in-process drags.
//
// Painting: the UI thread's own invalidations are painted at the end of the loop's turn.
// Other threads' requests gather in a pending region under its lock; the request that
// finds no drain outstanding asks for one (one wake of the loop, however many threads
// ask), and the drain takes the region and empties it in one step. A drain that finds the
// region empty (it was taken meanwhile) repaints the whole view. Painting goes through
// the root's OnDraw into the back buffer, with the open text field above it, and the
// damaged part is copied to the window; an Expose only copies its area from the back
// buffer again and leaves the pending region alone.
//
// A child window that another client destroys (a host closing its window) leaves the view
// without a window: the tree is destroyed, requests are dropped and nothing touches the
// dead window; the owner still deletes the view.
//
// Drags that start here (StartDrag, DragFile during a press) run in-process: the drag
// image "midifile.png" follows the pointer; moving gives drag actions 1 (entering) and 3
// (over), leaving the view 2, releasing 4 (over the view) and then 5. Without the image
// no drag starts. Drops from other programs arrive as XDnD drags.
//
// Thread roles: UI thread only (construct it inside Toolkit::RunSync), except Invalidate.

#include "platform/x11/WindowSystem.h"
#include "ui/Bitmap.h"
#include "ui/Region.h"
#include "ui/linux/PaintedWindow.h"
#include "ui/linux/Peers.h"

#include <functional>
#include <memory>
#include <mutex>

namespace zorvanta::x11 {

class EditField;
class X11ClipData;

class X11RootView : public RootPanePeer, private WindowListener {
public:
    // On the toolkit's window system (Toolkit::Start or StartWith first). parent is a
    // native window id, 0 for a top-level window titled title.
    X11RootView(unsigned long parent, int width, int height, const char* title = nullptr);
    X11RootView(WindowSystem& system, unsigned long parent, int width, int height, const char* title = nullptr);
    ~X11RootView() override;
    X11RootView(const X11RootView&) = delete;
    X11RootView& operator=(const X11RootView&) = delete;

    // Detaches the current root pane, then attaches pane (none only detaches).
    void setPeer(RootViewPeer* pane);
    RootViewPeer* peer() const { return mPane; }

    WindowId Window() const { return mWindow; }
    unsigned long NativeWindow() const;
    WindowSystem& System() const { return mSystem; }
    void Show();
    void SetSize(int width, int height);
    // Called when the user closes a top-level view; the owner decides what happens.
    std::function<void()> onCloseRequest;

    // RootPanePeer.
    void Invalidate(const Zorvanta::Rect& r) override;
    Zorvanta::Rect Bounds() override;
    int ShowMenu(const Zorvanta::MenuItemList& items, const Zorvanta::Rect& r) override;
    void* SystemWindow() override { return this; }
    bool Alert(const char* title, const char* message, int kind) override;
    void SetCursor(Zorvanta::Pane::Cursor cursor) override;
    bool DragFile(const char* path) override;
    void RequestFocus() override;
    void ReleaseFocus() override;
    bool StartDrag(Zorvanta::ClipData* data) override;
    void PeerDestroyed(RootViewPeer* pane) override;

    // The in-place field, drawn above the tree and given the keys while open.
    void OpenField(EditField* field);
    void CloseField(EditField* field);
    EditField* OpenFieldNow() const { return mField; }
    bool GetClipboardText(std::string& text);
    void SetClipboardText(const std::string& text);

    // [UI] Paints what is pending now: the UI thread's damage and, when a drain was asked
    // for, the pending region.
    void FlushRepaint();
    // [any] The pending region (a copy) and the drains asked for so far.
    Zorvanta::Region PendingRegion();
    unsigned long DrainRequests();
    // Whether another client destroyed the window.
    bool WindowGone() const { return mGone; }
    // A pixel of the back buffer (cairo's ARGB32), 0 outside it.
    uint32_t BufferPixel(int x, int y) const;
    // [UI] Copies area of the back buffer to the window.
    void PresentArea(const Zorvanta::Region& area);

    // RootPanePeer: the pending region and the back buffer.
    Zorvanta::Region TakePendingRegion() override;
    void OffsetPendingRegion(int dx, int dy) override;
    void PaintNow() override
    {
        FlushRepaint();
        mSystem.Flush();
    }
    Zorvanta::GraphicsContext* CreateGraphics(Zorvanta::Point origin) override;
    // Where the last in-process drag started, in the view's pixels.
    Zorvanta::Point LastDragStart() const { return mDragStart; }

private:
    struct DragSession;

    void OnWindowEvent(WindowId window, WindowEvent& e) override;
    void HandleMouse(WindowEvent& e);
    void HandleKey(WindowEvent& e);
    void HandleDragSession(WindowEvent& e);
    void Resize(int width, int height);
    void WindowDestroyed();
    void Paint(const Zorvanta::Region& damage);

    Zorvanta::Point ScreenPoint(Zorvanta::Point viewPoint) const;
    bool RunDrag(Zorvanta::Ref<X11ClipData> clip);

    WindowSystem& mSystem;
    WindowId mWindow = 0;
    RootViewPeer* mPane = nullptr;
    BackBuffer mBuffer;
    std::mutex mPendingLock;
    Zorvanta::Region mPending; // other threads' requests, under mPendingLock
    bool mDrainAsked = false; // under mPendingLock
    bool mRequestsDropped = false; // under mPendingLock: the window is gone
    unsigned long mDrainRequests = 0; // under mPendingLock
    Zorvanta::Region mDamage; // the UI thread's own
    bool mGone = false;
    std::shared_ptr<X11RootView*> mAlive; // contexts over the back buffer watch it
    bool mWindowFocused = false;
    int mCursor = 0;
    bool mHasMouse = false; // an event is being handled
    Zorvanta::Point mLastMouse;
    EditField* mField = nullptr;
    std::unique_ptr<DragSession> mDrag;
    Zorvanta::Point mDragStart;
};

} // namespace zorvanta::x11
