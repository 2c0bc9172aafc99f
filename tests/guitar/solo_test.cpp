// Solo lines as a guitarist plays them from the keyboard: interval rows, the range of the
// instrument, the feedback key, hammer-ons, legato slides and neighbouring notes letting
// go; string keys; and the glissandi that move sounding notes: a slide into a strum, the velocity a
// late step loses, a voice that has not sounded yet.
#include "MusicianKit.h"
#include "StrumKit.h"

#include "guitar/MultiZones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kvtest::Heard;
using kvtest::Musician;
using V = std::vector<int>;

constexpr int kSoloChannel = 15; // knob 717 at its default, channel 16

// A guitarist in the solo play mode, with the advanced solo (jumps) when asked.
struct Soloist : Musician {
    explicit Soloist(bool advanced = true)
    {
        rig.SetKnob(gk::kPlayMode, 1);
        rig.SetKnob(157, advanced ? 1 : 0);
        Step(1);
    }
    bool Said(const std::string& text) const
    {
        return std::find(fretboard.strokes.begin(), fretboard.strokes.end(), text) != fretboard.strokes.end();
    }
    static std::vector<Heard> Controllers(const std::vector<Heard>& heard, int controller)
    {
        std::vector<Heard> c;
        for (const Heard& h : heard)
            if ((h.pkt.mStatus & 0xF0) == 0xB0 && h.pkt.mData1 == controller)
                c.push_back(h);
        return c;
    }
};

TEST(SoloKeys, AnOctaveRowSoundsTheKeyAtOnceAndItsOctaveAStrumTimeLater)
{
    Soloist s;
    s.rig.SetKnob(241, 1); // intervals on
    s.rig.SetKnob(367, 3); // "Octave"
    const auto on = Musician::NoteOns(s.Strike(60, 100, 200));
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].pkt.mData1, 60);
    EXPECT_EQ(on[1].pkt.mData1, 72);
    EXPECT_EQ(on[0].pkt.mStatus & 0x0F, kSoloChannel);
    const int T = s.rig.effect.knobs.countTime(100, 2, 0, 0, false, false, false, false, nullptr);
    ASSERT_GT(T, 0);
    EXPECT_EQ(on[1].ms - on[0].ms, T);
    EXPECT_TRUE(s.Said("Octave (velo 100)"));
}

TEST(SoloKeys, NotesOfARowAboveTheInstrumentAreLeftOut)
{
    Soloist s;
    s.rig.SetKnob(241, 1);
    s.rig.SetKnob(367, 6); // "Two Octaves": the key, +12 and +24
    const int top = gMultiZones[0][0].high;
    const auto on = Musician::NoteOns(s.Strike(top - 12, 100, 200));
    EXPECT_EQ(Musician::Pitches(on), (V {top - 12, top})) << "the second octave lies above the top fret";
}

TEST(SoloKeys, TheFeedbackKeySoundsAboveTheLastSoloNoteAndNothingWithoutOne)
{
    kvtest::GuitarRig rig;
    rig.SetKnob(gk::kPlayMode, 1);
    rig.context.mCurrMsec = 1000;
    kvtest::StrumProbe engine {rig};
    auto press = [&](int key) {
        KeysT& r = engine.key(key);
        r.down = 1;
        r.velocity = r.rawVelocity = 100;
        engine.doKey(key);
    };

    press(162);
    EXPECT_TRUE(rig.context.output.empty()) << "no solo note to feed back";
    EXPECT_EQ(rig.Knob(312), 0) << "the solo count stays";

    press(60);
    rig.context.output.clear();
    press(162);
    std::vector<MXMidiPkt> on;
    for (const MXMidiPkt& p : rig.context.output)
        if (p.IsNoteOn())
            on.push_back(p);
    // Up by the feedback interval the feedback effect's first parameter chooses.
    const int intervals[6] = {12, 19, 24, 31, 36, 43};
    const long interval = rig.Knob(gk::FxKnob(33, 1));
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].mData1, 60 + intervals[interval]);
    EXPECT_EQ(on[0].mStatus & 0x0F, rig.Knob(737) - 1) << "on the feedback channel";
    EXPECT_EQ(rig.Knob(312), 2);
}

