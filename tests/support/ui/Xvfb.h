#pragma once
// An X server of the test's own, for the tests that need a real display: Xvfb on a free
// display (-displayfd), listening on no TCP port, with a 24-bit screen, stopped when the
// test program ends. Input comes from XTest on a connection of the test's own, as a user
// would give it.
//
// Waits are bounded: WaitFor polls until a condition holds and fails after a generous
// bound; nothing asserts on time.

#include <functional>
#include <string>

// Xlib's own headers define macros (None, Bool, Status) that clash with other code, so
// they are not included here.
typedef struct _XDisplay Display;

namespace kvtest {

using XWindow = unsigned long;

class XvfbServer {
public:
    // The process's server, started on the first call and stopped at exit; $DISPLAY
    // names it once it runs. Null when it cannot start, with the reason in Error().
    static XvfbServer* Shared();
    static std::string Error();

    const std::string& Display() const { return mDisplay; }
    ~XvfbServer();

private:
    XvfbServer() = default;
    bool Start(std::string& error);

    int mPid = -1;
    std::string mDisplay;
};

// A second connection to the test server: XTest input and a look at the screen.
class XInput {
public:
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    ::Display* Connection() const { return mDisplay; }
    bool ok() const { return mDisplay != nullptr; }
    // Screen coordinates.
    void MoveTo(int x, int y);
    // X buttons: 1 left, 2 middle, 3 right, 4 and 5 the wheel.
    void Button(unsigned button, bool press);
    void Click(unsigned button);
    void Key(unsigned long keysym, bool press);
    void Tap(unsigned long keysym);
    // A plain window of the test (a host's window, another program's), mapped.
    XWindow MakeWindow(int x, int y, int width, int height);
    // The screen position of (0, 0) of window.
    void Origin(XWindow window, int& x, int& y);
    // Writes window's contents as a PNG file.
    bool Snapshot(XWindow window, const std::string& pngPath);
    void Sync();
    // A mapped override-redirect window (a menu, an alert, a drag image), 0 when none.
    XWindow FindPopup();
    // True while another client holds the keyboard, as an open menu or alert does.
    bool KeyboardGrabbed();
    // The open pop-up, once it has taken the keyboard; 0 when none came.
    XWindow WaitPopup();
    // Sends a 32-bit client message (XDnD and the like) from a connection to a window.
    static void SendClientMessage(::Display* d, XWindow to, const char* type, long l0, long l1, long l2, long l3,
        long l4);

private:
    ::Display* mDisplay = nullptr;
};

// Polls cond (about every 5 ms, pumping nothing) until it holds; false after the bound.
bool WaitFor(const std::function<bool()>& cond, int boundMs = 10000);

} // namespace kvtest
