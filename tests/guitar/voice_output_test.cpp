/*
 * Follows a note from the engine call to the bytes that leave it. The tests set knobs, start notes
 * with playVoiceOn and end them with playKeyOff, then compare the captured packets with the voice
 * records, the key entries and the display events, which have to agree. Lower-level calls check
 * byte ranges, channel dubbing, velocity curves and bends on their own. Captured output adds up,
 * so a test clears it before the step it wants to examine. The last test covers the filter in
 * front of the host's MIDI output.
 */
#include "EngineProbe.h"

#include "guitar/HostMidi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kvtest::EngineProbe;
using kvtest::GuitarRig;

struct Fixture : kvtest::ProbeRig<> {
    // A note of key `key` on played voice `voice`, sounding now.
    int16_t Play(int key, int pitch, int voice, int delay = 0, bool legato = false)
    {
        // The third argument is the channel counted from zero and the fourth the velocity, so
        // these notes leave as 0x90 with 100. The result is 1 for an accepted note and 0 for a
        // refused one.
        return engine->playVoiceOn(key, pitch, 0, 100, voice, 0, 0, delay, -1, -1, 0, legato);
    }
};

// The probe's access to the state the strumming and pedal code keep.
class OutputProbe : public EngineProbe {
public:
    using EngineProbe::EngineProbe;
    void SetChordSounding(bool on) { playedChord().mEngineFlags[0] = on; }
    void TakeFrom(int key, int entry, int fromKey)
    {
        // Marks the entry as having taken its voice from fromKey, which playKeyOff uses to hand
        // the voice back. The entry must exist, so call this after the note has been played.
        keyRecords()[key].notes[entry].fromKey = static_cast<int16_t>(fromKey);
    }
    void Press(int key) { keyRecords()[key].down = 1; }
    void ScaleBridgeMute(int amount, int depth, int zone)
    {
        mBridgeMute = true;
        mBridgeMuteAmount = amount;
        mBridgeMuteDepth = depth;
        mBridgeMuteZone = zone;
    }
};

TEST(VoiceOutput, Send3HoldsEveryByteToItsRangeAndShowsReleasesWithVelocityZero)
{
    Fixture f;
    f.engine->send3(0x80, 60, 0, 1);
    // Controllers are held to the same range as notes: 200 becomes 127, and the value 0 leaves as
    // 1 just as it does for the note-off.
    f.engine->send3(0xB2, 200, 0, 1);
    f.engine->send3(0x90, 300, 200, 1);
    ASSERT_EQ(f.out().size(), 3u);
    EXPECT_EQ(f.out()[0], MXMidiPkt(0x80, 60, 1)) << "a note-off of velocity 0 leaves with 1";
    EXPECT_EQ(f.out()[1], MXMidiPkt(0xB2, 127, 1));
    EXPECT_EQ(f.out()[2], MXMidiPkt(0x90, 127, 127)) << "no multizone: notes stay MIDI keys";
    ASSERT_FALSE(f.rig.context.indicators.empty());
    // The lowest byte is the kind and the next one the key. Nothing is set above them, although
    // the wire carried velocity 1.
    EXPECT_EQ(f.rig.context.indicators[0], 2ul | 60ul << 8) << "the keyboard shows a release as velocity 0";
}

TEST(VoiceOutput, AMultizoneLayoutsNotesRunToTheHighestSamplerKeyOfTheInstrumentModel)
{
    struct Case {
        long multizone, model, extraStrings;
        // Without multizone the limit is the MIDI one. With it, models 0 and 1 end at 141 whatever
        // the extra strings say, while model 2 gains five keys from them, 231 to 236.
        int ceiling;
    } cases[] = {{0, 2, 1, 127}, {1, 1, 0, 141}, {1, 0, 1, 141}, {1, 2, 0, 231}, {1, 2, 1, 236}};
    for (const Case& c : cases) {
        Fixture f;
        f.rig.SetKnob(1302, c.multizone);
        // As a preset brings them: knob 246 before the model.
        f.rig.SetKnob(246, c.extraStrings);
        f.rig.SetKnob(gk::kElectricModel, c.model);
        f.engine->send3(0x90, 250, 90, 1);
        f.engine->send3(0x90, c.ceiling, 90, 1);
        ASSERT_EQ(f.out().size(), 2u);
        EXPECT_EQ(f.out()[0].mData1, c.ceiling) << c.multizone << " " << c.model << " " << c.extraStrings;
        EXPECT_EQ(f.out()[1].mData1, c.ceiling) << "the ceiling itself is played";
    }
}

