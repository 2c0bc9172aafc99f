/*
 * Checks the conversion between MIDI packets and MfxEvent in both directions, the scaling helper
 * MyMulDiv, and how MXEffect and MXApp keep their state. The effect tests drive a stub through
 * Start, RunEvents and Stop and record each Loop call. The application test watches the static
 * pointer that an MXApp sets while it lives.
 */
#include "MXEffectStub.h"
#include "base/MXEffect.h"
#include "base/MfxEvent.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// ---- Packets and events

struct WheelCase {
    int value;
    uint8_t lsb;
    uint8_t msb;
};

// The wheel value is shifted by 8192 and split into two groups of seven bits, low group first: 0
// becomes 8192, which gives 0x00 and 0x40, and 8191 becomes 16383, which gives 0x7F twice.
TEST(MidiPacket, PitchWheelMapsBothWaysAtTheEndsAndTheCentre)
{
    for (const WheelCase& c :
        {WheelCase {-8192, 0x00, 0x00}, WheelCase {0, 0x00, 0x40}, WheelCase {8191, 0x7F, 0x7F}}) {
        SCOPED_TRACE(c.value);
        MfxEvent e;
        e.mKind = MfxEvent::Wheel;
        e.mChannel = 3;
        e.mWheel = static_cast<int16_t>(c.value);
        MXMidiPkt pkt;
        ASSERT_TRUE(pkt.Assign(e));
        EXPECT_EQ(pkt.mStatus, 0xE3);
        EXPECT_EQ(pkt.mData1, c.lsb);
        EXPECT_EQ(pkt.mData2, c.msb);
        const MfxEvent back = pkt;
        EXPECT_EQ(back.mKind, MfxEvent::Wheel);
        EXPECT_EQ(back.mChannel, 3);
        EXPECT_EQ(back.mWheel, c.value);
    }
}

TEST(MidiPacket, NoteOnOfVelocityZeroStaysANoteOfVelocityZero)
{
    const MXMidiPkt pkt(0x92, 60, 0);
    // Counts as a note and as a note-off at once, yet the event stays a Note with velocity 0 and
    // duration 0.
    EXPECT_TRUE(pkt.IsNote());
    EXPECT_TRUE(pkt.IsNoteOff());
    EXPECT_FALSE(pkt.IsNoteOn());
    const MfxEvent e = pkt.ToEvent();
    EXPECT_EQ(e.mKind, MfxEvent::Note);
    EXPECT_EQ(e.mChannel, 2);
    EXPECT_EQ(e.mKey, 60);
    EXPECT_EQ(e.mVelocity, 0);
    EXPECT_EQ(e.mDuration, 0u);
}

TEST(MidiPacket, NoteOffCarriesItsVelocityAsReleaseVelocity)
{
    const MfxEvent e = MXMidiPkt(0x81, 64, 33).ToEvent();
    EXPECT_EQ(e.mKind, MfxEvent::Note);
    EXPECT_EQ(e.mVelocity, 0);
    EXPECT_EQ(e.mReleaseVelocity, 33);
}

TEST(MidiPacket, ProgramChangesAndChordPacketsBecomeShortMessagesKeepingAllFourBytes)
{
    for (const MXMidiPkt& pkt : {MXMidiPkt(0xC5, 12, 0x34, 0x56), MXMidiPkt(0x6A, 0x12, 0x34, 0x56)}) {
        const MfxEvent e = pkt.ToEvent();
        EXPECT_EQ(e.mKind, MfxEvent::ShortMsg);
        // The status is the lowest byte: C5 0C 34 56 packs to 0x56340CC5 without its extra digit,
        // that is 0x56340CC5. The cast keeps the top byte from being shifted into an int's sign
        // bit.
        EXPECT_EQ(e.mShortMsg,
            pkt.mStatus | pkt.mData1 << 8 | pkt.mData2 << 16 | static_cast<uint32_t>(pkt.mData3) << 24);
        MXMidiPkt back;
        ASSERT_TRUE(back.Assign(e));
        EXPECT_EQ(back, pkt);
    }
}

