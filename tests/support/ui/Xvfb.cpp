/*
 * Starts one Xvfb process for the whole test program, reads its display number from a pipe and
 * exports it as $DISPLAY. XInput connects through that variable, so XvfbServer::Shared has to
 * succeed before an XInput is made. Its input calls go through XTest and sync with the server
 * before returning, while its other calls look at windows, pixels and the keyboard grab. WaitFor
 * supplies the bounded polling for whatever happens in other clients' own time.
 */
#include "ui/Xvfb.h"

#include <X11/Xlib.h>

#include "platform/ChildProcess.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kvtest {

namespace {

std::mutex gLock;
XvfbServer* gServer = nullptr;
std::string gError;
// Kept apart from gServer so that a failed start is remembered too: later calls return null at
// once instead of waiting for another start.
bool gTried = false;

void StopAtExit()
{
    delete gServer;
    gServer = nullptr;
}

} // namespace

XvfbServer* XvfbServer::Shared()
{
    std::lock_guard<std::mutex> guard(gLock);
    if (gTried)
        return gServer;
    gTried = true;
    auto* server = new XvfbServer();
    if (!server->Start(gError)) {
        // Also stops a process that was spawned but never gave its number, since Start sets mPid
        // before it waits.
        delete server;
        return nullptr;
    }
    gServer = server;
    std::atexit(&StopAtExit);
    // Overwrites any display the user had, so that connections opened with a null name reach the
    // test's server. Done only once the server has reported its number.
    setenv("DISPLAY", server->mDisplay.c_str(), 1);
    return gServer;
}

std::string XvfbServer::Error()
{
    std::lock_guard<std::mutex> guard(gLock);
    return gError;
}

bool XvfbServer::Start(std::string& error)
{
    const std::string program = Zorvanta::platform::FindProgram("Xvfb");
    if (program.empty()) {
        error = "no Xvfb program in PATH";
        return false;
    }
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the new program. The dup2 action below hands it
    // the write end as descriptor 3, the one -displayfd names.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // With -noreset the server keeps its state when the last client disconnects, so a test may
    // close its connection and another may open one later.
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x1024x24",
        nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go: while it stayed open, read would never report
    // end of file if the server died early.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        error = "cannot start " + program;
        return false;
    }
    mPid = pid;
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number may come in pieces, and only the newline marks it complete: "9" and then "9\n"
    // make ":99". Each poll lasts at most 100 ms, so the deadline is checked regularly even when
    // nothing arrives.
    while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd fd {fds[0], POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0)
            continue;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error = "Xvfb gave no display number";
        return false;
    }
    number.resize(number.find('\n'));
    mDisplay = ":" + number;
    return true;
}

XvfbServer::~XvfbServer()
{
    // mPid is still −1 when nothing was spawned, and kill with −1 would signal every process the
    // user may signal.
    if (mPid <= 0)
        return;
    kill(mPid, SIGTERM);
    // Gives the server about 2 seconds (200 × 10 ms) to end by itself. After that SIGKILL ends it,
    // and the blocking waitpid collects it so that no zombie stays.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(mPid, nullptr, WNOHANG) == mPid)
            return;
        usleep(10000);
    }
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
}

XInput::XInput() { mDisplay = XOpenDisplay(nullptr); }

XInput::~XInput()
{
    if (mDisplay)
        XCloseDisplay(mDisplay);
}

void XInput::MoveTo(int x, int y)
{
    // Screen −1 means the one the pointer is on. The last argument of the XTest calls is a delay,
    // and CurrentTime is 0, so the input happens at once.
    XTestFakeMotionEvent(mDisplay, -1, x, y, CurrentTime);
    Sync();
}

void XInput::Button(unsigned button, bool press)
{
    XTestFakeButtonEvent(mDisplay, button, press, CurrentTime);
    Sync();
}

void XInput::Click(unsigned button)
{
    Button(button, true);
    Button(button, false);
}

void XInput::Key(unsigned long keysym, bool press)
{
    // Presses the physical key that carries the symbol; modifiers are not added, so a capital
    // letter needs Shift pressed separately.
    XTestFakeKeyEvent(mDisplay, XKeysymToKeycode(mDisplay, keysym), press, CurrentTime);
    Sync();
}

void XInput::Tap(unsigned long keysym)
{
    Key(keysym, true);
    Key(keysym, false);
}

XWindow XInput::MakeWindow(int x, int y, int width, int height)
{
    const int screen = DefaultScreen(mDisplay);
    const Window w = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), x, y, static_cast<unsigned>(width),
        static_cast<unsigned>(height), 0, BlackPixel(mDisplay, screen), WhitePixel(mDisplay, screen));
    XMapRaised(mDisplay, w);
    Sync();
    return w;
}

void XInput::Origin(XWindow window, int& x, int& y)
{
    Window child = 0;
    XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
}

bool XInput::Snapshot(XWindow window, const std::string& pngPath)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(mDisplay, window, &attributes))
        return false;
    XImage* image = XGetImage(mDisplay, window, 0, 0, static_cast<unsigned>(attributes.width),
        static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
    unsigned char* data = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    // Pixel values are taken as 0xRRGGBB without using the visual's masks, which suits the 24-bit
    // screen requested at start.
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    // Tells cairo that the pixels were written behind its back, before it reads them for the PNG.
    cairo_surface_mark_dirty(out);
    const bool ok = cairo_surface_write_to_png(out, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(out);
    XDestroyImage(image);
    return ok;
}

void XInput::Sync() { XSync(mDisplay, False); }

bool WaitFor(const std::function<bool()>& cond, int boundMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    // The condition is tested before the clock, so it is tried at least once even with a bound of
    // 0.
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

XWindow XInput::FindPopup()
{
    Window rootReturn = 0, parentReturn = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Held while walking, so that a pop-up closing meanwhile cannot turn the look at its
    // attributes into a BadWindow error, which would end the test program.
    XGrabServer(mDisplay);
    if (XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &rootReturn, &parentReturn, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(mDisplay, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
                found = children[i];
        }
        XFree(children);
    }
    XUngrabServer(mDisplay);
    // Sends the buffered ungrab now; until it arrives, the server serves no other client.
    XSync(mDisplay, False);
    return found;
}

bool XInput::KeyboardGrabbed()
{
    // Finds out by trying: a grab that succeeds shows the keyboard was free and is given back at
    // once. Failures other than AlreadyGrabbed count as not grabbed.
    const int result
        = XGrabKeyboard(mDisplay, DefaultRootWindow(mDisplay), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess)
        XUngrabKeyboard(mDisplay, CurrentTime);
    XSync(mDisplay, False);
    return result == AlreadyGrabbed;
}

XWindow XInput::WaitPopup()
{
    XWindow w = 0;
    // Both conditions are needed, since a pop-up can be visible before it has the keyboard, and
    // keys sent in between would go elsewhere.
    return WaitFor([&] { return (w = FindPopup()) != 0 && KeyboardGrabbed(); }) ? w : 0;
}

void XInput::SendClientMessage(::Display* d, XWindow to, const char* type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = XInternAtom(d, type, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    // With an empty event mask the event goes to the client that created the window. XFlush only
    // sends it and does not wait for the server to handle it.
    XSendEvent(d, to, False, NoEventMask, &e);
    XFlush(d);
}

} // namespace kvtest