TEST(VoiceOutput, ChannelDubbingSendsTheNoteOnWhereUnisonSaysAndTheNoteOffToBoth)
{
    // With unison 0 the note-on goes to the dub channel alone, but the note-off still goes to
    // both. A transposition moves only the dubbed note, 60 + 12 = 72. Where the result would leave
    // the MIDI range, as with 160 or -1, the dubbed note stays at 60, and its note-off has to
    // follow the same rule or the note would hang.
    struct Case {
        int unison;
        int transpose;
        int note;
        std::vector<MXMidiPkt> on;
        std::vector<MXMidiPkt> off;
    } cases[] = {
        {1, 0, 60, {{0x92, 60, 100}, {0x98, 60, 100}}, {{0x82, 60, 1}, {0x88, 60, 1}}},
        {0, 0, 60, {{0x98, 60, 100}}, {{0x82, 60, 1}, {0x88, 60, 1}}},
        {1, 12, 60, {{0x92, 60, 100}, {0x98, 72, 100}}, {{0x82, 60, 1}, {0x88, 72, 1}}},
        {1, 100, 60, {{0x92, 60, 100}, {0x98, 60, 100}}, {{0x82, 60, 1}, {0x88, 60, 1}}},
        {1, -61, 60, {{0x92, 60, 100}, {0x98, 60, 100}}, {{0x82, 60, 1}, {0x88, 60, 1}}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.rig.SetKnob(1632 + 2, 1); // dub channel 3
        f.rig.SetKnob(1696 + 2, c.unison);
        f.rig.SetKnob(1680 + 2, c.transpose);
        f.engine->send3(0x92, c.note, 100, 1);
        EXPECT_EQ(f.out(), c.on) << "unison " << c.unison << " transpose " << c.transpose;
        f.out().clear();
        f.engine->send3(0x82, c.note, 0, 1);
        EXPECT_EQ(f.out(), c.off) << "unison " << c.unison << " transpose " << c.transpose;
    }
}

TEST(VoiceOutput, VelocityCurvesInterpolateBetweenTheirKnobsAndNeverDivideByZero)
{
    Fixture f;
    const CQBEngine& e = *f.engine;
    EXPECT_EQ(e.doCurve(60, 0), 60) << "curve 0 is none";
    EXPECT_EQ(e.doCurve(5, 17), 127) << "above 16 everything is 127";
    f.rig.SetKnob(1396, 20); // curve 1: 20..100 in, 10..110 out
    f.rig.SetKnob(1397, 100);
    f.rig.SetKnob(1398, 10);
    f.rig.SetKnob(1399, 110);
    EXPECT_EQ(e.doCurve(60, 1), 60);
    // 10 + (30 - 20) * 100 / 80 is 22.5, cut to 22. Inputs outside 20..100 take the output of the
    // nearer end, as the next two lines show.
    EXPECT_EQ(e.doCurve(30, 1), 22);
    EXPECT_EQ(e.doCurve(10, 1), 10);
    EXPECT_EQ(e.doCurve(120, 1), 110);
    // Both input ends are now 20, so the slope would divide by zero. The curve becomes a step
    // instead: 10 up to 20, and 110 above it.
    f.rig.SetKnob(1397, 20);
    EXPECT_EQ(e.doCurve(20, 1), 10) << "a curve of one input value";
    EXPECT_EQ(e.doCurve(21, 1), 110);
    f.rig.SetKnob(1395, 0);
    EXPECT_EQ(e.doCurve(30, 1), 30) << "the user curves switched off";
}

TEST(VoiceOutput, ThePersonalBendCentresAtZeroAndAZeroOffsetSendsNothing)
{
    Fixture f;
    f.engine->doSendPersonalOffset(60, 1, 0);
    EXPECT_TRUE(f.out().empty());
    f.engine->doSendPersonalBend(60, 1, 0);
    f.engine->doSendPersonalBend(61, 1, 20000);
    f.engine->doSendPersonalOffset(62, 1, 200);
    // Each group of four is an NRPN message: controllers 99 and 98 select the parameter and the
    // note, 6 and 38 carry the high and low seven bits. Bend 0 is the centre 8192, sent as 64 and
    // 0; 20000 is held to 16383, sent as 127 and 127; offset 200 is 1 * 128 + 72.
    const std::vector<MXMidiPkt> expected {{0xB1, 99, 0}, {0xB1, 98, 60}, {0xB1, 6, 64}, {0xB1, 38, 0},
        {0xB1, 99, 0}, {0xB1, 98, 61}, {0xB1, 6, 127}, {0xB1, 38, 127}, {0xB1, 99, 6}, {0xB1, 98, 62},
        {0xB1, 6, 1}, {0xB1, 38, 72}};
    EXPECT_EQ(f.out(), expected);
}

TEST(VoiceOutput, NotesOutsideTheInstrumentsRangeAreRefusedAndChangeNothing)
{
    Fixture f;
    // 84 and 39 lie one step outside the range 40..83, whose two ends are accepted below. Each
    // pitch is tried on a voice and as a direct note.
    for (int pitch : {84, 39, 36}) {
        EXPECT_EQ(f.Play(60, pitch, 0), 0) << pitch;
        EXPECT_EQ(f.engine->playVoiceOn(60, pitch, 0, 100, -1, 0, 0, 0, -1, -1, 0, false), 0) << pitch;
    }
    EXPECT_EQ(f.engine->keys()[60].playedLen, 0);
    EXPECT_EQ(f.engine->voices()[0].pitch, -1);
    EXPECT_EQ(f.engine->stringVoiceCount(), 0);
    EXPECT_TRUE(f.out().empty());
    EXPECT_EQ(f.Play(60, 83, 0), 1) << "the top of the highest string";
    EXPECT_EQ(f.Play(61, 40, 1), 1) << "the open lowest string";
}

TEST(VoiceOutput, AVoiceNoteSoundsOnItsStringAndItsReleaseEndsIt)
{
    Fixture f;
    ASSERT_EQ(f.Play(60, 64, 0), 1);
    ASSERT_EQ(f.Notes().size(), 1u);
    EXPECT_EQ(f.Notes()[0], MXMidiPkt(0x90, 64, 100)) << "due now: sent at once";
    EXPECT_EQ(f.engine->stringVoiceCount(), 1);
    // Knob 310 mirrors the voice count and has to return to 0 with it.
    EXPECT_EQ(f.rig.Knob(310), 1);
    EXPECT_EQ(f.engine->voices()[0].ownerKey, 60);
    ASSERT_FALSE(f.engine->displays.events.empty());
    EXPECT_EQ(f.engine->displays.events.back(), (SPlaybackEvent {1, 0, 0, 100})) << "string 0, open";

    f.engine->playKeyOff(60, 0);
    ASSERT_EQ(f.Notes().size(), 2u);
    EXPECT_EQ(f.Notes()[1], MXMidiPkt(0x80, 64, 1));
    EXPECT_EQ(f.engine->voices()[0].pitch, -1);
    EXPECT_EQ(f.engine->voices()[0].ownerKey, -1);
    EXPECT_EQ(f.engine->keys()[60].playedLen, 0);
    EXPECT_EQ(f.rig.Knob(310), 0);
    EXPECT_EQ(f.engine->displays.events.back().kind, 0);
}

TEST(VoiceOutput, TheSamePitchOnTheSameVoiceFromOneKeyReusesItsEntry)
{
    Fixture f;
    f.Play(60, 64, 0);
    f.Play(60, 64, 0);
    EXPECT_EQ(f.engine->keys()[60].playedLen, 1);
    EXPECT_EQ(f.engine->keys()[60].voicedLen, 1);
    EXPECT_EQ(f.engine->stringVoiceCount(), 1);
    f.Play(60, 67, 0);
    EXPECT_EQ(f.engine->keys()[60].playedLen, 2) << "another pitch is another entry";
}

TEST(VoiceOutput, ARetriggerWhileTheChordSoundsEndsTheOldNoteOnlyWhenTheNewOneStarts)
{
    for (bool sounding : {false, true}) {
        GuitarRig rig;
        auto engine = std::make_unique<OutputProbe>(rig);
        engine->SetChordSounding(sounding);
        engine->playVoiceOn(60, 64, 0, 100, 0, 0, 0, 0, -1, -1, 0, false);
        rig.context.output.clear();
        engine->playVoiceOn(62, 67, 0, 100, 0, 0, 0, 10, -1, -1, 0, false); // due in 10 ms
        // While the chord sounds, the note-off for 64 is put off until sendVoice starts 67, so the
        // two leave back to back, off before on. Otherwise the old note ends during the call, and
        // the string is silent for the 10 ms until the new one.
        if (sounding) {
            EXPECT_TRUE(rig.context.output.empty()) << "no gap: the old note rings on";
            rig.context.AdvanceMsec(10);
            engine->sendVoice(0x90, 0, 100); // what the timer does when it falls due
            ASSERT_EQ(rig.context.output.size(), 2u);
            EXPECT_EQ(rig.context.output[0], MXMidiPkt(0x80, 64, 1));
            EXPECT_EQ(rig.context.output[1], MXMidiPkt(0x90, 67, 100));
        } else {
            ASSERT_EQ(rig.context.output.size(), 1u);
            EXPECT_EQ(rig.context.output[0], MXMidiPkt(0x80, 64, 1)) << "ended at once";
        }
        EXPECT_EQ(engine->voices()[0].ownerKey, 62);
        EXPECT_EQ(engine->stringVoiceCount(), 2) << "each claim counts; the old key's release gives one back";
        engine->playKeyOff(60, 0);
        EXPECT_EQ(engine->stringVoiceCount(), 1);
        EXPECT_EQ(engine->voices()[0].ownerKey, 62) << "the voice is no longer the old key's to end";
    }
}

TEST(VoiceOutput, ReleasingAStringKeyGivesItsVoiceBackToTheHeldStrumKey)
{
    GuitarRig rig;
    auto engine = std::make_unique<OutputProbe>(rig);
    engine->Press(86); // a held strum on a string key, never queued for the timer
    engine->playVoiceOn(86, 55, 0, 90, 2, 0, 0, 0, -1, -1, 0, false);
    engine->playVoiceOn(88, 57, 0, 100, 2, 0, 0, 0, -1, -1, 0, false);
    // Entry 0 of key 88 was made by the call just above, so this has to follow it. It names key 86
    // as the one whose note 55 was displaced on voice 2.
    engine->TakeFrom(88, 0, 86);
    rig.context.output.clear();
    engine->playKeyOff(88, 1);
    ASSERT_EQ(rig.context.output.size(), 1u);
    EXPECT_EQ(rig.context.output[0], MXMidiPkt(0x80, 57, 1));
    const PlVoicesT& v = engine->voices()[2];
    EXPECT_EQ(v.pitch, 55);
    EXPECT_EQ(v.ownerKey, 86);
    EXPECT_EQ(v.state, TL_ON_PENDING) << "it sounds again at the next timer step";
    // The release sends only the note-off for 57. Note 55 is put back as pending with time 0,
    // ahead of notes due later.
    EXPECT_EQ(v.listTime, 0);
}

TEST(VoiceOutput, DirectNotesLeaveAtOnceAndAKeyKeepsOneEntryFree)
{
    Fixture f;
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(f.engine->playVoiceOn(70, 50 + i, 3, 90, -1, 0, 0, 0, -1, -1, 0, false), 1);
    // 49 is inside the instrument's range, so the refusal comes from the 26 entries already held
    // and not from the pitch.
    EXPECT_EQ(f.engine->playVoiceOn(70, 49, 3, 90, -1, 0, 0, 0, -1, -1, 0, false), 0) << "no entry to spare";
    EXPECT_EQ(f.engine->keys()[70].playedLen, 26);
    EXPECT_EQ(f.Notes().size(), 26u);
    EXPECT_EQ(f.Notes()[0], MXMidiPkt(0x93, 50, 90));
    EXPECT_EQ(f.engine->stringVoiceCount(), 0) << "direct notes take no voice";
    f.engine->playKeyOff(70, 0);
    EXPECT_EQ(f.Notes().size(), 52u);
    // The last note-off belongs to the first note played, so the entries are released from the
    // newest to the oldest.
    EXPECT_EQ(f.Notes().back(), MXMidiPkt(0x83, 50, 1));
}

TEST(VoiceOutput, ALegatoNoteIsMarkedForTheSamplerAndNamed)
{
    Fixture f;
    f.rig.SetKnob(1251, 1); // humaniser on, pitch humanising on, but the master depth at 0
    f.rig.SetKnob(1288, 1);
    f.rig.SetKnob(1252, 0);
    // The display knob starts at 7 so that the 0 at the end shows it was written even with the
    // depth at 0.
    f.rig.SetKnob(1291, 7);
    f.Play(60, 64, 1, 0, true);
    std::vector<MXMidiPkt> expected {
        {0x90, 64, 100}, {0xB0, 82, 64}, {0xB0, 99, 0}, {0xB0, 98, 64}, {0xB0, 6, 64}, {0xB0, 38, 0}};
    EXPECT_EQ(f.out(), expected) << "note, legato marker, a centred personal bend";
    EXPECT_EQ(f.engine->displays.strokes, std::vector<std::string> {"Legato (velo 100)"});
    EXPECT_EQ(f.rig.Knob(1291), 0) << "no humanising: its display reads 0";
}

TEST(VoiceOutput, ABridgeMuteScaledOverAZoneOfOneVelocityNeverDivides)
{
    GuitarRig rig;
    auto engine = std::make_unique<OutputProbe>(rig);
    rig.SetKnob(916, 127); // the velocity zone 127..127
    engine->ScaleBridgeMute(90, 1, 2);
    for (int velocity : {1, 64, 126, 127})
        engine->sendBridgeMute(velocity);
    EXPECT_TRUE(rig.context.output.empty()) << "switched off, nothing changes on the wire";
}

TEST(VoiceOutput, ReleaseNoisesFadeWithTheTimeANoteSounded)
{
    Fixture f;
    f.rig.SetKnob(631, 40);
    const CQBEngine& e = *f.engine;
    EXPECT_EQ(e.countNoisePC(0), 100);
    EXPECT_EQ(e.countNoisePC(200), 100);
    // 2100 is halfway between 200 and 4000, so half of the drop from 100 to 40 is gone: 100 - 30 =
    // 70.
    EXPECT_EQ(e.countNoisePC(2100), 70);
    EXPECT_EQ(e.countNoisePC(4000), 40);
    EXPECT_EQ(e.countNoisePC(100000), 40);
}

TEST(VoiceOutput, AStringEventOffTheSixStringsOnlyReachesTheDisplay)
{
    Fixture f;
    f.engine->onStringEvent(SPlaybackEvent {1, 7, 3, 90});
    f.engine->onStringEvent(SPlaybackEvent {0, 200, 3, 0});
    EXPECT_EQ(f.engine->displays.events.size(), 2u);
    EXPECT_TRUE(f.out().empty());
}

TEST(VoiceOutput, NothingBoundForTheHostMidiOutputCarriesADataByteAbove127)
{
    // An out-of-range note or controller is refused, not clipped, since clipping would play a
    // different note. A pitch bend keeps its low seven bits, 0x85 becoming 5. A program change has
    // a single data byte, so the 200 in the second place does no harm. 0x30 is no status byte, and
    // 0xF0 opens a message of open length that a three-byte packet cannot hold.
    struct Case {
        MXMidiPkt in;
        bool passes;
        MXMidiPkt out;
    } cases[] = {
        {{0x90, 60, 100}, true, {0x90, 60, 100}},
        {{0x90, 223, 100}, false, {}},
        {{0xA0, 200, 10}, false, {}},
        {{0xB0, 98, 200}, false, {}},
        {{0xB0, 130, 1}, false, {}},
        {{0xE0, 0x80 | 5, 64}, true, {0xE0, 5, 64}},
        {{0xC0, 140, 0}, false, {}},
        {{0xC0, 12, 200}, true, {0xC0, 12, 200}},
        {{0x30, 60, 100}, false, {}},
        {{0xF4, 2, 0}, false, {}},
        {{0xF0, 1, 2}, false, {}},
        {{0xF8, 0, 0}, true, {0xF8, 0, 0}},
    };
    for (const Case& c : cases) {
        MXMidiPkt p = c.in;
        EXPECT_EQ(ToHostMidi(p), c.passes) << int(c.in.mStatus) << " " << int(c.in.mData1);
        if (c.passes) {
            EXPECT_EQ(p, c.out) << int(c.in.mStatus) << " " << int(c.in.mData1);
        }
    }

    // A multizone performance: sampler keys reach the sampler, never the host.
    Fixture f;
    f.rig.SetKnob(1302, 1); // layout 2 on the default electric guitar
    f.rig.SetKnob(1251, 1);
    f.rig.SetKnob(1288, 1);
    f.Play(60, 80, 0);
    f.Play(61, 45, 4);
    f.engine->playKeyOff(60, 0);
    bool samplerKey = false;
    // At least one key above 127 must have reached the sampler; without it the checks on the host
    // output would prove nothing.
    for (const MXMidiPkt& p : f.out())
        samplerKey = samplerKey || (p.IsNote() && p.mData1 > 127);
    EXPECT_TRUE(samplerKey) << "80 on string 0 is sampler key 135";
    for (const MXMidiPkt& p : f.rig.context.hostOutput) {
        EXPECT_LT(p.mData1, 128);
        EXPECT_LT(p.mData2, 128);
    }
}

} // namespace
