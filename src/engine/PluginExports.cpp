// The plug-in's creation exports: the soft-synth object over this library's own sampler
// factories (EngineExports.cpp).
#include "base/Export.h"
#include "base/Module.h"
#include "plugin/PluginCreate.h"

namespace {

plugin::SoftSynthParts EngineParts()
{
    // Each export builds its parts as a call argument, so the module location is set before the
    // plugin function that receives them starts to run.
    Zorvanta::Module::InitSelfLocation();
    plugin::SoftSynthParts parts;
    parts.samplers.withParams = &createEngineWithParams;
    parts.samplers.withPath = &createEngineWithPath;
    parts.samplers.plain = &createEngine;
    return parts;
}

} // namespace

ZV_EXPORT int32_t SoftSynthCreatePlugin(SoftSynthCreateStruct* record)
{
    // No folder is given here, so null is passed down; createEngineWithParams takes a null folder
    // to mean the application folder.
    return plugin::CreatePlugin(record, nullptr, "SoftSynthCreatePlugin", true, EngineParts());
}

ZV_EXPORT int32_t SoftSynthCreatePluginWithPath(SoftSynthCreateStruct* record, const char* folder)
{
    return plugin::CreatePlugin(record, folder, "SoftSynthCreatePluginWithPath", false, EngineParts());
}

ZV_EXPORT IZorvantaSoftSynth* CreateSoftSynth(bool flag, int count)
{
    return plugin::CreateSoftSynth(flag, count, EngineParts());
}

ZV_EXPORT void CreatePluginSoftSynth(SoftSynthCreateStruct& record)
{
    // The record is a reference and nothing is returned, so the caller gets no status from the
    // call.
    plugin::CreatePluginSoftSynth(record, EngineParts());
}
