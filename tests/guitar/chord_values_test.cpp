// Chords known by name voiced for the guitar and spelled back: typed chords, slash
// chords, chords given by their notes, the voicing checks and inversions of key voicings.
#include "ChordKit.h"

#include "guitar/Chord.h"
#include "guitar/ChordKnobs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::ChordRig;
using V = std::vector<int>;

// Builds a chord known by name: root as a pitch class, type as a table index, bass as a pitch
// class or -1 for none. A bare pitch cannot tell G sharp from A flat, so kSignFlat has the root
// respelled with Enharmonic.
CChord Typed(int root, int type, NoteSign sign = kSignNatural, int bass = -1)
{
    CChord chord;
    chord.type = static_cast<uint16_t>(type);
    chord.root.SetPitch(static_cast<short>(root));
    if (sign == kSignFlat)
        chord.root.Enharmonic();
    if (bass >= 0)
        chord.bass.SetPitch(static_cast<short>(bass));
    return chord;
}

// Note() counts letters from C, so 5 writes "A". A note with no pitch gives "-", and a double
// sharp or flat would show as a single sign.
std::string Written(const CNote& n)
{
    if (!n.HasNote())
        return "-";
    std::string s(1, "CDEFGAB"[n.Note()]);
    return s + (n.Sign() > 0 ? "#" : n.Sign() < 0 ? "b" : "");
}

struct ValueCase {
    const char* chord;
    int root, type;
    NoteSign sign;
    // Pitch class of the bass after the slash, or -1 for none.
    int bass;
    // Pitch the top voice is drawn towards, or -1 when no melody leads.
    short melody;
    V voices; // high to low
    const char* rootNote;
    const char* melodyNote;
};

TEST(ChordValues, TypedChordsAreVoicedNearTheMelodyAndSpelledByTheirTones)
{
    const ValueCase cases[] = {
        {"C", 0, 0, kSignNatural, -1, -1, {64, 60, 55, 52, 48}, "C", "E"},
        {"C towards G", 0, 0, kSignNatural, -1, 67, {67, 60, 55, 52, 48}, "C", "G"},
        {"Am7", 9, 39, kSignNatural, -1, -1, {64, 60, 55, 52, 45}, "A", "E"},
        {"E", 4, 0, kSignNatural, -1, 68, {68, 59, 52, 47, 40}, "E", "G#"},
        {"Ab", 8, 0, kSignFlat, -1, 68, {68, 60, 56, 51, 44}, "Ab", "Ab"},
        {"Bb7", 10, 2, kSignFlat, -1, 68, {68, 62, 58, 53, 46}, "Bb", "Ab"},
        {"Db", 1, 0, kSignFlat, -1, 65, {65, 61, 56, 53, 49}, "Db", "F"},
        {"Ebm7(b5)", 3, 41, kSignFlat, -1, 66, {66, 61, 57, 51}, "Eb", "Gb"},
        {"C13 without its root over it", 0, 30, kSignNatural, -1, -1, {64, 62, 58, 57, 48}, "C", "E"},
        {"G7/B", 7, 2, kSignNatural, 11, -1, {65, 59, 55, 50, 47}, "G", "F"},
        {"G/D", 7, 0, kSignNatural, 2, -1, {67, 59, 55, 50}, "G", "G"},
        {"C5", 0, 68, kSignNatural, -1, -1, {60, 55, 48}, "C", "C"},
    };
    for (const ValueCase& c : cases) {
        ChordRig rig;
        CChord chord = Typed(c.root, c.type, c.sign, c.bass);
        rig.cc.makeChord(chord, 0, c.melody, 0, 6);
        EXPECT_EQ(rig.Pitches(), c.voices) << c.chord;
        EXPECT_EQ(Written(chord.root), c.rootNote) << c.chord;
        EXPECT_EQ(Written(chord.melody), c.melodyNote) << c.chord;
        EXPECT_EQ(chord.melody.GetPitch(), c.voices.front()) << c.chord;
        EXPECT_EQ(chord.notes.count, static_cast<int>(c.voices.size())) << c.chord;
        EXPECT_EQ(chord.cc.gVoicesLen, rig.cc.gVoicesLen) << c.chord << ": the chord keeps its voicing";
        // The constructor copy kept in the chord has no knob table attached, so it does not follow
        // the rig's knobs.
        EXPECT_EQ(chord.cc.knobs(), nullptr);
        if (c.bass >= 0) {
            EXPECT_EQ(chord.bass.GetPitch() % 12, c.bass) << c.chord;
            EXPECT_EQ(rig.cc.mBassPitch, c.voices.back()) << c.chord << ": the bass is the lowest voice";
        } else {
            EXPECT_FALSE(chord.HasBass()) << c.chord;
            // The constructor chooses the root's octave, so only the pitch class is compared.
            EXPECT_EQ(rig.cc.mRootPitch % 12, c.root) << c.chord;
        }
    }
}

