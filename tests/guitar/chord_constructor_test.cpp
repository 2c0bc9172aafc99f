// Held chord keys made into guitar chords: every chord mode, change tracking, the bass
// of a low key, power chords, two-key play, legato, the interval mode, the auto chord,
// and where chords lie (positions, ranges, inversions).
#include "ChordKit.h"
#include "GuitarKit.h"

#include "guitar/ChordKnobs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::ChordRig;
using kvtest::Describe;
using V = std::vector<int>;

// A row with type -1 skips the type and root checks, so its root is only a filler. The voices list
// must not be empty, because its first entry is also the expected top pitch.
struct ModeCase {
    short mode;
    V keys;
    V voices; // high to low
    short type; // the recognised type; -1 when the mode only voices
    short root;
};

TEST(ChordFromKeys, EachModeVoicesTheHeldKeysAsAGuitarChord)
{
    // The spread shapes can be checked by note: keys 60, 64, 67 are C, E, G, and 48, 52, 55, 60,
    // 64 are C, E, G, C, E upwards. The type number doesn't depend on the root: A C E G and E G B
    // D both give 39, with roots 9 and 4.
    const ModeCase cases[] = {
        // Chart: the keys' own voicing spread by the rules into open shapes.
        {0, {60, 64, 67}, {64, 60, 55, 52, 48}, -1, 0}, // open C
        {0, {57, 60, 64, 67}, {64, 60, 55, 52, 45}, -1, 0}, // open Am7
        {0, {60, 64, 67, 70}, {64, 60, 58, 55, 48}, -1, 0}, // C7
        {0, {55, 59, 62, 65}, {65, 59, 55, 50, 43}, -1, 0}, // G7
        // As is.
        {1, {60, 64, 67}, {67, 64, 60}, -1, 0},
        {1, {48, 64, 67, 72}, {72, 67, 64, 48}, -1, 0},
        // Smart: recognised and voiced from the type.
        {2, {60, 64, 67}, {64, 60, 55, 52, 48}, 0, 0},
        {2, {57, 60, 64, 67}, {64, 60, 55, 52, 45}, 39, 9},
        {2, {52, 55, 59, 62}, {64, 59, 55, 50, 40}, 39, 4},
        {2, {60, 63, 67}, {67, 60, 55, 51, 48}, 36, 0},
        {2, {62}, {66, 62, 57, 54, 50}, 0, 2}, // one key: its major chord
        // From the type's voicings.
        {3, {60, 64, 67, 70}, {64, 60, 58, 55, 48}, 2, 0},
        {6, {60, 64, 67}, {64, 60, 55, 52, 48}, -1, 0},
        // As voiced, with the rules.
        {4, {60, 64, 67}, {67, 60, 55, 52, 48}, -1, 0},
        {7, {60, 64, 67}, {67, 60, 52}, -1, 0}, // the second voice dropped
        // One finger: the top key is the root, a white key below it a seventh.
        {8, {62}, {66, 62, 57, 54, 50}, 0, 2},
        {8, {64, 67}, {67, 62, 59, 53, 43}, 2, 7},
    };
    // Each case gets a rig of its own, since a constructor compares a chord with the one before it
    // and may carry voices over.
    for (const ModeCase& c : cases) {
        ChordRig rig;
        rig.Hold(c.keys);
        rig.Make(c.mode);
        const std::string what = "mode " + std::to_string(c.mode) + " keys " + Describe(c.keys);
        EXPECT_EQ(rig.Pitches(), c.voices) << what;
        if (c.type >= 0) {
            EXPECT_EQ(rig.cc.mType, c.type) << what;
            EXPECT_EQ(rig.cc.mRoot, c.root) << what;
        }
        EXPECT_EQ(rig.cc.mTopPitch, c.voices.front()) << what;
        // Every voice that sounds a key is that key's voice.
        for (int v = 0; v < rig.cc.gVoicesLen; ++v) {
            // A negative index means that no held key sounds this voice, so it must be ruled out
            // before it is used on gChord. As a key holds one voiceLink, the check also fails if
            // two voices claim the same key.
            const int k = rig.cc.gVoices[v].keyIndex;
            if (k >= 0) {
                EXPECT_EQ(rig.cc.gChord[k].voiceLink, v) << what;
            }
        }
    }
}

