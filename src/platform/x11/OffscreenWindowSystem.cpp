/*
 * Stands in for a window system without a display: windows are records in a map, and their pixels,
 * focus and clipboard live in memory. Events go straight to a window's listener through Deliver,
 * whether caused by a state change or made up by Mouse and Key. RunUntil replaces the event loop,
 * taking scripted steps and letting Pump run the posted functions after each. The lock covers only
 * the posted functions and the wake flag; the window records are used without it.
 */
#include "platform/x11/OffscreenWindowSystem.h"

#include <cstring>

namespace zorvanta::x11 {

OffscreenWindowSystem::OffscreenWindowSystem() : mUiThread(std::this_thread::get_id()) {}

OffscreenWindowSystem::~OffscreenWindowSystem() = default;

// The window starts without any event; its first expose comes from ShowWindow.
WindowId OffscreenWindowSystem::CreateWindow(
    WindowKind kind, WindowId parent, const WinRect& r, const char* title, WindowListener* listener)
{
    const WindowId id = mNext++;
    Window& w = mWindows[id];
    w.kind = kind;
    w.parent = parent;
    w.rect = r;
    w.title = title ? title : "";
    w.listener = listener;
    return id;
}

void OffscreenWindowSystem::DestroyWindow(WindowId window)
{
    // Drops the grab so that it does not go on naming a window that is gone. The listener is not
    // told of the destruction.
    if (grabbed == window)
        grabbed = 0;
    mWindows.erase(window);
}

void OffscreenWindowSystem::ShowWindow(WindowId window)
{
    auto found = mWindows.find(window);
    if (found == mWindows.end() || found->second.shown)
        return;
    // Set before the event goes out, so a listener that calls ShowWindow again gets no second
    // expose.
    found->second.shown = true;
    WindowEvent e;
    e.kind = WindowEvent::kExpose;
    e.area = WinRect {0, 0, found->second.rect.width, found->second.rect.height};
    Deliver(window, e);
}

void OffscreenWindowSystem::HideWindow(WindowId window)
{
    if (auto found = mWindows.find(window); found != mWindows.end())
        found->second.shown = false;
}

void OffscreenWindowSystem::SetTitle(WindowId window, const char* title)
{
    if (auto found = mWindows.find(window); found != mWindows.end())
        found->second.title = title ? title : "";
}

WinRect OffscreenWindowSystem::Geometry(WindowId window)
{
    auto found = mWindows.find(window);
    return found == mWindows.end() ? WinRect {} : found->second.rect;
}

void OffscreenWindowSystem::SetGeometry(WindowId window, const WinRect& r)
{
    auto found = mWindows.find(window);
    if (found == mWindows.end())
        return;
    // Only a change of size is announced; a pure move updates the rectangle silently.
    const bool resized = found->second.rect.width != r.width || found->second.rect.height != r.height;
    found->second.rect = r;
    if (resized) {
        WindowEvent e;
        e.kind = WindowEvent::kResized;
        e.area = WinRect {0, 0, r.width, r.height};
        Deliver(window, e);
    }
}

// Adds each child's offset up to the first window that is not a child, whose own position is the
// last one added. Point (5, 5) in a child at (10, 20) of a top-level window at (100, 50) becomes
// (115, 75). An unknown window leaves the point as it was.
void OffscreenWindowSystem::ToScreen(WindowId window, int& x, int& y)
{
    for (auto found = mWindows.find(window); found != mWindows.end(); found = mWindows.find(found->second.parent)) {
        x += found->second.rect.x;
        y += found->second.rect.y;
        if (found->second.kind != WindowKind::Child)
            break;
    }
}

void OffscreenWindowSystem::Present(
    WindowId window, const uint8_t* pixels, int stride, int width, int height, const WinRect& area)
{
    auto found = mWindows.find(window);
    if (found == mWindows.end() || !pixels)
        return;
    Window& w = found->second;
    w.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // The area is clipped to the frame: x −5 with width 20 copies columns 0 to 14, 60 bytes a row.
    // Source rows are stride bytes apart, while the stored rows are packed at width * 4.
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, height); ++y) {
        const int x0 = std::max(area.x, 0), x1 = std::min(area.x + area.width, width);
        if (x1 > x0)
            std::memcpy(&w.pixels[(static_cast<std::size_t>(y) * width + x0) * 4],
                pixels + static_cast<std::size_t>(y) * stride + x0 * 4, static_cast<std::size_t>(x1 - x0) * 4);
    }
    // Pixel takes the row length from the rectangle, so it follows the frame just stored. No
    // resize event is sent.
    w.rect.width = width;
    w.rect.height = height;
    ++w.presents;
}

