/*
 * Keeps one current window system for the process and ties the UI loop to the registered roots and
 * views. Start or StartWith builds the shared state and then installs the loop hooks and
 * factories; from then on the loop calls TickRoots and FlushViews. gStartLock serialises starting
 * and stopping, while System reads the atomic pointer without a lock. The two lists have no lock,
 * so they belong to the UI thread.
 */
#include "ui/linux/Toolkit.h"

#include "platform/x11/X11WindowSystem.h"
#include "ui/Bitmap.h"
#include "ui/Events.h"
#include "ui/TextBackend.h"
#include "ui/TextEditor.h"
#include "ui/UiThread.h"
#include "ui/linux/ClipData.h"
#include "ui/linux/TextEditorImpl.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace zorvanta::x11 {

namespace {

// Null until Install has run, and again after Stop.
std::atomic<WindowSystem*> gSystem{nullptr};
std::mutex gStartLock;
std::vector<X11RootPane*> gRoots;
std::vector<X11RootView*> gViews;

// Walks a copy, because painting may add or remove views; one that has left gViews by its turn is
// skipped without being dereferenced.
void FlushViews()
{
    const std::vector<X11RootView*> views = gViews;
    for (X11RootView* view : views) {
        if (std::find(gViews.begin(), gViews.end(), view) != gViews.end())
            view->FlushRepaint();
    }
}

// The process-wide state the UI thread uses is made before the window system registers
// its stop at exit, so that it is destroyed only after the UI thread has stopped.
void MakeSharedState()
{
    Zorvanta::UiTaskQueue::Pending();
    Zorvanta::TextBackend::Default();
    Zorvanta::ClearBitmapCache();
}

void Install(WindowSystem& system)
{
    system.SetLoopHooks(&Toolkit::TickRoots, &FlushViews);
    Zorvanta::ClipData::SetFactory(&X11ClipData::Make);
    Zorvanta::TextEditor::SetFactory(&TextEditorImpl::Make);
    // Stored last with release order, so a thread that reads the pointer through System also sees
    // the hooks and factories set.
    gSystem.store(&system, std::memory_order_release);
}

} // namespace

bool Toolkit::Start()
{
    std::lock_guard<std::mutex> guard(gStartLock);
    if (gSystem.load(std::memory_order_acquire))
        return true;
    MakeSharedState();
    X11WindowSystem* system = X11WindowSystem::Instance();
    if (!system)
        return false;
    // Install changes loop state, so it runs on the UI thread; RunSync waits, so System answers by
    // the time Start returns true.
    system->RunSync([system] { Install(*system); });
    return true;
}

std::string Toolkit::Error() { return X11WindowSystem::LastError(); }

void Toolkit::StartWith(WindowSystem& system)
{
    std::lock_guard<std::mutex> guard(gStartLock);
    MakeSharedState();
    Install(system);
}

void Toolkit::Stop()
{
    std::lock_guard<std::mutex> guard(gStartLock);
    if (WindowSystem* system = gSystem.exchange(nullptr))
        system->SetLoopHooks(nullptr, nullptr);
    Zorvanta::ClipData::SetFactory(nullptr);
    Zorvanta::TextEditor::SetFactory(nullptr);
}

WindowSystem* Toolkit::System() { return gSystem.load(std::memory_order_acquire); }

void Toolkit::RunSync(const std::function<void()>& fn)
{
    if (WindowSystem* system = System())
        system->RunSync(fn);
    else
        fn();
}

void Toolkit::AttachRoot(X11RootPane* root)
{
    if (root && std::find(gRoots.begin(), gRoots.end(), root) == gRoots.end())
        gRoots.push_back(root);
}

void Toolkit::DetachRoot(X11RootPane* root) { gRoots.erase(std::remove(gRoots.begin(), gRoots.end(), root), gRoots.end()); }

void Toolkit::AddView(X11RootView* view)
{
    if (view && std::find(gViews.begin(), gViews.end(), view) == gViews.end())
        gViews.push_back(view);
}

void Toolkit::RemoveView(X11RootView* view) { gViews.erase(std::remove(gViews.begin(), gViews.end(), view), gViews.end()); }

// Queued tasks run before the copy of gRoots is made, so a root that a task attaches is ticked in
// this same turn.
void Toolkit::TickRoots()
{
    Zorvanta::UiTaskQueue::Drain();
    const std::vector<X11RootPane*> roots = gRoots;
    for (X11RootPane* root : roots) {
        // A timer of an earlier root may have detached this one.
        if (std::find(gRoots.begin(), gRoots.end(), root) != gRoots.end())
            root->Tick();
    }
}

} // namespace zorvanta::x11

void Zorvanta::Beep()
{
    if (zorvanta::x11::WindowSystem* system = zorvanta::x11::Toolkit::System())
        system->Bell();
}
