/*
 * Checks AChord_t, which turns chord text or plain numbers into a chord name that can be printed,
 * assigned, transposed and respelled, together with the suffix tables it prints from. A table of
 * PrintCase rows drives the display test: each row holds a Source, and the chord is made from it
 * only inside the test body. The other tests build chords directly and follow the fields, the
 * stored text and the printed text as the chord changes. The last one feeds random text through
 * the same calls and checks only the range of the root.
 */
#include "chords/ChordName.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace Zorvanta;

// A name made from chord text, or from numbers when text is null. Built inside the test,
// not while the program starts, so no recognition runs before main.
struct Source {
    // When this is set, Make() ignores the numbers below.
    const char* text = nullptr;
    // A pitch class counted from C = 0, so 9 is A; -1 means there is none.
    int root = -1;
    int type = -1;
    int bass = -1;
    AChord_t::enChordMod rootMod = AChord_t::kNatural;
    AChord_t::enChordMod bassMod = AChord_t::kNatural;

    AChord_t Make() const
    {
        // An empty string is not null, so it still takes the text constructor.
        return text ? AChord_t(String(text)) : AChord_t(root, type, bass, rootMod, bassMod);
    }
};

// Keeps the pointer, not a copy, so the text must outlive the case, as a string literal does.
Source Text(const char* text)
{
    Source s;
    s.text = text;
    return s;
}

// Leaves text null, which is what makes Make() use the numeric constructor.
Source Numbers(int root, int type, int bass, AChord_t::enChordMod rootMod = AChord_t::kNatural,
    AChord_t::enChordMod bassMod = AChord_t::kNatural)
{
    Source s;
    s.root = root;
    s.type = type;
    s.bass = bass;
    s.rootMod = rootMod;
    s.bassMod = bassMod;
    return s;
}

// The description also becomes the test name through NameByWhat. GoogleTest wants unique names, so
// two rows must still differ once everything but letters and digits is dropped.
struct PrintCase {
    const char* what;
    Source source;
    const char* full; // say(false)
    const char* compact; // say(true)
    bool valid;
};

// PrintTo has to sit in the namespace of PrintCase, here the global one, for GoogleTest to find it
// by argument-dependent lookup.
CHORDTEST_PRINT_AS_WHAT(PrintCase)

namespace {

using M = AChord_t;

} // namespace

class ChordNamePrinting : public ::testing::TestWithParam<PrintCase> { };

// Both forms are taken from one const chord, so printing the full form must not disturb the
// compact one.
TEST_P(ChordNamePrinting, PrintsTheDisplayText)
{
    const PrintCase& c = GetParam();
    const AChord_t chord = c.source.Make();
    EXPECT_STREQ(chord.say(false).c_str(), c.full);
    EXPECT_STREQ(chord.say(true).c_str(), c.compact);
    EXPECT_EQ(chord.isValid(), c.valid);
}