TEST(MidiPacket, EventsOfEachChannelKindGiveTheirStatusAndData)
{
    MfxEvent e;
    e.mChannel = 1;
    e.mKey = 60;
    e.mVelocity = 100;
    e.mPressure = 77;
    struct Case {
        int kind;
        MXMidiPkt expected;
    };
    for (const Case& c : {Case {MfxEvent::Note, {0x91, 60, 100}}, Case {MfxEvent::KeyAft, {0xA1, 60, 77}},
             Case {MfxEvent::Control, {0xB1, 60, 100}}, Case {MfxEvent::Patch, {0xC1, 60, 9}},
             Case {MfxEvent::ChanAft, {0xD1, 77, 9}}}) {
        e.mKind = c.kind;
        // The 9 is a marker in the second data byte: Patch and ChanAft use one data byte and must
        // leave it alone, while the others overwrite it.
        MXMidiPkt pkt(0, 0, 9);
        ASSERT_TRUE(pkt.Assign(e));
        EXPECT_EQ(pkt, c.expected) << c.kind;
    }
    EXPECT_EQ(MXMidiPkt(0xC0, 1, 0).Len(), 2);
    EXPECT_EQ(MXMidiPkt(0xD0, 1, 0).Len(), 2);
    EXPECT_EQ(MXMidiPkt(0xB0, 1, 0).Len(), 3);
}

TEST(MidiPacket, EventsOfOtherKindsLeaveThePacketAsItWas)
{
    MfxEvent e;
    e.mKind = 8;
    MXMidiPkt pkt(0x90, 1, 2, 3);
    EXPECT_FALSE(pkt.Assign(e));
    EXPECT_EQ(pkt, MXMidiPkt(0x90, 1, 2, 3));
}

TEST(MyMulDiv, UsesAWideProductAndTruncatesTowardZero)
{
    // The product is 10,000,000,000, too big for 32 bits, though the result fits. Below, -7 / 2 is
    // cut to -3, and a zero divisor gives 0.
    EXPECT_EQ(MyMulDiv(100000, 100000, 1000), 10000000);
    EXPECT_EQ(MyMulDiv(-7, 1, 2), -3);
    EXPECT_EQ(MyMulDiv(7, 1, -2), -3);
    EXPECT_EQ(MyMulDiv(INT_MAX, INT_MAX, INT_MAX), INT_MAX);
    EXPECT_EQ(MyMulDiv(1, 2, 0), 0);
}

// ---- Roles

class TestEffect : public kvtest::MXEffectStub {
public:
    void Loop(long time) override
    {
        // Records the call, then runs the base version so that the effect behaves as usual.
        loops.push_back(time);
        MXEffect::Loop(time);
    }

    std::vector<long> loops;
};

TEST(MXEffect, AfterStartTheFirstRangeLoopsAndTheNextDoesNot)
{
    TestEffect fx;
    fx.Start(0);
    EXPECT_TRUE(fx.IsPlaying());
    fx.RunEvents(0, 255, nullptr);
    EXPECT_EQ(fx.loops, std::vector<long> {0});
    fx.RunEvents(256, 511, nullptr);
    EXPECT_EQ(fx.loops, std::vector<long> {0});
}

TEST(MXEffect, ARangeEndingAtOrBeforeTheLastStartLoops)
{
    TestEffect fx;
    fx.Start(0);
    fx.RunEvents(1000, 1255, nullptr);
    // The range ends at 255, before the last start of 1000, so it loops. The range at 1000 looped
    // because it was the first after Start.
    fx.RunEvents(0, 255, nullptr); // the transport jumped back
    EXPECT_EQ(fx.loops, (std::vector<long> {1000, 0}));
    fx.Stop();
    EXPECT_FALSE(fx.IsPlaying());
    EXPECT_EQ(fx.GetLastRunStart(), MXEffect::kNoRun);
}

class TestApp : public MXApp {
public:
    void OnPresetChanged(long) override { }
    int GetInt(const char*, const char*, int def) override { return def; }
    int WriteInt(const char*, const char*, int) override { return 0; }
    Zorvanta::String GetPath() const override { return "/tmp/"; }
};

TEST(MXApp, TheApplicationObjectRegistersItselfForItsLifetime)
{
    // Needs every earlier MXApp in the process to be gone, since the pointer is shared.
    EXPECT_EQ(MXApp::theApp, nullptr);
    {
        TestApp app;
        EXPECT_EQ(MXApp::theApp, &app);
    }
    EXPECT_EQ(MXApp::theApp, nullptr);
}

} // namespace
