/*
 * Checks how chord text is recognised and how raw text is split into lines. AChordRec takes a text
 * in its constructor, and its getters report the root, type, bass and position it found. The table
 * kRecCases feeds both the parameterised test and the thread test, in which several recognisers
 * race over the variant tree they share. AStringer reads lines from a buffer and AStreamStringer
 * from a stream, and both must return the same lines for the same bytes, even over a pipe that
 * cannot report its end.
 */
#include "chords/ChordRec.h"
#include "chords/Stringer.h"

#include "base/Stream.h"
#include "base/StreamBuffer.h"

#include "CaseName.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Zorvanta;
using chordtest::PipeInput;

// Pitches count from C = 0 and -1 means not found. A chord without an @ part has position 1, while
// text whose type is not recognised has position 0, even if its root was found, as in Cxyz.
struct RecCase {
    const char* what; // the chord text itself
    int root;
    int type;
    int bass;
    int position;
};

CHORDTEST_PRINT_AS_WHAT(RecCase)

namespace {

// In C6/9 the slash belongs to the type, so there is no bass, and C6/9/E finds no type at all. A
// blank ends the type: "Cm7 x" is still type 39, while "Cm7x" fails. A position of 9 falls back to
// 1, but -2 is kept.
const RecCase kRecCases[] = {
    {"F#m7", 6, 39, -1, 1},
    {"Gbm7", 6, 39, -1, 1},
    {"Bbmaj7/D", 10, 7, 2, 1},
    {"Cmaj7", 0, 7, -1, 1},
    {"CM7", 0, 7, -1, 1},
    {"Cm7", 0, 39, -1, 1},
    {"Dm7-5", 2, 41, -1, 1},
    {"Dm7b5", 2, 41, -1, 1},
    {"Dm9b5", 2, 41, -1, 1},
    {"C6/9", 0, 12, -1, 1},
    {"C/E", 0, 0, 4, 1},
    {"C6/9/E", 0, -1, -1, 0},
    {"C9", 0, 13, -1, 1},
    {"C11", 0, 13, -1, 1},
    {"C7", 0, 2, -1, 1},
    {"C+", 0, 66, -1, 1},
    {"C+7", 0, 4, -1, 1},
    {"C-", 0, 36, -1, 1},
    {"Csus4", 0, 58, -1, 1},
    {"Csus", 0, 58, -1, 1},
    {"C4", 0, 58, -1, 1},
    {"C2", 0, 69, -1, 1},
    {"Csus2", 0, 69, -1, 1},
    {"C7sus4", 0, 59, -1, 1},
    {"Cdim", 0, 65, -1, 1},
    {"Cdim7", 0, 65, -1, 1},
    {"Cmb5", 0, 65, -1, 1},
    {"Hm", 11, 36, -1, 1},
    {"Cb", 11, 0, -1, 1},
    {"B#", 0, 0, -1, 1},
    {"E#m", 5, 36, -1, 1},
    {"Cxyz", 0, -1, -1, 0},
    {"Cm7x", 0, -1, -1, 0},
    {"Cm7 x", 0, 39, -1, 1},
    {"Am7 @ 3", 9, 39, -1, 3},
    {"C@2", 0, 0, -1, 2},
    {"C@9", 0, 0, -1, 1},
    {"C@-2", 0, 0, -1, -2},
    {"C", 0, 0, -1, 1},
    {"(Am)", 9, 36, -1, 1},
    {"[C7]", 0, 2, -1, 1},
    {"  F#m7\t", 6, 39, -1, 1},
    {"Ebm/Gb", 3, 36, 6, 1},
    {"xyz", -1, -1, -1, 0},
    {"", -1, -1, -1, 0},
};

} // namespace

class ChordTextTable : public ::testing::TestWithParam<RecCase> { };

TEST_P(ChordTextTable, FindsRootTypeBassAndPosition)
{
    const RecCase& c = GetParam();
    AChordRec rec(c.what);
    EXPECT_EQ(rec.root(), c.root);
    EXPECT_EQ(rec.type(), c.type);
    EXPECT_EQ(rec.bass(), c.bass);
    EXPECT_EQ(rec.position(), c.position);
}

// F#m7 appears both plain and padded with blanks, and GoogleTest rejects duplicate names, so the
// index in the name is needed.
INSTANTIATE_TEST_SUITE_P(Cases, ChordTextTable, ::testing::ValuesIn(kRecCases), chordtest::NameByChordText());