TEST(ChordFromKeys, ALowKeyUnderAMajorTriadIsItsAddedBass)
{
    // The low C stands either directly under the third or under a complete triad. Both must give
    // the same root and bass, pitch class 0, since 48 is a multiple of 12.
    for (V keys : {V {48, 64, 67}, V {48, 60, 64, 67}}) {
        ChordRig rig;
        rig.Set(ck::kChordBass, 1);
        rig.Hold(keys);
        rig.Make(2);
        // Type 0 is what smart mode gives the plain triad 60, 64, 67, so the low key must not turn
        // the chord into another type.
        EXPECT_EQ(rig.cc.mType, 0) << Describe(keys);
        EXPECT_EQ(rig.cc.mRoot, 0);
        EXPECT_EQ(rig.cc.mBass, 0);
        EXPECT_EQ(rig.cc.mAddedBassPitch, 48);
        EXPECT_EQ(rig.cc.mRootPitch, 48);
        EXPECT_EQ(rig.Pitches().back(), 48);
        // Voices run from high to low, so the last index is the lowest voice. Both bass voices
        // point at it here.
        EXPECT_EQ(rig.cc.mBassVoice1, rig.cc.gVoicesLen - 1);
        EXPECT_EQ(rig.cc.mBassVoice2, rig.cc.gVoicesLen - 1);
    }
}

TEST(ChordFromKeys, RootFifthAndOctaveBecomeAPowerChordOnAdjacentStrings)
{
    kvtest::ChordHostDouble engine;
    // The answer must differ from 5, the root string expected without an engine, or the two passes
    // could not be told apart.
    engine.rootString = 4;
    for (bool withEngine : {false, true}) {
        ChordRig rig;
        if (withEngine)
            rig.cc.setEngine(&engine);
        rig.Hold({60, 67, 72});
        rig.Make(0);
        // The whole shape moves down an octave: 72, 67, 60 become 60, 55, 48.
        EXPECT_EQ(rig.Pitches(), (V {60, 55, 48}));
        EXPECT_EQ(rig.cc.mType, 68);
        // The root is the last voice and lies on string s, with each higher voice one string
        // number lower: 3, 4, 5 without the engine and 2, 3, 4 with it.
        const int s = withEngine ? 4 : 5;
        EXPECT_EQ(rig.cc.mStrings[0], s - 2);
        EXPECT_EQ(rig.cc.mStrings[1], s - 1);
        EXPECT_EQ(rig.cc.mStrings[2], s);
    }
    // The engine is asked about the root after the octave drop, 48, and not about the held key 60.
    EXPECT_EQ(engine.askedPitch, 48);
    EXPECT_EQ(engine.askedFret, 0) << "no chord position";
}

TEST(ChordFromKeys, InTwoKeyPlayTheOldKeyGivesWayExceptInLookupModes)
{
    for (short mode : {0, 1, 4, 5, 7, 9}) {
        ChordRig rig;
        rig.Set(ck::kTwoKeys, 1);
        rig.Hold({60, 64});
        // HoldKeys marks every key as new, so the older key has to be unmarked by hand before the
        // chord is made.
        rig.cc.gChord[0].newKey = 0; // 60 held from before, 64 just pressed
        rig.Make(mode);
        // The old key may keep a voice only when the mode is 0. In the other modes of this list
        // its link must be -1, while the new key sounds in all of them.
        EXPECT_EQ(rig.cc.gChord[0].voiceLink != -1, mode == 0) << "mode " << mode;
        EXPECT_NE(rig.cc.gChord[1].voiceLink, -1) << "mode " << mode;
    }
    // Without the knob both keys sound.
    ChordRig rig;
    rig.Hold({60, 64});
    rig.cc.gChord[0].newKey = 0;
    rig.Make(1);
    EXPECT_EQ(rig.Pitches(), (V {64, 60}));
}

