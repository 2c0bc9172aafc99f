#pragma once
// The knob tests' table of every knob kind, with two preset types over it, for the knob and
// preset file target and its seeds: the shapes the guitar's knob sets use.
#include "../tests/base/MXTestKnobs.h"

#include "base/MXKnobs.h"
#include "base/MXPresets.h"

#include <vector>

namespace kvfuzz {

// One table, its preset types and a master with a list of each, and a knob set over them.
struct KnobWorld {
    KnobWorld()
    {
        master.AddPresets(&chordType);
        master.AddPresets(&keyboardType);
    }
    static constexpr long kChordMembers[] = {9, 10, 20};
    // The keyboard type holds its own name knob and the chord one: presets nest.
    static constexpr long kKeyboardMembers[] = {12, 21, 22};

    std::vector<MXKnobType> types = mxtest::MakeTable();
    MXKnobsType table {types.data(), static_cast<long>(types.size())};
    MXPresetsType chordType {MXFourCC("CHRT"), &table, kChordMembers, 3};
    MXPresetsType keyboardType {MXFourCC("KBRD"), &table, kKeyboardMembers, 3};
    MXPresetsMaster master {nullptr};
    mxtest::RecordingKnobs knobs {&table, &master};
};

} // namespace kvfuzz
