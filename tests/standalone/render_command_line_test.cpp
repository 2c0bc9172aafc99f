#include "RenderCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using standalone::ParseRenderCommandLine;
using standalone::RenderCommandLine;

// Each option takes the next argument; the last given counts and the bank folder gets its
// "/". An unknown argument, a missing value and an empty one are refused with why.
TEST(RenderCommandLine, OptionsTakeTheirValuesAndAnUnknownArgumentOrMissingValueIsRefused)
{
    RenderCommandLine line;
    line.banks = "default/";
    std::string error;
    ASSERT_TRUE(ParseRenderCommandLine({"--out", "a.wav", "--midi", "s.mid", "--banks", "b", "--out", "c.wav"}, line, error));
    EXPECT_EQ(line.out, "c.wav");
    EXPECT_EQ(line.midi, "s.mid");
    EXPECT_EQ(line.banks, "b/");
    EXPECT_TRUE(error.empty());

    const struct {
        std::vector<std::string> args;
        const char* error;
    } refused[] = {
        {{"--bogus"}, "unknown argument \"--bogus\""},
        {{"--out"}, "--out needs a value"},
        {{"--midi", ""}, "--midi needs a value"},
        {{"in.mid"}, "unknown argument \"in.mid\""},
    };
    for (const auto& c : refused) {
        RenderCommandLine other;
        std::string why;
        EXPECT_FALSE(ParseRenderCommandLine(c.args, other, why));
        EXPECT_EQ(why, c.error);
    }
}
