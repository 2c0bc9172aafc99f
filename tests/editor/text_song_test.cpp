#include "editor/TextSong.h"

#include "TempDir.h"

#include "chords/ChordRec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using TextSong::RawSong;
using TextSong::Tools::Tokenizer;
using TextSong::Tools::utf16to8;
using TextSong::Tools::utf8to16;

namespace {

// The song text with each chord mark written "<n>" and each line end "|".
std::string Shown(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == RawSong::kLineEnd) {
            out += '|';
        } else if (text[i] == RawSong::kChordMark && i + 1 < text.size()) {
            // The increment consumes the number with its mark, so a number is not read as a
            // character of its own. A mark in last place has no number after it and is shown as
            // plain text.
            out += "<" + std::to_string(int(text[++i])) + ">";
        } else {
            // Converts one unit at a time, so half of a surrogate pair would come out as U+FFFD.
            // Sheets shown through this helper need to stay within the basic plane.
            out += utf16to8(std::u16string(1, text[i]));
        }
    }
    return out;
}

// Parses the name with the chord recogniser and fills the fields in their declared order: root,
// type, bass, position, then the accidentals of root and bass. Swapping two of them would still
// compile.
RawSong::Chord ChordOf(const std::string& name)
{
    const AChordRec rec(name);
    return {rec.root(), rec.type(), rec.bass(), rec.position(), rec.rootAccidental(), rec.bassAccidental()};
}

enum Source { kText, kFile };

// The helpers below index this with i % 7, so the modulus has to follow any change in the number
// of names. The eighth chord is C again.
const char* const kCycle[] = {"C", "Dm", "Em7", "F", "G7", "Am", "Bb"};

// Count chords in brackets, cycling through kCycle.
std::string ManyChords(size_t count)
{
    std::string sheet;
    for (size_t i = 0; i < count; ++i)
        sheet += std::string("[") + kCycle[i % 7] + "]";
    return sheet;
}

// The song of ManyChords(count): marks up to the cap, the rest as written.
std::string ManyChordsSong(size_t count)
{
    std::string song;
    // Chords past the cap are not lost: they stay in the text as their bracketed names, without a
    // mark.
    for (size_t i = 0; i < count; ++i)
        song += i < RawSong::kMaxChords ? "<" + std::to_string(i + 1) + ">" : std::string("[") + kCycle[i % 7] + "]";
    return song + "|";
}

std::vector<std::string> ManyChordsList(size_t count)
{
    std::vector<std::string> names;
    // Stops at the same cap as the marks in ManyChordsSong, so the highest mark number equals the
    // length of this list.
    for (size_t i = 0; i < count && i < RawSong::kMaxChords; ++i)
        names.push_back(kCycle[i % 7]);
    return names;
}

} // namespace