TEST(ChordValues, AChordWithoutARootHasNoVoices)
{
    ChordRig rig;
    // A held triad first fills the rig with a voicing, and the chord starts with a count of 3, so
    // the zeros below show that makeChord clears what was left over.
    rig.Hold({60, 64, 67});
    rig.Make(1);
    CChord chord;
    chord.notes.count = 3;
    rig.cc.makeChord(chord, 0, 64, 0, 6);
    EXPECT_EQ(rig.cc.gVoicesLen, 0);
    EXPECT_EQ(rig.cc.gChordLen, 0);
    EXPECT_EQ(chord.notes.count, 0);
    EXPECT_EQ(chord.cc.gVoicesLen, 0);
}

TEST(ChordValues, ADamagedTypeIsVoicedAsItsRootAlone)
{
    // Type numbers past the table must not be used as an index. They leave one voice on the root
    // and an empty name.
    for (int type : {71, 200, 0xFFFF}) {
        ChordRig rig;
        CChord chord = Typed(2, type);
        rig.cc.makeChord(chord, 0, -1, 0, 6);
        ASSERT_EQ(rig.cc.gVoicesLen, 1) << type;
        EXPECT_EQ(rig.cc.gVoices[0].pitch % 12, 2);
        EXPECT_STREQ(chord.ReferChord(), "");
    }
}

TEST(ChordValues, AVoicingTheChecksRejectIsTriedAgainUpwardsUntilTheTriesRunOut)
{
    ChordRig rig;
    // The playable range starts so high that no top leaves room for five voices.
    rig.Set(ck::kCheckSpan, 1);
    rig.Set(ck::kBassLowest, 100);
    rig.Set(ck::kMelodyLow, 112);
    CChord chord = Typed(0, 13);
    rig.cc.makeChord(chord, 0, 64, 0, 3);
    ASSERT_GT(rig.cc.gVoicesLen, 0) << "the last voicing tried is kept";
    // The kept voicing still fails the checks, so the search ended because its tries were used up
    // and not because a voicing passed.
    EXPECT_FALSE(rig.cc.checkChord(chord));
    // The chord's note list has room for kMaxVoices, so the count is cut to that when the
    // constructor holds more voices.
    EXPECT_EQ(chord.notes.count, std::min<int>(rig.cc.gVoicesLen, ChordNotes::kMaxVoices));
}

TEST(ChordValues, AChordGivenByItsNotesIsVoicedAsItStands)
{
    ChordRig rig;
    CChord chord;
    // With notesGiven set, the pitches listed in the chord are used and not a voicing from its
    // type, which is left unset here.
    chord.notesGiven = true;
    chord.root.SetPitch(52);
    const int open[] = {64, 59, 56, 52, 47, 40}; // open E
    for (int p : open)
        chord.notes.pitch[chord.notes.count++] = static_cast<int16_t>(p);
    rig.cc.makeChord(chord, 0, -1, 0, 6);
    EXPECT_EQ(rig.Pitches(), V(std::begin(open), std::end(open)));
    EXPECT_EQ(chord.root.GetPitch(), 40) << "lowered to the chord's bottom";
    EXPECT_EQ(rig.cc.mBassPitch, -1);
    EXPECT_EQ(chord.melody.GetPitch(), 64);
    EXPECT_EQ(rig.cc.mHighestKey, 64);

    // Towards a melody the voicing is inverted until its top is nearest it.
    rig.cc.makeChord(chord, 0, 60, 0, 6);
    // The top 59 is one semitone from 60, while the uninverted top, 64, is four away.
    EXPECT_EQ(rig.Pitches().front(), 59);
}

