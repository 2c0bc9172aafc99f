/*
 * Places the editor's root pane in a child window of the host's window and removes it again. Work
 * on the toolkit's objects is handed to its UI thread through Toolkit::RunSync, which waits until
 * it is done. Attach calls Detach first, so an object holds at most one view and pane, and the
 * destructor detaches too.
 */
#include "hostview/WVRootPaneImp.h"

#include "platform/x11/WindowSystem.h"
#include "ui/UiResources.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

#include <cstdio>
#include <utility>

using zorvanta::x11::Toolkit;
using zorvanta::x11::X11RootPane;
using zorvanta::x11::X11RootView;

namespace hostview {

namespace {

// An image every toolkit folder holds.
constexpr const char* kProbeImage = "midifile.png";

} // namespace

void UseLibraryResources(const std::string& resources)
{
    // A folder that already yields the probe image is kept; only a failed probe together with a
    // non-empty path switches it.
    if (!resources.empty() && !Zorvanta::UiResources::Exists(kProbeImage))
        Zorvanta::UiResources::SetFolder(resources.c_str());
}

WVRootPaneImp::WVRootPaneImp(std::string resources) : mResources(std::move(resources)) {}

WVRootPaneImp::~WVRootPaneImp() { Detach(); }

void WVRootPaneImp::Attach(NativeWindow window, int width, int height)
{
    Detach();
    if (window == 0) {
        std::fprintf(stderr, "kavelin: no host window to attach the editor to\n");
        return;
    }
    if (!Toolkit::Start()) {
        std::fprintf(stderr, "kavelin: no display for the editor: %s\n", Toolkit::Error().c_str());
        return;
    }
    Toolkit::RunSync([&] {
        zorvanta::x11::WindowSystem* system = Toolkit::System();
        if (!system || !system->NativeWindowExists(window)) {
            std::fprintf(stderr, "kavelin: host window %lu does not exist\n", window);
            return;
        }
        // The view stays local until its window is known to exist, so a failed attach leaves mView
        // and mRoot null.
        auto view = std::make_unique<X11RootView>(*system, window, width, height);
        if (!view->Window()) {
            std::fprintf(stderr, "kavelin: cannot make the editor's window in host window %lu\n", window);
            return;
        }
        UseLibraryResources(mResources);
        mRoot = std::make_unique<X11RootPane>();
        mView = std::move(view);
        mView->setPeer(mRoot->GetPeer());
        mView->Show();
        // The host may look at its window as soon as this returns: the child is there.
        system->Sync();
    });
}

void WVRootPaneImp::Detach()
{
    if (!mView && !mRoot)
        return;
    Toolkit::RunSync([this] { DetachOnUiThread(); });
}

void WVRootPaneImp::DetachOnUiThread()
{
    // The view lets go of the peer before the pane that supplied it is destroyed.
    if (mView)
        mView->setPeer(nullptr);
    mRoot.reset();
    mView.reset();
    // The host may reuse or look at its window as soon as this returns: the child is gone.
    if (zorvanta::x11::WindowSystem* system = Toolkit::System())
        system->Sync();
}

Zorvanta::Pane* WVRootPaneImp::PanePtr()
{
    // The pane stays owned by this object: the pointer is good only until the next Detach, Attach
    // or destruction.
    Zorvanta::Pane* pane = nullptr;
    Toolkit::RunSync([&] { pane = mRoot.get(); });
    return pane;
}

} // namespace hostview
