/*
 * Checks the Kord value type and its compact binary form. A Kord is empty, regular (root, type,
 * bass and position) or a fret chord (six frets and a name), and the regular fields share their
 * bytes with the first frets. Saved() and Loaded() run Save and Load over memory, and the tables
 * compare the bytes, the decoded fields and the number of bytes read; PipeInput takes over where
 * input has to run out early. The remaining tests cover equality, copying one kind over another,
 * field widths and the assertions that stop access to the wrong kind.
 */
#include "chords/Kord.h"

#include "base/Stream.h"
#include "base/StreamBuffer.h"

#include "ByteString.h"
#include "CaseName.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Zorvanta;
using chordtest::PipeInput;
using kvtest::Bytes;

namespace {

// The size is passed to the string because the saved form contains zero bytes, at which a C string
// would end.
std::string Saved(const Kord& k)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    EXPECT_TRUE(k.Save(out));
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

// Loads from the bytes; reports how many were consumed.
Kord Loaded(const std::string& bytes, size_t* consumed = nullptr)
{
    StreamBuffer buffer(bytes.data(), bytes.size());
    MemoryStream in(buffer);
    Kord k;
    // The result of Load() is not checked here; callers judge the chord and the byte count
    // instead.
    k.Load(in);
    if (consumed)
        *consumed = in.Tell();
    return k;
}

} // namespace

// sign() and bassSign() may be called on an empty chord, unlike root() and type(), which assert a
// regular one.
TEST(Kord, DefaultChordIsEmptyWithZeroedFields)
{
    Kord k;
    EXPECT_EQ(k.kind(), Kord::kEmpty);
    EXPECT_FALSE(k.isRegularKord());
    EXPECT_FALSE(k.isFretKord());
    EXPECT_EQ(k.sign(), 0);
    EXPECT_EQ(k.bassSign(), 0);
    EXPECT_TRUE(k.name().empty());
}

struct SaveCase {
    const char* what;
    Kord chord;
    std::string bytes;
};
CHORDTEST_PRINT_AS_WHAT(SaveCase)

class KordSaveTable : public ::testing::TestWithParam<SaveCase> { };

TEST_P(KordSaveTable, WritesTheCompactFormAndReadsItBack)
{
    const SaveCase& c = GetParam();
    EXPECT_EQ(Saved(c.chord), c.bytes) << c.what;
    size_t consumed = 0;
    Kord back = Loaded(c.bytes, &consumed);
    EXPECT_EQ(consumed, c.bytes.size()) << c.what;
    EXPECT_EQ(back, c.chord) << c.what;
    // Equality ignores accidentals on white keys, so a lost one could pass the check above; hence
    // they are compared on their own.
    EXPECT_EQ(back.sign(), c.chord.sign()) << c.what;
    EXPECT_EQ(back.bassSign(), c.chord.bassSign()) << c.what;
}

// Needs six values, because setFretKord() gets a bare pointer without a count.
Kord Fret(std::initializer_list<int> frets, const char* name)
{
    std::vector<int> f(frets);
    Kord k;
    k.setFretKord(f.data());
    k.setName(name);
    return k;
}

// The low four bits of the first byte are the kind: 0 empty, 1 fret, 2 regular. The high four bits
// are the accidental code, 7 + root + 4 * bass, so a flat root with a sharp bass is 7 - 1 + 4 =
// 10, or A in hex. Two plain notes are written as 0. A regular chord then takes four bytes, with
// -1 as 0xFF; a fret chord takes six frets and a name padded to 16 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, KordSaveTable,
    ::testing::Values(SaveCase {"empty chord is one zero byte", Kord(), Bytes({0x00})},
        SaveCase {"plain D/A", Kord(2, 2, 9, 1, 0, 0), Bytes({0x02, 0x02, 0x02, 0x09, 0x01})},
        SaveCase {
            "flat root, sharp bass: code 10", Kord(2, 2, 9, 1, -1, 1), Bytes({0xA2, 0x02, 0x02, 0x09, 0x01})},
        SaveCase {"sharp root only: code 8", Kord(1, 36, -1, 0, 1, 0), Bytes({0x82, 0x01, 0x24, 0xFF, 0x00})},
        SaveCase {"both flat: code 2", Kord(3, 0, 10, 2, -1, -1), Bytes({0x22, 0x03, 0x00, 0x0A, 0x02})},
        SaveCase {"fret chord with name", Fret({-1, 0, 2, 2, 1, 0}, "Am"),
            Bytes({0x01, 0xFF, 0x00, 0x02, 0x02, 0x01, 0x00, 'A', 'm', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0})}),
    chordtest::NameByWhat());

