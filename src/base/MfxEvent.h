#pragma once
// MfxEvent: one MIDI event as tracks and the MIDI-effect framework hold it, and
// MXMidiPkt: the same message as a 4-byte packet, the form in which events cross between
// the effect roles and threads. Chords ride in packets too (a first byte whose high four
// bits are 6 or 7); such packets convert to events of kind ShortMsg, which keep all four
// bytes.
//
// Thread roles: plain values with no allocation; every function here is [any].

#include <cstdint>

struct MfxEvent {
    enum Kind : int32_t {
        None = -1, // a conversion result that is no MIDI event
        Note = 0,
        KeyAft = 1,
        Control = 2,
        Patch = 3,
        ChanAft = 4,
        Wheel = 5,
        ShortMsg = 16,
    };

    int32_t mTime = 0; // ticks
    uint8_t mPort = 0;
    uint8_t mChannel = 0; // 0..15
    int32_t mKind = Note;
    union {
        struct {
            uint8_t mKey; // key, controller number or program
            uint8_t mVelocity; // velocity or controller value
            uint8_t mReleaseVelocity;
            uint32_t mDuration; // ticks; kOpenDuration while a note is not closed
            uint8_t mPressure; // kinds KeyAft and ChanAft
        };
        int16_t mWheel; // -8192..8191
        uint32_t mShortMsg; // first byte in the low 8 bits
    };

    static constexpr uint32_t kOpenDuration = 0xFFFFFFFFu;

    MfxEvent()
    {
        mKey = 0;
        mVelocity = 0;
        mReleaseVelocity = 0;
        mDuration = 0;
        mPressure = 0;
    }
};

namespace Zorvanta {

// Orders events by time only, so that equal times keep their insertion order.
struct before_t {
    bool operator()(const MfxEvent& a, const MfxEvent& b) const { return a.mTime < b.mTime; }
};

} // namespace Zorvanta

struct MXMidiPkt {
    uint8_t mStatus = 0;
    uint8_t mData1 = 0;
    uint8_t mData2 = 0;
    uint8_t mData3 = 0; // carried only by short messages

    MXMidiPkt() = default;
    MXMidiPkt(uint8_t status, uint8_t data1, uint8_t data2, uint8_t data3 = 0)
        : mStatus(status)
        , mData1(data1)
        , mData2(data2)
        , mData3(data3)
    {
    }

    // 2 for program change and channel pressure, else 3.
    int Len() const
    {
        const int high = mStatus & 0xF0;
        return (high == 0xC0 || high == 0xD0) ? 2 : 3;
    }
    bool IsNote() const { return mStatus >= 0x80 && mStatus <= 0x9F; }
    bool IsNoteOn() const { return (mStatus & 0xF0) == 0x90 && mData2 != 0; }
    bool IsNoteOff() const { return (mStatus & 0xF0) == 0x80 || ((mStatus & 0xF0) == 0x90 && mData2 == 0); }

    // The packet of an event of kind Note..Wheel or ShortMsg; false (packet unchanged)
    // for any other kind. Release velocity and duration are not carried.
    bool Assign(const MfxEvent& event);
    // An event at time 0. A note-on of velocity 0 stays a note of velocity 0; statuses
    // that are no channel message (program change included) give ShortMsg.
    MfxEvent ToEvent() const;
    operator MfxEvent() const { return ToEvent(); }

    bool operator==(const MXMidiPkt&) const = default;
};

static_assert(sizeof(MXMidiPkt) == 4);

// a * b / c with a 64-bit product, truncated toward zero and saturated to 32 bits. The
// divisor must not be 0; 0 is returned for it, since callers on the audio thread cannot
// report.
int32_t MyMulDiv(int32_t a, int32_t b, int32_t c);