// 2 stands for a flat, 1 for a sharp or a plain note, and 0 for a part that was not looked at. Cb
// and B# give 1 as well, since they resolve to the white keys 11 and 0.
TEST(AChordRec, RecordsHowRootAndBassAreWritten)
{
    struct Case {
        const char* text;
        int rootAcc;
        int bassAcc;
    };
    const Case cases[] = {
        {"F#m7", 1, 0},
        {"Gbm7", 2, 0},
        {"Bbmaj7/D", 2, 1},
        {"C", 1, 0},
        {"Cb", 1, 0},
        {"B#", 1, 0},
        {"Ab/Eb", 2, 2},
        {"A/C#", 1, 1},
        {"xyz", 0, 0},
        // The bass part is looked at once a type is found, even when it names no note.
        {"C6/9", 1, 1},
    };
    for (const Case& c : cases) {
        AChordRec rec(c.text);
        EXPECT_EQ(rec.rootAccidental(), c.rootAcc) << c.text;
        EXPECT_EQ(rec.bassAccidental(), c.bassAcc) << c.text;
    }
}

// The type text tells dim from dim7, which the type number 65 alone cannot do. Brackets, blanks,
// bass and position are left out of it.
TEST(AChordRec, KeepsTheTypeTextAsWrittenOrTheWholeTextWhenNotAChord)
{
    EXPECT_EQ(AChordRec("Cdim").typeText(), "dim");
    EXPECT_EQ(AChordRec("(Am7)").typeText(), "m7");
    EXPECT_EQ(AChordRec("Bbmaj7/D").typeText(), "maj7");
    EXPECT_EQ(AChordRec("Am7 @ 3").typeText(), "m7");
    EXPECT_EQ(AChordRec("C").typeText(), "");
    EXPECT_EQ(AChordRec("Cxyz").typeText(), "Cxyz");
    EXPECT_EQ(AChordRec(" Cm7x ").typeText(), "Cm7x");
}

// A bass overwrites the length of the root: C/Eb gives 2 for Eb, not 1 for C.
TEST(AChordRec, MatchLengthIsTheLastNoteNameMatched)
{
    EXPECT_EQ(AChordRec("F#m7").matchLength(), 2);
    EXPECT_EQ(AChordRec("Cm7").matchLength(), 1);
    EXPECT_EQ(AChordRec("C/Eb").matchLength(), 2);
}

// find() returns the type and the number of characters used. A child node continues where its
// parent stopped, so "7" then "sus4" gives type 59 and 1 + 4 = 5 characters. When case matters,
// "7SUS" gets no further than the 7 and stays type 2.
TEST(ADescent, FindsTheLongestPathAndLowersTextWhenAskedTo)
{
    AChordRec::ADescent node(2, {"7", "11"});
    node.addNext(59, {"sus", "sus4"});
    EXPECT_EQ(node.find("7sus4", true), std::make_pair(59, 5));
    EXPECT_EQ(node.find("7", true), std::make_pair(2, 1));
    EXPECT_EQ(node.find("9", true), std::make_pair(-1, -1));
    EXPECT_EQ(node.find("7SUS", true), std::make_pair(2, 1));
    EXPECT_EQ(node.find("7SUS", false), std::make_pair(59, 4));
    // An empty spelling matches before any text and uses no characters.
    AChordRec::ADescent any(0, {""});
    EXPECT_EQ(any.find("x", true), std::make_pair(0, 0));
}

// removeDecor() drops brackets and backslashes wherever they stand, while skipDecor() strips only
// brackets at the start and stops at a backslash.
TEST(ChordTextHelpers, DecorationsAndBlanks)
{
    EXPECT_EQ(removeDecor("(A)[m]{7}\\"), "Am7");
    EXPECT_EQ(skipDecor("([{Am)"), "Am)");
    EXPECT_EQ(skipDecor("\\Am"), "\\Am");
    EXPECT_EQ(skipDecor("(())"), "");
    EXPECT_EQ(Zuruvove::trim(" \t a b \t"), "a b");
    EXPECT_EQ(Zuruvove::ltrim("  a "), "a ");
    EXPECT_EQ(Zuruvove::rtrim("  a "), "  a");
    // Differs from std::isspace, which counts a line end as white space.
    EXPECT_FALSE(Zuruvove::my::isspace('\n'));
}

TEST(AChordRec, SurvivesArbitraryText)
{
    std::mt19937 rng(4);
    const std::string alphabet = "ABCDEFGHabcdefgh#b+-/@()[]{}\\ \t0123456789mMajdisu7,.x";
    for (int round = 0; round < 5000; ++round) {
        std::string text(rng() % 16, ' ');
        // Every third text draws from the byte values 1 to 255, so bytes that are negative in a
        // signed char reach the recogniser too.
        for (char& c : text)
            c = round % 3 == 0 ? static_cast<char>(rng() % 255 + 1) : alphabet[rng() % alphabet.size()];
        AChordRec rec(text);
        EXPECT_GE(rec.root(), -1);
        EXPECT_LE(rec.root(), 11);
        EXPECT_GE(rec.type(), -1);
        EXPECT_LE(rec.type(), 70);
        EXPECT_LE(rec.position(), 4);
        EXPECT_GE(rec.position(), -4);
    }
}

