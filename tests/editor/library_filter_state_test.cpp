/*
 * Checks the text form of State_t, the normalising of pattern addresses and the tempo ranges of
 * the filter combos. Filled gives one state that is written, read back and compared, so the
 * writing and reading tests rest on the same values. The reading side is fed damaged texts as
 * well: a bad item between two good ones must cost nothing but itself.
 */
#include "editor/LibraryFilterState.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using LibraryFilter::GUI::ComboHelper;

namespace {

// The s_PS path holds the four characters that get escaped: colon, both angle brackets and
// percent. s_Style stays empty, and empty choices leave no item in the text.
State_t Filled()
{
    State_t s;
    s.valid = true;
    s.on = true;
    s.s_Meter = "3'4";
    s.s_Tempo = "90 - 120";
    s.s_PS = "Pattern Library\\Rock\\Mine: <best> 100%";
    s.s_PP = "B_01.mid";
    s.favChords = {Kord(9, 36, -1, 1, 0, 0), Kord(10, 7, 2, 0, -1, 0)};
    return s;
}

} // namespace

TEST(LibraryFilterState, NothingButTheTreeIsWrittenBeforeAStateWasRead)
{
    State_t s = Filled();
    s.valid = false;
    EXPECT_EQ(s.serialize(), "");
}

TEST(LibraryFilterState, WritesTheItemsInFieldOrderWithTheFourCharactersEscaped)
{
    // A kord item carries five numbers, so the sixth constructor value, 0 in both chords, does not
    // appear. Backslashes, blanks and the apostrophe go out as they are.
    EXPECT_EQ(Filled().serialize(),
        "<s_on:1><s_Meter:3'4><s_Tempo:90 - 120><s_PS:Pattern Library\\Rock\\Mine%3A %3Cbest%3E 100%25>"
        "<s_PP:B_01.mid><kord:9:36:-1:1:0><kord:10:7:2:0:-1>");
}

TEST(LibraryFilterState, ATextReadsBackIntoTheSameFields)
{
    const State_t written = Filled();
    State_t read;
    // The extra tree row lands in treeStateToApply and not among the saved fields, which is why
    // both states still serialize to the same text at the end.
    read.load(written.serialize() + State_t::treeItem("Pattern Library\\A:B", true, false));
    EXPECT_TRUE(read.valid);
    EXPECT_TRUE(read.on);
    EXPECT_EQ(read.s_Meter, "3'4");
    EXPECT_EQ(read.s_PS, written.s_PS);
    EXPECT_EQ(read.s_PP, "B_01.mid");
    ASSERT_EQ(read.favChords.size(), 2u);
    EXPECT_EQ(read.favChords[1], written.favChords[1]);
    EXPECT_EQ(read.favChords[1].sign(), -1);
    const auto rows = State_t::treeRows(read.treeStateToApply);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row, "Pattern Library\\A:B");
    EXPECT_TRUE(rows[0].expanded);
    EXPECT_EQ(read.serialize(), written.serialize());
}

TEST(LibraryFilterState, FavouriteChordsThatAreNotRegularAreNotSaved)
{
    State_t s;
    s.valid = true;
    Kord fret;
    fret.setFretKord(0, 2, 2, 1, 0, 0);
    // Of these three only the last is regular and reaches the text.
    s.favChords = {fret, Kord(), Kord(2, 0, -1, 1, 1, 0)};
    EXPECT_EQ(s.serialize(), "<s_on:0><kord:2:0:-1:1:1>");
}

// Texts from plug-in states and song files: a bad item is dropped, the others still load.
TEST(LibraryFilterState, HostileStateTextsLoadWithoutHarmingTheOtherFields)
{
    // The kord rows that expect 0 break one rule at a time: a number out of its range, a count
    // other than five, hexadecimal digits or a value too big for a 32-bit int.
    const struct {
        const char* item;
        size_t chords;
    } cases[] = {
        {"<colour:red>", 0},
        {"<s_Style>", 0},
        {"<s_Style:>", 0},
        {"<fav:Rock:B.mid>", 0},
        {"<kord:12:0:-1:1:0>", 0},
        {"<kord:0:71:-1:1:0>", 0},
        {"<kord:0:0:12:1:0>", 0},
        {"<kord:0:0:-1:5:0>", 0},
        {"<kord:0:0:-1:1:2>", 0},
        {"<kord:-1:0:-1:1:0>", 0},
        {"<kord:0:0:-1:1>", 0},
        {"<kord:0:0:-1:1:0:7>", 0},
        {"<kord:0x1:0:-1:1:0>", 0},
        {"<kord:999999999999:0:-1:1:0>", 0},
        {"<kord:0:0:-1:1:0>", 1},
        {"<s_on:yes>", 0},
        {"<ti:Pattern Library:1>", 0},
        {"<<>>:::<%%3>", 0},
        {"stray text<", 0},
    };
    for (const auto& c : cases) {
        State_t s;
        // The item under test stands between good ones, so both what came before and what follows
        // must survive. In the last value %3A decodes to a colon while %zz, not one of the written
        // escapes, stays as text.
        s.load(std::string("<s_on:1><s_Meter:3'4>") + c.item + "<s_PP:x%3Ay%zz.mid>");
        EXPECT_TRUE(s.on) << c.item;
        EXPECT_EQ(s.s_Meter, "3'4") << c.item;
        EXPECT_EQ(s.s_PP, "x:y%zz.mid") << c.item;
        EXPECT_TRUE(s.s_Style.empty()) << c.item;
        EXPECT_EQ(s.favChords.size(), c.chords) << c.item;
        EXPECT_EQ(s.treeState, "") << c.item;
        EXPECT_TRUE(s.valid) << c.item;
    }
}

