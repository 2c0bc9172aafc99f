// The program kavelin on a desktop: Xvfb of the test's own, input through XTest, and a
// JACK server with the dummy backend so that start-up finds an audio output. The fake
// engine bundle logs where its root pane is attached; the program's own engine, with the
// demo bank and the view library beside it in Kavelin.app, shows the whole editor, whose
// pictures go to the build tree (kavelin-editor.png, kavelin-editor-<mode>.png).
#include "JackServer.h"
#include "ProgramRun.h"
#include "XdgFolders.h"
#include "ui/Xvfb.h"

#include "platform/PreferenceFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: Xlib's macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

// True while another client holds the pointer, as an open menu does. (The pointer, not
// the keyboard: the menu retries its pointer grab, so this look cannot make it fail.)
bool PointerGrabbed(Display* d)
{
    const int result = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
        None, None, CurrentTime);
    if (result == GrabSuccess)
        XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    return result == AlreadyGrabbed;
}

// The program's windows come and go while the test looks at them.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Whether an input-only window lies over w: the program's guard while a modal sheet runs.
bool Shielded(Display* d, Window w)
{
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(d, w, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            found |= XGetWindowAttributes(d, children[i], &a) && a.c_class == InputOnly && a.map_state == IsViewable;
        }
        XFree(children);
    }
    return found;
}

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

// One JACK server for the whole program: a server restarted under the same name can be
// unready for a moment after it answers.
kvtest::JackServer& Server()
{
    static kvtest::JackServer server;
    return server;
}

// Temporary XDG folders and the fake engine's settings.
struct DesktopRig {
    explicit DesktopRig(const char* mode)
    {
        xdg.Set("JACK_DEFAULT_SERVER", server.Up() ? server.name : "kavelin-none-" + std::to_string(getpid()));
        xdg.Set("KAVELIN_FAKE_ENGINE_LOG", log);
        xdg.Set("KAVELIN_FAKE_ENGINE_MODE", mode);
        xdg.Set("KAVELIN_FAKE_ENGINE_STATE", "state of the desktop run");
    }
    std::string Log() const { return kvtest::ReadFileBytes(log); }

    kvtest::JackServer& server = Server();
    kvtest::XdgFolders xdg;
    std::string log = xdg.dir.file("engine.log");
};

// The program started on the test's display with the fake engine, past its start-up
// (its alerts dismissed), and its main window.
struct KavelinOnADesktop : ::testing::Test {
    // What the fake engine is told to do.
    virtual const char* Mode() const { return ""; }
    // The program's arguments: the fake engine bundle.
    virtual std::vector<std::string> Arguments() const { return {"--engine", KAVELIN_FAKE_ENGINE_BUNDLE}; }

    void SetUp() override
    {
        if (!kvtest::XvfbServer::Shared())
            GTEST_SKIP() << "Xvfb not available: " << kvtest::XvfbServer::Error();
        rig = std::make_unique<DesktopRig>(Mode());
        input = std::make_unique<XInput>();
        ASSERT_TRUE(input->ok());
        d = input->Connection();
        XSetErrorHandler(&IgnoreXError);
        run = std::make_unique<kvtest::ProgramRun>(KAVELIN_PROGRAM, Arguments());
        ASSERT_TRUE(run->Started());
        // Without a JACK server start-up first says there is no audio output: dismissed as
        // a user would. With one it says nothing.
        ASSERT_TRUE(WaitFor(
            [&] {
                if (run->Err().find("SIGINT or SIGTERM quits") != std::string::npos)
                    return true;
                if (FindWindow(d, nullptr)) {
                    alerted = true;
                    input->Tap(XK_Return);
                }
                return !run->Running();
            },
            60000));
        if (*Mode())
            return;
        ASSERT_TRUE(run->Running()) << run->Err();
        if (rig->server.Up()) {
            EXPECT_FALSE(alerted) << run->Err();
        }
        ASSERT_TRUE(WaitFor([&] { return (main = FindWindow(d, "Kavelin")) != 0; })) << run->Err();
        input->Origin(main, x, y);
    }

    // Clicks at (px, py) of the main window.
    void ClickAt(int px, int py)
    {
        input->MoveTo(x + px, y + py);
        input->Click(1);
    }
    void OpenAndCloseMenu()
    {
        ClickAt(20, 11);
        ASSERT_TRUE(WaitFor([&] { return FindWindow(d, nullptr) != 0 && PointerGrabbed(d); })) << "no menu opened";
        ClickAt(700, kTop + 500);
        ASSERT_TRUE(WaitFor([&] { return FindWindow(d, nullptr) == 0; })) << "the menu stayed open";
    }
    // The preferences button, at the toolbar's right end, opens the sheet.
    Window OpenSheet()
    {
        ClickAt(800 - 8 - 14, 22 + 17);
        Window sheet = 0;
        WaitFor([&] { return (sheet = FindWindow(d, "Kavelin Preferences")) != 0; });
        return sheet;
    }

