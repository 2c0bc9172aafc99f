#pragma once
// The phrase `kavelin --render` plays when no MIDI file is named: the embedded default
// of the main job.
//
// Thread roles: [any]; pure.
#include "devices/FileDevices.h"

#include <vector>

namespace standalone {

// Channel messages on MIDI channel 1, in time order, times from the start.
std::vector<Zorvanta::platform::TimedMidi> BuiltInPhrase();

} // namespace standalone