// The compact form drops brackets and the comma: type 41 on C prints Cm7(b5) in full and Cm7b5
// when compact. A natural modifier on a black key prints as a sharp, so root 1 gives C# and needs
// kFlat to give Db. "No chord" counts as valid, while unrecognised text is printed back but is not
// valid.
INSTANTIATE_TEST_SUITE_P(Cases, ChordNamePrinting,
    ::testing::Values(PrintCase {"flat root sharp bass", Numbers(1, 39, 8, M::kFlat, M::kSharp), "Dbm7/G#",
                          "Dbm7/G#", true},
        PrintCase {"plain accidentals print sharps", Numbers(1, 39, 8, M::kNatural, M::kNatural), "C#m7/G#",
            "C#m7/G#", true},
        PrintCase {"half diminished", Numbers(0, 41, -1, M::kNatural, M::kNatural), "Cm7(b5)", "Cm7b5", true},
        PrintCase {"six nine", Numbers(0, 12, -1, M::kNatural, M::kNatural), "C6,9", "C69", true},
        PrintCase {"major prints no suffix", Numbers(9, 0, -1, M::kNatural, M::kNatural), "A", "A", true},
        PrintCase {"slash bass", Numbers(9, 0, 4, M::kNatural, M::kNatural), "A/E", "A/E", true},
        PrintCase {"diminished from numbers prints dim7", Numbers(0, 65, -1, M::kNatural, M::kNatural),
            "Cdim7", "Cdim7", true},
        PrintCase {
            "root 12 prints without a root", Numbers(12, 2, -1, M::kNatural, M::kNatural), "7", "7", true},
        PrintCase {"unknown type is not valid", Numbers(0, 5, -1, M::kNatural, M::kNatural), "", "", false},
        PrintCase {"dotted no chord", Text("N.C."), "N.C.", "N.C.", true},
        PrintCase {"lower case no chord", Text("n.c."), "N.C.", "N.C.", true},
        PrintCase {"no chord without dots", Text("NC"), "N.C.", "N.C.", true},
        PrintCase {"text that is no chord prints as written", Text("xyz"), "xyz", "xyz", false},
        PrintCase {"brackets of no chord text go", Text("(xyz)"), "xyz", "xyz", false},
        PrintCase {"typed dim stays dim", Text("Cdim"), "Cdim", "Cdim", true},
        PrintCase {"typed dim7", Text("Cdim7"), "Cdim7", "Cdim7", true},
        PrintCase {"typed flat root and bass", Text("Bbmaj7/D"), "Bbmaj7/D", "Bbmaj7/D", true},
        PrintCase {"typed sharp root", Text("F#m7"), "F#m7", "F#m7", true},
        PrintCase {"typed flat root", Text("Gbm7"), "Gbm7", "Gbm7", true},
        PrintCase {"typed six nine", Text("C6/9"), "C6,9", "C69", true},
        PrintCase {"typed spelling maps to the known suffix", Text("Dm7-5"), "Dm7(b5)", "Dm7b5", true},
        PrintCase {"typed exception root prints as its pitch class", Text("Cb"), "B", "B", true}),
    chordtest::NameByWhat());

// One text fills all the fields: Eb is root 3 with a flat, m7 is type 39, Gb is bass 6 with a
// flat, and @2 is the position that sayPos() prints as a Roman numeral. text() keeps the blank and
// the @ part.
TEST(AChord_t, NamesFromTextTakeTheRecognisersFields)
{
    AChord_t c(String("Ebm7/Gb @2"));
    EXPECT_EQ(c.root(), 3);
    EXPECT_EQ(c.type(), 39);
    EXPECT_EQ(c.bass(), 6);
    EXPECT_EQ(c.rootMod(), AChord_t::kFlat);
    EXPECT_EQ(c.bassMod(), AChord_t::kFlat);
    EXPECT_EQ(c.position(), 2);
    EXPECT_STREQ(c.typeText().c_str(), "m7");
    EXPECT_EQ(c.typeLength(), 2);
    EXPECT_STREQ(c.text().c_str(), "Ebm7/Gb @2");
    EXPECT_STREQ(c.sayPos().c_str(), " II");

    // "No chord" has a root value of its own, apart from the -1 of an empty text.
    AChord_t none(String("NC"));
    EXPECT_EQ(none.root(), AChord_t::kNoChord);
    EXPECT_EQ(none.type(), -1);

    AChord_t empty {String("")};
    EXPECT_EQ(empty.root(), -1);
    EXPECT_FALSE(empty.isValid());
}

