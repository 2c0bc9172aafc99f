// Notes written as letters with accidentals, and the played chord.
#include "guitar/Chord.h"
#include "guitar/ChordTypes.h"
#include "guitar/QBEngine.h"

#include <gtest/gtest.h>

namespace {

// Leaves the spelling to SetPitch, which writes black keys as sharps: 61 becomes C sharp.
COctaveNote Note(short pitch)
{
    COctaveNote n;
    n.SetPitch(pitch);
    return n;
}

// The letter is a wish, not a guarantee: asking for C at pitch 62 still gives D natural.
COctaveNote Note(short pitch, DNote letter)
{
    COctaveNote n;
    n.SetPitch(pitch, letter);
    return n;
}

// Octave belongs to the letter, not to the sounding pitch: pitch is octave * 12 + letter + sign. B
// sharp in octave 4 is 48 + 11 + 1 = 60, and C flat in octave 5 is 60 + 0 - 1 = 59.
struct Written {
    DNote note;
    NoteSign sign;
    short octave;
};

// The pitch is compared as well as the spelling, because a wrong octave beside a right letter and
// sign shows up as a pitch 12 away.
void ExpectWritten(const COctaveNote& n, Written w, short pitch)
{
    EXPECT_EQ(n.Note(), w.note);
    EXPECT_EQ(n.Sign(), w.sign);
    EXPECT_EQ(n.Octave(), w.octave);
    EXPECT_EQ(n.GetPitch(), pitch);
}

TEST(SpelledNotes, PitchesAreWrittenWithSharpsOrOnTheSideOfAWantedLetter)
{
    struct Case {
        short pitch;
        DNote letter; // kNoNote: the default spelling
        Written written;
        short back;
    } cases[] = {
        {61, kNoNote, {kNoteC, kSignSharp, 5}, 61},
        {60, kNoNote, {kNoteC, kSignNatural, 5}, 60},
        {70, kNoNote, {kNoteA, kSignSharp, 5}, 70},
        {60, kNoteB, {kNoteB, kSignSharp, 4}, 60}, // B sharp keeps B's octave
        {59, kNoteC, {kNoteC, kSignFlat, 5}, 59},
        {61, kNoteD, {kNoteD, kSignFlat, 5}, 61},
        {61, kNoteE, {kNoteD, kSignFlat, 5}, 61}, // out of E's reach: on E's side
        {61, kNoteA, {kNoteC, kSignSharp, 5}, 61}, // above A: sharp
        {62, kNoteC, {kNoteD, kSignNatural, 5}, 62},
        {65, kNoteE, {kNoteE, kSignSharp, 5}, 65},
        {-1, kNoNote, {kNoNote, kSignNatural, 0}, -1},
    };
    for (const Case& c : cases) {
        // kNoNote selects the overload without a letter, so the default spelling is tested through
        // its own call and not as a special letter value.
        const COctaveNote n = c.letter == kNoNote ? Note(c.pitch) : Note(c.pitch, c.letter);
        ExpectWritten(n, c.written, c.back);
    }
}

// GetPitch wraps into 0..11 while GetPitchEx keeps the overshoot, so C flat is 11 or -1 and B
// sharp 0 or 12. An empty note also answers 0, so a pitch class alone cannot show that a note is
// present. Positions count letters, not semitones: E at 64 is 0 and E at 76 is 7.
TEST(SpelledNotes, PitchClassesAndPositionsOfWrittenNotes)
{
    CNote cFlat;
    cFlat.SetNote(kNoteC, kSignFlat);
    EXPECT_EQ(cFlat.GetPitch(), 11);
    EXPECT_EQ(cFlat.GetPitchEx(), -1);
    CNote bSharp;
    bSharp.SetNote(kNoteB, kSignSharp);
    EXPECT_EQ(bSharp.GetPitch(), 0);
    EXPECT_EQ(bSharp.GetPitchEx(), 12);
    EXPECT_EQ(CNote().GetPitch(), 0) << "no note";
    EXPECT_EQ(Note(64).GetPosition(), 0);
    EXPECT_EQ(Note(76).GetPosition(), 7);
    EXPECT_EQ(Note(-1).GetPosition(), -2);
}

TEST(SpelledNotes, EnharmonicsKeepThePitch)
{
    struct Case {
        short pitch;
        DNote letter;
        DNote note;
        NoteSign sign;
    } cases[] = {
        {68, kNoteG, kNoteA, kSignFlat}, // G# -> Ab
        {68, kNoteA, kNoteG, kSignSharp}, // Ab -> G#
        {64, kNoteE, kNoteE, kSignNatural},
        {65, kNoteE, kNoteF, kSignNatural}, // E# -> F
        {60, kNoteB, kNoteC, kSignNatural}, // B#4 -> C5
        {59, kNoteC, kNoteB, kSignNatural}, // Cb5 -> B4
    };
    for (const Case& c : cases) {
        COctaveNote n = Note(c.pitch, c.letter);
        // A sharp moves to the letter above and a flat to the one below; naturals stay. When the
        // letter crosses from B to C the octave has to move with it, or B sharp 4 would turn into
        // a C twelve semitones too low.
        n.Enharmonic();
        EXPECT_EQ(n.Note(), c.note) << c.pitch;
        EXPECT_EQ(n.Sign(), c.sign) << c.pitch;
        EXPECT_EQ(n.GetPitch(), c.pitch);
    }
}

// The moves add up on one note: 60, 59, 58, 61, then down to the floor at 0. Direction picks the
// spelling, so 58 reached from above is B flat, while 61 reached from below is C sharp.
TEST(SpelledNotes, TransposingDownIsWrittenWithFlats)
{
    COctaveNote n = Note(60);
    n.Transpose(-1);
    ExpectWritten(n, {kNoteB, kSignNatural, 4}, 59);
    n.Transpose(-1);
    ExpectWritten(n, {kNoteB, kSignFlat, 4}, 58);
    n.Transpose(3);
    ExpectWritten(n, {kNoteC, kSignSharp, 5}, 61);
    n.Transpose(-100);
    EXPECT_EQ(n.GetPitch(), 0) << "not below pitch 0";

    CNote pc;
    pc.SetNote(kNoteD, kSignNatural);
    // Only the pitch class counts here: 2 - 13 = -11, which wraps to 1, written as D flat because
    // the move goes down.
    pc.Transpose(-13);
    EXPECT_EQ(pc.Note(), kNoteD);
    EXPECT_EQ(pc.Sign(), kSignFlat) << "a move of more than an octave down keeps the note";
}

// The lowest voice of an empty chord is 127 and the highest 0. These crossed bounds are not real
// pitches, so test the note count or HasRoot before using them.
TEST(PlayedChord, AFreshChordHasNoNotes)
{
    CChord chord;
    EXPECT_FALSE(chord.HasRoot());
    EXPECT_FALSE(chord.HasBass());
    EXPECT_FALSE(chord.melody.HasNote());
    EXPECT_EQ(chord.root.Octave(), -127);
    EXPECT_EQ(chord.melody.Octave(), 5);
    EXPECT_EQ(chord.notes.GetLowestVoice(), 127);
    EXPECT_EQ(chord.notes.GetHighestVoice(), 0);
    EXPECT_EQ(chord.GetMelPosition(), 0);
    EXPECT_EQ(chord.cc.mHighestKey, -1);
    EXPECT_EQ(chord.cc.knobs(), nullptr);
    EXPECT_STREQ(CChord::txtNoteChord(chord.root), "NC");
}

// What equality looks at depends on notesGiven. A chord known by its type differs when type or
// melody differs; one given by its notes compares the voices and ignores the melody.
TEST(PlayedChord, ChordsCompareByTheirKindTypeAndNotes)
{
    CChord a;
    a.type = 39;
    a.root.SetPitch(57);
    a.melody.SetPitch(67);
    CChord b(a);
    EXPECT_TRUE(a == b);
    b.melody.SetPitch(69);
    EXPECT_FALSE(a == b);
    b = a;
    b.type = 36;
    EXPECT_FALSE(a == b);

    CChord noted;
    noted.notesGiven = true;
    noted.root.SetPitch(48);
    noted.notes.count = 2;
    noted.notes.pitch[0] = 55;
    noted.notes.pitch[1] = 48;
    CChord other = noted;
    other.melody.SetPitch(90); // not compared for a chord given by its notes
    EXPECT_TRUE(noted == other);
    other.notes.pitch[0] = 52;
    EXPECT_FALSE(noted == other);
    noted.type = a.type;
    // With the flag cleared, the two voices still stored in noted no longer count, so it equals a
    // chord that never had them.
    noted.notesGiven = false;
    noted.root = a.root;
    noted.melody = a.melody;
    EXPECT_TRUE(noted == a);
}

TEST(PlayedChord, NamesTextsAndTypeCodes)
{
    CChord chord;
    chord.type = 39;
    EXPECT_STREQ(chord.ReferChord(), "m7");
    chord.type = 200;
    EXPECT_STREQ(chord.ReferChord(), "") << "a damaged type is never looked up";
    // Row 46's own codes are fed back in, so the search must return that index. Codes that match
    // no row set type 0 rather than leaving the old 46 in place.
    chord.SetTypeChord(static_cast<short>(gChordTable[46].typeCode1), static_cast<short>(gChordTable[46].typeCode2),
        static_cast<short>(gChordTable[46].typeCode3));
    EXPECT_EQ(chord.type, 46);
    chord.SetTypeChord(1, 2, 3);
    EXPECT_EQ(chord.type, 0);

    chord.root.SetPitch(60);
    chord.bass.SetPitch(52);
    EXPECT_STREQ(chord.BassChord().c_str(), "/E");
    // A bass equal to the root adds no slash part to the name.
    chord.bass.SetPitch(60);
    EXPECT_STREQ(chord.BassChord().c_str(), "");
    chord.root.SetPitch(70, kNoteB);
    chord.Enharmonic();
    EXPECT_EQ(chord.root.Note(), kNoteA);
    EXPECT_EQ(chord.root.Sign(), kSignSharp);
}

// The melody is clamped to 0..127 first, and the rest of the chord moves by what is left of the
// step. For 120 up 20 the melody stops at 127, so the root moves 7, from 60 to 67, not to 80.
TEST(PlayedChord, TransposingKeepsTheMelodyNoteWithinTheMidiRange)
{
    struct Case {
        short melody;
        short by;
        short expected;
    } cases[] = {{64, 5, 69}, {120, 20, 127}, {10, -30, 0}, {0, -1, 0}, {127, 1, 127}};
    for (const Case& c : cases) {
        CChord chord;
        chord.type = 0;
        chord.root.SetPitch(60);
        chord.melody.SetPitch(c.melody);
        chord.Transpose(c.by);
        EXPECT_EQ(chord.melody.GetPitch(), c.expected) << c.melody << " by " << c.by;
        EXPECT_EQ(chord.root.GetPitch(), 60 + (c.expected - c.melody));
    }
    // A chord given by its notes keeps every voice in range.
    CChord noted;
    noted.notesGiven = true;
    noted.root.SetPitch(40);
    noted.melody.SetPitch(64);
    noted.notes.count = 2;
    noted.notes.pitch[0] = 64;
    noted.notes.pitch[1] = 40;
    // The lowest voice limits the move: 40 can fall only 40 of the 60 semitones, so 64 also falls
    // 40, to 24, and the interval between the voices survives.
    noted.Transpose(-60);
    EXPECT_EQ(noted.notes.pitch[1], 0);
    EXPECT_EQ(noted.notes.pitch[0], 24);
}

// No harmony is worked out for the root: it is the lowest pitch and the melody the highest, so a
// single pitch serves as both.
TEST(PlayedChord, AChordFoundFromPitchesIsAUserChordOfThosePitches)
{
    CChord unused;
    short one[] = {62};
    auto chord = CQBEngine::findChord(one, 1, unused);
    ASSERT_TRUE(chord);
    EXPECT_STREQ(chord->ReferChord(), "user");
    EXPECT_TRUE(chord->notesGiven);
    EXPECT_EQ(chord->notes.count, 1);
    EXPECT_EQ(chord->root.GetPitch(), 62);
    EXPECT_EQ(chord->melody.GetPitch(), 62);

    // Deliberately unsorted. findChord reorders the caller's own array to 67, 64, 48, so pass a
    // copy if the original order still matters.
    short three[] = {48, 67, 64};
    chord = CQBEngine::findChord(three, 3, unused);
    EXPECT_EQ(three[0], 67) << "sorted in place, highest first";
    EXPECT_EQ(chord->notes.GetLowestVoice(), 48);
    EXPECT_EQ(chord->root.GetPitch(), 48);
    EXPECT_EQ(chord->melody.GetPitch(), 67);
}

} // namespace
