#pragma once
// The host parameters: 73 automatable values from 0.0 to 1.0, each standing for one
// sampler parameter, one editor parameter (EQelPars) or the wah-wah manual effect, in the
// order hosts number them. The table, the long names and the group names are constant
// data; the lookups from MIDI controller, sampler parameter and editor parameter to host
// parameter are built once per process (std::call_once) the first time any of them is
// asked for, and the soft-synth object asks at construction, so no audio-thread call ever
// builds them.
//
// Thread roles: everything here is [any].
#include "plugin/Config.h"

#include <cstdint>

namespace plugin {

enum HostParKind : int32_t {
    kHostSamplerPar = 0,
    kHostQelPar = 1,
    kHostManualFx = 3,
};

// Override bits of a record: its own minimum, default or maximum replace the target's.
inline constexpr int32_t kOverrideMin = 1;
inline constexpr int32_t kOverrideDef = 2;
inline constexpr int32_t kOverrideMax = 4;

struct HostParRecord {
    int32_t kind; // HostParKind
    int32_t group; // clump number the host is told
    int32_t target; // sampler parameter, EQelPars id or manual-effect slot
    int32_t controller; // MIDI controller that sets it, -1 for none
    int32_t isSwitch; // the on/off state of its target; the next record is the level
    char name[12]; // empty: the target's own name
    const char* texts; // comma-separated value texts from the minimum, or null
    int32_t overrides;
    int32_t min;
    int32_t def;
    int32_t max;
};

extern const HostParRecord gPars[config::kHostParams];

// [any] The record of host parameter i, null outside 0..72.
inline const HostParRecord* HostPar(int i)
{
    return i >= 0 && i < config::kHostParams ? &gPars[i] : nullptr;
}

// The long name of host parameter i (at most 31 characters), null when there is none.
const char* HostParLongName(int i);
// The name of a group, null for a number without one.
const char* HostParGroupName(int group);
// What the usage log calls a play mode and a pattern mode ("Unknown" for others).
const char* PlayModeLogName(int mode);
const char* PatternModeLogName(int mode);

struct HostParLookups {
    int8_t byController[128]; // -1: no host parameter
    int8_t bySamplerPar[config::kSamplerPars]; // the first record of kind 0 naming it
    int8_t byQelPar[config::kQelPars]; // the last record of kind 1 naming it
};

// [any] Built on the first call of the process, under std::call_once.
const HostParLookups& HostLookups();

} // namespace plugin