TEST(AChord_t, AssignmentRebuildsTheTextSoATypedDimStaysDim)
{
    // Type 65 made from numbers prints as dim7, so assignment has to carry over more than the type
    // number for this name to stay Cdim.
    AChord_t typed(String("Cdim"));
    AChord_t copy;
    copy = typed;
    EXPECT_STREQ(copy.say(true).c_str(), "Cdim");
    EXPECT_STREQ(copy.text().c_str(), "Cdim");

    // The display text is rebuilt from the fields, not copied: a typed "(Am7)" assigns as
    // its compact form, while the copy constructor keeps the source text.
    AChord_t bracketed(String("(Am7)"));
    AChord_t assigned;
    assigned = bracketed;
    EXPECT_STREQ(assigned.text().c_str(), "Am7");
    AChord_t constructed(bracketed);
    EXPECT_STREQ(constructed.text().c_str(), "(Am7)");
}

// The returned count is the running total reduced by the C++ remainder, which keeps its sign: -1
// stays -1, while the root does wrap from 0 to 11.
TEST(AChord_t, TransposeMovesRootAndBassAndCountsSemitones)
{
    AChord_t c(0, 0, -1, AChord_t::kNatural);
    EXPECT_EQ(c.Transpose(-1), -1);
    EXPECT_EQ(c.root(), 11);
    EXPECT_STREQ(c.text().c_str(), "B");

    AChord_t d(0, 0, 4, AChord_t::kNatural);
    // The root goes to 14 mod 12 = 2 and the bass to (4 + 14) mod 12 = 6, hence D/F#.
    EXPECT_EQ(d.Transpose(14), 2);
    EXPECT_EQ(d.root(), 2);
    EXPECT_EQ(d.bass(), 6);
    EXPECT_STREQ(d.text().c_str(), "D/F#");
    EXPECT_EQ(d.Transpose(11), 1); // (2 + 11) mod 12
    // The total was 1, and 1 - 25 = -24 leaves the remainder 0.
    EXPECT_EQ(d.Transpose(-25), 0);

    // kNoChord is a marker and not a pitch, so a shift must leave it alone.
    AChord_t noChord(String("N.C."));
    noChord.Transpose(3);
    EXPECT_EQ(noChord.root(), AChord_t::kNoChord);
    EXPECT_STREQ(noChord.text().c_str(), "N.C.");
}

TEST(AChord_t, TransposeWithoutARootMovesTheBassButKeepsTheText)
{
    // A root of -1 is likewise not shifted, but the bass moves from 4 to 6.
    AChord_t c(-1, 0, 4, AChord_t::kNatural);
    const String before = c.text();
    c.Transpose(2);
    EXPECT_EQ(c.bass(), 6);
    EXPECT_EQ(c.root(), -1);
    EXPECT_STREQ(c.text().c_str(), before.c_str());
}

// Pitch class 1 has two spellings, while 4 (E) is a white key with one. The first switch turns
// natural into sharp and the next one sharp into flat; a switch on the white bass leaves it
// natural.
TEST(AChord_t, EnharmonicSwitchOnlyForBlackKeys)
{
    AChord_t c(1, 0, 4, AChord_t::kNatural);
    EXPECT_TRUE(c.isEnhChangeRootAvail());
    EXPECT_FALSE(c.isEnhChangeBassAvail());
    c.EnhChangeRoot();
    EXPECT_EQ(c.rootMod(), AChord_t::kSharp);
    c.EnhChangeRoot();
    EXPECT_EQ(c.rootMod(), AChord_t::kFlat);
    // say() follows the current modifiers, while text() still holds the string from construction.
    EXPECT_STREQ(c.say(true).c_str(), "Db/E");
    EXPECT_STREQ(c.text().c_str(), "C#/E"); // not rebuilt
    c.EnhChangeBass();
    EXPECT_EQ(c.bassMod(), AChord_t::kNatural);
}

