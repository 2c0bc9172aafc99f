/*
 * Checks the naming rules that tie a bank file to a sampler and a sample rate: parsing a path,
 * matching a base against a tag, building names and profile keys, and picking fallback rates. The
 * functions are called directly on literal values, with no files on disk.
 */
#include "sampler/BankFileName.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zorvanta;

TEST(BankFileName, NamesAreReadFieldByField)
{
    // The failing rows each break one field: the extension, the count or kind of digits, or the
    // underscore. A .zvr file is expected to be reported as reduced, in either letter case. The
    // last two rows make sure that only the part after the final slash is read.
    struct Case {
        const char* path;
        bool accepted;
        const char* base;
        uint32_t rate;
        bool reduced;
    } cases[] = {
        {"/banks/Kavel4_0AC44.zvn", true, "Kavel4", 44100, false},
        {"/banks/Kavel4_0AC44.ZVN", true, "Kavel4", 44100, false},
        {"/banks/Kavel4_0bb80.zvr", true, "Kavel4", 48000, true}, // lower-case digits
        {"/banks/Kavel4_Extra_0AC44.zvn", true, "Kavel4_Extra", 44100, false},
        {"Kavel4_2EE00.Zvr", true, "Kavel4", 192000, true},
        {"/banks/Kavel4_0AC4.zvn", false, "", 0, false}, // four digits
        {"/banks/Kavel4_00AC44.zvn", false, "", 0, false}, // six digits
        {"/banks/Kavel4_0AG44.zvn", false, "", 0, false}, // not hexadecimal
        {"/banks/Kavel4_0AC44.zvx", false, "", 0, false},
        {"/banks/Kavel4_0AC44.zvnx", false, "", 0, false},
        {"/banks/Kavel4_0AC44", false, "", 0, false},
        {"/banks/Kavel40AC44.zvn", false, "", 0, false}, // no "_"
        {"/Kavel4_0AC44/bank.zvn", false, "", 0, false}, // the "_" is in a folder name
        {"/Kavel4_0BB80 backup/Kavel4_0AC44.zvn", true, "Kavel4", 44100, false},
    };
    for (const Case& c : cases) {
        BankFileName name;
        ASSERT_EQ(ParseBankFileName(c.path, &name), c.accepted) << c.path;
        if (!c.accepted)
            continue;
        EXPECT_STREQ(name.base, c.base) << c.path;
        EXPECT_EQ(name.rate, c.rate) << c.path;
        EXPECT_EQ(name.reduced, c.reduced) << c.path;
    }
    // Both pointers may be null: a null path is refused, and the next test passes no result to
    // fill.
    EXPECT_FALSE(ParseBankFileName(nullptr, nullptr));
}

TEST(BankFileName, NamesOfSixtyTwoCharactersOrMoreAreNotBanks)
{
    const std::string suffix = "_0AC44.zvn";
    // Padding brings the name to 61 characters: 7 for the prefix, 44 x's and 10 for the suffix.
    // The folder part does not count, and one more x in front makes 62, which is over the limit.
    const std::string longest = "Kavel4_" + std::string(61 - 7 - suffix.size(), 'x') + suffix;
    ASSERT_EQ(longest.size(), 61u);
    EXPECT_TRUE(ParseBankFileName(("/b/" + longest).c_str(), nullptr));
    EXPECT_FALSE(ParseBankFileName(("/b/x" + longest).c_str(), nullptr));
}

TEST(BankFileName, TheBankTagOwnsItsBaseAndTheBasesThatContinueWithAnUnderscore)
{
    EXPECT_TRUE(BaseHasBankTag("Kavel4", "Kavel4"));
    EXPECT_TRUE(BaseHasBankTag("kavel4", "Kavel4"));
    EXPECT_TRUE(BaseHasBankTag("Kavel4_Extra", "Kavel4"));
    EXPECT_FALSE(BaseHasBankTag("Kavel4Extra", "Kavel4"));
    EXPECT_FALSE(BaseHasBankTag("Kavel", "Kavel4"));
    // An empty or null tag matches nothing, rather than counting as a prefix of every base.
    EXPECT_FALSE(BaseHasBankTag("Kavel4", ""));
    EXPECT_FALSE(BaseHasBankTag("Kavel4", nullptr));
}

TEST(BankFileName, FileNamesCarryTheRateInFiveUpperCaseDigits)
{
    // 44100 is AC44 in hexadecimal, so a leading zero fills it up to five digits.
    EXPECT_STREQ(MakeBankFileName("Kavel4", 44100), "Kavel4_0AC44.zvn");
    EXPECT_STREQ(MakeBankFileName("Kavel4", 48000, true), "Kavel4_0BB80.zvr");
    EXPECT_STREQ(BankUseKey(44100, 48000), "BankUse_44100_on_48000");
}

TEST(BankFileName, TheRateTableGivesThreeChoicesPerFamilyAndNoneOutside)
{
    struct Case {
        int rate;
        int first, second, third;
    } cases[] = {
        {42150, 44100, 48000, 44100},
        {44100, 44100, 48000, 44100},
        {46049, 44100, 48000, 44100},
        {46050, 48000, 44100, 44100},
        {49950, 48000, 44100, 44100},
        {88200, 88200, 96000, 44100},
        {96000, 96000, 88200, 44100},
        {176400, 176400, 192000, 44100},
        {192000, 192000, 176400, 44100},
        {199800, 192000, 176400, 44100},
    };
    for (const Case& c : cases) {
        const RateChoice* row = FindRateChoice(c.rate);
        ASSERT_NE(row, nullptr) << c.rate;
        EXPECT_EQ(row->rates[0], c.first) << c.rate;
        EXPECT_EQ(row->rates[1], c.second) << c.rate;
        EXPECT_EQ(row->rates[2], c.third) << c.rate;
    }
    // These include values one step outside the accepted ranges, such as 42149 below 42150 and
    // 49951 above 49950, as well as rates far from them.
    for (int rate : {0, 22050, 42149, 49951, 50000, 84299, 99901, 168599, 199801, 384000})
        EXPECT_EQ(FindRateChoice(rate), nullptr) << rate;
}
