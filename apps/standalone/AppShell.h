#pragma once
// What the program's window brings to start-up and quit: the menus and the main window,
// the tempo toolbar, the window the editor is attached to, and the error alerts. Until
// the window exists the program runs headless (HeadlessShell): no window, so the editor
// is not opened and the program says so, and alerts are lines on standard error.
//
// A windowed shell fills these in; the main loop it runs instead of PollLoop is the
// other half of it (MainLoop.h).
//
// Thread roles: [main] everything, on the program's main thread.
#include "hostview/WVRootPane.h"

namespace Zorvanta {
class CZVHost;
} // namespace Zorvanta

namespace standalone {

// The main window, in which the editor is shown.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    // The content area becomes width x height; 0 or the status that ends the opening.
    virtual int SetContentSize(int width, int height) = 0;
    // Centred on the screen; 0 or a status.
    virtual int Centre() = 0;
    // The native window the editor's root pane goes into.
    virtual NativeWindow Native() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

class AppShell {
public:
    virtual ~AppShell() = default;
    // The menus and the main window; 0 or the status that ends start-up.
    virtual int CreateMainWindow() = 0;
    // The tempo toolbar over the host object's tempo, once the preferences are read.
    virtual void AttachToolbar(Zorvanta::CZVHost& host) = 0;
    // The main window, or null while there is none.
    virtual MainWindow* Window() = 0;
    // A stop alert titled "Kavelin Error" with the text, run until dismissed.
    virtual void ShowAlert(const char* text) = 0;
    // At quit: the window hidden and the toolbar released.
    virtual void CloseMainWindow() = 0;
};

// No window: alerts are written to standard error as "Kavelin Error: " and their text.
class HeadlessShell final : public AppShell {
public:
    int CreateMainWindow() override { return 0; }
    void AttachToolbar(Zorvanta::CZVHost&) override { }
    MainWindow* Window() override { return nullptr; }
    void ShowAlert(const char* text) override;
    void CloseMainWindow() override { }
};

} // namespace standalone