TEST(ChordRecThreads, EnginesRecognisingAtOnceSeeTheWholeVariantTree)
{
    // The tree is built by whichever thread asks first; every thread must get the same
    // answers as a lone recogniser would. This only tests anything while nothing in the
    // program recognises chord text before main: keep the case tables plain data.
    constexpr int kThreads = 8;
    // Each thread spins until all eight have started, so that their first recognitions overlap.
    // Otherwise one thread could finish the tree before the next one begins.
    std::atomic<int> ready {0};
    std::atomic<int> mismatches {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) { }
            for (const RecCase& c : kRecCases) {
                AChordRec rec(c.what);
                if (rec.root() != c.root || rec.type() != c.type || rec.bass() != c.bass)
                    mismatches.fetch_add(1);
            }
        });
    }
    // The threads use locals of this test by reference, so they must be joined before it returns
    // and before the count is read.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// ---- line readers

namespace {

// Works with either reader, as it needs only getNext(). The limit turns a reader that never ends
// into a failed comparison instead of an endless loop.
template<class Reader> std::vector<std::string> AllLines(Reader& reader, int limit = 100)
{
    std::vector<std::string> lines;
    String line;
    while (static_cast<int>(lines.size()) < limit && reader.getNext(line))
        lines.emplace_back(line.c_str());
    return lines;
}

// Two line-end characters in a row, equal or not, make one line end. So "b\n\n\nc" is b, then an
// empty line closed by the third \n, then c.
struct LinesCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

CHORDTEST_PRINT_AS_WHAT(LinesCase)

const LinesCase kLinesCases[] = {
    {"pairs of line ends count once", std::string("a\r\nb\n\n\nc"), {"a", "b", "", "c"}},
    {"empty input has no lines", "", {}},
    {"last line without an end", "x", {"x"}},
    {"one line with its end", "x\n", {"x"}},
    {"lf cr and cr cr pairs", "a\n\rb\r\rc\r", {"a", "b", "c"}},
    {"blank lines between", "a\r\r\rb", {"a", "", "b"}},
    {"a lone line end", "\n", {""}},
};

} // namespace

class LineReaderTable : public ::testing::TestWithParam<LinesCase> { };

// The same bytes pass through three sources: a buffer, a memory stream and a pipe that returns
// short reads at its end.
TEST_P(LineReaderTable, BufferAndStreamReadersAgree)
{
    const LinesCase& c = GetParam();
    AStringer buffer(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(AllLines(buffer), c.lines);

    StreamBuffer memory(c.bytes.data(), c.bytes.size());
    MemoryStream stream(memory);
    AStreamStringer fromMemory(&stream);
    EXPECT_EQ(AllLines(fromMemory), c.lines);

    PipeInput pipe(c.bytes);
    AStreamStringer fromPipe(&pipe);
    EXPECT_EQ(AllLines(fromPipe), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineReaderTable, ::testing::ValuesIn(kLinesCases), chordtest::NameByWhat());

TEST(AStreamStringer, FinishesOverAStreamThatCannotReportItsEnd)
{
    PipeInput pipe("a\nb");
    AStreamStringer reader(&pipe);
    String line;
    ASSERT_TRUE(reader.getNext(line));
    ASSERT_TRUE(reader.getNext(line));
    EXPECT_EQ(line, "b");
    // Without noticing the empty read it would hand out empty lines forever.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(reader.getNext(line));
    // Once at the end, the reader must fail without touching the stream again; on a real pipe
    // another read could block.
    const int readsAtEnd = pipe.reads;
    EXPECT_FALSE(reader.getNext(line));
    EXPECT_EQ(pipe.reads, readsAtEnd);
}

TEST(AStringer, KeepsNulBytesInsideLines)
{
    // The size is passed apart from the data, so the zero is an ordinary byte. A reader built on C
    // string functions would stop after the a.
    const char bytes[] = {'a', '\0', 'b', '\n', 'c'};
    AStringer reader(bytes, sizeof bytes);
    String line;
    ASSERT_TRUE(reader.getNext(line));
    EXPECT_EQ(line.GetLength(), 3);
    ASSERT_TRUE(reader.getNext(line));
    EXPECT_EQ(line, "c");
    EXPECT_FALSE(reader.getNext(line));
}