    std::unique_ptr<DesktopRig> rig;
    std::unique_ptr<XInput> input;
    Display* d = nullptr;
    std::unique_ptr<kvtest::ProgramRun> run;
    Window main = 0;
    int x = 0, y = 0; // the main window's (0, 0) on the screen
    bool alerted = false;
};

struct KavelinOnADesktopWhoseEditorRefuses : KavelinOnADesktop {
    const char* Mode() const override { return "refuse-editor"; }
};

TEST_F(KavelinOnADesktop, OpensItsWindowWithTheEditorBelowTheToolbarShowsThePreferencesModallyAndSavesItsStateWhenClosed)
{
    // The window: the menu strip and the toolbar on top, the editor area below them, and
    // the engine's root pane attached to that area at the editor's size.
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, main, &a));
    EXPECT_EQ(a.width, 800);
    EXPECT_EQ(a.height, kTop + 588);
    std::smatch attach;
    const std::string log = rig->Log();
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

    // The menu strip's first title opens its menu; a click elsewhere closes it.
    ASSERT_NO_FATAL_FAILURE(OpenAndCloseMenu());

    // The toolbar's preferences button opens the sheet.
    const Window sheet = OpenSheet();
    ASSERT_NE(sheet, 0u) << run->Err();
    // It is application-modal: meanwhile a click on the menu strip, or on the editor area,
    // and the window manager's close of the main window do nothing. Its own close box
    // closes it (sent last, so the program has seen the rest by then).
    ClickAt(20, 11);
    ClickAt(400, kTop + 300);
    AskToClose(d, main);
    AskToClose(d, sheet);
    ASSERT_TRUE(WaitFor([&] { return FindWindow(d, "Kavelin Preferences") == 0; })) << "the sheet stayed open";
    EXPECT_EQ(FindWindow(d, nullptr), 0u) << "the menu strip took a click behind the sheet";
    EXPECT_EQ(rig->Log().find("CloseEditor"), std::string::npos) << "the main window closed behind the sheet";
    EXPECT_TRUE(Viewable(d, main));

    // Afterwards the main window takes input again (the sheet's window can go a moment
    // before the guard does).
    ASSERT_TRUE(WaitFor([&] { return !Shielded(d, main); }));
    ASSERT_NO_FATAL_FAILURE(OpenAndCloseMenu());

    // The window manager's close: the editor is closed and the normal quit saves the state.
    AskToClose(d, main);
    EXPECT_EQ(run->Wait(30), 0) << run->Err();
    EXPECT_EQ(SavedState(), "state of the desktop run");
    const std::string calls = rig->Log();
    const size_t closed = calls.find("CloseEditor\n");
    ASSERT_NE(closed, std::string::npos) << calls;
    EXPECT_LT(closed, calls.find("Detach\n"));
    EXPECT_LT(closed, calls.find("GetState\n"));
}

TEST_F(KavelinOnADesktop, AQuitSignalWhileThePreferencesAreOpenEndsTheSheetAndSavesTheState)
{
    ASSERT_NE(OpenSheet(), 0u) << run->Err();
    run->Signal(SIGTERM);
    EXPECT_EQ(run->Wait(30), 0) << run->Err();
    EXPECT_EQ(SavedState(), "state of the desktop run");
}

TEST_F(KavelinOnADesktopWhoseEditorRefuses, ShowsTheAlertStopsTheEngineAndEndsStartUpWithTheEditorsStatus)
{
    EXPECT_TRUE(alerted);
    EXPECT_EQ(run->Wait(30), 1);
    const std::string err = run->Err();
    EXPECT_NE(err.find("Kavelin Error: Can't load Kavelin plug-in"), std::string::npos) << err;
    EXPECT_NE(err.find("OpenApplication error -5610"), std::string::npos) << err;
    if (rig->server.Up()) {
        const std::string calls = rig->Log();
        EXPECT_NE(calls.find("Suspend", calls.find("OpenEditor pane")), std::string::npos) << calls;
    }
}

// --- The whole editor, with the program's own engine ----------------------------------

// The editor's geometry, in its own pixels: the macro-mode bar's six buttons (131 wide,
// the last 132) and the areas between the bar and the keyboard.
constexpr int kBarX = 7, kBarY = 264, kButtonWidth = 131, kBarHeight = 34;
constexpr int kAreaTop = kBarY + kBarHeight, kAreaBottom = 498;
constexpr const char* kModeNames[] = {"midi", "pattern", "song", "joystick", "guitar", "direct"};

