// Strumming: the velocity balance and time of a stroke, the string tables and strum
// parts, the key classes a strum asks about, and strums of a voiced chord: order, delays,
// velocities, channels, retunes, percussion slots and voices taken over from other keys.
#include "GuitarKit.h"
#include "StrumKit.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/QBEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kvtest::GuitarRig;
using kvtest::StrumProbe;
using V = std::vector<int>;

struct Strummer {
    // Schedule subtracts this same 1000 from listTime, so the two numbers must change together. A
    // test that moved the clock before its stroke would see its due times shifted by that amount.
    Strummer() { rig.context.mCurrMsec = 1000; }
    GuitarRig rig;
    // The probe is built from the rig, and members are initialised in the order they are declared,
    // so rig has to stand above engine.
    StrumProbe engine {rig};
    CGuitarKnobs& knobs() { return rig.effect.knobs; }
    // The notes of the voices, sent or still to come: voice, pitch, when it is (or was)
    // due after the stroke, velocity and channel, in the order they sound.
    struct Scheduled {
        int voice, pitch, due, velocity, channel;
    };
    // Walks the played voices from 0 up and skips those whose pitch is -1, the mark of an idle
    // voice. The low four bits of the status give the channel counted from zero, so channel six
    // reads as 5. The plan is a copy that later strums do not change.
    std::vector<Scheduled> Schedule() const
    {
        std::vector<Scheduled> s;
        const PlVoicesArrT& v = engine.voices();
        for (int i = 0; i < guitar::config::kChordLen; ++i)
            if (v[i].pitch != -1)
                s.push_back({i, v[i].pitch, static_cast<int>(v[i].listTime - 1000), v[i].velocity,
                    v[i].status & 0x0F});
        // The sort is stable, so voices due at the same millisecond stay in ascending voice order.
        std::stable_sort(
            s.begin(), s.end(), [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
        return s;
    }
};

// --- The balance and the time of a stroke --------------------------------------------------

TEST(StrumBalance, TheDefaultBalanceRisesToTheMiddleVoiceAndFallsAwayFromIt)
{
    GuitarRig rig;
    const CGuitarKnobs& k = rig.effect.knobs;
    // Voice 0 comes first in each row. The rise is 5 a voice up to the full velocity of 100, while
    // the fall depends on the voice count: 10 a voice for six, 12 for five and 18 for three.
    struct Case {
        int n;
        V velocities;
    } cases[] = {
        {6, {90, 95, 100, 90, 80, 70}},
        {5, {90, 95, 100, 88, 76}},
        {3, {95, 100, 82}},
        {1, {100}},
    };
    for (const Case& c : cases) {
        V got;
        // One variable serves the calls for a whole chord and starts again at -1 for the next row,
        // so nothing carries over from six voices to five.
        int mid = -1;
        for (int i = 0; i < c.n; ++i)
            got.push_back(k.countVelo(i, c.n, 100, false, 0, mid, false));
        EXPECT_EQ(got, c.velocities) << c.n << " voices";
    }
    rig.SetKnob(67, -20); // the first voice's own offset
    int mid = -1;
    // 100 - 20 gives 80. In the next call 10 - 20 would give -10, which the lower bound lifts to
    // 1.
    EXPECT_EQ(k.countVelo(0, 1, 100, false, 0, mid, false), 80) << "a single voice gets only its offset";
    EXPECT_EQ(k.countVelo(0, 1, 10, false, 0, mid, false), 1) << "never below 1";
}

TEST(StrumBalance, TheStrumTimeScalesByStringCountAndNeverDividesByZero)
{
    GuitarRig rig;
    CGuitarKnobs& k = rig.effect.knobs;
    EXPECT_EQ(k.countTime(100, 6, 0, 0, false, false, false, false, nullptr), 20) << "the base time";
    // The share for the string count is cut, not rounded: 83 % of 20 is 16.6 and gives 16.
    EXPECT_EQ(k.countTime(100, 5, 0, 0, false, false, false, false, nullptr), 16) << "83 %";
    EXPECT_EQ(k.countTime(100, 2, 0, 0, false, false, false, false, nullptr), 6) << "30 % for two strings";
    EXPECT_EQ(k.countTime(100, 6, 127, 0, false, false, false, false, nullptr), 150) << "a slow stroke";
    EXPECT_EQ(k.countTime(100, 6, 0, 0, true, false, false, false, nullptr), 10) << "a muted stroke: half";
    // With the limit at 127 no velocities are left above it, so the span over which the time could
    // change is zero wide. The two ends still have to come out as 150 and 20.
    rig.SetKnob(101, 127); // the base time holds up to velocity 127
    EXPECT_EQ(k.countTime(100, 6, 127, 0, false, false, false, false, nullptr), 150);
    EXPECT_EQ(k.countTime(100, 6, 0, 0, false, false, false, false, nullptr), 20);

    struct NoLuck : IRandomSource {
        int random_value(int n) override { return n; }
    } rng;
    int64_t t = 20;
    // The knob starts at 7 so that the 0 read afterwards shows the call wrote it, although no time
    // was added.
    rig.SetKnob(1283, 7);
    EXPECT_FALSE(k.humanize_stime(t, 0, 30, 1283, rng)) << "probability 0 never adds";
    EXPECT_EQ(t, 20);
    EXPECT_EQ(rig.Knob(1283), 0);
}

// --- String tables and strum parts ----------------------------------------------------------

TEST(StringVoicing, AStringKeyPlaysItsColumnsVoiceWithTheOctaveFactorTheKnobScales)
{
    GuitarRig rig;
    rig.SetKnob(364, 3); // the WV tables
    rig.SetKnob(384, 0); // no bass rule
    StrumProbe e(rig);
    e.SetVoices({64, 59, 56, 52, 47, 40});
    int16_t voice, shift, reported;
    e.stringVoicing(60, 0, 0, voice, shift, reported);
    EXPECT_EQ(voice, 5);
    EXPECT_EQ(shift, 0);
    e.stringVoicing(60, 12, 0, voice, shift, reported);
    EXPECT_EQ(voice, 0);
    EXPECT_EQ(shift, 0) << "knob 453 at 0 scales every factor away";
    rig.SetKnob(453, 1);
    e.stringVoicing(60, 12, 0, voice, shift, reported);
    EXPECT_EQ(shift, -3);
    // Knob 453 goes back to 0 first, which removes the octave factor, so the -1 below has to come
    // from the other rule.
    rig.SetKnob(453, 0);
    rig.SetKnob(399, 1);
    rig.SetKnob(454, 1);
    e.stringVoicing(90, 12, 0, voice, shift, reported);
    EXPECT_EQ(shift, -1) << "the first chord key's transposition (knob 456)";
}

TEST(StrumParts, ZoneAPlaysTheBassAloneAndAFullChordAllItsParts)
{
    GuitarRig rig;
    StrumProbe e(rig);
    e.SetVoices({64, 60, 55, 52, 48});
    int16_t upper, bass, middle, count, same;
    e.countStrum(upper, bass, middle, count, same, 100, -1, -1);
    EXPECT_EQ(V({upper, bass, middle}), V({1, 1, 1}));
    rig.SetKnob(354, 1); // zone a: key 100 alone
    rig.SetKnob(355, 88);
    rig.SetKnob(356, -8);
    rig.SetKnob(357, 1);
    e.countStrum(upper, bass, middle, count, same, 100, -1, -1);
    EXPECT_EQ(V({upper, bass, middle}), V({0, 1, 0}));
}

TEST(StrumParts, TheHammerOnChordMarksNoMoreVoicesThanItsKnobAllows)
{
    GuitarRig rig;
    StrumProbe e(rig);
    e.VoiceKeys({60, 64, 67}, 2); // open C: frets 0 1 0 2 3
    for (int allowed : {1, 2, 5}) {
        rig.SetKnob(185, allowed);
        e.countHammerOnChord();
        int marked = 0;
        for (int v = 0; v < 27; ++v)
            marked += e.hammerOnChord()[v] != -1 ? 1 : 0;
        EXPECT_LE(marked, allowed);
        // The lower bound matters as much as the limit, because a table without marks would
        // satisfy the check above for each knob value.
        EXPECT_GE(marked, 1) << "the C on the second string starts a fret lower";
    }
}

TEST(StrumParts, AFretChordPutsEachVoiceOnItsString)
{
    GuitarRig rig;
    StrumProbe e(rig);
    // A fret of -1 leaves its string out, so voice and string numbers differ by one: voice 0 goes
    // to string 1 and voice 4 to string 5. A fret of 0 still takes a voice.
    const char frets[6] = {-1, 3, 2, 0, 1, 0}; // string 0 the highest, not played
    CChordConstructor cc;
    cc.setKnobs(&rig.effect.knobs);
    e.makeFretChord(cc, frets);
    ASSERT_EQ(cc.gVoicesLen, 5);
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ(cc.mStrings[v], v + 1);
}

// --- Key classes ---------------------------------------------------------------------------

TEST(StrumKeyClasses, DirectionsAndTranspositionsFollowTheirKeys)
{
    GuitarRig rig;
    StrumProbe e(rig);
    EXPECT_EQ(e.countDir(80), -1) << "a first strum with nothing to follow goes down";
    EXPECT_EQ(e.countDir(18), 1);
    EXPECT_EQ(e.countDir(150), -1);
    rig.SetKnob(364, 3);
    rig.SetKnob(193, 1); // the strum-test zone
    EXPECT_EQ(e.countDir(96), -1);
    EXPECT_EQ(e.countDir(108), 1);
    for (int k : {16, 3, 150, 131})
        EXPECT_EQ(e.countTrans(k), -1) << k;
    EXPECT_EQ(e.countTrans(14), -3);
    rig.SetKnob(364, 4);
    rig.SetKnob(105, 1);
    EXPECT_EQ(e.getMemoMode(), 0) << "bass and chord plays without memory";
}

TEST(StrumKeyClasses, APatternModeKeepsTheStrokeAtVelocityOneWhenItsSwitchSaysSo)
{
    GuitarRig rig;
    StrumProbe e(rig);
    rig.SetKnob(gk::kPatternMode, 2);
    // isSilentStrum takes the velocity by reference. Before knob 1839 is set the stroke is
    // reported silent; with it set the stroke goes through, but 90 is lowered to 1.
    uint8_t velocity = 90;
    EXPECT_TRUE(e.isSilentStrum(80, velocity));
    rig.SetKnob(1839, 1);
    EXPECT_FALSE(e.isSilentStrum(80, velocity));
    EXPECT_EQ(velocity, 1);
}

// --- Strums ------------------------------------------------------------------------------------

TEST(Strum, ADownStrokePlaysTheStringsFromTheLowestWithEvenDelaysAndTheBalance)
{
    Strummer s;
    s.engine.SetVoices({64, 59, 56, 52, 47, 40}); // open E
    s.engine.Strum(80, 100);
    const auto plan = s.Schedule();
    ASSERT_EQ(plan.size(), 6u);
    const V pitches {40, 47, 52, 56, 59, 64};
    // Six strings have five gaps, so 20 / 5 puts 4 ms between neighbours.
    const V due {0, 4, 8, 12, 16, 20}; // T = 20 ms in fifths
    // These are the six-voice balance values read backwards, since a down stroke begins at voice
    // 5, whose share of 100 is 70.
    const V velocities {70, 80, 90, 100, 95, 90};
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].pitch, pitches[i]) << i;
        EXPECT_EQ(plan[i].due, due[i]) << i;
        EXPECT_EQ(plan[i].velocity, velocities[i]) << i;
        EXPECT_EQ(plan[i].voice, 5 - static_cast<int>(i)) << "each chord voice on its string voice";
    }
    // The first note is due at once and has gone out.
    ASSERT_FALSE(s.rig.context.output.empty());
    EXPECT_EQ(s.rig.context.output.front(), MXMidiPkt(0x90, 40, 70));
    EXPECT_EQ(s.engine.lastStrumDir(), -1);
    EXPECT_EQ(s.engine.chord().mEngineFlags[0], 1) << "the chord sounds";
}

