// The editor's two exports: forwarders into the view library beside the engine bundle
// (plugin/EditorView.h), so that a host finds them next to the plug-in factories.
#include "base/Export.h"
#include "base/Module.h"
#include "plugin/EditorView.h"

ZV_EXPORT ZVGuitarView* ZvCreateGuitarView()
{
    Zorvanta::Module::InitSelfLocation();
    return plugin::CreateGuitarView();
}

ZV_EXPORT WVRootPane* CreateRootPane()
{
    Zorvanta::Module::InitSelfLocation();
    return plugin::CreateRootPane();
}