TEST(LibraryFilterState, OlderTextsWithAPlainPercentReadUnchanged)
{
    State_t s;
    s.load("<s_PS:Pattern Library\\100% Funk\\><s_PP:%41.mid>");
    EXPECT_EQ(s.s_PS, "Pattern Library\\100% Funk\\");
    EXPECT_EQ(s.s_PP, "%41.mid");
}

TEST(LibraryFilterState, ClearKeepsTheFlagsButForgetsTheChoices)
{
    State_t s = Filled();
    s.treeState = "<ti:a:1:1>";
    s.currentIndex = 4;
    s.clear();
    EXPECT_TRUE(s.s_PS.empty() && s.s_Meter.empty() && s.treeState.empty() && s.favChords.empty());
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.currentIndex, -1);
    EXPECT_TRUE(s.on);
}

TEST(LooperControllerTools, PatternAddressesAreNormalisedFromThePatternLibraryOn)
{
    const struct {
        const char* style;
        const char* name;
        const char* outStyle;
        const char* outName;
    } cases[] = {
        {"/home/u/Loops/Pattern Library/Rock/Sub", "B_01.mid", "Pattern Library\\Rock\\Sub\\", "B_01.mid"},
        {"Pattern Library\\Rock\\", "Sub\\B.mid", "Pattern Library\\Rock\\Sub\\", "B.mid"},
        {"My Pattern Library Copy/Rock", "B.mid", "My Pattern Library Copy\\Rock\\", "B.mid"},
        {"User//Mine", "A.mid", "User\\Mine\\", "A.mid"},
        {"", "A.mid", "", "A.mid"},
        {"", "", "", ""},
        {"\\/", "", "", ""},
    };
    for (const auto& c : cases) {
        String style = c.style;
        String name = c.name;
        LooperControllerTools::normalizePatternStyleAndName(style, name);
        EXPECT_EQ(std::string(style.c_str()), c.outStyle) << c.style;
        EXPECT_EQ(std::string(name.c_str()), c.outName) << c.style;
    }
    EXPECT_EQ(std::string(LooperControllerTools::addPathSentinel("a/").c_str()), "a/");
    EXPECT_EQ(std::string(LooperControllerTools::addPathSentinel("a").c_str()), "a\\");
    EXPECT_EQ(std::string(LooperControllerTools::addPathSentinel("").c_str()), "");
}

TEST(ComboHelper, TempoEntriesGiveTheirRangesAndTheLabelAnyTempo)
{
    const int expected[][2]
        = {{-1, 1000}, {50, 90}, {90, 120}, {120, 150}, {150, 180}, {180, 220}, {220, 300}, {-1, 1000}};
    for (int i = 0; i < 8; ++i) {
        int low = 7;
        int high = 7;
        ComboHelper::values(ComboHelper::kTempo, i, low, high);
        EXPECT_EQ(low, expected[i][0]) << i;
        EXPECT_EQ(high, expected[i][1]) << i;
    }
    int low = 7;
    int high = 8;
    ComboHelper::values(ComboHelper::kMeter, 1, low, high);
    // A combo other than tempo leaves both outputs alone: 7 + 8 is 15.
    EXPECT_EQ(low + high, 15);

    ComboHelper h;
    h.add(ComboHelper::kMeter, "Meter");
    h.add(ComboHelper::kMeter, "3'4");
    // The tempo list is there without an add call; the meter list holds just the two entries
    // added, so indexes 2 and -1 give an empty string.
    EXPECT_EQ(h.comboString(ComboHelper::kTempo, 0), "- any -");
    EXPECT_EQ(h.comboString(ComboHelper::kTempo, 2), "90 - 120");
    EXPECT_EQ(h.comboString(ComboHelper::kMeter, 1), "3'4");
    EXPECT_EQ(h.comboString(ComboHelper::kMeter, 2), "");
    EXPECT_EQ(h.comboString(ComboHelper::kMeter, -1), "");
}