TEST(AChord_t, PartialTexts)
{
    // sayNB() gives root and type without the bass, and sayBass() brings its own slash.
    AChord_t c(String("Bbm7/Ab"));
    EXPECT_STREQ(c.sayRoot().c_str(), "Bb");
    EXPECT_STREQ(c.sayType().c_str(), "m7");
    EXPECT_STREQ(c.sayBass().c_str(), "/Ab");
    EXPECT_STREQ(c.sayNB().c_str(), "Bbm7");
    EXPECT_STREQ(AChord_t(0, 0, -1, AChord_t::kNatural).sayType().c_str(), "");
    // A typed "dim" without its bass, too.
    EXPECT_STREQ(AChord_t(String("Cdim/E")).sayNB().c_str(), "Cdim");
    EXPECT_STREQ(AChord_t(String("Cdim/E")).say(true).c_str(), "Cdim/E");
    // 0 and 5 lie outside positions 1 to 4 and print as I, while a negative position prints
    // nothing.
    for (int p : {0, 5, -2})
        EXPECT_STREQ(
            AChord_t(String(("C@" + std::to_string(p)).c_str())).sayPos().c_str(), p == -2 ? "" : " I");
    AChord_t fourth(String("C@4"));
    EXPECT_STREQ(fourth.sayPos().c_str(), " IV");
}

// Root 12 counts one character, although say() prints no root for it.
TEST(AChord_t, RootLengthFollowsTheWrittenRoot)
{
    EXPECT_EQ(AChord_t(1, 0, -1, AChord_t::kNatural).rootLength(), 2);
    EXPECT_EQ(AChord_t(2, 0, -1, AChord_t::kNatural).rootLength(), 1);
    EXPECT_EQ(AChord_t(12, 0, -1, AChord_t::kNatural).rootLength(), 1);
    EXPECT_EQ(AChord_t(-1, 0, -1, AChord_t::kNatural).rootLength(), 0);
}

TEST(AChord_t, HelperRootAndTypeFinders)
{
    // Starts at a value other than kNatural, so that a failed search which reset mod would show.
    AChord_t::enChordMod mod = AChord_t::kSharp;
    EXPECT_EQ(AChord_t::_findRoot("x", mod), -1);
    EXPECT_EQ(mod, AChord_t::kSharp);
    EXPECT_EQ(AChord_t::_findRoot("Bb", mod), 10);
    EXPECT_EQ(mod, AChord_t::kFlat);
    EXPECT_EQ(AChord_t::_findRoot("hb", mod), 10);
    // This finder rejects Cb, whereas a name made from the text "Cb" gets root 11.
    EXPECT_EQ(AChord_t::_findRoot("Cb", mod), -1);
    EXPECT_EQ(AChord_t::_findRoot("f#", mod), 6);
    EXPECT_EQ(mod, AChord_t::kSharp);
    EXPECT_EQ(AChord_t::_findRoot("E", mod), 4);
    EXPECT_EQ(mod, AChord_t::kNatural);
    EXPECT_EQ(AChord_t::_findNote('h'), 11);
    EXPECT_EQ(AChord_t::_findNote('x'), -1);

    // _findType() leaves the matched length in the object, so each typeLength() check belongs to
    // the call just before it.
    AChord_t a;
    EXPECT_EQ(a._findType("m7(b5)"), 41);
    EXPECT_EQ(a.typeLength(), 4); // matched without its brackets
    // Letter case does not count here; the recogniser, by contrast, reads CM7 as type 7 and Cm7 as
    // 39.
    EXPECT_EQ(a._findType("M7B5"), 41);
    EXPECT_EQ(a._findType("dim"), 65);
    EXPECT_EQ(a._findType("dim7/E"), 65);
    EXPECT_EQ(a._findType("69"), 12);
    // A leading blank or slash, or a null pointer, means an empty suffix and so major, type 0.
    // Text that matches nothing gives -1 instead.
    EXPECT_EQ(a._findType(" whatever"), 0);
    EXPECT_EQ(a.typeLength(), 0);
    EXPECT_EQ(a._findType("/E"), 0);
    EXPECT_EQ(a._findType(nullptr), 0);
    EXPECT_EQ(a._findType("xyz"), -1);
    EXPECT_EQ(a.typeLength(), -1);
    EXPECT_STREQ(AChord_t::_RemoveDecorations("m(maj7),x").c_str(), "mmaj7x");
}

