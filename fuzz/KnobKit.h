#pragma once
// A knob table of every knob kind with two preset types over it, for the knob and preset
// file target and its seeds: the shapes the guitar's knob sets use.
#include "base/MXKnobs.h"
#include "base/MXPresets.h"

#include <memory>

namespace kvfuzz {

inline const MXKnobType kKnobTable[] = {
    {MXKNOB_NUMBER, MXFourCC("VOLU"), 9, 0, 16, 4, 0, MXKNOB_F_USER | MXKNOB_F_LAYOUT, 0, nullptr, 0},
    {MXKNOB_ENUM, MXFourCC("MODE"), 10, -5, 127, 0, 0, MXKNOB_F_USER, 0, nullptr, 0},
    {MXKNOB_NUMBER, MXFourCC("GLOB"), 12, 0, 1000, 500, 0, MXKNOB_F_MASTER, 0, nullptr, 0},
    {MXKNOB_TEXT, MXFourCC("NAME"), 20, 0, 0, 0, 0, MXKNOB_F_USER, 0, nullptr, 0},
    {MXKNOB_PRESET, MXFourCC("CHRT"), 21, 0, 0, 0, 0, MXKNOB_F_USER, 0, nullptr, 0},
    {MXKNOB_PRESET, MXFourCC("KBRD"), 22, 0, 0, 0, 0, MXKNOB_F_MASTER, 0, nullptr, 0},
};

class Knobs final : public MXKnobs {
public:
    using MXKnobs::MXKnobs;
    void OnKnobChanged(long) override {}
    void OnKnobChanging(long) override {}
};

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

    MXKnobsType table {kKnobTable, static_cast<long>(std::size(kKnobTable))};
    MXPresetsType chordType {MXFourCC("CHRT"), &table, kChordMembers, 3};
    MXPresetsType keyboardType {MXFourCC("KBRD"), &table, kKeyboardMembers, 3};
    MXPresetsMaster master {nullptr};
    Knobs knobs {&table, &master};
};

} // namespace kvfuzz