TEST(Strum, AnUpStrokeStartsAtTheTopAndASingleVoiceIsDueAtOnce)
{
    Strummer s;
    s.engine.SetVoices({64, 59, 56, 52, 47, 40});
    s.engine.Strum(18, 100); // an up-stroke key
    auto plan = s.Schedule();
    ASSERT_EQ(plan.size(), 6u);
    EXPECT_EQ(plan.front().pitch, 64);
    EXPECT_EQ(plan.back().pitch, 40);

    // One voice leaves no gaps between strings, so there is nothing to spread the strum time over.
    // A new Strummer keeps the up stroke above out of this case.
    Strummer one;
    one.engine.SetVoices({52});
    one.engine.Strum(80, 100);
    plan = one.Schedule();
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].due, 0);
}

TEST(Strum, AStrumNoteFarBelowTheBassRangeIsLeftOut)
{
    Strummer s;
    const int low = s.engine.chord().BassLow();
    s.engine.SetVoices({64, 59, low - 5});
    s.engine.Strum(80, 100);
    for (const auto& n : s.Schedule())
        EXPECT_NE(n.pitch, low - 5);
    EXPECT_EQ(s.Schedule().size(), 2u);
}

TEST(Strum, TheSpecialStrumKeyPlaysEveryStringOnChannelSixWithoutAnIndicator)
{
    Strummer s;
    s.engine.SetVoices({64, 59, 56, 52, 47, 40});
    s.rig.context.indicators.clear();
    s.engine.Strum(185, 100);
    const auto plan = s.Schedule();
    EXPECT_EQ(plan.size(), 6u);
    for (const auto& n : plan)
        EXPECT_EQ(n.channel, 5);
    for (unsigned long info : s.rig.context.indicators) {
        // An indicator packs its kind in the lowest byte and its code in the next one, and both
        // have to match before it counts as a stroke.
        const unsigned long code = (info >> 8) & 0xFF; // 132 marks a string's note, the others strokes
        const bool stroke = (info & 0xFF) == 4 && (code == 128 || code == 129 || code == 130 || code == 133);
        EXPECT_FALSE(stroke) << "no stroke indicator";
    }
}