TEST(ChordFromKeys, TheSameChordMadeAgainIsUnchangedAndKeepsTheEngineFlags)
{
    // Play mode 0 reports a repeated chord as changed, play mode 3 does not. The engine flags must
    // survive the repeat in both.
    for (long playMode : {0L, 3L}) {
        ChordRig rig;
        rig.Set(ck::kPlayMode, playMode);
        rig.Hold({60, 64, 67});
        EXPECT_EQ(rig.Make(4), 1) << "the first chord after a reset";
        // The flags are set by hand between two makes of the same keys, so finding them still 1
        // shows that the second make left them alone.
        rig.cc.mEngineFlags[0] = rig.cc.mEngineFlags[1] = rig.cc.mEngineFlags[2] = 1;
        EXPECT_EQ(rig.Make(4), playMode != 0 ? 0 : 1);
        EXPECT_EQ(rig.cc.mEngineFlags[0], 1);
        EXPECT_EQ(rig.cc.mEngineFlags[1], 1);
        EXPECT_EQ(rig.cc.mChanged, playMode != 0 ? 0 : 1);

        // A different chord clears them and is a change.
        rig.Hold({62, 65, 69});
        EXPECT_EQ(rig.Make(4), 1);
        EXPECT_EQ(rig.cc.mEngineFlags[0], 0);
        EXPECT_EQ(rig.cc.mEngineFlags[2], 0);
        EXPECT_EQ(rig.cc.mChanged, 1);
        // The stored previous root already belongs to the new chord once the make returns, so code
        // that needs the old root must read it earlier.
        EXPECT_EQ(rig.cc.mPrevRoot, rig.cc.mRootPitch);
    }
}

TEST(ChordFromKeys, TheEngineCountsHeldStringsAndAnswersTheIntervalMode)
{
    kvtest::ChordHostDouble engine;
    engine.held = 2;
    // The interval knob is left alone in this test, so the added 72, which is 60 + 12, comes from
    // the engine's answer.
    engine.intervalMode = 3; // octave
    ChordRig rig;
    rig.cc.setEngine(&engine);
    rig.Hold({60});
    // The key passed here is handed on to countHeld as the key to leave out, which askedKey
    // confirms below.
    rig.Make(9, 60);
    EXPECT_EQ(rig.Pitches(), (V {72, 60}));
    EXPECT_EQ(rig.cc.mHeldCount, 2);
    EXPECT_EQ(engine.askedKey, 60);
    EXPECT_EQ(engine.askedFirst, 2);
}

TEST(ChordFromKeys, TheIntervalModeAddsItsIntervalsUpToSevenVoices)
{
    ChordRig rig;
    rig.Set(ck::kIntervalMode, 7); // power octave: +7, +12, +19, +24
    rig.Hold({48});
    rig.Make(9);
    // From 48 the intervals give 55, 60, 67 and 72, five voices with the key itself.
    EXPECT_EQ(rig.Pitches(), (V {72, 67, 60, 55, 48}));
    rig.Hold({48, 52});
    rig.Make(9);
    // The held keys count towards the limit of seven. The upper key 52 takes all four intervals
    // (59, 64, 71, 76), which leaves room for only 55 above 48.
    EXPECT_EQ(rig.Pitches(), (V {76, 71, 64, 59, 55, 52, 48})) << "the lower key gets only +7";
    rig.Hold({120});
    rig.Make(9);
    // 120 + 7 is 127, the highest MIDI note. The next interval would give 132 and is left out.
    EXPECT_EQ(rig.Pitches(), (V {127, 120})) << "no voice above the MIDI range";
    for (int v = 0; v < rig.cc.gVoicesLen; ++v)
        if (rig.cc.gVoices[v].keyIndex < 0) {
            EXPECT_EQ(rig.cc.gVoices[v].order, -1);
        }
}

