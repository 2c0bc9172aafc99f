#pragma once
// Creating the plug-in: the record the engine library's creation exports read and
// complete, and what each export does. The exports themselves (SoftSynthCreatePlugin,
// SoftSynthCreatePluginWithPath, CreateSoftSynth, CreatePluginSoftSynth) live in the
// engine library, which hands these functions its own sampler factories.
//
// Thread roles: [control]; a host creates and destroys plug-ins on one thread at a time.
#include "base/SoftSynth.h"
#include "plugin/SoftSynthParts.h"

#include <cstdint>

// The creation record; the field order is shared with hosts.
struct SoftSynthCreateStruct {
    const char* productName = nullptr; // in; not read
    bool samplerFlag = false; // in; handed to the sampler factories
    int16_t samplerCount = 0; // in; handed to the sampler factories doubled
    int16_t outputLayout = 0; // in; bits 0..2 outputs (0: one), bit 4 stereo; 0 one stereo output
    IZorvantaSoftSynth* plugin = nullptr; // out
    void* bundle = nullptr; // in; not read
    IZorvantaPlugin* connection = nullptr; // out
    IZorvantaHost* queryInterface = nullptr; // out (SoftSynthCreatePlugin and ...WithPath)
};

using SoftSynthCreatePluginFn = int32_t (*)(SoftSynthCreateStruct* record);
using SoftSynthCreatePluginWithPathFn = int32_t (*)(SoftSynthCreateStruct* record, const char* folder);
using CreateSoftSynthFn = IZorvantaSoftSynth* (*)(bool flag, int count);
using CreatePluginSoftSynthFn = void (*)(SoftSynthCreateStruct& record);

namespace plugin {

// A status for "no object was created".
inline constexpr int32_t kNoObject = -1;

// SoftSynthCreatePlugin (folder null) and SoftSynthCreatePluginWithPath: builds and
// constructs the object from the record, destroys it again when construction fails, and
// writes the plug-in, connection and query faces (all null without an object). The status
// of Construct, or kNoObject. traceStatus adds the status line of SoftSynthCreatePlugin.
int32_t CreatePlugin(SoftSynthCreateStruct* record, const char* folder, const char* name, bool traceStatus,
    SoftSynthParts parts);
// CreateSoftSynth: layout 0, no folder; the object or null.
IZorvantaSoftSynth* CreateSoftSynth(bool flag, int count, SoftSynthParts parts);
// CreatePluginSoftSynth: from the record, no folder; writes plug-in and connection only.
void CreatePluginSoftSynth(SoftSynthCreateStruct& record, SoftSynthParts parts);

} // namespace plugin
