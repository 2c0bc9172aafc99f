/*
 * Builds the soft-synth object and hands it out through a record or as a plain pointer. Every
 * entry point goes through Build, which runs the constructor and then Construct, and gives back an
 * object only when the status is 0. Callers therefore see either a fully constructed object or
 * null.
 */
#include "plugin/PluginCreate.h"

#include "base/LogFile.h"
#include "plugin/QelSoftSynth.h"

#include <exception>
#include <new>

namespace plugin {

namespace {

// A constructed object, or null after destroying one whose construction failed; the
// status of Construct, or kNoObject, in status.
Zorvanta::QelSoftSynth* Build(
    bool flag, int count, int layout, const char* folder, SoftSynthParts parts, int32_t& status)
{
    status = kNoObject;
    Zorvanta::QelSoftSynth* object = nullptr;
    try {
        object = new Zorvanta::QelSoftSynth(std::move(parts));
        status = object->Construct(flag, count, layout, folder);
    } catch (const std::exception& e) {
        Zorvanta::zv_trace("ERROR: Kavelin failed to start: %s\n", e.what());
        // A throw from the constructor leaves object null and the status at kNoObject; a throw
        // from Construct comes after the assignment, so it gets its own status.
        if (object)
            status = Zorvanta::QelSoftSynth::kConstructFailed;
    }
    if (object && status != 0) {
        object->Destroy();
        object = nullptr;
    }
    return object;
}

} // namespace

int32_t CreatePlugin(
    SoftSynthCreateStruct* record, const char* folder, const char* name, bool traceStatus, SoftSynthParts parts)
{
    Zorvanta::zv_trace("%s\n", name);
    // Returns before anything is built, as there would be nowhere to put the object.
    if (!record)
        return kNoObject;
    int32_t status = kNoObject;
    Zorvanta::QelSoftSynth* object
        = Build(record->samplerFlag, record->samplerCount, record->outputLayout, folder, std::move(parts), status);
    if (traceStatus)
        Zorvanta::zv_trace("  %s: %d\n", name, status);
    // Written on failure too, so the record then holds null instead of an earlier pointer.
    record->plugin = object;
    record->connection = object;
    record->queryInterface = object;
    return status;
}

IZorvantaSoftSynth* CreateSoftSynth(bool flag, int count, SoftSynthParts parts)
{
    Zorvanta::zv_trace("createSoftSynth\n");
    int32_t status = kNoObject;
    // The status is dropped: null is the only sign of failure.
    return Build(flag, count, 0, nullptr, std::move(parts), status);
}

void CreatePluginSoftSynth(SoftSynthCreateStruct& record, SoftSynthParts parts)
{
    Zorvanta::zv_trace("createPluginSoftSynth\n");
    int32_t status = kNoObject;
    Zorvanta::QelSoftSynth* object
        = Build(record.samplerFlag, record.samplerCount, record.outputLayout, nullptr, std::move(parts), status);
    record.plugin = object;
    record.connection = object;
}

} // namespace plugin