void OffscreenWindowSystem::SetCursor(WindowId window, PointerShape shape)
{
    if (auto found = mWindows.find(window); found != mWindows.end()) {
        found->second.cursor = shape;
        ++found->second.cursorChanges;
    }
}

void OffscreenWindowSystem::SetTransientFor(WindowId window, unsigned long native)
{
    if (auto found = mWindows.find(window); found != mWindows.end())
        found->second.transientFor = native;
}

// Posted rather than done here, so focus events reach listeners from a later Pump and not inside
// the caller. True means only that the request was queued.
bool OffscreenWindowSystem::RequestFocus(WindowId window)
{
    Post([this, window] { FocusTo(window); });
    return true;
}

void OffscreenWindowSystem::ReleaseFocus(WindowId window)
{
    Post([this, window] {
        // Checked when the function runs: if focus has moved elsewhere by then, nothing is sent.
        if (HasFocus(window))
            SetFocus(window, false);
    });
}

bool OffscreenWindowSystem::HasFocus(WindowId window)
{
    auto found = mWindows.find(window);
    return found != mWindows.end() && found->second.focused;
}

// The old holder hears of its loss before the new one gains focus. Window 0 just clears the focus,
// and a window that already has it gets no second event.
void OffscreenWindowSystem::FocusTo(WindowId window)
{
    for (auto& [id, w] : mWindows)
        if (w.focused && id != window)
            SetFocus(id, false);
    if (window && !HasFocus(window))
        SetFocus(window, true);
}

void OffscreenWindowSystem::SetFocus(WindowId window, bool focused)
{
    auto found = mWindows.find(window);
    if (found == mWindows.end())
        return;
    // Changed before delivery, so HasFocus agrees with the event when the listener asks.
    found->second.focused = focused;
    WindowEvent e;
    e.kind = focused ? WindowEvent::kFocusIn : WindowEvent::kFocusOut;
    Deliver(window, e);
}

bool OffscreenWindowSystem::GrabInput(WindowId window)
{
    grabbed = window;
    return true;
}

void OffscreenWindowSystem::SetClipboardText(WindowId, const std::string& text)
{
    clipboard = text;
    // Tells a clipboard holding empty text from one that was never set.
    clipboardSet = true;
}

bool OffscreenWindowSystem::GetClipboardText(WindowId, std::string& text)
{
    if (!clipboardSet)
        return false;
    text = clipboard;
    return true;
}

void OffscreenWindowSystem::RunUntil(const std::function<bool()>& done)
{
    Pump();
    while (!done()) {
        // With no steps left nothing more is scripted to satisfy the condition, so the loop gives
        // up and counts that instead of spinning forever.
        if (script.empty()) {
            ++abandonedLoops;
            return;
        }
        // Taken off the queue before it runs, so a step that enters RunUntil again goes on with
        // the next step and does not repeat itself.
        Step step = std::move(script.front());
        script.pop_front();
        step(*this);
        Pump();
        Tick();
    }
}

void OffscreenWindowSystem::Post(std::function<void()> fn)
{
    std::lock_guard<std::mutex> guard(mLock);
    mPosted.push_back(std::move(fn));
}

void OffscreenWindowSystem::Wake()
{
    std::lock_guard<std::mutex> guard(mLock);
    mWoken = true;
}

