#pragma once
// A window system without a display: windows are records in memory, presented pixels are
// kept per window, and events come from the caller (Deliver) or from a script that
// nested loops (menus, alerts, drags, dialogs) play step by step. Headless programs and
// the toolkit's tests run the real window code on it.
//
// The UI thread is the thread that made it. Posted calls and focus changes wait for
// Pump() or the next script step, as an X server's answers wait for the next event.
//
// Thread roles: as WindowSystem.

#include "platform/x11/WindowSystem.h"

#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace zorvanta::x11 {

class OffscreenWindowSystem : public WindowSystem {
public:
    struct Window {
        WindowKind kind = WindowKind::Child;
        WindowId parent = 0;
        WinRect rect;
        std::string title;
        WindowListener* listener = nullptr;
        bool shown = false;
        bool focused = false;
        PointerShape cursor = PointerShape::Arrow;
        int cursorChanges = 0;
        std::vector<uint8_t> pixels; // the window's size, 4 bytes a pixel, as presented
        int presents = 0;
        unsigned long transientFor = 0;
    };
    using Step = std::function<void(OffscreenWindowSystem&)>;

    OffscreenWindowSystem();
    ~OffscreenWindowSystem() override;

    WindowId CreateWindow(
        WindowKind kind, WindowId parent, const WinRect& r, const char* title, WindowListener* listener) override;
    void DestroyWindow(WindowId window) override;
    void ShowWindow(WindowId window) override;
    void HideWindow(WindowId window) override;
    void SetTitle(WindowId window, const char* title) override;
    WinRect Geometry(WindowId window) override;
    void SetGeometry(WindowId window, const WinRect& r) override;
    void ToScreen(WindowId window, int& x, int& y) override;
    WinRect ScreenBounds() override { return WinRect {0, 0, 1280, 1024}; }
    void Present(WindowId window, const uint8_t* pixels, int stride, int width, int height,
        const WinRect& area) override;
    void SetCursor(WindowId window, PointerShape shape) override;
    unsigned long NativeId(WindowId window) override { return window; }
    bool NativeWindowExists(unsigned long native) override { return native != 0; }
    void SetTransientFor(WindowId window, unsigned long native) override;
    bool RequestFocus(WindowId window) override;
    void ReleaseFocus(WindowId window) override;
    bool HasFocus(WindowId window) override;
    bool GrabInput(WindowId window) override;
    void UngrabInput() override { grabbed = 0; }
    void Bell() override { ++bells; }
    void SetClipboardText(WindowId owner, const std::string& text) override;
    bool GetClipboardText(WindowId requestor, std::string& text) override;
    // Plays script steps, ticking after each, until done; gives up when the script is
    // spent (and counts it in abandonedLoops).
    void RunUntil(const std::function<bool()>& done) override;
    void Post(std::function<void()> fn) override;
    void Wake() override;
    void RunSync(const std::function<void()>& fn) override;
    bool OnUiThread() const override { return std::this_thread::get_id() == mUiThread; }
    void SetLoopHooks(std::function<void()> onTick, std::function<void()> onWake) override;

    // The caller's side.
    // Hands an event to the window's listener at once; answers it (drags read accepted).
    WindowEvent Deliver(WindowId window, WindowEvent e);
    WindowEvent Mouse(WindowId window, int type, int x, int y, int button = 0, unsigned modifiers = 0);
    WindowEvent Key(WindowId window, int type, int key, const std::string& text = "", unsigned modifiers = 0);
    // Runs the posted calls and the wake hook.
    void Pump();
    // Runs n ticks.
    void Tick(int n = 1);
    // Moves the keyboard focus as a window manager would (none: to another program).
    void FocusTo(WindowId window);
    const Window* Find(WindowId window) const;
    // The newest window of the kind, 0 when none is open.
    WindowId Newest(WindowKind kind) const;
    // The presented pixel at (x, y) as 0xAARRGGBB, 0 outside.
    uint32_t Pixel(WindowId window, int x, int y) const;

    std::deque<Step> script;
    WindowId grabbed = 0;
    int bells = 0;
    int abandonedLoops = 0;
    std::string clipboard;
    bool clipboardSet = false;

private:
    void SetFocus(WindowId window, bool focused);

    std::map<WindowId, Window> mWindows;
    WindowId mNext = 1;
    std::thread::id mUiThread;
    std::mutex mLock;
    std::vector<std::function<void()>> mPosted;
    bool mWoken = false;
    std::function<void()> mOnTick;
    std::function<void()> mOnWake;
};

} // namespace zorvanta::x11