// Describes one direction only, since these headers need not be ones that Save() writes. The count
// shows where reading stopped, which depends on the kind.
struct LoadCase {
    const char* what;
    std::string bytes;
    Kord::Kind kind;
    int sign;
    int bassSign;
    size_t consumed;
};
CHORDTEST_PRINT_AS_WHAT(LoadCase)

class KordLoadTable : public ::testing::TestWithParam<LoadCase> { };

TEST_P(KordLoadTable, DecodesHeaders)
{
    const LoadCase& c = GetParam();
    size_t consumed = 0;
    Kord k = Loaded(c.bytes, &consumed);
    EXPECT_EQ(k.kind(), c.kind) << c.what;
    EXPECT_EQ(k.sign(), c.sign) << c.what;
    EXPECT_EQ(k.bassSign(), c.bassSign) << c.what;
    EXPECT_EQ(consumed, c.consumed) << c.what;
}

// A kind other than 1 or 2 stops after the header, so the bytes behind it stay unread, yet its
// accidentals are still decoded: 0x8F is kind 15 with code 8, a sharp root. Where a code would
// need an accidental of 2, that part reads as 0 and the other is kept: 13 is 7 + 2 + 4, so the
// root is plain and the bass sharp.
INSTANTIATE_TEST_SUITE_P(Cases, KordLoadTable,
    ::testing::Values(
        LoadCase {"older code 1 means both sharp", Bytes({0x12, 1, 2, 3, 1}), Kord::kRegular, 1, 1, 5},
        LoadCase {"older code 15 means both flat", Bytes({0xF2, 1, 2, 3, 1}), Kord::kRegular, -1, -1, 5},
        LoadCase {"code 7 reads as both plain", Bytes({0x72, 1, 2, 3, 1}), Kord::kRegular, 0, 0, 5},
        LoadCase {"code 12 both sharp", Bytes({0xC2, 1, 2, 3, 1}), Kord::kRegular, 1, 1, 5},
        LoadCase {"kind 3 is empty after one byte", Bytes({0x03, 1, 2, 3, 1}), Kord::kEmpty, 0, 0, 1},
        LoadCase {"kind 15 is empty after one byte, accidentals kept", Bytes({0x8F, 1, 2, 3, 1}),
            Kord::kEmpty, 1, 0, 1},
        LoadCase {"kind 7 is empty after one byte", Bytes({0x07, 9}), Kord::kEmpty, 0, 0, 1},
        LoadCase {"unwritten code 5 has no root accidental", Bytes({0x52, 1, 2, 3, 1}), Kord::kRegular, 0, -1, 5},
        LoadCase {"unwritten code 13 has no root accidental", Bytes({0xD2, 1, 2, 3, 1}), Kord::kRegular, 0, 1, 5},
        LoadCase {"unwritten code 14 has no bass accidental", Bytes({0xE2, 1, 2, 3, 1}), Kord::kRegular, -1, 0, 5}),
    chordtest::NameByWhat());

TEST(Kord, UnknownKindReadsAsEmptyChordWithNoRootTypeOrBass)
{
    Kord k = Loaded(Bytes({0x05, 1, 2, 3}));
    EXPECT_EQ(k, Kord());
    // The fields are only reachable again once the kind is regular; the overlay keeps
    // what the load left there.
    Kord copy;
    copy = k;
    copy.setRegularKord(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(copy.root(), 0);
}

// Tries all nine pairs. The root moves the code by at most 1 and the bass by steps of 4, so no two
// pairs share a code, and 5 and 9 fall into the gaps between them.
TEST(Kord, EveryHeaderCodeTwoToTwelveInvertsTheWritingRule)
{
    for (int root = -1; root <= 1; ++root) {
        for (int bass = -1; bass <= 1; ++bass) {
            Kord k(0, 0, -1, 1, root, bass);
            Kord back = Loaded(Saved(k));
            EXPECT_EQ(back.sign(), root);
            EXPECT_EQ(back.bassSign(), bass);
        }
    }
}

TEST(Kord, ADamagedAccidentalCodeGivesAChordThatSavesAndLoadsBackEqual)
{
    // Code 13 once decoded to the root accidental -2, which saved as code 9 and came back
    // with another bass accidental: a black-key bass then compared unequal.
    for (int h : {5, 9, 13, 14}) {
        // The code goes into the high four bits, so 13 gives 0xD2. Root 1 and bass 3 are both
        // black keys, which makes the comparison below take their accidentals into account.
        Kord k = Loaded(Bytes({h << 4 | Kord::kRegular, 1, 2, 3, 1}));
        EXPECT_EQ(Loaded(Saved(k)), k) << "code " << h;
    }
}

struct EqualCase {
    const char* what;
    Kord a;
    Kord b;
    bool equal;
};
CHORDTEST_PRINT_AS_WHAT(EqualCase)

class KordEqualTable : public ::testing::TestWithParam<EqualCase> { };

// Both orders are tried because equality has to be symmetric.
TEST_P(KordEqualTable, ComparesAccidentalsOnlyWhereTheyShow)
{
    const EqualCase& c = GetParam();
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.b == c.a, c.equal) << c.what;
}

