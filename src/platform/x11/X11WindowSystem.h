#pragma once
// The window layer on X11 through Xlib: one connection and one UI thread per process.
//
// The UI thread runs poll() on the X connection, an eventfd (woken by Post and Wake from
// any thread) and a 10 ms timerfd whose ticks call the tick hook, also inside nested
// loops (menus, alerts, dialogs, drags). Everything that touches Xlib runs on that
// thread; other threads reach it only through Post, RunSync and Wake.
//
// What it speaks besides windows and input: XKB key names for positional key codes,
// detectable auto-repeat, XIM for typed text, Xcursor cursors with core fallbacks,
// XEmbed focus when the parent window speaks it, the CLIPBOARD selection for plain text
// and XDnD version 5 as a drop target and as a drag source (versions 3 to 5 of the
// target). Dropped data is bounded in size; data that would need the incremental
// protocol is refused.
//
// Thread roles: as WindowSystem; Instance [any].

#include "platform/x11/WindowSystem.h"

#include <memory>
#include <string>

namespace zorvanta::x11 {

class X11WindowSystem : public WindowSystem {
public:
    // The process's connection to the display named by $DISPLAY, with its UI thread
    // started, made on the first call. Null when no display can be opened; LastError
    // then says why, and a later call tries again.
    static X11WindowSystem* Instance();
    static std::string LastError();
    // Stops the UI thread and closes the connection (also done at exit).
    static void Shutdown();

    WindowId CreateWindow(
        WindowKind kind, WindowId parent, const WinRect& r, const char* title, WindowListener* listener) override;
    void DestroyWindow(WindowId window) override;
    void ShowWindow(WindowId window) override;
    void HideWindow(WindowId window) override;
    void SetTitle(WindowId window, const char* title) override;
    WinRect Geometry(WindowId window) override;
    void SetGeometry(WindowId window, const WinRect& r) override;
    void ToScreen(WindowId window, int& x, int& y) override;
    WinRect ScreenBounds() override;
    void Present(WindowId window, const uint8_t* pixels, int stride, int width, int height,
        const WinRect& area) override;
    void Flush() override;
    void Sync() override;
    void SetCursor(WindowId window, PointerShape shape) override;
    unsigned long NativeId(WindowId window) override { return window; }
    bool NativeWindowExists(unsigned long native) override;
    void SetTransientFor(WindowId window, unsigned long native) override;
    bool RequestFocus(WindowId window) override;
    void ReleaseFocus(WindowId window) override;
    bool HasFocus(WindowId window) override;
    bool GrabInput(WindowId window) override;
    void UngrabInput() override;
    void Bell() override;
    bool BeginDragOut(WindowId source, const std::vector<DragOffer>& offers) override;
    DragPlace MoveDragOut(int screenX, int screenY) override;
    bool DropDragOut(int timeoutMs) override;
    void EndDragOut() override;
    void SetClipboardText(WindowId owner, const std::string& text) override;
    bool GetClipboardText(WindowId requestor, std::string& text) override;
    void RunUntil(const std::function<bool()>& done) override;
    void Post(std::function<void()> fn) override;
    void Wake() override;
    void RunSync(const std::function<void()>& fn) override;
    bool OnUiThread() const override;
    void SetLoopHooks(std::function<void()> onTick, std::function<void()> onWake) override;

    // [UI] The Xlib display, for code of this layer and tests.
    void* NativeDisplay() const;
    // [any] BadWindow and BadDrawable errors on our connection so far: calls that reached
    // a window someone else had destroyed.
    static unsigned long DeadWindowErrors();

    class Impl;

private:
    explicit X11WindowSystem(std::unique_ptr<Impl> impl);
    ~X11WindowSystem() override;

    std::unique_ptr<Impl> mImpl;
};

} // namespace zorvanta::x11
