#pragma once
// Sizes and boundaries of the guitar engine's fixed arrays, rings and tables. Code and
// tests read them from here so that a limit changes in one place; nothing in the engine
// grows while it plays.
#include <cstdint>

namespace guitar::config {

// The adapter's performance engines: the main one and one per MIDI-guitar string.
inline constexpr int kEngines = 7;
inline constexpr int kMidiGuitarStrings = kEngines - 1;

// Calls the audio thread keeps for the engine's next step when a control thread holds
// the engine lock, and control-thread calls that must run on the audio thread.
inline constexpr int kDeferredCalls = 128;

// Rings of the soft-synth context through which other threads hand packets to the audio
// thread: ring 0 to the output, ring 1 to the engine's input.
inline constexpr int kRTRingPackets = 100;

// One performance engine's records: note entries per key and played voices (seven string
// voices and twenty percussion voices), one echo voice per played voice, keys 0..127 and
// the special keys 128..185, one open-string resonance record per string.
inline constexpr int kChordLen = 27;
inline constexpr int kStringVoices = 7;
inline constexpr int kPercussionVoices = kChordLen - kStringVoices;
inline constexpr int kKeys = 186;
inline constexpr int kFirstSpecialKey = 128;
inline constexpr int kStrings = 6;
// Packets other threads hand to one engine.
inline constexpr int kEngineRingPackets = 100;

// Effects of one engine, and the controller-effect slots that switch them.
inline constexpr int kEffects = 42;
inline constexpr int kCtrlSlots = 37;

// The guitar knob table (numbers 9..1839, 156 and 687 unused) and its preset groups.
inline constexpr long kGuitarKnobs = 1829;
inline constexpr long kFirstGuitarKnob = 9;
inline constexpr long kLastGuitarKnob = 1839;
// Whether the table holds knob n, and its position there: the table lists its knobs in
// number order, so both are arithmetic, and fold away for a number the code names.
constexpr bool IsGuitarKnob(long n)
{
    return n >= kFirstGuitarKnob && n <= kLastGuitarKnob && n != 156 && n != 687;
}
constexpr long GuitarKnobPos(long n)
{
    return n - kFirstGuitarKnob - (n > 156 ? 1 : 0) - (n > 687 ? 1 : 0);
}

// Chord values: pitch classes, the chord-type index and the neck positions a chord names.
inline constexpr int kPitchClasses = 12;
inline constexpr int kChordTypes = 71; // 0..70
inline constexpr int kMaxChordPosition = 4; // 0..4

// Packed chord packets: a 28-bit payload behind a 4-bit kind nibble.
inline constexpr int kChordPayloadBits = 28;
inline constexpr uint32_t kChordPayloadMask = (1u << kChordPayloadBits) - 1;
// The frets a packed fret chord can carry, -1 meaning the string is not played.
inline constexpr int kPacketMinFret = -1;
inline constexpr int kPacketMaxFret = 23;
inline constexpr int kPacketFretBase = kPacketMaxFret - kPacketMinFret + 1; // 25

} // namespace guitar::config