TEST(ChordTables, KnownChordsAndTypeSuffixes)
{
    EXPECT_EQ(_KnownChords[0].type, 0);
    EXPECT_STREQ(_KnownChords[0].suffix, " ");
    EXPECT_EQ(_KnownChords[24].type, 65);
    EXPECT_STREQ(_KnownChords[24].suffix, "dim7");
    EXPECT_STREQ(_KnownChords[25].suffix, "dim");
    EXPECT_EQ(_KnownChords[25].len, 4);
    EXPECT_EQ(_KnownChords[31].type, 12);
    // A length below the array size proves that the terminating zero fits.
    for (const auto& k : _KnownChords)
        EXPECT_LT(std::strlen(k.suffix), sizeof k.suffix);

    // The major suffix is one blank, not an empty string. Numbers without a suffix, even -1, give
    // an empty string and not null.
    EXPECT_STREQ(viewChordTable(0), " ");
    EXPECT_STREQ(viewChordTable(41), "m7(b5)");
    EXPECT_STREQ(viewChordTable(65), "dim7");
    EXPECT_STREQ(viewChordTable(67), " ");
    EXPECT_STREQ(viewChordTable(69), "sus2");
    EXPECT_STREQ(viewChordTable(70), "");
    EXPECT_STREQ(viewChordTable(71), "");
    EXPECT_STREQ(viewChordTable(-1), "");
    // Every known suffix is the display suffix of its type, except the second diminished.
    for (int i = 0; i < kKnownChordCount; ++i) {
        // Row 25 is dim, whose type 65 displays as dim7 from row 24.
        if (i != 25) {
            EXPECT_STREQ(viewChordTable(_KnownChords[i].type), _KnownChords[i].suffix) << i;
        }
    }
}

// Type 38 is major although it lies between the minor types 37 and 39, so a plain range check on
// the numbers would not do.
TEST(ChordTables, MinorAndMajorTypes)
{
    for (int t : {36, 37, 39, 41, 42, 44, 46}) {
        EXPECT_TRUE(nsChords::isMinor(t)) << t;
        EXPECT_FALSE(nsChords::isMajor(t)) << t;
    }
    EXPECT_FALSE(nsChords::isMinor(38));
    EXPECT_TRUE(nsChords::isMajor(0));
    EXPECT_TRUE(nsChords::isMajor(38));
    EXPECT_FALSE(nsChords::isMajor(65));
    EXPECT_FALSE(nsChords::isMajor(66));
}

// The round trip includes text that already looks escaped, which must not lose its own
// backslashes.
TEST(ChordTables, QuotingEscapesBracesAndBackslashes)
{
    EXPECT_STREQ(_q("a{b}\\c").c_str(), "a\\{b\\}\\\\c");
    for (const char* s : {"", "plain", "{}", "\\", "\\{", "a\\}b{{"})
        EXPECT_STREQ(_uq(_q(s)).c_str(), s) << s;
}

TEST(AChord_t, ArbitraryTextNeverBreaksTheName)
{
    // The fixed seed makes a failing text come up again on each run.
    std::mt19937 rng(7);
    const std::string alphabet = "ABCDEFGHabcdefgh#b+-/@(),[]{}\\ 0123456789mMajdisu7.xnNcC";
    for (int round = 0; round < 3000; ++round) {
        // Gives 0 to 13 characters, so empty text is covered too.
        std::string text(rng() % 14, ' ');
        for (char& ch : text)
            ch = alphabet[rng() % alphabet.size()];
        AChord_t c {String(text.c_str())};
        (void)c.say(true);
        (void)c.sayNB();
        AChord_t copy;
        copy = c;
        // Shifts by -20 to 19 semitones, more than an octave either way.
        c.Transpose(static_cast<int>(rng() % 40) - 20);
        EXPECT_TRUE(c.root() >= -2 && c.root() <= 11) << text;
    }
}
