#pragma once
// The program's window on the desktop: one top-level window holding the menu strip and
// the tempo toolbar along its top and, below them, the editor area, a child window whose
// id the engine's root pane is attached to. Closing the window closes the editor and
// quits the loop, so the normal quit saves the state. Alerts are toolkit alerts titled
// "Kavelin Error" (and a line on standard error); a beep is the display's bell and a
// line on standard error.
//
// The preferences sheet is a frame window over the main window, run in a nested loop of
// the UI layer until it is closed. It is application-modal: meanwhile the main window
// takes no input (an input-only window over it swallows the pointer, the engine's editor
// area included, and its pane tree is given no events), and a click or a close there
// brings the sheet to the front instead.
//
// Threads: [main] is the toolkit's UI thread here. Every function must be called there
// (Toolkit::RunSync); ToolkitLoop runs the program's handlers there too, so the
// Application, the devices' notices and the window share one thread.
#include "AppCommands.h"
#include "AppShell.h"
#include "MainLoop.h"
#include "PreferencesSheet.h"

#include "platform/PreferenceFile.h"
#include "platform/x11/WindowSystem.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Zorvanta {
class FrameWindow;
class Pane;
} // namespace Zorvanta

namespace zorvanta::x11 {
class X11RootPane;
class X11RootView;
} // namespace zorvanta::x11

namespace standalone {

class Application;
class MenuStrip;

// [UI] Whether an Alt key is held down now on the X display (the desktop's Option key).
bool AltKeyHeld();
class TempoToolbar;

class DesktopShell final : public AppShell, public MainWindow, private zorvanta::x11::WindowListener {
public:
    // The editor area's size until the editor tells its own.
    static constexpr int kDefaultWidth = 800;
    static constexpr int kDefaultHeight = 588;
    // How often running children are looked at.
    static constexpr unsigned kChildPollMs = 200;

    // onClosed runs when the user closes the window, after the editor is closed.
    DesktopShell(zorvanta::x11::WindowSystem& system, Launcher& launcher);
    ~DesktopShell() override;

    // What the preferences sheet and the window's close act on; before CreateMainWindow.
    void Bind(Application& app, std::function<void()> quit);

    // AppShell.
    int CreateMainWindow() override;
    void AttachToolbar(Zorvanta::CZVHost& host) override;
    MainWindow* Window() override { return mView ? this : nullptr; }
    void ShowAlert(const char* text) override;
    void CloseMainWindow() override;

    // MainWindow.
    int SetContentSize(int width, int height) override;
    int Centre() override;
    NativeWindow Native() override;
    void Show() override;
    void Hide() override;

    // The command handler of the menus and the toolbar.
    bool HandleAppCommand(uint32_t command);
    void ShowPreferencesSheet();
    void HandleMainWindowClosed();
    void Beep(const std::string& why);

    // For tests and the program.
    zorvanta::x11::X11RootView* View() { return mView.get(); }
    zorvanta::x11::X11RootPane* Root() { return mRoot.get(); }
    MenuStrip* Strip() { return mStrip.get(); }
    TempoToolbar* Toolbar() { return mToolbar.get(); }
    PreferencesSheet* OpenSheet() { return mSheet; }
    zorvanta::x11::WindowId EditorWindow() const { return mEditor; }
    AppCommands& Commands() { return mCommands; }
    // The editor area within the window.
    Zorvanta::Rect EditorArea() const;
    static int TopHeight();

private:
    class ChildTimer;
    class InputGate;
    class ModalShield;

    void OnWindowEvent(zorvanta::x11::WindowId window, zorvanta::x11::WindowEvent& event) override;
    void Layout();
    // [UI] What a click or a close of the main window does while the sheet runs.
    void RaiseSheet();

    zorvanta::x11::WindowSystem& mSystem;
    AppCommands mCommands;
    Application* mApp = nullptr;
    std::function<void()> mQuit;
    std::unique_ptr<zorvanta::x11::X11RootView> mView;
    std::unique_ptr<zorvanta::x11::X11RootPane> mRoot;
    std::unique_ptr<InputGate> mGate;
    std::unique_ptr<MenuStrip> mStrip;
    std::unique_ptr<TempoToolbar> mToolbar;
    std::unique_ptr<ChildTimer> mTimer;
    zorvanta::x11::WindowId mEditor = 0;
    int mWidth = kDefaultWidth;
    int mHeight = kDefaultHeight;
    PreferencesSheet* mSheet = nullptr;
    Zorvanta::FrameWindow* mSheetFrame = nullptr;
    std::unique_ptr<ModalShield> mShield;
    Zorvanta::platform::PreferenceFile mPrefs;
    DeviceChoices mChoices;
    bool mChoicesRead = false;
    // The open sheet's end flag, and whether the shell still lives once its loop returns (a
    // quit can take the shell down from inside the sheet's loop).
    bool* mSheetDone = nullptr;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

// The program's main loop over the UI layer: the watched descriptors are polled on a
// thread of their own, and each handler runs on the UI thread (and is waited for, so it
// drains its descriptor before the next poll). Run blocks the calling thread until Quit.
class ToolkitLoop final : public MainLoop {
public:
    explicit ToolkitLoop(zorvanta::x11::WindowSystem& system);
    ~ToolkitLoop() override;

    void Watch(int fd, std::function<void()> onReady) override;
    void Run() override;
    void Quit() override;

private:
    struct Watched {
        int fd;
        std::function<void()> onReady;
    };
    void Poll();

    zorvanta::x11::WindowSystem& mSystem;
    std::vector<Watched> mWatched;
    int mStopFd = -1;
    std::thread mPoller;
    std::mutex mLock;
    std::condition_variable mQuitChanged;
    bool mQuit = false;
};

} // namespace standalone