TEST(ChordValues, VoicingChecksBoundTheVoiceCountAndTheSpread)
{
    // At most one switch is on in a case, so a rejection can be put down to a single check. For
    // the spread check with three voices, 64 to 60 spans 4 semitones and fails, 64 to 59 spans 5
    // and passes. With six voices, 63 to 48 spans 15 and fails, 64 to 48 spans 16 and passes.
    struct Case {
        long three, span, spread;
        V voices;
        bool accepted;
    } cases[] = {
        {0, 0, 0, {64}, true},
        {1, 0, 0, {64, 60}, false}, // fewer than three voices
        {1, 0, 0, {64, 60, 55}, true},
        {0, 1, 0, {49, 45, 40}, false}, // three voices under a top of 49
        {0, 1, 0, {64, 60, 55, 52, 48, 40}, true},
        {0, 0, 1, {64, 62, 60}, false}, // three voices within four semitones
        {0, 0, 1, {64, 60, 59}, true},
        {0, 0, 1, {63, 60, 57, 54, 51, 48}, false}, // six within fifteen
        {0, 0, 1, {64, 60, 55, 52, 50, 48}, true},
    };
    for (const Case& c : cases) {
        ChordRig rig;
        rig.Set(ck::kCheckThree, c.three);
        rig.Set(ck::kCheckSpan, c.span);
        rig.Set(ck::kCheckSpread, c.spread);
        // The voices are written straight into the constructor, so checkChord is tried without
        // makeChord's choices.
        rig.cc.gVoicesLen = 0;
        for (int p : c.voices)
            rig.cc.gVoices[rig.cc.gVoicesLen++].pitch = static_cast<int16_t>(p);
        CChord chord = Typed(0, 0);
        EXPECT_EQ(rig.cc.checkChord(chord), c.accepted) << kvtest::Describe(c.voices);
    }
    ChordRig rig;
    rig.Set(ck::kCheckThree, 1);
    rig.cc.gVoicesLen = 1;
    rig.cc.gVoices[0].pitch = 60;
    EXPECT_TRUE(rig.cc.checkChord(Typed(0, 67))) << "a chord without type may be one note";
}

TEST(ChordValues, KeyVoicingsInvertWithinTheMidiRange)
{
    auto keys = [](V pitches) {
        std::vector<ChordT> k(pitches.size());
        for (size_t i = 0; i < pitches.size(); ++i)
            k[i].pitch = static_cast<int16_t>(pitches[i]);
        return k;
    };
    auto pitches = [](const std::vector<ChordT>& k) {
        V p;
        for (const ChordT& c : k)
            p.push_back(c.pitch);
        return p;
    };
    std::vector<ChordT> k = keys({67, 64, 60});
    // Upwards, the lowest key moves over the top: 60 becomes 72. Downwards, the top moves below
    // the rest: 72 goes back to 60. A turn of 0 changes nothing and counts as success.
    EXPECT_TRUE(CChordConstructor::rotate(k.data(), 3, 1));
    EXPECT_EQ(pitches(k), (V {72, 67, 64}));
    EXPECT_TRUE(CChordConstructor::rotate(k.data(), 3, -1));
    EXPECT_EQ(pitches(k), (V {67, 64, 60}));
    EXPECT_TRUE(CChordConstructor::rotate(k.data(), 3, 0));
    EXPECT_EQ(pitches(k), (V {67, 64, 60}));

    k = keys({120, 115, 108});
    // 108 raised by one octave only meets the top key at 120, so it would need a second octave and
    // pass 127, the highest MIDI pitch. The keys are left as they were.
    EXPECT_FALSE(CChordConstructor::rotate(k.data(), 3, 1)) << "the C would land on 132";
    EXPECT_EQ(pitches(k), (V {120, 115, 108}));
    k = keys({10, 7, 3});
    // 10 lowered by an octave would be -2, below the lowest MIDI pitch.
    EXPECT_FALSE(CChordConstructor::rotate(k.data(), 3, -1));
}

TEST(ChordValues, NotesOutGiveTheVoicesRootAndBass)
{
    ChordRig rig;
    CChord chord = Typed(7, 2, kSignNatural, 11);
    rig.cc.makeChord(chord, 0, -1, 0, 6);
    // GetNotes is given no array size, so the caller must supply enough room, here kLen pitches.
    short pitches[CChordConstructor::kLen];
    short count = 0;
    COctaveNote root, bass;
    rig.cc.GetNotes(pitches, count, root, bass);
    EXPECT_EQ(count, rig.cc.gVoicesLen);
    EXPECT_EQ(pitches[0], rig.cc.gVoices[0].pitch);
    EXPECT_EQ(root.GetPitch(), rig.cc.mRootPitch);
    EXPECT_EQ(bass.GetPitch(), rig.cc.mBassPitch);
    EXPECT_EQ(bass.GetPitch() % 12, 11);
}

} // namespace