TEST(Strum, ARetuneMovesTheSoundingChordAndMarksEveryVoiceForTheSampler)
{
    Strummer s;
    s.rig.SetKnob(1333, 1); // every voice at once, so that all have sounded
    s.engine.SetVoices({64, 59, 56, 52, 47, 40});
    s.engine.Strum(80, 100);
    s.rig.context.output.clear();
    s.engine.Strum(16, 100); // the same chord a semitone down
    int markers = 0;
    for (const MXMidiPkt& p : s.rig.context.output)
        if ((p.mStatus & 0xF0) == 0xB0 && p.mData1 == 82)
            ++markers;
    EXPECT_EQ(markers, 6);
    // The clock has not moved since the first stroke, so due 0 means that the moved voices still
    // stand at the current time.
    for (const auto& n : s.Schedule())
        EXPECT_EQ(n.due, 0) << "a retune has no strum time";
}

TEST(Strum, TheMutedRampRisesWithVelocityAndTransposesOnlyAtItsTop)
{
    for (int velocity : {40, 127}) {
        Strummer s;
        s.rig.SetKnob(256, 1); // the ramp on, two semitones at its top
        s.rig.SetKnob(261, 2);
        s.engine.SetVoices({64, 59, 56, 52, 47, 40});
        s.engine.Strum(6, velocity); // a muted stroke key
        const auto plan = s.Schedule();
        ASSERT_FALSE(plan.empty()) << velocity;
        const int shift = velocity == 127 ? 2 : 0;
        // Taking the expected shift off has to lead back to a chord note. At velocity 127 a top
        // string sounding 66 gives 66 - 2 = 64; at 40 the pitch itself must belong to the chord.
        for (const auto& n : plan) {
            const int base = n.pitch - shift;
            EXPECT_TRUE(base == 64 || base == 59 || base == 56 || base == 52 || base == 47 || base == 40)
                << "velocity " << velocity << " pitch " << n.pitch;
        }
        EXPECT_EQ(s.engine.strokeType(), kStrokeMuted);
    }
}

