#pragma once
// WVRootPaneImp: the view library's root-pane object. Attach puts a child window of the
// host's window at (0, 0, width, height) on the toolkit's UI thread: an X11RootView with
// its X11RootPane, whose tree starts with those bounds. The child follows the window
// layer's rules: moves shift the pending repaints, resizes set the root's bounds, and a
// host that destroys its window takes the tree with it (requests are dropped from then on).
//
// A window id of 0, or one the X server does not know, makes no pane: PanePtr stays null
// and one line goes to standard error. Attaching again detaches first. Once Attach or
// Detach returns, the X server has made or removed the child: other clients, the host
// among them, see it so.
//
// Thread roles: [any] for every operation; each runs on the toolkit's UI thread and waits.

#include "hostview/WVRootPane.h"

#include <memory>
#include <string>

namespace zorvanta::x11 {
class X11RootPane;
class X11RootView;
} // namespace zorvanta::x11

namespace hostview {

// [UI] Points the toolkit at resources (the view library's own Resources folder) when the
// toolkit's folder holds no images: the library runs in another host's process.
void UseLibraryResources(const std::string& resources);

class WVRootPaneImp final : public WVRootPane {
public:
    // resources: the library's own Resources folder, used when the toolkit's holds no
    // images (another host's process).
    explicit WVRootPaneImp(std::string resources = std::string());
    ~WVRootPaneImp() override;
    WVRootPaneImp(const WVRootPaneImp&) = delete;
    WVRootPaneImp& operator=(const WVRootPaneImp&) = delete;

    void Attach(NativeWindow window, int width, int height) override;
    void Detach() override;
    Zorvanta::Pane* PanePtr() override;

    // [UI] The child window's view, null while detached (tests).
    zorvanta::x11::X11RootView* View() const { return mView.get(); }

private:
    void DetachOnUiThread();

    std::string mResources;
    std::unique_ptr<zorvanta::x11::X11RootView> mView;
    std::unique_ptr<zorvanta::x11::X11RootPane> mRoot;
};

} // namespace hostview