TEST(ChordSheet, SheetsReadIntoOneSongTextWithChordMarksAndLineEnds)
{
    struct Case {
        const char* what;
        Source source;
        std::string sheet;
        std::optional<std::string> song; // none: the load fails
        std::vector<std::string> chords;
    };
    // A chord goes in front of the lyric character in its own column. In "D     A" the A stands in
    // column 6, so its mark precedes the w of "Hello world". A tab after G moves C to column 8,
    // giving "Sing alo<2>ng now". Chords past the end of the lyric are appended, and a chord line
    // followed by another chord line becomes a line of its own. The byte 0x92 becomes an
    // apostrophe only in data text, and only where it is not part of a valid character such as C3
    // 92.
    const Case cases[] = {
        {"chords over a lyric", kText, "D     A\nHello world", "<1>Hello <2>world|", {"D", "A"}},
        {"an inline chord", kText, "Take [Am]five", "Take <1>five|", {"Am"}},
        {"a bracket that names no chord", kText, "with [xyz] text", "with [xyz] text|", {}},
        {"two chord lines in a row", kText, "C   G\nAm  F\nSay goodbye", "<1><2>|<3>Say <4>goodbye|",
            {"C", "G", "Am", "F"}},
        {"a lyric shorter than its chord line", kText, "C   G   D\nHi", "<1>Hi<2><3>|", {"C", "G", "D"}},
        {"a chord line at the end", kText, "Intro\nEm  C", "Intro|<1><2>|", {"Em", "C"}},
        {"tabs to stops of eight", kText, "G\tC\nSing along now", "<1>Sing alo<2>ng now|", {"G", "C"}},
        {"a byte-order mark in a text", kText, "\xEF\xBB\xBFG\tC\nSing along now", "<1>Sing alo<2>ng now|",
            {"G", "C"}},
        {"a byte-order mark in a file", kFile, "\xEF\xBB\xBF" "D     A\nHello world\n", "<1>Hello <2>world|",
            {"D", "A"}},
        {"Windows line ends", kText, "D     A\r\nHello world\r\n", "<1>Hello <2>world|", {"D", "A"}},
        {"0x92 as an apostrophe", kText, "Don\x92t [C]stop", "Don't <1>stop|", {"C"}},
        {"U+00D2 holds 0x92 and stays itself", kText, "[C]\xC3\x92la \xC3\x92le", "<1>\xC3\x92la \xC3\x92le|",
            {"C"}},
        {"U+00D2 beside a Windows apostrophe", kText, "\xC3\x92 isn\x92t [G]it", "\xC3\x92 isn't <1>it|", {"G"}},
        {"another byte that is not UTF-8", kText, "Don\x92t [C]st\xFFop", std::nullopt, {}},
        {"a truncated character before 0x92", kText, "[C]a\xE2\x92", std::nullopt, {}},
        {"0x92 in a file", kFile, "Don\x92t [C]stop\n", std::nullopt, {}},
        {"blank lines dropped in a text", kText, "C     G\n\n\nHello world", "<1>Hello <2>world|", {"C", "G"}},
        {"blank lines kept in a file", kFile, "C     G\n\nHello world\n", "<1><2>|Hello world|", {"C", "G"}},
        {"the sheet's own marks are not marks", kText, "a\xEE\x80\x81\x05" "b\xEE\x80\x80",
            "a\xEF\xBF\xBD\x05" "b\xEF\xBF\xBD|", {}},
        {"an unclosed bracket", kText, "Sing it [Am", "Sing it [Am|", {}},
        {"a bracket inside brackets", kText, "x[[C]y", "x<1>y|", {"C"}},
        {"an empty sheet", kText, "", "", {}},
        {"a dot after a chord stays with it", kText, "C.  G\nRow row", "[C.]Row <1>row|", {"G"}},
        {"commas and no-break spaces part chords", kText, "Am,F\xC2\xA0G\nOh yes", "<1>Oh <2>ye<3>s|",
            {"Am", "F", "G"}},
        // The mark's number is one unit: past 55295 chords it ran into the surrogates, and
        // chords 57344 and 57345 read as line end and chord mark.
        {"5000 chords", kText, ManyChords(5000), ManyChordsSong(5000), ManyChordsList(5000)},
    };
    kvtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawSong song;
        // The sheet follows the prefix as raw bytes with no escaping, so line ends, tabs and
        // invalid bytes reach the loader unchanged.
        std::string uri = "data://" + c.sheet;
        if (c.source == kFile) {
            kvtest::WriteFileBytes(dir.file("sheet.txt"), c.sheet);
            uri = "file://" + dir.file("sheet.txt");
        }
        const bool loaded = song.load(uri);
        // This has to be an ASSERT: a sheet that loads against its case would otherwise
        // dereference an empty optional below.
        ASSERT_EQ(loaded, c.song.has_value());
        EXPECT_EQ(song.state(), loaded ? RawSong::kReady : RawSong::kFailed);
        if (!loaded)
            continue;
        EXPECT_EQ(Shown(song.text()), *c.song);
        std::vector<RawSong::Chord> expected;
        for (const std::string& name : c.chords)
            expected.push_back(ChordOf(name));
        EXPECT_EQ(song.chords(), expected);
        // Line ends are indexes into the text in units, where a chord counts as two. "<1>Hello
        // <2>world|" has its line end at 2 + 6 + 2 + 5 = 15.
        for (uint32_t end : song.lineEnds())
            EXPECT_EQ(song.text()[end], RawSong::kLineEnd);
    }
}

