#pragma once
// Sizes of the Joystick mode's fixed queues, rings and tables. Code and tests read them
// from here so that a limit changes in one place.
namespace Zuruvove::config {

// Controller events waiting for the next block (event and frame offset each).
inline constexpr int kEventQueueSize = 500;
// Events the audio thread could not file because another thread held the queue lock;
// the next block files them first. Full drops.
inline constexpr int kAudioPendingEvents = 500;
// Reactions handed from other threads to the next block: parameter changes, chords,
// audits. On overflow that block re-applies every parameter instead.
inline constexpr int kReactionRingSize = 512;
// Parameter writes the audio thread could not make while a control thread held the
// parameter set; applied at the next block. Full drops.
inline constexpr int kDeferredParWrites = 64;
// Controller events that reached the echo on the audio thread; a control-side thread
// sends them. Full drops.
inline constexpr int kEchoRingSize = 128;

// Parameter ids run from 0 to kLastParId; there is no parameter kNoParId.
inline constexpr int kLastParId = 201;
inline constexpr int kParIdCount = kLastParId + 1;
inline constexpr int kNoParId = 86;
inline constexpr int kParameterCount = 201;
// Controller-effect slots of nine parameters each, from id kFirstSlotParId.
inline constexpr int kCtrlSlots = 12;
inline constexpr int kSlotPars = 9;
inline constexpr int kFirstSlotParId = 94;

// Chord-tab entries: one per combination of the five fret buttons.
inline constexpr int kChordTabEntries = 32;
// Strum modes, and the pattern records of the picking-pattern library per state.
inline constexpr int kStrumModes = 5;

// Words of the strummer's to-do list (a fixed capacity: no growth on the audio thread).
inline constexpr int kToDoWords = 16;

} // namespace Zuruvove::config

namespace Zuruvove::config {
// A picking pattern keeps at most this many steps and this many name bytes (the rest of a
// longer line is dropped), so that a performer copies one without allocating.
inline constexpr int kMaxPatternSteps = 64;
inline constexpr int kPatternNameSize = 64;
} // namespace Zuruvove::config

namespace Zuruvove::config {
// Button usages (page 9) a game-controller report keeps, 1 to kMaxButtonUsage; devices
// with buttons beyond it are not known to exist.
inline constexpr unsigned kMaxButtonUsage = 255;
} // namespace Zuruvove::config

namespace Zuruvove::config {
// The soloist's note table: entry 0 marks no note, so at most 34 notes.
inline constexpr int kSoloNoteTable = 35;
// Keys 0 to 4 are the fret buttons, key 5 the touch sensor's tap.
inline constexpr int kSoloKeys = 6;
// Notes one solo key may sound at once.
inline constexpr int kNotesPerSoloKey = 4;
// Warning lines the audio thread keeps for the control-side thread to print. Full drops.
inline constexpr int kSoloReportRing = 16;
} // namespace Zuruvove::config
