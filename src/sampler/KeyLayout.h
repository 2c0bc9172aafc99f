#pragma once
// Key translation of one channel: before a channel looks up the layers of a note, the
// played key becomes the key of the sample to play. The channel's play layout selects a
// key table that maps a playing layout onto the bank's key ranges (two tables have six
// position windows); the program's layout kind selects a shift table whose rules keep a
// transposed note inside the zone of the instrument that holds the key; and the humanise
// option may pick a neighbouring sample for a key repeated within a short time.
//
// The tables are built once, while the program loads, and only read afterwards.
//
// Threads: a channel's KeyLayout is used by the thread that drives the channel: layouts
// are set on the control thread while the channel is not playing, or on the audio thread
// [audio]; LayoutNote runs on the audio thread. Nothing allocates.
#include "sampler/Config.h"
#include "sampler/NoteRecords.h"

#include <cstdint>

namespace Zorvanta {

using KeyShiftRow = std::uint8_t[config::kShiftColumns];

// [any] The key-shift tables: entry [key][shift + 14] is the key to use when `key` is
// shifted by `shift` semitones.
extern const KeyShiftRow* const xLatShiftYB; // no zones
extern const KeyShiftRow* const xLatShiftGX;
extern const KeyShiftRow* const xLatShiftEG;
extern const KeyShiftRow* const xLatShiftQN;
// The zone rules of the shift tables: a count, then the zone borders.
extern const std::uint8_t kGXShiftRules[8];
extern const std::uint8_t kEGShiftRules[8];
extern const std::uint8_t kQNShiftRules[6];

// [any] The key tables, indexed by MIDI key; 255 marks a key that does not play.
extern const std::uint8_t* const xLat06SxPo;
extern const std::uint8_t* const xLat12S_Po;
extern const std::uint8_t* const xLat12SxPo;
extern const std::uint8_t* const xLat06S_Px;
extern const std::uint8_t* const xLat12S_Px;
extern const std::uint8_t* const xLat12SxPx;
extern const std::uint8_t* const xLat06S_El;
extern const std::uint8_t* const xLat06S_Sp;
extern const std::uint8_t* const xLat06S_Qn;
extern const std::uint8_t* const xLatElc_Po;
extern const std::uint8_t* const xLatE12_Po;
extern const std::uint8_t* const xLatE12a_Po;
// 320 entries each, read from a window that starts at the position's offset.
extern const std::uint8_t* const xLatElWide;
extern const std::uint8_t* const xLatElTune;
extern const int kElWideWindows[6];
extern const int kElTuneWindows[6];

// [any] The key reached by shifting `key` by `shift` semitones without leaving the zone
// that holds the key under `rules` (null: the default zone of keys 38 to 83).
std::uint8_t shiftOneNote(int shift, int key, const std::uint8_t* rules) noexcept;

// What LayoutNote reads from the channel, the engine and the sampler for one note.
struct LayoutContext {
    int channelShift = 0; // channel parameter "Shifting"
    bool human = false; // channel option "Human"
    int globalShift = 0; // global parameter "Shifting"
    int transpose = 0; // controller 90, value - 64
    std::uint32_t now = 0; // engine time in whole seconds
    int humanBreak = 0; // global "HumBreak", seconds; 0: always
    bool humanRepeat = false; // sampler "HumanRpt" switched on
    int alternateRange = 0; // sampler "AltSmple", semitones
    const std::uint16_t* randomWords = nullptr; // the engine's 256 random words
    std::uint8_t* randomIndex = nullptr; // the note's MIDI channel's index into them
};

class KeyLayout {
public:
    // Play layouts.
    enum : int { kWidePositions = 32, kTunePositions = 64 };

    // [control] Layout 0, kind 0: no key table, the default shift table.
    KeyLayout() noexcept;

    // The program's layout kind ("PILO", 0 to 4); re-apply the layout afterwards.
    void SetLayoutKind(int kind) noexcept { mKind = kind; }
    int LayoutKind() const noexcept { return mKind; }
    // Selects the key table and the shift table for `layout` and the layout kind.
    void SetLayout(int layout) noexcept;
    // Moves a windowed key table to position 1..6; anything else changes nothing.
    void SetLayoutPos(int position) noexcept;
    // [audio] The sample key for a note (stored in the note with its shift), 255 when
    // the key does not play. Records the translated key's time for the alternates.
    int LayoutNote(ExtNote& note, const LayoutContext& ctx) noexcept;
    // Forgets when the keys last sounded.
    void ResetTimes() noexcept;

    int Layout() const noexcept { return mLayout; }
    bool IsWindowed() const noexcept { return mWindowed; }
    const std::uint8_t* KeyTable() const noexcept { return mKeyTable; }
    const KeyShiftRow* ShiftTable() const noexcept { return mShiftTable; }
    std::uint32_t LastTime(int key) const noexcept
    {
        return key >= 0 && key < config::kLastTimeKeys ? mLastTime[key] : 0;
    }

private:
    const KeyShiftRow* ShiftByKind() const noexcept;

    int mLayout = 0;
    int mKind = 0;
    bool mWindowed = false;
    const std::uint8_t* mKeyTable = nullptr;
    const KeyShiftRow* mShiftTable = nullptr;
    std::uint32_t mLastTime[config::kLastTimeKeys] = {};
};

} // namespace Zorvanta