TEST(ChordSheet, PrefixesAreReadInAnyCaseAndNothingElseLoads)
{
    kvtest::TempDir dir;
    // The final newline adds no second line: this file and the data text without one must both
    // read as "<1>Hey|".
    kvtest::WriteFileBytes(dir.file("song.txt"), "[E]Hey\n");
    const struct {
        std::string uri;
        bool loads;
    } cases[] = {
        {"data://[E]Hey", true},
        {"DATA://[E]Hey", true},
        {"DaTa://[E]Hey", true},
        {"file://" + dir.file("song.txt"), true},
        {"FILE://" + dir.file("song.txt"), true},
        {"http://[E]Hey", false},
        {"data:/[E]Hey", false},
        {"[E]Hey", false},
        {"", false},
        {"file://" + dir.file("missing.txt"), false},
        {"file://" + dir.path(), false},
    };
    // The prefix needs both slashes and one of the two known names. A missing file and a directory
    // fail in the same way as an unknown prefix.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        RawSong song;
        EXPECT_EQ(song.load(c.uri), c.loads);
        if (c.loads) {
            EXPECT_EQ(Shown(song.text()), "<1>Hey|");
        }
    }
}

TEST(ChordSheet, SheetsAboveOneMebibyteAreRefused)
{
    const std::string most = "[G]" + std::string(RawSong::kMaxSheetBytes - 3, 'a');
    const std::string big = most + "a";
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.file("most.txt"), most);
    kvtest::WriteFileBytes(dir.file("big.txt"), big);
    RawSong song;
    EXPECT_TRUE(song.load("data://" + most));
    EXPECT_EQ(song.chords().size(), 1u);
    EXPECT_TRUE(song.load("file://" + dir.file("most.txt")));
    EXPECT_FALSE(song.load("data://" + big));
    EXPECT_FALSE(song.load("file://" + dir.file("big.txt")));
    // The same object held a loaded song before, so its state must follow the latest load, not the
    // last good one.
    EXPECT_EQ(song.state(), RawSong::kFailed);
}

TEST(ChordSheet, UniqueChordsKeepFirstOccurrencesAndIgnoreHowTheyAreWritten)
{
    RawSong song;
    ASSERT_TRUE(song.load("data://[C][G][C][Am]\n[G][F#][Gb][C]"));
    // F# and Gb are the same chord here, and the spelling met first is kept. The full list still
    // has all eight, four from each line.
    const std::vector<RawSong::Chord> expected = {ChordOf("C"), ChordOf("G"), ChordOf("Am"), ChordOf("F#")};
    EXPECT_EQ(song.chordsUnique(), expected);
    EXPECT_EQ(song.chords().size(), 8u);
    ASSERT_EQ(song.lineEnds().size(), 2u);

    song.clear();
    EXPECT_EQ(song.state(), RawSong::kEmpty);
    EXPECT_TRUE(song.text().empty());
    EXPECT_TRUE(song.chords().empty());
    EXPECT_TRUE(song.lineEnds().empty());
    // A failed load leaves no song behind.
    ASSERT_TRUE(song.load("data://[C]"));
    // 0xFF cannot occur in UTF-8, so this load fails after a good one and must also remove the
    // chord that one left.
    EXPECT_FALSE(song.load("data://\xFF"));
    EXPECT_TRUE(song.chords().empty());
}

TEST(ChordSheet, TokensArePiecesBetweenDelimitersAndADotAfterAChordIsKept)
{
    // A run of delimiters gives no empty tokens, and starts count from the original line: the two
    // commas at 4 and 5 put Am at 6, and the no-break space and tab at 8 and 9 put F. at 10. The
    // last argument keeps a dot that follows a chord.
    const auto tokens = Tokenizer::tokenize(u"C. G,,Am\u00A0\tF.", RawSong::_wsChordDelimiters, true);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].text, u"C.");
    EXPECT_EQ(tokens[0].start, 0u);
    EXPECT_EQ(tokens[1].text, u"G");
    EXPECT_EQ(tokens[1].start, 3u);
    EXPECT_EQ(tokens[2].text, u"Am");
    EXPECT_EQ(tokens[2].start, 6u);
    EXPECT_EQ(tokens[3].text, u"F.");
    EXPECT_EQ(tokens[3].start, 10u);
    // With the flag off a dot is a delimiter like the others, so the two after G vanish.
    const auto plain = Tokenizer::tokenize(u"C. G..", RawSong::_wsChordDelimiters, false);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].text, u"C");
    EXPECT_EQ(plain[1].text, u"G");

    // Columns refer to the lyric before anything is inserted: G stands in column 5, in front of
    // the "ow" of "row", however long the "[C.]" placed ahead of it is.
    EXPECT_EQ(RawSong::_combineWithNext(u"C.   G", u"Row row"), u"[C.]Row r[G]ow");
    // A tab runs to the next multiple of 4, and one that starts on a stop moves a whole stop on:
    // bc ends at 6, the tabs lead to 8 and then 12, where d stands.
    EXPECT_EQ(RawSong::_replaceTabs(u"a\tbc\t\td", 4), u"a   bc      d");
}