void OffscreenWindowSystem::RunSync(const std::function<void()>& fn) { fn(); }

void OffscreenWindowSystem::SetLoopHooks(std::function<void()> onTick, std::function<void()> onWake)
{
    mOnTick = std::move(onTick);
    mOnWake = std::move(onWake);
}

// Runs posted functions until none are left, including those they post themselves, then calls the
// wake hook once. A function that always posts another would keep it from returning.
void OffscreenWindowSystem::Pump()
{
    for (;;) {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> guard(mLock);
            // Swapped out under the lock and run after its release, so a posted function may
            // itself call Post or Wake without deadlock.
            batch.swap(mPosted);
            mWoken = mWoken || !batch.empty();
            if (batch.empty() && !mWoken)
                break;
            mWoken = false;
        }
        for (auto& fn : batch)
            fn();
    }
    // The end of a turn: what it changed is painted.
    if (mOnWake)
        mOnWake();
}

// Each turn pumps after its tick, so work posted by the tick hook is finished before the next
// tick.
void OffscreenWindowSystem::Tick(int n)
{
    for (int i = 0; i < n; ++i) {
        if (mOnTick)
            mOnTick();
        Pump();
    }
}

// Works on its own copy of the event and returns it after the listener has had it. An unknown
// window or a null listener returns it undelivered.
WindowEvent OffscreenWindowSystem::Deliver(WindowId window, WindowEvent e)
{
    auto found = mWindows.find(window);
    if (found != mWindows.end() && found->second.listener)
        found->second.listener->OnWindowEvent(window, e);
    return e;
}

WindowEvent OffscreenWindowSystem::Mouse(WindowId window, int type, int x, int y, int button, unsigned modifiers)
{
    WindowEvent e;
    e.kind = WindowEvent::kMouse;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = button;
    e.modifiers = modifiers;
    // For these two types the held mask is derived from the one button: button 2 gives 1 << 2 = 4.
    if (type == 9 || type == 8)
        e.buttons = button > 0 ? 1u << button : 0u;
    if (type == 9)
        e.clicks = 1;
    // For type 11 the button argument doubles as the wheel step.
    if (type == 11)
        e.wheel = button;
    return Deliver(window, e);
}

WindowEvent OffscreenWindowSystem::Key(WindowId window, int type, int key, const std::string& text, unsigned modifiers)
{
    WindowEvent e;
    e.kind = WindowEvent::kKey;
    e.type = type;
    e.key = key;
    e.text = text;
    e.modifiers = modifiers;
    return Deliver(window, e);
}

// The pointer leads into the map, so it must not be used after that window is destroyed.
const OffscreenWindowSystem::Window* OffscreenWindowSystem::Find(WindowId window) const
{
    auto found = mWindows.find(window);
    return found == mWindows.end() ? nullptr : &found->second;
}

WindowId OffscreenWindowSystem::Newest(WindowKind kind) const
{
    // Ids are handed out in rising order, so walking back from the highest meets the latest window
    // of the kind first. 0 means there is none.
    for (auto it = mWindows.rbegin(); it != mWindows.rend(); ++it)
        if (it->second.kind == kind)
            return it->first;
    return 0;
}

// Returns the four stored bytes as one number in machine byte order. In a window 100 wide, (3, 2)
// is read at (2 * 100 + 3) * 4 = 812. 0 also stands for an unknown window, a point outside it or
// nothing presented yet.
uint32_t OffscreenWindowSystem::Pixel(WindowId window, int x, int y) const
{
    const Window* w = Find(window);
    if (!w || x < 0 || y < 0 || x >= w->rect.width || y >= w->rect.height || w->pixels.empty())
        return 0;
    uint32_t value = 0;
    std::memcpy(&value, &w->pixels[(static_cast<std::size_t>(y) * w->rect.width + x) * 4], 4);
    return value;
}

} // namespace zorvanta::x11
