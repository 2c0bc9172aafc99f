#pragma once
// Fixed sizes, knob numbers and boundaries of the plug-in front object: the editor
// parameters and their value sets, the effect slots, the output context's rings and clock,
// and the soft-synth object's defaults. Code and tests read them from here.
#include "guitar/Config.h"

#include <cstddef>
#include <cstdint>

namespace plugin::config {

// Editor parameters (EQelPars 0..121) and the id that stands for "no parameter".
inline constexpr int kQelPars = 122;
inline constexpr int kNoQelPar = kQelPars;
// One value set per value of parameter 0 ("Mode") from 0 to 9.
inline constexpr int kValueSets = 10;
// Knob indexes the reverse map covers (0..1839).
inline constexpr int kKnobIndexes = 1840;

// Field sizes of a parameter record, terminator included.
inline constexpr int kParNameSize = 9;
inline constexpr int kParLabelSize = 11;
inline constexpr int kParTextsSize = 100;

// Effect-control slots: 37 of nine knobs from 918 (effect, on, attribute 3, attributes
// 0..2, parameters 0..2).
inline constexpr int kCtrlSlots = guitar::config::kCtrlSlots;
inline constexpr long kCtrlFirstKnob = 918;
inline constexpr int kCtrlSlotKnobs = 9;
inline constexpr long kCtrlLastKnob = kCtrlFirstKnob + kCtrlSlots * kCtrlSlotKnobs - 1; // 1250
inline constexpr int kCtrlParams = 3;
// Manual effects: 42 slots of four knobs from 747 (on, values 0..2), up to knob 914.
inline constexpr int kManualSlots = guitar::config::kEffects;
inline constexpr long kManualFirstKnob = 747;
inline constexpr int kManualSlotKnobs = 4;
inline constexpr long kManualLastKnob = kManualFirstKnob + kManualSlots * kManualSlotKnobs - 1; // 914
inline constexpr int kManualValues = 3;

// Host parameters over sampler parameters (0..73), editor parameters and the wah-wah
// manual effect (slot 32).
inline constexpr int kHostParams = 73;
inline constexpr int kSamplerPars = 74;
inline constexpr int kWahSlot = 32;
// The mode to return to while a mode outside the host's range is on, and the knob that is
// 1 while the Joystick mode switches on or off.
inline constexpr long kKnobModeReturn = 362;
inline constexpr long kKnobModeSwitching = 164;
inline constexpr long kKnobPatternMode = 1837;
// Controller-effect knobs 1134..1241 mirror Joystick parameters 94..201.
inline constexpr long kJoyMirrorFirstKnob = 1134;
inline constexpr long kJoyMirrorLastKnob = 1241;
inline constexpr long kJoyMirrorOffset = 1040;

// The process's run ticks: "none" (no run seen yet), as MXEffect keeps it.
inline constexpr int64_t kNoTick = 2147483648LL;

// Knobs the effect object names.
inline constexpr long kKnobMode = 364; // mdsl, parameter 0
inline constexpr long kKnobElectric = 318; // elmd, parameter 80
inline constexpr long kKnobAltBassCopy = 408; // written with parameter 48
inline constexpr long kKnobPatternStarts = 311; // ptct
inline constexpr long kKnobCtrlPreset = 915; // CTRL
inline constexpr long kKnobHumanPreset = 1253; // HUMN
inline constexpr long kKnobSlideVelocityUp = 916; // CVlU
inline constexpr long kKnobSlideVelocityDown = 917; // CVlD
// String knobs cleared before the factory defaults load: MSTR, USER, KBRD, CTRL, CHRT.
inline constexpr long kDefaultsClearedKnobs[] = {10, 9, 75, 915, 84};
// Knobs a humanise preset selection puts back to their defaults.
inline constexpr long kHumanResetKnobs[] = {1257, 1262, 1266, 1271, 1275, 1279, 1283, 1287, 1291, 1295, 1300};

// Masks of the knob files.
inline constexpr long kDefaultsMask = 15;
inline constexpr long kUserDefaultsMask = 271;
inline constexpr long kGlobalsMask = 6;

// The output context's rings (ring 0 to the output, ring 1 to the engine's input), and
// its fixed clock: 500 ticks per quarter (one tick a millisecond) at 120 beats per minute,
// a timer step every 2 ms.
inline constexpr int kRingPackets = guitar::config::kRTRingPackets;
inline constexpr long kContextTPQ = 500;
inline constexpr int kContextTempo = 120;
inline constexpr int kTimerPeriodMs = 2;
inline constexpr unsigned long kContextHMidiOut = 111;
// Output NRPN state: no parameter selected, and the null parameter 127/127.
inline constexpr int32_t kNrpnNone = 32767;
inline constexpr int32_t kNrpnNull = 16383;

// The view library, in the folder that holds the engine bundle; the one library both the
// standalone program and hosts load the editor from.
inline constexpr const char* kViewBundleName = "KavelinCarbonView.bundle";
// The MIDI part: the ring from other threads (one entry fewer usable), its command ring,
// the queues of a block, the key masks (256 keys and the play-held mask), the music-time
// listeners, and how far a host position may lie from the play position before it counts
// as a jump.
inline constexpr uint32_t kAsyncRingEntries = 256;
inline constexpr uint32_t kCommandRingEntries = 128;
inline constexpr size_t kReceiveQueueEvents = 2048;
inline constexpr size_t kInputQueueEvents = 2048;
inline constexpr size_t kOfferQueueEvents = 8;
inline constexpr int kKeyMasks = 257;
inline constexpr size_t kMusicTimeListeners = 16;
inline constexpr int64_t kPositionTolerance = 119;
// The editor parameters the MIDI part follows (play mode, detection delay, Latch, the key
// zone and four more).
inline constexpr int kFollowedParameters = 9;

// Knob writes of the audio thread kept while the guitar engine's lock is busy (distinct
// knobs: the keys-held count, the tempo, the nine knobs of an effect slot and a few more).
inline constexpr int kKeptKnobWrites = 32;
// Knobs the audio block and the MIDI part write: the octave shift, the keys held on the
// host keyboard, the tempo.
inline constexpr long kKnobOctave = 83;
inline constexpr long kKnobKeysHeld = 315;
inline constexpr long kKnobTempo = 271;
// The sampler's tempo parameter.
inline constexpr int kSamplerTempo = 43;

// Host events kept while a state is being applied; later ones are dropped.
inline constexpr int kHeldHostEvents = 512;
// Control-controller-effect knobs in a state (918 to 1250).
inline constexpr int kStateCtrlFxKnobs = 333;
// Largest song or song-track file read.
inline constexpr size_t kMaxSongFileBytes = size_t(64) << 20;

} // namespace plugin::config