TEST(ChordSheet, ChordLinesNeedMoreThanTwoThirdsOfTheirTokensToBeChords)
{
    // The results fit a count that must exceed twice the integer third of the tokens. Two tokens
    // give 2 / 3 = 0, so one chord is enough; five give 1, so more than two are needed; six give
    // 2, so more than four. An empty line has no chord to exceed zero.
    const struct {
        const char16_t* line;
        bool chordLine;
    } cases[] = {
        {u"", false},
        {u"   ", false},
        {u"Am", true},
        {u"Hello", false},
        {u"C Hello", true}, // two tokens need one
        {u"C G Hello", false}, // three need three
        {u"C G Am", true},
        {u"C G Am F Hello", true}, // five need three
        {u"C G Hello you there", false},
        {u"C G Am F G7 Hello", true}, // six need five
        {u"C G Am F Hello there", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf16to8(c.line));
        EXPECT_EQ(RawSong::_isChordLine(c.line), c.chordLine);
    }
}

TEST(ChordSheet, TextConversionsRoundTripAndReplaceWhatIsNoCharacter)
{
    // Covers characters of two, three and four bytes; the last one needs a surrogate pair in
    // UTF-16.
    const std::string text = "Hi \xC3\x92 \xE2\x82\xAC \xF0\x9D\x84\x9E";
    const std::u16string wide = utf8to16(text);
    EXPECT_EQ(wide, u"Hi \u00D2 \u20AC \U0001D11E");
    EXPECT_EQ(utf16to8(wide), text);
    // A bad byte is replaced and its neighbours stay, whereas a sheet with such a byte is refused
    // by load. The literal is split because b would otherwise be read as part of the hex escape.
    EXPECT_EQ(utf8to16("a\xFF" "b"), u"a\uFFFDb");
    // A high surrogate with no low one after it becomes U+FFFD and must not swallow the b.
    EXPECT_EQ(utf16to8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf16to8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(AChordKord, AccidentalsConvertBetweenNamesAndChordValues)
{
    EXPECT_EQ(AChord_Kord::toKord_ChordSignConv(0), 0);
    EXPECT_EQ(AChord_Kord::toKord_ChordSignConv(1), 1);
    EXPECT_EQ(AChord_Kord::toKord_ChordSignConv(2), -1);
    // A value that is neither 0 nor 1 counts as flat, so 7 gives the same result as 2.
    EXPECT_EQ(AChord_Kord::toKord_ChordSignConv(7), -1);
    EXPECT_EQ(AChord_Kord::toAChord_ChordSignConv(0), AChord_t::kNatural);
    EXPECT_EQ(AChord_Kord::toAChord_ChordSignConv(1), AChord_t::kSharp);
    EXPECT_EQ(AChord_Kord::toAChord_ChordSignConv(-1), AChord_t::kFlat);
    EXPECT_EQ(AChord_Kord::toAChord_ChordSignConv(-2), AChord_t::kFlat);
}

TEST(AChordKord, SheetChordsBecomeRegularChordsThatNameThemselvesAgain)
{
    // Each name goes through the recogniser, a Kord and back to an AChord_t, so the root's
    // spelling has to survive: Bb must not return as A#. The position is printed as a Roman
    // numeral, @3 as III.
    const struct {
        const char* written;
        const char* named;
    } cases[] = {
        {"Bbmaj7/D", "Bbmaj7/D I"}, // the recogniser says position 1 when none is written
        {"F#m7", "F#m7 I"},
        {"Am @3", "Am III"},
        {"Eb", "Eb I"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const Kord kord = AChord_Kord::toKord(ChordOf(c.written));
        ASSERT_TRUE(kord.isRegularKord());
        const AChord_t name = AChord_Kord::toAChord_t(kord);
        EXPECT_EQ(std::string((name.say(true) + name.sayPos()).c_str()), c.named);
    }
    // A chord given by its frets has no root to name, so the conversion answers -1, as it does for
    // a default Kord.
    Kord fret;
    fret.setFretKord(0, 2, 2, 1, 0, 0);
    EXPECT_EQ(AChord_Kord::toAChord_t(fret).root(), -1);
    EXPECT_EQ(AChord_Kord::toAChord_t(Kord()).root(), -1);
}