TEST(ChordFromKeys, OneKeyPlaysTheAutoChordFromIt)
{
    ChordRig rig;
    rig.Set(ck::kAutoChordOn, 1);
    rig.Set(ck::kAutoChordCount, 3);
    // The notes are stored out of order on purpose: the voices must still come out from high to
    // low.
    rig.Set(ck::kAutoChordNote1, 60);
    rig.Set(ck::kAutoChordNote1 + 1, 67);
    rig.Set(ck::kAutoChordNote1 + 2, 64);
    rig.Hold({55});
    rig.Make(1);
    // The chord's highest note, 67, is moved onto the held 55. That is a shift of -12, which takes
    // 64 to 52 and 60 to 48.
    EXPECT_EQ(rig.Pitches(), (V {55, 52, 48})) << "the chord's shape under the key";
    EXPECT_EQ(rig.cc.mAutoChordUsed, 1);
    EXPECT_EQ(rig.cc.mAutoChordShift, 60 - 72);
    // All three voices name the one held key, so here several voices share a key index.
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(rig.cc.gVoices[v].keyIndex, 0);
}

// --- Legato -----------------------------------------------------------------------------------

// A chord made from keys, then its top key released and new keys pressed: the engine
// marks the released voice and counts the new keys.
void Legato(ChordRig& rig, std::initializer_list<int> newKeys)
{
    // As-is mode voices these keys as 67, 64, 60, so voice 0 belongs to the key at index 2 of
    // gChord. The steps below rely on both orders.
    rig.Hold({60, 64, 67});
    rig.Make(1);
    // The top key (67) is released: its voice is free for a new key.
    rig.cc.gVoices[0].prevPitch = rig.cc.gVoices[0].pitch;
    // A pitch of -1 marks the voice as free. The old pitch has to be saved first, as the line
    // above does.
    rig.cc.gVoices[0].pitch = -1;
    rig.cc.gChordLen = 2; // 60 and 64 stay
    for (int k = 0; k < 2; ++k)
        rig.cc.gChord[k].newKey = 0;
    // The new keys are appended from index 2. HoldKeys would not do here, because it empties the
    // list and would drop 60 and 64.
    for (int p : newKeys) {
        ChordT& k = rig.cc.gChord[rig.cc.gChordLen++];
        k = ChordT {};
        k.pitch = static_cast<int16_t>(p);
        k.active = k.newKey = 1;
    }
    rig.cc.mNewKeys = static_cast<int16_t>(newKeys.size());
    rig.cc.mLegatoLimit = 2;
}

TEST(Legato, ANewKeyTakesTheReleasedVoiceAndTheOthersKeepTheirStrings)
{
    ChordRig rig;
    Legato(rig, {69});
    // A string number set by hand acts as a marker: it is still there afterwards only if voice 1
    // was left in place.
    rig.cc.mStrings[1] = 3;
    // Filling a released voice returns 0, so the caller doesn't see it as a new chord.
    EXPECT_EQ(rig.Make(1), 0);
    EXPECT_EQ(rig.Pitches(), (V {69, 64, 60}));
    EXPECT_EQ(rig.cc.gChord[2].voiceLink, 0);
    EXPECT_EQ(rig.cc.gChord[2].newKey, 0);
    EXPECT_EQ(rig.cc.mStrings[1], 3);
    EXPECT_EQ(rig.cc.gVoices[0].order, 0);
    // The make uses up both values, so they must be set again before another legato.
    EXPECT_EQ(rig.cc.mNewKeys, 0);
    EXPECT_EQ(rig.cc.mLegatoLimit, 0);
}

