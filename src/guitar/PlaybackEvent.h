#pragma once
// What the performance engine tells the keyboard and fretboard displays: one 4-byte event
// per note shown or cleared, the names of the articulations it plays, and "clear all".
// The front object implements the listener and hands the events on to the editor.
//
// Thread roles: the engine raises every notification on the audio thread [audio]; a
// listener must not block, allocate or do I/O there.
#include <cstdint>

struct SPlaybackEvent {
    // Kinds the engine uses: 0 a note ended, 1..3 a note on a string (2 and 3 the
    // chord's first and second bass voice), 4 a note whose bend and modulation ended,
    // 10 and 11 keyboard events (a released and a pressed key).
    uint8_t kind = 0;
    uint8_t key = 0; // key or string
    uint8_t fret = 0;
    uint8_t velocity = 0;

    uint8_t operator[](int i) const { return i == 0 ? kind : i == 1 ? key : i == 2 ? fret : velocity; }
    // As one 32-bit value, kind in the low byte, as the context's indicator info takes it.
    uint32_t Packed() const
    {
        return kind | static_cast<uint32_t>(key) << 8 | static_cast<uint32_t>(fret) << 16
            | static_cast<uint32_t>(velocity) << 24;
    }
    bool operator==(const SPlaybackEvent&) const = default;
};

static_assert(sizeof(SPlaybackEvent) == 4);

class IPlaybackEventListener {
public:
    // [audio] One display event.
    virtual void OnEvent(SPlaybackEvent event) = 0;
    // [audio] The name of an articulation just played ("Hammer On (2 st)").
    virtual void OnStroke(const char* name) = 0;
    // [audio] Clears every note the displays show.
    virtual void AllDisplayNotesOff() = 0;

protected:
    ~IPlaybackEventListener() = default;
};
