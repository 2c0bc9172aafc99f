/*
 * Answers effect ids with descriptors from constant tables. The Fx helpers build the rows, and
 * __Fxs searches the small table of the instrument kind before the common one, ending at a stub so
 * that the caller gets a descriptor for an unknown id too.
 */
#include "ui/EffectDescriptors.h"

#include <climits>

namespace Zorvanta {

namespace {

constexpr FxParameter None {0, 0, 0, 0};

// The overload chosen sets parameterCount, so it cannot disagree with the parameters given. Being
// constexpr, they let the tables be filled before any dynamic initialiser runs.
constexpr FxDescriptor Fx(int32_t id, const char* name) { return {id, 0, name, None, None}; }
constexpr FxDescriptor Fx(int32_t id, const char* name, FxParameter p1) { return {id, 1, name, p1, None}; }
constexpr FxDescriptor Fx(int32_t id, const char* name, FxParameter p1, FxParameter p2) { return {id, 2, name, p1, p2}; }

const FxDescriptor* Find(const FxDescriptor* table, int count, int id)
{
    // A linear search, since ids are not indexes: the negative ones follow 41 in no sorted order.
    for (int i = 0; i < count; ++i)
        if (table[i].id == id)
            return &table[i];
    return nullptr;
}

} // namespace

// Braces hold kind, minimum, maximum and default: {0, 30, 150, 45} runs from 30 to 150 and starts
// at 45. Keep kFxCommonCount equal to the number of rows; a larger count would add zeroed rows
// with a null name.
const FxDescriptor __Fxs_common[kFxCommonCount] = {
    Fx(0, "Tapping"),
    Fx(1, "Mute"),
    Fx(2, "BridgeMute", {0, 0, 128, 128}, {9, 0, 3, 0}),
    Fx(3, "Harmonics", {11, 0, 1, 0}),
    Fx(4, "PinchHarmonics"),
    Fx(5, "Slap"),
    Fx(6, "Scrapes"),
    Fx(7, "HammerOn(Legato)", {1, 0, 48, 0}),
    Fx(8, "Slide(Legato)", {1, 0, 48, 0}, {0, 30, 150, 45}),
    Fx(9, "SlideDownNoteOff"),
    Fx(10, "Repeat(NoteOff)"),
    Fx(11, "ChuckaFull"),
    Fx(12, "ChuckaMuteKeys"),
    Fx(13, "Tremolo", {2, 0, 9, 0}),
    Fx(14, "Tremolo 1 beat", {2, 0, 9, 0}),
    Fx(15, "Trill", {1, 1, 12, 0}, {2, 0, 9, 0}),
    Fx(16, "Trill 1 shot", {1, 1, 12, 0}, {2, 0, 9, 0}),
    Fx(17, "SlideUp", {1, 1, 12, 0}, {0, 40, 500, 90}),
    Fx(18, "SlideUp(trigger)", {1, 1, 12, 0}, {0, 200, 2000, 300}),
    Fx(19, "SlideDown", {1, 1, 12, 0}, {0, 40, 500, 120}),
    Fx(20, "SlideDown(trigger)", {1, 1, 12, 0}, {0, 200, 2000, 300}),
    Fx(21, "Bend", {1, 1, 2, 0}, {0, 100, 800, 200}),
    Fx(22, "ReverseBend", {1, 1, 2, 0}, {0, 100, 800, 200}),
    Fx(23, "UnisonBend", {1, 1, 2, 0}, {0, 100, 800, 200}),
    Fx(24, "UnisonBendTrig", {1, 1, 2, 0}, {0, 100, 800, 200}),
    Fx(25, "Hold"),
    Fx(26, "Modulation"),
    Fx(27, "Sustainer(trigger)"),
    Fx(28, "Violining", {0, 300, 2000, 1000}),
    Fx(29, "Interval", {3, 0, 11, 0}),
    Fx(30, "FretPosition", {4, -1, 18, 0}),
    Fx(31, "PickPosition", {1, -7, 7, 0}),
    Fx(32, "Wah-Wah", {5, 0, 3, 0}),
    Fx(33, "FeedBack(trigger)", {6, 0, 5, 0}),
    Fx(34, "ChuckaVeloLayer"),
    Fx(35, "VeloMute", {1, 1, 127, 80}),
    Fx(36, "Legato"),
    Fx(37, "String Select", {7, 0, 6, 0}),
    Fx(38, "Mode Toggle", {8, 0, 2, 0}),
    Fx(39, "Fret Noise(trigger)"),
    Fx(40, "Transpose", {10, -3, 3, 0}, {1, -12, 12, 0}),
    Fx(41, "Transpose(toggle)", {10, -3, 3, 0}, {1, -12, 12, 0}),
    Fx(-2, "velo>"),
    Fx(-1, "velo<"),
    Fx(-5, "to Chords"),
    Fx(-4, "to Bass'n'Chord"),
    Fx(-3, "to Bass'n'Pick"),
    Fx(-100, "Slow Strum"),
};

// A row here hides the whole common row, parameters included: id 2 has none here but two in the
// common table.
const FxDescriptor __Fxs_acoustic[kFxAcousticCount] = {
    Fx(2, "PalmMute"),
    Fx(3, "Harmonics", {11, 0, 1, 0}),
    Fx(6, "Smacks"),
    Fx(10, "Tremolo(NoteOff)"),
    Fx(30, "FretPosition", {4, -1, 13, 0}),
};

const FxDescriptor __Fxs_guitar8[kFxGuitar8Count] = {
    Fx(37, "String Select", {7, 0, 8, 0}),
};

const FxDescriptor __Fx_stub = Fx(INT32_MIN, "(unknown effect)");

const FxDescriptor* __Fxs(int id, int kind)
{
    const FxDescriptor* found = nullptr;
    if (kind == 2)
        found = Find(__Fxs_guitar8, kFxGuitar8Count, id);
    else if (kind == 0)
        found = Find(__Fxs_acoustic, kFxAcousticCount, id);
    // Id 30 with kind 0 was found above, with maximum 13; with kind 2 it is found here, with
    // maximum 18.
    if (!found)
        found = Find(__Fxs_common, kFxCommonCount, id);
    return found ? found : &__Fx_stub;
}

} // namespace Zorvanta