TEST(Legato, NewKeysBeyondTheReleasedVoicesAreNotPlaced)
{
    ChordRig rig;
    Legato(rig, {69, 71});
    rig.Make(1);
    // One voice is free for two new keys. The higher, 71, gets it, and 69 stays held without a
    // voice.
    EXPECT_EQ(rig.Pitches(), (V {71, 64, 60}));
    EXPECT_EQ(rig.cc.gChord[3].voiceLink, 0) << "the highest new key";
    EXPECT_EQ(rig.cc.gChord[2].voiceLink, -1);
}

TEST(Legato, IsOffInLookupModesAndWithoutItsKnob)
{
    for (short mode : {0, 2, 3, 5, 6, 8}) {
        ChordRig rig;
        Legato(rig, {69});
        rig.Make(mode);
        EXPECT_NE(rig.cc.gVoices[0].pitch, -1) << "made anew in mode " << mode;
        EXPECT_EQ(rig.cc.mNewKeys, 0);
    }
    ChordRig rig;
    Legato(rig, {69});
    // The knob is turned off after the first chord, so only the second make is affected.
    rig.Set(ck::kLegato, 0);
    rig.Make(1);
    EXPECT_EQ(rig.Pitches(), (V {69, 64, 60}));
    EXPECT_EQ(rig.cc.gVoices[0].order, 0) << "made anew: every voice reordered from the top";
}

// --- Where a chord lies ---------------------------------------------------------------------

TEST(ChordPlacement, TranspositionUnderALimit)
{
    // Both functions move x by octaves to the highest place not above the limit. The second must
    // also differ from x itself, not from the limit: 60 under 72 may become 72, but 72 under 72
    // drops to 60 and 40 under 45 to 28.
    struct Case {
        short x, limit, under, notEqual;
    } cases[] = {{60, 72, 72, 72}, {73, 72, 61, 61}, {72, 72, 72, 60}, {40, 45, 40, 28}, {59, 71, 71, 71}};
    ChordRig rig;
    for (const Case& c : cases) {
        EXPECT_EQ(CChordConstructor::transUnder(c.x, c.limit), c.under) << c.x << " under " << c.limit;
        EXPECT_EQ(rig.cc.transUnderNE(c.x, c.limit), c.notEqual) << c.x << " under " << c.limit;
    }
}

TEST(ChordPlacement, TheChordPositionFollowsTheHighestKey)
{
    ChordRig rig;
    int left, right;
    // Rows with a base position count octaves from the left edge of the chord zone, so the edge is
    // read from the knobs and not written as a number.
    rig.knobs.getChordZoneLR(left, right);
    struct Case {
        long position, base;
        short highestKey;
        short expected;
    } cases[] = {
        {3, 0, 52, 3}, // a set position
        {5, 0, 52, 2},
        {5, 0, 51, 1},
        {5, 0, 75, 3},
        {5, 0, 76, 4},
        {5, 0, -1, 4},
        {5, 3, static_cast<short>(left + 24), 4}, // capped
        {5, 1, static_cast<short>(left + 5), 1},
        {5, 1, static_cast<short>(left + 12), 2},
    };
    // Position 5 follows the highest key, while 3 is returned as it stands. With a base, each
    // octave above the left edge adds one: base 1 gives 1 at left + 5 and 2 at left + 12. Base 3
    // with two octaves would give 5 and is held at 4. A highest key of -1 also gives 4.
    for (const Case& c : cases) {
        rig.Set(ck::kChordPosition, c.position);
        rig.Set(ck::kChordPositionBase, c.base);
        rig.cc.mHighestKey = c.highestKey;
        EXPECT_EQ(rig.cc.getChordPos(), c.expected) << c.position << "/" << c.base << " key " << c.highestKey;
    }
    rig.Set(ck::kChordPosition, 2);
    EXPECT_EQ(rig.cc.getMelodyPos(), 67);
    rig.Set(ck::kChordPosition, 0);
    EXPECT_EQ(rig.cc.getMelodyPos(), rig.knobs.p(ck::kMelodyPitch));
}

