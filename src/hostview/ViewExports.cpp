// The view library's exports. Each first finds the library's own location, so that its
// toolkit finds the images in the bundle's Resources.
#include "base/Export.h"
#include "base/Module.h"
#include "editor/GuitarViewFactory.h"
#include "hostview/EditorRoot.h"
#include "hostview/KavelinCocoaView.h"
#include "hostview/WVRootPaneImp.h"
#include "ui/linux/Toolkit.h"

#include <cstdio>
#include <type_traits>

namespace {

// The bundle's Resources folder, empty when the library cannot tell where it lies.
std::string LibraryResources()
{
    Zorvanta::Module::InitSelfLocation();
    const Zorvanta::Bundle_ref bundle = Zorvanta::Module::getBundleMacho();
    return bundle.IsValid() ? std::string(bundle.GetResourcesPath().c_str()) : std::string();
}

// The editor's operations run on the toolkit's UI thread, started here when no root pane
// has started it yet; without a display they run on the caller's.
void StartToolkit()
{
    using zorvanta::x11::Toolkit;
    const std::string resources = LibraryResources();
    if (!Toolkit::Start())
        std::fprintf(stderr, "kavelin: no display for the editor: %s\n", Toolkit::Error().c_str());
    Toolkit::RunSync([&] { hostview::UseLibraryResources(resources); });
}

} // namespace

ZV_EXPORT WVRootPane* CreateRootPane()
{
    return new hostview::WVRootPaneImp(LibraryResources());
}

// The editor's view object, whose operations run on the toolkit's UI thread.
ZV_EXPORT ZVGuitarView* ZvCreateGuitarView()
{
    static_assert(std::is_same_v<decltype(&ZvCreateGuitarView), ZvCreateGuitarViewFn>);
    StartToolkit();
    return Zorvanta::GuitarViewFactory::New(&zorvanta::x11::Toolkit::RunSync, &hostview::NewEditorRoot);
}

// The host-view entry: a new view, not connected, whose operations run on the toolkit's
// UI thread.
ZV_EXPORT hostview::KavelinCocoaView* CreateCocoaGuitarView()
{
    static_assert(std::is_same_v<decltype(&CreateCocoaGuitarView), CreateCocoaGuitarViewFn>);
    StartToolkit();
    return new hostview::KavelinCocoaView();
}
