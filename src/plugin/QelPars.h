#pragma once
// The editor parameters: 122 settings the editor and the host reach by number, each bound
// to one private guitar knob, with a range, a unit label and, for some, value texts. Most
// keep one value per play mode (parameter 0, "Mode"); the shared ones keep one value for
// all modes. The table is constant data (QelPars.cpp), and so is its reverse map from
// knob index to parameter, so neither is ever built while effects run.
//
// Knob 721 is named by two rows, 61 ("SolKeyFX") and 66 ("KeySWC1 "): the map gives 66,
// and 61 is an alias that follows 66 (see QelAliasOf).
//
// Thread roles: everything here is constant and [any].
#include "plugin/Config.h"

#include <array>
#include <cstdint>

// Parameter ids. Only the ones the code names have enumerators; every id from 0 to 121 is
// a parameter.
enum EQelPars : int32_t {
    kQelMode = 0,
    kQelStrumTime = 1,
    kQelPitchBendRange = 2,
    kQelKbdLeft = 3,
    kQelPBPitchRange = 7,
    kQelVelSlide = 17,
    kQelSlideUpVelocity = 18,
    kQelSlideUpSteps = 19,
    kQelSlideUpTime = 20,
    kQelSlideDownVelocity = 21,
    kQelSlideDownSteps = 22,
    kQelSlideDownTime = 23,
    kQelVelBend = 24,
    kQelBendVelocity = 25,
    kQelBendSteps = 26,
    kQelBendTime = 27,
    kQelReleaseBendVelocity = 28,
    kQelReleaseBendSteps = 29,
    kQelReleaseBendTime = 30,
    kQelChordAltBass = 48,
    kQelChordSharpStrings = 52, // "Chd#Str": 0 chromatic, 1 unison (a string key keeps its shift only at 0)
    kQelLegato = 59,
    kQelSoloKeyFx = 61,
    kQelVeloMute = 64,
    kQelVeloMuteVelocity = 65,
    kQelKeySwitchC1 = 66,
    kQelKeySwitchCs1 = 67,
    kQelKeySwitchD1 = 68,
    kQelKeySwitchDs1 = 69,
    kQelPedalSwitch = 70,
    kQelSoloFxSlide = 74,
    kQelSlideSteps = 75,
    kQelSlideTime = 76,
    kQelElectric = 80,
    kQelPickPosition = 81,
    kQelPatternMode = 99,
    kQelHidden106 = 106, // "___": never stored in or read from a state
};

// One row of the table.
struct QelParRecord {
    int32_t knob; // private guitar knob index
    char name[plugin::config::kParNameSize];
    char label[plugin::config::kParLabelSize]; // may be empty
    int32_t min;
    int32_t max;
    // Value texts one after another, each ended by a zero byte, the first for the minimum;
    // an empty text ends the list. An empty first text: the parameter has none.
    char texts[plugin::config::kParTextsSize];
    bool shared; // one value for every mode
};

// Indexed by parameter id.
extern const QelParRecord gEQelPars2PrivPars[plugin::config::kQelPars];
// Indexed by knob index: the parameter bound to it, or kNoQelPar.
extern const std::array<int32_t, plugin::config::kKnobIndexes> gPrivPars2EQelPars;

// [any] True for ids 0 to 121.
constexpr bool IsQelPar(int p)
{
    return p >= 0 && p < plugin::config::kQelPars;
}

// [any] The row of a valid id; null otherwise.
inline const QelParRecord* QelPar(int p)
{
    return IsQelPar(p) ? &gEQelPars2PrivPars[p] : nullptr;
}

// [any] The parameter of a knob, or kNoQelPar (also for knobs outside 0..1839).
inline int QelParOfKnob(long knob)
{
    return knob >= 0 && knob < plugin::config::kKnobIndexes ? gPrivPars2EQelPars[knob] : plugin::config::kNoQelPar;
}

// [any] The parameter that p's stored values follow, or -1: the alias 61 follows 66.
constexpr int QelAliasTarget(int p)
{
    return p == kQelSoloKeyFx ? kQelKeySwitchC1 : -1;
}
// [any] The alias that follows p, or -1.
constexpr int QelAliasOf(int p)
{
    return p == kQelKeySwitchC1 ? kQelSoloKeyFx : -1;
}

// [any] The n-th value text of p (n counted from the minimum), or null when the list ends
// before it, n is negative or p has no texts.
const char* QelParText(int p, int n);
