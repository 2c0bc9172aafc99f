#pragma once
// The window layer as the toolkit sees it: windows, the input they receive, the
// clipboard and the loop that runs it all, behind one small interface.
//
// X11WindowSystem (Xlib) is the real one; OffscreenWindowSystem keeps its windows in
// memory, so the toolkit's window code runs in tests without a display. Nothing here
// draws: the toolkit paints into a pixel buffer of its own (cairo's ARGB32 layout,
// premultiplied, native byte order) and hands the damaged part over with Present.
//
// Events arrive already translated to the toolkit's codes (see InputTranslation.h):
// positions in the window's pixels, button masks 1 << button, macOS-style positional key
// codes and the UTF-8 text a key typed.
//
// Thread roles: the UI thread only (the thread that runs the loop), except Post, RunSync,
// Wake and OnUiThread, which any thread may call.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorvanta::x11 {

struct WinRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

using WindowId = unsigned long; // 0 is no window

enum class WindowKind {
    Child, // inside a given parent window
    TopLevel, // managed by the window manager; closing it asks first
    Popup, // override-redirect: menus, alerts, drag images
};

enum class PointerShape { Arrow, Copy, Grabbing, ResizeLeftRight };

// What a drag from another program offers. Types are MIME types or atom names as the
// source gave them; fetching converts the data and may wait a bounded time for it.
class DropData {
public:
    virtual ~DropData() = default;
    virtual const std::vector<std::string>& Types() const = 0;
    bool HasType(const std::string& type) const;
    // The bytes of the type, at most a bounded size; false when the source gave none.
    virtual bool Fetch(const std::string& type, std::string& bytes) = 0;
};

struct WindowEvent {
    // Named with a k: Xlib's headers define the plain names as macros.
    enum Kind {
        kMouse, // type holds the toolkit's mouse event type (4, 5, 7, 8, 9, 10 or 11)
        kKey, // type 0 down, 1 repeat, 2 up
        kExpose, // area needs painting
        kFocusIn,
        kFocusOut,
        kResized, // area holds the new size
        kMoved, // a child window moved in its parent: x and y hold the move, area the new place
        kDestroyed, // another client destroyed the window (a host took its window away)
        kCloseRequest, // the user closed a top-level window
        kDrag, // type holds the drag action 1 to 5; answer whether it is accepted
    };

    Kind kind = kMouse;
    int type = 0;
    int x = 0;
    int y = 0;
    unsigned buttons = 0; // mask for presses and drags
    int button = 0; // 1 left, 2 right, 3 middle
    unsigned modifiers = 0;
    int clicks = 0;
    int wheel = 0;
    int key = -1;
    std::string text; // what a key press typed, UTF-8
    uint32_t time = 0; // server milliseconds
    WinRect area;
    DropData* drop = nullptr;
    bool accepted = false; // drags: set by the listener
};

// Drags out to other programs (XDnD source): what a drag offers, and where it is.
struct DragOffer {
    std::string type; // a MIME type or an atom name, matched exactly
    std::string bytes;
};
enum class DragPlace {
    Ours, // over a window of this process: the drag stays the toolkit's own
    Foreign, // over another program's window that speaks XDnD
    Nowhere, // over a window that does not
    Ended, // the other program ended the drag out of turn: it counts as refused
};