// A held 64, then 66: a hammer-on when pull-offs are on and the keys are far enough apart
// to be two fingers, not a chord (the mono check of a breath controller makes 5 ms a
// chord).
TEST(SoloKeys, AHammerOnGlidesTheHeldNoteUpAndBackWhenTheUpperKeyLetsGo)
{
    struct Case {
        int gap;
        long breath; // knob 637: 3 is the mono check
        bool hammer;
    } cases[] = {{100, 2, true}, {5, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        Soloist s;
        s.rig.SetKnob(227, 1); // pull-offs and hammer-ons
        s.rig.SetKnob(637, c.breath);
        s.Strike(64, 100, c.gap);
        const auto heard = s.Strike(66, 100, 40);
        const V pitches = Musician::Pitches(Musician::NoteOns(heard));
        EXPECT_EQ(s.Said("Hammer On (2 st)"), c.hammer);
        if (!c.hammer) {
            EXPECT_EQ(pitches, (V {64, 66})) << "struck together: both sound";
            EXPECT_EQ(s.rig.engine.Engine(0).keys()[66].playedLen, 1);
            continue;
        }
        EXPECT_EQ(pitches, (V {66}));
        // The held key's note moved; the marker says it was not struck.
        const auto marker = Soloist::Controllers(heard, 82);
        ASSERT_EQ(marker.size(), 1u);
        EXPECT_EQ(marker[0].pkt.mData2, 66);
        EXPECT_EQ(s.rig.engine.Engine(0).keys()[64].playedLen, 1);
        EXPECT_EQ(s.rig.engine.Engine(0).keys()[66].playedLen, 0);

        s.rig.context.output.clear();
        s.Key(66, 0);
        const auto back = Musician::NoteOns(s.Listen(40));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].pkt.mData1, 64) << "the finger lifted: the held fret sounds again";
    }
}

TEST(SoloKeys, LiftingTheHeldKeyOfAHammerOnLeavesTheNoteSoundingOnTheUpperKey)
{
    Soloist s;
    s.rig.SetKnob(227, 1);
    s.Strike(64, 100, 100);
    s.Strike(66, 100, 40);
    s.rig.context.output.clear();
    s.Key(64, 0);
    const auto heard = s.Listen(40);
    for (const Heard& h : heard)
        EXPECT_FALSE(h.pkt.IsNoteOff() || h.pkt.IsNoteOn()) << "the note rings on under 66";
    EXPECT_EQ(s.rig.engine.Engine(0).keys()[66].playedLen, 1);
    EXPECT_EQ(s.rig.engine.Engine(0).keys()[64].playedLen, 0);
}

TEST(SoloKeys, ALegatoSlideMovesTheHeldNoteFretByFretToTheNewKey)
{
    Soloist s;
    s.rig.SetKnob(233, 1); // glissando jumps
    s.Strike(60, 100, 100);
    const auto heard = s.Strike(63, 100, 400);
    EXPECT_TRUE(s.Said("Legato Slide Up (velo 100)"));
    const auto on = Musician::NoteOns(heard);
    EXPECT_EQ(Musician::Pitches(on), (V {61, 62, 63}));
    const auto slides = Soloist::Controllers(heard, 80);
    ASSERT_EQ(slides.size(), 3u);
    // 60 ms over three frets, 10 % longer per fret: 50 ms apart.
    EXPECT_EQ(on[2].ms - on[1].ms, 50);
    EXPECT_LE(on[1].pkt.mData2, on[0].pkt.mData2) << "the velocity falls as it slides";
    EXPECT_LE(on[2].pkt.mData2, on[1].pkt.mData2);
}

TEST(SoloKeys, ANewNoteNextToAHeldOneLetsItGoAndPlaysLegato)
{
    Soloist s;
    s.Strike(60, 100, 100);
    const auto heard = s.Strike(62, 100, 40);
    bool released = false;
    for (const Heard& h : heard)
        released = released || (h.pkt.IsNoteOff() && h.pkt.mData1 == 60);
    EXPECT_TRUE(released) << "one string, one fret at a time";
    EXPECT_EQ(Musician::Pitches(Musician::NoteOns(heard)), (V {62}));
    EXPECT_TRUE(s.Said("Legato (velo 100)"));
}