TEST(Strum, PercussionSlotsPlayTheirNotesOnTheirOwnVoices)
{
    Strummer s;
    s.rig.SetKnob(460, 1); // slot 0 on key 70, note 50 + knob 600, channel 10
    s.rig.SetKnob(461, 70);
    s.rig.SetKnob(462, 50);
    s.rig.SetKnob(463, 10);
    s.rig.SetKnob(464, 0); // without its chord flag: the key plays nothing else
    s.engine.key(70).velocity = 90;
    // cont starts at 1 so that the 0 afterwards shows the slot itself stopped the key from going
    // on.
    int16_t cont = 1;
    s.engine.doTambKey(70, cont);
    EXPECT_EQ(cont, 0);
    // Voice 7 lies beyond the six string voices 0 to 5, so the hit takes no string from a chord.
    // Channel 10 in the knob reads as 9 in the status below.
    EXPECT_EQ(s.engine.voices()[7].pitch, 50 + s.rig.Knob(600));
    EXPECT_EQ(s.engine.voices()[7].status & 0x0F, 9);
}

TEST(Strum, AKeyWithNoNoteEntryLeftDoesNotTakeOverAnotherKeysVoice)
{
    Strummer s;
    s.engine.SetVoices({64, 59, 56, 52, 47, 40});
    s.rig.SetKnob(1333, 1);
    s.engine.Strum(80, 100);
    // A second key strums only the top three strings; the key is full of notes.
    s.rig.SetKnob(122, 3);
    KeysT& full = s.engine.key(81);
    // With 26 entries taken, the strum of key 81 finds no room to record another note. The filler
    // pitches run from 20 to 45 and do not repeat.
    full.playedLen = 26;
    for (int i = 0; i < 26; ++i)
        full.notes[i].pitch = static_cast<int16_t>(20 + i);
    s.engine.Strum(81, 100);
    EXPECT_LE(full.playedLen, 26);
    EXPECT_EQ(s.engine.voices()[5].ownerKey, 80) << "the low string stays its key's";
}

} // namespace