class WindowListener {
public:
    virtual void OnWindowEvent(WindowId window, WindowEvent& event) = 0;

protected:
    ~WindowListener() = default;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Windows. A child window lies in parent at r; a top-level or pop-up window at r on
    // the screen. None when the window cannot be made.
    virtual WindowId CreateWindow(
        WindowKind kind, WindowId parent, const WinRect& r, const char* title, WindowListener* listener) = 0;
    virtual void DestroyWindow(WindowId window) = 0;
    virtual void ShowWindow(WindowId window) = 0;
    // Takes a shown window off the screen (a top-level one is withdrawn from the window
    // manager too); ShowWindow brings it back.
    virtual void HideWindow(WindowId window) = 0;
    virtual void SetTitle(WindowId window, const char* title) = 0;
    // Position (in the parent, or on the screen) and size.
    virtual WinRect Geometry(WindowId window) = 0;
    virtual void SetGeometry(WindowId window, const WinRect& r) = 0;
    // Where the window's (x, y) lies on the screen.
    virtual void ToScreen(WindowId window, int& x, int& y) = 0;
    virtual WinRect ScreenBounds() = 0;
    // Copies area of pixels (a buffer of the window's size) to the window.
    virtual void Present(WindowId window, const uint8_t* pixels, int stride, int width, int height,
        const WinRect& area) = 0;
    // Sends what was asked so far to the server now rather than at the loop's next turn.
    virtual void Flush() {}
    // Waits until the server has carried out what was asked so far, so that other
    // clients (a host looking at its window) see it done.
    virtual void Sync() {}
    virtual void SetCursor(WindowId window, PointerShape shape) = 0;
    // The identifier a host or another program knows the window by.
    virtual unsigned long NativeId(WindowId window) = 0;
    // Whether the server knows a window of that identifier (a host's window, say).
    virtual bool NativeWindowExists(unsigned long native) = 0;
    // Makes a top-level window transient for the top-level window that holds native (a
    // view's window, or a host's window around it): the window manager keeps it above.
    virtual void SetTransientFor(WindowId window, unsigned long native) = 0;

    // Keyboard focus and grabs. RequestFocus answers false when the request cannot be
    // made (the window is not on the screen).
    virtual bool RequestFocus(WindowId window) = 0;
    virtual void ReleaseFocus(WindowId window) = 0;
    virtual bool HasFocus(WindowId window) = 0;
    // Sends every pointer and key event to window until UngrabInput; false when refused.
    virtual bool GrabInput(WindowId window) = 0;
    virtual void UngrabInput() = 0;
    virtual void Bell() = 0;

    // Drags out, while a drag of the toolkit runs (its input grabbed by source). Begin
    // offers the data and answers whether other programs can be reached; Move follows the
    // pointer (screen coordinates); Drop ends over a foreign window and answers whether it
    // took the data, waiting at most timeoutMs with the loop running; End leaves and lets
    // the data go. A window system without other programs keeps every drag its own.
    virtual bool BeginDragOut(WindowId source, const std::vector<DragOffer>& offers)
    {
        (void)source, (void)offers;
        return false;
    }
    virtual DragPlace MoveDragOut(int screenX, int screenY)
    {
        (void)screenX, (void)screenY;
        return DragPlace::Ours;
    }
    virtual bool DropDragOut(int timeoutMs)
    {
        (void)timeoutMs;
        return false;
    }
    virtual void EndDragOut() {}

    // Plain text on the clipboard, offered by owner.
    virtual void SetClipboardText(WindowId owner, const std::string& text) = 0;
    virtual bool GetClipboardText(WindowId requestor, std::string& text) = 0;

    // The loop. RunUntil runs it (ticking) until done answers true; nested calls are
    // allowed. The off-screen system runs its script instead and gives up when the script
    // is spent.
    virtual void RunUntil(const std::function<bool()>& done) = 0;
    // [any] Runs fn on the UI thread soon. Wake alone only runs the wake callback.
    virtual void Post(std::function<void()> fn) = 0;
    virtual void Wake() = 0;
    // [any] Runs fn on the UI thread and waits for it; at once on the UI thread.
    virtual void RunSync(const std::function<void()>& fn) = 0;
    virtual bool OnUiThread() const = 0;
    // onTick runs on the UI thread every 10 ms; onWake after each turn of the loop (a
    // Wake, posted work, input or a tick), so that what a turn changed is painted in it.
    virtual void SetLoopHooks(std::function<void()> onTick, std::function<void()> onWake) = 0;
};

} // namespace zorvanta::x11
