// The view library's exports. Each first finds the library's own location, so that its
// toolkit finds the images in the bundle's Resources.
#include "base/Export.h"
#include "base/Module.h"
#include "hostview/WVRootPaneImp.h"

ZV_EXPORT WVRootPane* CreateRootPane()
{
    Zorvanta::Module::InitSelfLocation();
    const Zorvanta::Bundle_ref bundle = Zorvanta::Module::getBundleMacho();
    return new hostview::WVRootPaneImp(bundle.IsValid() ? bundle.GetResourcesPath().c_str() : "");
}