TEST(ChordPlacement, TheVoicesAChordMayHaveGrowWithItsTop)
{
    ChordRig rig;
    // The table below holds for a lowest bass of 40, so the test stops here if that differs.
    ASSERT_EQ(rig.cc.BassLow(), 40);
    struct Case {
        short top, voices;
    } cases[] = {{49, 2}, {50, 3}, {57, 4}, {63, 5}, {64, 6}, {90, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(rig.cc.getMaxVoices(c.top), c.voices) << c.top;
    // While the add rules measure from a top, the range below it is limited.
    rig.Set(ck::kRange, 20);
    // With a range of 20 the lowest pitch is 70 - 20 = 50. The bass range moves up by the same 10,
    // from 54 to 64.
    rig.cc.mRangeTop = 70;
    EXPECT_EQ(rig.cc.getBassLow(), 50);
    EXPECT_FALSE(rig.cc.inRange(49));
    EXPECT_EQ(rig.cc.getBassRange(), 50 + 54 - 40);
    // A top of -1 switches the limit off although the range knob is still 20, so the floor is 40
    // again.
    rig.cc.mRangeTop = -1;
    EXPECT_TRUE(rig.cc.inRange(40));
    EXPECT_FALSE(rig.cc.inRange(39));
}

TEST(ChordPlacement, AutomaticInversionBringsTheTopNearestTheLastMelody)
{
    ChordRig rig;
    rig.cc.gVoicesLen = 0;
    for (int p : {55, 52, 48})
        rig.cc.gVoices[rig.cc.gVoicesLen++].pitch = static_cast<int16_t>(p);
    rig.cc.mLastMelody = 70;
    rig.cc.autoInverseChord();
    // The lowest voice, 48, rises two octaves to become the top, and the others rise one. 72 is 2
    // away from the melody, while a G on top at 67 would be 3 away.
    EXPECT_EQ(rig.Pitches(), (V {72, 67, 64})) << "C on top, nearest 70 within 64..72";
    EXPECT_EQ(rig.cc.gVoices[0].shift, 24);

    // No voice fits a window of F# alone: the chord moves so its top lies just above it.
    rig.Set(ck::kAutoInvLow, 66);
    rig.Set(ck::kAutoInvHigh, 66);
    rig.cc.gVoicesLen = 0;
    // Building each voice anew also clears the shift left by the first inversion.
    for (int p : {55, 52, 48})
        rig.cc.gVoices[rig.cc.gVoicesLen++] = VoiceT {static_cast<int16_t>(p)};
    rig.cc.autoInverseChord();
    EXPECT_EQ(rig.Pitches(), (V {67, 64, 60}));
}

TEST(ChordPlacement, TheInversionNearestTheMelodyIsChosen)
{
    ChordRig rig;
    struct Case {
        short target;
        short direction;
        short top;
    } cases[] = {{64, 0, 64}, {67, 0, 67}, {70, 0, 72}, {66, 1, 67}, {66, -1, 64}};
    // Direction 0 takes the nearest top on either side, 1 the nearest above and -1 the nearest
    // below, so 66 gives 67 or 64. The row is an index and must not be negative for a valid type.
    for (const Case& c : cases) {
        short top, row;
        rig.cc.countInversion(0, 0, c.direction, c.target, top, row);
        EXPECT_EQ(top, c.top) << "C major towards " << c.target << " direction " << c.direction;
        EXPECT_GE(row, 0);
    }
    short top, row;
    rig.cc.countInversion(200, 0, 0, 64, top, row);
    EXPECT_EQ(row, -1) << "a damaged type has no voicings";
}


TEST(ChordFromKeys, AnOpenSusShapeIsVoicedLikeAMinorChordAndGetsItsNoteBack)
{
    ChordRig rig;
    rig.Hold({48, 60, 62, 67}); // C3 C4 D4 G4: the doubling goes, D is raised for the rules
    rig.Make(0);
    // The held D comes back as 50. No E flat (51 or 63) may remain from the raised note.
    EXPECT_EQ(rig.Pitches(), (V {67, 60, 55, 50, 48}));
}

TEST(ChordFromKeys, AFixedShapeRemembersItsOuterAndInnerNotes)
{
    ChordRig rig;
    rig.Set(ck::kLegato, 0);
    rig.Set(ck::kFixedShape, 1);
    rig.Hold({60, 64, 67});
    rig.Make(1);
    EXPECT_EQ(rig.cc.mFixedLow, 60);
    EXPECT_EQ(rig.cc.mFixedTop, 67);
    // The count is asserted, not just expected, because the next line reads the first entry.
    ASSERT_EQ(rig.cc.mFixedInnerCount, 1);
    EXPECT_EQ(rig.cc.mFixedInner[0], 64);
    for (int v = 0; v < rig.cc.gVoicesLen; ++v)
        EXPECT_EQ(rig.cc.gVoices[v].keyIndex, -1) << "every voice counts as generated";
}

TEST(ChordFromKeys, TheEnginesFixedVoicingReplacesStringsAndSetsTheBass)
{
    kvtest::ChordHostDouble engine;
    engine.hasFixed = true;
    engine.fixed.stringPitch[0] = 69;
    // Strings 1 and 2 are not set and keep the chord's 64 and 60. Index 3 lies past its three
    // voices, so the chord grows by one.
    engine.fixed.stringPitch[3] = 45; // one string more than the chord has voices
    engine.fixed.rootPitch = 57;
    engine.fixed.bassVoice[0] = 3;
    ChordRig rig;
    rig.cc.setEngine(&engine);
    rig.Hold({60, 64, 67});
    rig.Make(1);
    EXPECT_EQ(rig.Pitches(), (V {69, 64, 60, 45}));
    EXPECT_EQ(rig.cc.mBassVoice1, 3);
    EXPECT_EQ(rig.cc.mBassVoice2, 2) << "the second-lowest voice stands in";
    EXPECT_EQ(rig.cc.mRootPitch, 57) << "the first bass voice's string is fixed";
    rig.cc.mHighestKey = 75;
    // The same key, 75, gives position 3 in the automatic setting without a fixed voicing.
    EXPECT_EQ(rig.cc.getChordPos(), 4) << "a fixed voicing places the chord by its highest key";
}

TEST(ChordFromKeys, SmallChordsGoAnOctaveDownWhenAsked)
{
    ChordRig rig;
    rig.Set(ck::kBassDown, 1);
    rig.Hold({60});
    rig.Make(4);
    EXPECT_EQ(rig.Pitches(), (V {48}));
    // The knob is cleared first, so that the second drop can come only from mLowerSmall.
    rig.Set(ck::kBassDown, 0);
    rig.cc.mLowerSmall = 1;
    rig.Hold({60, 67});
    rig.Make(4);
    EXPECT_EQ(rig.Pitches(), (V {55, 48}));
    // The keys are not held again: making a chord lower leaves the held pitches as they were, and
    // as-is mode shows them unmoved.
    rig.Make(1);
    EXPECT_EQ(rig.Pitches(), (V {67, 60})) << "not in the as-is mode";
}

TEST(ChordFromKeys, ThePerformanceEngineAnswersItsChordConstructor)
{
    kvtest::GuitarRig rig;
    const CQBEngine& engine = rig.engine.Engine(0);
    rig.SetKnob(ck::kIntervalMode, 5);
    EXPECT_EQ(engine.GetIntervalMode(), 5);
    EXPECT_EQ(engine.fixedVoicing(), nullptr);
    // The constructor asks its questions of the engine that owns it, and reads the effect's knob
    // set, not a copy.
    EXPECT_EQ(engine.chordConstructor().engine(), &engine);
    EXPECT_EQ(engine.chordConstructor().knobs(), &rig.effect.knobs);
    EXPECT_EQ(engine.chordVoiceCount(engine.chordConstructor()), 0);
}

} // namespace
