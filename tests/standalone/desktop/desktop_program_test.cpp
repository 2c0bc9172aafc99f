// The program kavelin on a desktop: Xvfb of the test's own, input through XTest, and a
// JACK server with the dummy backend so that start-up finds an audio output. The fake
// engine bundle logs where its root pane is attached.
#include "JackServer.h"
#include "ProgramRun.h"
#include "XdgFolders.h"
#include "ui/Xvfb.h"

#include "platform/PreferenceFile.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <unistd.h>

// Last: Xlib's macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using kvtest::WaitFor;
using kvtest::XInput;
using Zorvanta::platform::PreferenceFile;
using Zorvanta::platform::PreferenceScope;

// The editor area lies below the menu strip (22) and the toolbar (34).
constexpr int kTop = 56;

std::string TitleOf(Display* d, Window w)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return title;
}

bool Viewable(Display* d, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// A mapped window of the screen's top level: the one titled title, or any pop-up (an
// override-redirect window: a menu or an alert) when title is null.
Window FindWindow(Display* d, const char* title)
{
    Window rootReturn = 0, parentReturn = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &rootReturn, &parentReturn, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
                continue;
            if (title ? !a.override_redirect && TitleOf(d, children[i]) == title : a.override_redirect)
                found = children[i];
        }
        XFree(children);
    }
    return found;
}

Window ParentOf(Display* d, Window w)
{
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &rootReturn, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent;
}

// True while another client holds the keyboard, as an open menu does.
bool KeyboardGrabbed(Display* d)
{
    const int result = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess)
        XUngrabKeyboard(d, CurrentTime);
    XSync(d, False);
    return result == AlreadyGrabbed;
}

// The program's windows come and go while the test looks at them.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// What the window manager's close button sends.
void AskToClose(Display* d, Window w)
{
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
}

std::string SavedState()
{
    PreferenceFile file;
    file.Open("com.zorvanta.Kavelin", PreferenceScope::kCurrentUser);
    return file.Get({"State"}).data;
}

// Temporary XDG folders, the server and the fake engine's settings.
struct DesktopRig {
    DesktopRig()
    {
        xdg.Set("JACK_DEFAULT_SERVER", server.Up() ? server.name : "kavelin-none-" + std::to_string(getpid()));
        xdg.Set("KAVELIN_FAKE_ENGINE_LOG", log);
        xdg.Set("KAVELIN_FAKE_ENGINE_MODE", "");
        xdg.Set("KAVELIN_FAKE_ENGINE_STATE", "state of the desktop run");
    }
    std::string Log() const { return kvtest::ReadFileBytes(log); }

    kvtest::JackServer server;
    kvtest::XdgFolders xdg;
    std::string log = xdg.dir.file("engine.log");
};

TEST(KavelinOnADesktop, OpensItsWindowWithTheEditorBelowTheToolbarShowsThePreferencesAndSavesItsStateWhenClosed)
{
    if (!kvtest::XvfbServer::Shared())
        GTEST_SKIP() << "Xvfb not available: " << kvtest::XvfbServer::Error();
    DesktopRig rig;
    XInput input;
    ASSERT_TRUE(input.ok());
    Display* d = input.Connection();
    XSetErrorHandler(&IgnoreXError);
    kvtest::ProgramRun run(KAVELIN_PROGRAM, {"--engine", KAVELIN_FAKE_ENGINE_BUNDLE});
    ASSERT_TRUE(run.Started());

    // Without a JACK server start-up first says there is no audio output: dismissed as a
    // user would. With one it says nothing.
    bool alerted = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (run.Err().find("SIGINT or SIGTERM quits") != std::string::npos)
                return true;
            if (FindWindow(d, nullptr)) {
                alerted = true;
                input.Tap(XK_Return);
            }
            return !run.Running();
        },
        30000));
    ASSERT_TRUE(run.Running()) << run.Err();
    if (rig.server.Up()) {
        EXPECT_FALSE(alerted) << run.Err();
    }

    // The window: the menu strip and the toolbar on top, the editor area below them, and
    // the engine's root pane attached to that area at the editor's size.
    Window main = 0;
    ASSERT_TRUE(WaitFor([&] { return (main = FindWindow(d, "Kavelin")) != 0; })) << run.Err();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, main, &a));
    EXPECT_EQ(a.width, 800);
    EXPECT_EQ(a.height, kTop + 588);
    std::smatch attach;
    const std::string log = rig.Log();
    ASSERT_TRUE(std::regex_search(log, attach, std::regex("Attach ([0-9]+) 800 588\n"))) << log;
    const Window editor = std::stoul(attach[1]);
    EXPECT_EQ(ParentOf(d, editor), main);
    ASSERT_TRUE(XGetWindowAttributes(d, editor, &a));
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, kTop);
    EXPECT_EQ(a.width, 800);
    EXPECT_EQ(a.height, 588);
    EXPECT_TRUE(Viewable(d, editor));
    EXPECT_LT(log.find("Attach"), log.find("OpenEditor pane")) << log;

    int x = 0, y = 0;
    input.Origin(main, x, y);
    // The menu strip's first title opens its menu; Escape closes it.
    input.MoveTo(x + 20, y + 11);
    input.Click(1);
    ASSERT_TRUE(WaitFor([&] { return FindWindow(d, nullptr) != 0 && KeyboardGrabbed(d); })) << "no menu opened";
    input.Tap(XK_Escape);
    ASSERT_TRUE(WaitFor([&] { return FindWindow(d, nullptr) == 0; })) << "the menu stayed open";

    // The toolbar's preferences button, at its right end, opens the sheet; its close box
    // closes it.
    input.MoveTo(x + 800 - 8 - 14, y + 22 + 17);
    input.Click(1);
    Window sheet = 0;
    ASSERT_TRUE(WaitFor([&] { return (sheet = FindWindow(d, "Kavelin Preferences")) != 0; })) << run.Err();
    AskToClose(d, sheet);
    ASSERT_TRUE(WaitFor([&] { return FindWindow(d, "Kavelin Preferences") == 0; })) << "the sheet stayed open";

    // The window manager's close: the editor is closed and the normal quit saves the state.
    AskToClose(d, main);
    EXPECT_EQ(run.Wait(30), 0) << run.Err();
    EXPECT_EQ(SavedState(), "state of the desktop run");
    const std::string calls = rig.Log();
    const size_t closed = calls.find("CloseEditor\n");
    ASSERT_NE(closed, std::string::npos) << calls;
    EXPECT_LT(closed, calls.find("Detach\n"));
    EXPECT_LT(closed, calls.find("GetState\n"));
}

} // namespace
