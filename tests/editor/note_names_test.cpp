/*
 * Checks the conversions between keys, pitch classes, spellings and text, and the rule for a valid
 * chord. Conversions are run in both directions where an inverse exists, and inputs just outside
 * the valid range are included. All of it works on plain values, without panes or an engine.
 */
#include "editor/ChordEdit.h"
#include "editor/NoteNames.h"

#include <gtest/gtest.h>

using namespace Zorvanta;

TEST(NoteNames, EveryPitchClassIsNamedWithSharpsOrFlatsAndReadBack)
{
    const char* sharps[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const char* flats[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    for (int p = 0; p < 12; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(notename(p, 0), sharps[p]);
        EXPECT_EQ(notename(p, 1), flats[p]);
        for (int f : {0, 1}) {
            // Spelling and reading back must give the same pitch class with sharps and with flats.
            const NoteSpelling s = SpellNote(p, f);
            EXPECT_EQ(PitchClassOf(s.letter, s.accidental), p);
        }
    }
    // B sharp and C flat wrap around.
    EXPECT_EQ(PitchClassOf(6, 1), 0);
    // Letters run from 0 for C to 6 for B. C flat is 0 - 1, which wraps to 11, while letter 7 does
    // not exist and gives -1.
    EXPECT_EQ(PitchClassOf(0, -1), 11);
    EXPECT_EQ(PitchClassOf(7, 0), -1);
    for (int outside : {-1, 12, 127, -128})
        EXPECT_TRUE(notename(outside, 1).IsEmpty()) << outside;
}

TEST(NoteNames, ThePresenterSplitsKeysIntoOctaveAndSpelling)
{
    NotePresenter presenter;
    NotePresenter::Note n = presenter.noteForKey(61);
    // 61 = 5 * 12 + 1, so octaves count from 0 at key 0.
    EXPECT_EQ(n.octave, 5);
    EXPECT_EQ(n.pitchClass, 1);
    EXPECT_EQ(n.letter, 0);
    EXPECT_EQ(n.accidental, 1);
    presenter.flats = 1;
    n = presenter.noteForKey(61);
    EXPECT_EQ(n.letter, 1);
    EXPECT_EQ(n.accidental, -1);
    EXPECT_EQ(presenter.keyForNote(n), 61);
    n = presenter.noteForKey(-1);
    // The division rounds down: -1 = -1 * 12 + 11. Rounding toward zero would give octave 0 and a
    // negative pitch class.
    EXPECT_EQ(n.octave, -1);
    EXPECT_EQ(n.pitchClass, 11);
    EXPECT_EQ(presenter.keyForNote(n), -1);
}

TEST(RomanNumbers, NumbersAreWrittenWithTheSubtractivePairs)
{
    // 1999 is built as M + CM + XC + IX. Zero gives an empty string, whereas a negative number
    // fails the assertion.
    const struct {
        int n;
        const char* text;
    } cases[] = {{1, "I"}, {2, "II"}, {3, "III"}, {4, "IV"}, {9, "IX"}, {14, "XIV"}, {40, "XL"}, {90, "XC"},
        {400, "CD"}, {900, "CM"}, {1999, "MCMXCIX"}, {0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(roman_number(c.n), c.text) << c.n;
    EXPECT_DEATH(roman_number(-1), "n >= 0");
}

TEST(ChordValidity, OnlyARegularChordWithRootAndTypeIsValid)
{
    Kord fret;
    fret.setFretKord(0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(ChordIsValid(Kord()));
    EXPECT_FALSE(ChordIsValid(fret));
    // This chord lacks its root and the next one its type; either gap alone makes it invalid.
    EXPECT_FALSE(ChordIsValid(Kord(-1, 0, -1, 1, 0, 0)));
    EXPECT_FALSE(ChordIsValid(Kord(3, -1, -1, 1, 0, 0)));
    EXPECT_TRUE(ChordIsValid(Kord(3, 0, -1, 1, 0, 0)));
}