// The pixels of a window's rectangle, 0xRRGGBB; empty when it cannot be read.
std::vector<uint32_t> Pixels(Display* d, Window w, int x0, int y0, int width, int height)
{
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(d, w, x0, y0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
        ZPixmap);
    if (!image)
        return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// The lit macro-mode button, by the warm tint of its face; -1 when none or several are.
int LitMode(Display* d, Window editor)
{
    int lit = -1;
    for (int k = 0; k < 6; ++k) {
        const std::vector<uint32_t> p = Pixels(d, editor, kBarX + kButtonWidth * k + 8, kBarY + 6, 1, 1);
        if (p.empty())
            return -1;
        const int r = static_cast<int>(p[0] >> 16), b = static_cast<int>(p[0] & 0xFF);
        if (r > b + 60) {
            if (lit >= 0)
                return -1;
            lit = k;
        }
    }
    return lit;
}

// The editor's window: the main window's child at the editor's place and size.
Window EditorWindow(Display* d, Window main)
{
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, main, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, children[i], &a) && a.x == 0 && a.y == kTop && a.width == 800
                && a.height == 588 && a.map_state == IsViewable)
                found = children[i];
        }
        XFree(children);
    }
    return found;
}

struct KavelinWithItsEditor : KavelinOnADesktop {
    std::vector<std::string> Arguments() const override { return {}; }
    static std::string Picture(const std::string& name) { return std::string(KAVELIN_BUILD_DIR) + "/" + name; }
};

TEST_F(KavelinWithItsEditor, ShowsTheWholeEditorBelowTheToolbarSwitchesTheSixMacroModesAndSavesItsStateWhenClosed)
{
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, main, &a));
    EXPECT_EQ(a.width, 800);
    EXPECT_EQ(a.height, kTop + 588) << run->Err();
    Window editor = 0;
    ASSERT_TRUE(WaitFor([&] { return (editor = EditorWindow(d, main)) != 0; })) << run->Err();
    EXPECT_EQ(run->Err().find("running without the editor"), std::string::npos) << run->Err();
    // The mode's area has settled when two reads a moment apart agree.
    const auto settledArea = [&] {
        std::vector<uint32_t> area;
        WaitFor([&] {
            std::vector<uint32_t> now = Pixels(d, editor, kBarX, kAreaTop, 786, kAreaBottom - kAreaTop);
            const bool settled = !now.empty() && now == area;
            area = std::move(now);
            if (!settled)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return settled;
        });
        return area;
    };
    // Painted once one macro-mode button is lit.
    ASSERT_TRUE(WaitFor([&] { return LitMode(d, editor) >= 0; }, 20000)) << "no macro mode shown\n" << run->Err();
    settledArea();
    EXPECT_TRUE(input->Snapshot(main, Picture("kavelin-editor.png")));

    // Each button lights itself alone, stays lit once the engine's notices have settled
    // (leaving the Joystick first: its restore must not win over the choice), and shows an
    // area of its own.
    std::vector<std::vector<uint32_t>> areas;
    for (int k : {3, 4, 1, 0, 5, 2}) {
        SCOPED_TRACE(kModeNames[k]);
        ClickAt(kBarX + kButtonWidth * k + kButtonWidth / 2, kTop + kBarY + kBarHeight / 2);
        EXPECT_TRUE(WaitFor([&] { return LitMode(d, editor) == k; })) << "lit: " << LitMode(d, editor);
        input->MoveTo(x + 795, y + kTop + 585); // no hover light in the pictures
        // The area may settle a while on the last mode's before the new page is painted on
        // a loaded machine: it must come to one of its own.
        std::vector<uint32_t> area;
        size_t same = areas.size();
        const bool own = WaitFor([&] {
            area = settledArea();
            same = static_cast<size_t>(std::find(areas.begin(), areas.end(), area) - areas.begin());
            return same == areas.size();
        });
        EXPECT_TRUE(own) << "the same area as the " << same + 1 << ". mode shown";
        EXPECT_EQ(LitMode(d, editor), k) << "the choice did not hold";
        areas.push_back(area);
        EXPECT_TRUE(input->Snapshot(main, Picture(std::string("kavelin-editor-") + kModeNames[k] + ".png")));
    }

    // The window manager's close quits with the engine's state saved.
    AskToClose(d, main);
    EXPECT_EQ(run->Wait(30), 0) << run->Err();
    EXPECT_FALSE(SavedState().empty());
}

} // namespace
