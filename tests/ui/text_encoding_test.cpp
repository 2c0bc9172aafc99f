#include "ui/TextEncoding.h"

#include <gtest/gtest.h>

using namespace Zorvanta;

TEST(TextEncoding, MacRomanAndUtf8ConvertBothWays)
{
    struct Case {
        const char* roman;
        const char* utf8;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\x8E", "\xC3\xA9"}, // é
        {"\xA5", "\xE2\x80\xA2"}, // bullet
        {"\xDB", "\xE2\x82\xAC"}, // euro sign
        {"C\xA9 \xF0", "C\xC2\xA9 \xEF\xA3\xBF"}, // © and the Apple mark
        {"\xFF", "\xCB\x87"}, // caron
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(MacRomanToUtf8(c.roman).c_str(), c.utf8);
        EXPECT_STREQ(Utf8ToMacRoman(c.utf8).c_str(), c.roman);
    }
    EXPECT_STREQ(Utf8ToMacRoman("\xE4\xB8\xAD!").c_str(), "?!"); // not in Mac OS Roman
    EXPECT_STREQ(Utf8ToMacRoman("a\xFF" "b").c_str(), "a?b");
    EXPECT_STREQ(MacRomanToUtf8("\x8E\x8E", 1).c_str(), "\xC3\xA9");
}

TEST(TextEncoding, CleaningReplacesInvalidSequencesAndDropsACutCharacter)
{
    struct Case {
        const char* in;
        int length;
        const char* out;
    };
    const Case cases[] = {
        {"ok", -1, "ok"},
        {"a\x80z", -1, "a\xEF\xBF\xBDz"}, // a lone continuation byte
        {"\xC0\xAF", -1, "\xEF\xBF\xBD\xEF\xBF\xBD"}, // an overlong form
        {"\xED\xA0\x80", -1, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
        {"\xE2\x82x", -1, "\xEF\xBF\xBDx"}, // a sequence broken by a plain byte
        {"\xE2\x82\xAC", 2, ""}, // the length cuts the euro sign
        {"ab\xE2\x82\xAC", 4, "ab"},
        {"ab", 10, "ab"}, // a text ends at its zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanUtf8(c.in, c.length), c.out) << c.in;
    EXPECT_EQ(CleanUtf8(nullptr, 5), "");
    EXPECT_EQ(Utf8Length("\xC3\xA9t\xE2\x82\xAC"), 3);
}