TEST(StringKeys, AStringKeyPlaysItsStringOfTheChordAndAStringWithoutAPitchNothing)
{
    kvtest::GuitarRig rig;
    rig.context.mCurrMsec = 1000;
    kvtest::StrumProbe engine {rig};
    engine.SetVoices({64, 59, 55, 52, 48, 40});
    int16_t cv = -1, octave = 0, string = 0;
    int slot = 0;
    for (; slot < 13 && cv < 0; ++slot)
        engine.stringVoicing(60, slot, 0, cv, octave, string);
    --slot;
    ASSERT_GE(cv, 0);
    for (int key : {60, 62}) {
        KeysT& r = engine.key(key);
        r.down = 1;
        r.velocity = r.rawVelocity = 100;
    }
    engine.doRStringKey(slot, 60, 0);
    std::vector<int> on;
    for (const MXMidiPkt& p : rig.context.output)
        if (p.IsNoteOn())
            on.push_back(p.mData1);
    EXPECT_EQ(on, (V {engine.chord().gVoices[cv].pitch + octave}));

    engine.chord().gVoices[cv].pitch = -1; // the string is not in the chord
    rig.context.output.clear();
    engine.doRStringKey(slot, 62, 0);
    for (const MXMidiPkt& p : rig.context.output)
        EXPECT_FALSE(p.IsNoteOn());
    EXPECT_EQ(engine.lastStrumKey(), -1);
}

// --- Glissandi --------------------------------------------------------------------------------------

TEST(Glissando, ASlideUpByThreeIntoAStrumStepsThreeTimes33msApart)
{
    Musician m;
    m.rig.SetKnob(169, 1); // held-key slide up
    m.rig.SetKnob(172, 3);
    m.rig.SetKnob(174, 100); // over 100 ms
    m.rig.SetKnob(176, 50); // starting 50 ms after the stroke
    m.Hold({60, 64, 67});
    const auto heard = m.Strike(80, 110, 300);
    const V chord = Musician::Voicing({60, 64, 67});
    const auto slides = Soloist::Controllers(heard, 80);
    ASSERT_EQ(slides.size(), 3 * chord.size());
    std::vector<int> times;
    for (const Heard& h : slides)
        if (times.empty() || times.back() != h.ms)
            times.push_back(h.ms);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[1] - times[0], 33);
    EXPECT_EQ(times[2] - times[1], 33);
    // The strum starts three semitones low and arrives on the chord.
    const auto on = Musician::NoteOns(heard);
    V first, last;
    for (size_t i = 0; i < chord.size(); ++i) {
        first.push_back(on[i].pkt.mData1 + 3);
        last.push_back(on[on.size() - chord.size() + i].pkt.mData1);
    }
    std::sort(first.begin(), first.end());
    std::sort(last.begin(), last.end());
    V sorted = chord;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(first, sorted);
    EXPECT_EQ(last, sorted);
}

TEST(Glissando, AStepOfANoteThatSoundedLongLosesMoreVelocityAndTheSameTargetOnlyRestrikes)
{
    kvtest::GuitarRig rig;
    rig.SetKnob(gk::kPlayMode, 1);
    rig.SetKnob(631, 50); // half the drop remains after two seconds: the factor doubles it
    rig.context.mCurrMsec = 1000;
    kvtest::StrumProbe engine {rig};
    KeysT& r = engine.key(60);
    r.down = 1;
    r.velocity = r.rawVelocity = 100;
    r.onTime = 1000;
    auto notesOn = [&] {
        std::vector<MXMidiPkt> on;
        for (const MXMidiPkt& p : rig.context.output)
            if (p.IsNoteOn())
                on.push_back(p);
        rig.context.output.clear();
        return on;
    };
    engine.doKey(60);
    ASSERT_EQ(r.soloOn, 1);
    auto on = notesOn();
    ASSERT_EQ(on.size(), 1u);
    const int played = on[0].mData2;
    rig.context.AdvanceMsec(3000);
    engine.doSoloGlissando(60, 2, 80, 10, 3, true);
    on = notesOn();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].mData1, 62);
    EXPECT_EQ(on[0].mData2, played - 2 * 10);
    engine.doSoloGlissando(60, 2, 80, 10, 3, true);
    on = notesOn();
    ASSERT_EQ(on.size(), 1u) << "struck again";
    EXPECT_EQ(on[0].mData1, 62);
    EXPECT_EQ(on[0].mData2, played - 2 * 10) << "neither the velocity nor the direction changed";
}

TEST(Glissando, AVoiceWhoseNoteHasNotSoundedYetIsNotMoved)
{
    kvtest::GuitarRig rig;
    rig.context.mCurrMsec = 1000;
    kvtest::StrumProbe engine {rig};
    engine.SetVoices({64, 60, 55});
    KeysT& r = engine.key(80);
    r.down = 1;
    r.velocity = 100;
    engine.playVoiceOn(80, 60, 0, 100, 1, 1, 0, 20, -1, 1, 0, false); // due in 20 ms
    rig.context.output.clear();
    EXPECT_FALSE(engine.doVoiceGlissando(1, 2, 80, 10, 3, true, true));
    EXPECT_TRUE(rig.context.output.empty());
}

} // namespace
