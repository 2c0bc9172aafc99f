#pragma once
// The toolkit on its window system: which one runs (X11, or the off-screen one of
// headless programs and tests), the roots it ticks and the views it repaints.
//
// Starting installs what the toolkit's platform-neutral parts ask the window layer for:
// the clip data of drags (ClipData::New) and the in-place text editor
// (TextEditor::NewEditor). Every 10 ms the loop drains the tasks other threads queued
// and ticks the timers of every attached root; after each wake it repaints the views
// with pending damage.
//
// A program shows a pane tree like this (on any thread):
//     Toolkit::Start();                       // false: no display, see Toolkit::Error()
//     Toolkit::RunSync([&] {
//         view = new X11RootView(parentWindowOr0, 800, 588, "Kavelin");
//         root = new X11RootPane();
//         view->setPeer(root->GetPeer());     // creates the root at the view's size
//         ... build panes on root ...
//         view->Show();
//     });
// and takes it down in reverse, on the UI thread: view->setPeer(nullptr), delete root,
// delete view.
//
// Thread roles: Start, Error and RunSync [any]; everything else on the UI thread.

#include <functional>
#include <string>

namespace zorvanta::x11 {

class WindowSystem;
class X11RootPane;
class X11RootView;

class Toolkit {
public:
    // [any] Starts the X11 window layer once per process (its own UI thread); true when
    // it runs. The off-screen system, once used, stays until Stop.
    static bool Start();
    static std::string Error();
    // [UI] Runs the toolkit on system instead, on the calling thread (tests, headless).
    static void StartWith(WindowSystem& system);
    // [UI] Forgets the window system and the factories.
    static void Stop();
    // The running window system, none before Start.
    static WindowSystem* System();
    // [any] Runs fn on the UI thread and waits for it; at once without a window system.
    static void RunSync(const std::function<void()>& fn);

    // Registries, kept by the roots and views themselves.
    static void AttachRoot(X11RootPane* root);
    static void DetachRoot(X11RootPane* root);
    static void AddView(X11RootView* view);
    static void RemoveView(X11RootView* view);
    // One tick of every attached root, as the loop's timer does.
    static void TickRoots();
};

} // namespace zorvanta::x11

namespace Zorvanta {
// [UI] Rings the display's bell; nothing without a window system.
void Beep();
} // namespace Zorvanta