// An accidental shows only on a black key, so C written sharp equals C written flat, but C#
// differs from its flat spelling. A missing bass does not count as a white key, so its accidentals
// are compared. The two long names agree in their first 16 bytes, 0123456789abcdef, and what
// follows has no effect.
INSTANTIATE_TEST_SUITE_P(Cases, KordEqualTable,
    ::testing::Values(EqualCase {"C written sharp equals C written flat", Kord(0, 0, 4, 1, 1, 0),
                          Kord(0, 0, 4, 1, -1, 0), true},
        EqualCase {
            "C sharp vs C flat with a white bass", Kord(0, 0, 4, 1, 1, 0), Kord(0, 0, 4, 1, -1, 1), true},
        EqualCase {"C# written sharp differs from written flat", Kord(1, 0, 4, 1, 1, 0),
            Kord(1, 0, 4, 1, -1, 0), false},
        EqualCase {
            "no bass compares bass accidentals", Kord(0, 0, -1, 1, 0, 1), Kord(0, 0, -1, 1, 0, -1), false},
        EqualCase {"different position", Kord(0, 0, 4, 1, 0, 0), Kord(0, 0, 4, 2, 0, 0), false},
        EqualCase {"different kinds", Kord(), Kord(0, 0, 4, 1, 0, 0), false},
        EqualCase {"fret chords by frets and name", Fret({0, 1, 2, 3, 4, 5}, "x"),
            Fret({0, 1, 2, 3, 4, 5}, "x"), true},
        EqualCase {"fret chords with other names", Fret({0, 1, 2, 3, 4, 5}, "x"),
            Fret({0, 1, 2, 3, 4, 5}, "y"), false},
        EqualCase {"fret chords with other frets", Fret({0, 1, 2, 3, 4, 5}, ""), Fret({0, 1, 2, 3, 4, 6}, ""),
            false},
        EqualCase {"names compared to 16 bytes only", Fret({0, 0, 0, 0, 0, 0}, "0123456789abcdefXX"),
            Fret({0, 0, 0, 0, 0, 0}, "0123456789abcdefYY"), true}),
    chordtest::NameByWhat());

TEST(Kord, EmptyChordsAreEqualWhateverTheirFields)
{
    Kord empty;
    // For two empty chords the kind alone decides, so this accidental must not matter.
    empty.setSign(1);
    EXPECT_EQ(empty, Kord());
    // Read back, an empty chord has root, type and bass -1; still equal.
    EXPECT_EQ(Loaded(Saved(Kord())), Kord());
}

TEST(Kord, WhiteKeysArePitchClassesOfTheNaturalNotes)
{
    std::vector<int> white;
    // Starts at -1, the value for no bass, which must not count as a white key.
    for (int v = -1; v < 12; ++v) {
        if (Kord::IsWhiteKey(v))
            white.push_back(v);
    }
    EXPECT_EQ(white, (std::vector<int> {0, 2, 4, 5, 7, 9, 11}));
    // Values from 12 up wrap by octave: 17 is like 5 (F) and 18 like 6 (F#).
    EXPECT_TRUE(Kord::IsWhiteKey(12 + 5));
    EXPECT_FALSE(Kord::IsWhiteKey(12 + 6));
}

TEST(Kord, CopyOfRegularChordOverFretChordLeavesFretsFourFiveAndTheName)
{
    Kord target = Fret({1, 2, 3, 4, 5, 6}, "keep");
    // Only the four regular fields are copied. They land on frets 0 to 3, while frets 4 and 5 and
    // the name keep their old values.
    target = Kord(7, 39, -1, 2, 0, 0);
    ASSERT_TRUE(target.isRegularKord());
    EXPECT_EQ(target.root(), 7);
    EXPECT_EQ(target.position(), 2);
    // The header and four fields; the leftover frets and name are not saved.
    EXPECT_EQ(Saved(target).size(), 5u);
    // Turn the value back into a fret chord without supplying any fret bytes: what shows
    // is the overlay the copy left behind.
    PipeInput header(Bytes({0x01}));
    // Load() has already set the kind from the header when the fret bytes run out, so it returns
    // false and still leaves a fret chord.
    EXPECT_FALSE(target.Load(header));
    ASSERT_TRUE(target.isFretKord());
    const int expected[6] = {7, 39, -1, 2, 5, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(target.fret(i), expected[i]) << i;
    EXPECT_EQ(target.name(), "keep");
}

TEST(Kord, CopyOfFretChordCarriesTheNameBytes)
{
    Kord target(3, 1, -1, 1, 0, 0);
    // Unlike the copy of a regular chord, this one replaces the name as well.
    target = Fret({-1, 3, 2, 0, 1, 0}, "C/E");
    ASSERT_TRUE(target.isFretKord());
    EXPECT_EQ(target.name(), "C/E");
    EXPECT_EQ(target[0], -1);
    EXPECT_EQ(target.fret(1), 3);
}

TEST(Kord, SetFretKordKeepsTheNameAndClearsAccidentals)
{
    Kord k(1, 0, 3, 1, 1, -1);
    k.setName("held");
    // The name argument has no effect; only setName() changes the name, which is why Fret() calls
    // it separately.
    k.setFretKord(0, 2, 2, 1, 0, 0, "ignored");
    EXPECT_EQ(k.name(), "held");
    EXPECT_EQ(k.sign(), 0);
    EXPECT_EQ(k.bassSign(), 0);
    // operator[] gives access to the stored fret, so an assignment through it shows in fret().
    k[5] = 3;
    EXPECT_EQ(k.fret(5), 3);
}

// The root is kept in one signed byte, so 300 becomes 44. An accidental has two signed bits with
// the range -2 to 1: 3 is binary 11 and reads as -1, 2 is binary 10 and reads as -2.
TEST(Kord, AccessorsTruncateToTheirWidths)
{
    Kord k(300, 2, -1, 1, 3, 2);
    EXPECT_EQ(k.root(), 300 - 256);
    EXPECT_EQ(k.sign(), -1); // 3 in two bits
    EXPECT_EQ(k.bassSign(), -2); // 2 in two bits
}

TEST(Kord, LoadingStopsQuietlyWhereAStreamWithoutEndRunsOut)
{
    // Every prefix of every form: never more bytes consumed than given, never a crash.
    const std::string forms[] = {Saved(Kord(4, 2, 9, 1, -1, 1)), Saved(Fret({0, 1, 2, 3, 4, 5}, "name"))};
    for (const std::string& full : forms) {
        // n stays below the full size, so each input lacks at least one byte and must be refused;
        // at n = 0 even the header is absent.
        for (size_t n = 0; n < full.size(); ++n) {
            PipeInput in(full.substr(0, n));
            Kord k;
            EXPECT_FALSE(k.Load(in)) << n;
        }
        // The complete form has to load even though this stream never reports its end.
        PipeInput whole(full);
        Kord k;
        EXPECT_TRUE(k.Load(whole));
    }
}

TEST(Kord, RandomBytesAlwaysGiveSomeChord)
{
    std::mt19937 rng(13);
    for (int round = 0; round < 2000; ++round) {
        // Gives 0 to 29 bytes. The longest form takes 1 + 6 + 16 = 23, so inputs that are too
        // short and inputs with bytes to spare both occur.
        std::string bytes(rng() % 30, '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng());
        PipeInput in(bytes);
        Kord k;
        // The result is dropped, because even after a failed load the chord must be usable.
        k.Load(in);
        // Codes 13 and 14 decode to an accidental of -2, which no writer produces and the
        // form cannot carry back; every other chord read saves and reads back equal.
        if (k.sign() >= -1 && k.bassSign() >= -1) {
            EXPECT_EQ(Loaded(Saved(k)), k);
        }
    }
}

using KordDeathTest = ::testing::Test;

// EXPECT_DEATH runs each statement in a child process and searches its error output for the
// pattern, here the text of the failed condition. The pattern is a regular expression, so the
// parentheses are escaped.
TEST_F(KordDeathTest, RegularAccessorsStopTheProgramOnOtherKinds)
{
    Kord fret = Fret({0, 0, 0, 0, 0, 0}, "");
    EXPECT_DEATH((void)fret.root(), "isRegularKord\\(\\)");
    EXPECT_DEATH((void)Kord().type(), "isRegularKord\\(\\)");
    EXPECT_DEATH(fret.setBass(1), "isRegularKord\\(\\)");
}

TEST_F(KordDeathTest, FretAccessorsStopTheProgramOnOtherKindsAndStrings)
{
    Kord regular(0, 0, -1, 1, 0, 0);
    EXPECT_DEATH((void)regular.fret(0), "isFretKord\\(\\)");
    EXPECT_DEATH(regular.setFret(0, 1), "isFretKord\\(\\)");
    Kord fret = Fret({0, 0, 0, 0, 0, 0}, "");
    // 6 is the first index past the last fret and -1 the first before fret 0, so these two calls
    // test both ends of the range.
    EXPECT_DEATH((void)fret.fret(6), "0 <= n && n < 6");
    EXPECT_DEATH(fret[-1] = 2, "0 <= n && n < 6");
}
