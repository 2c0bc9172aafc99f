/*
 * Checks colour arithmetic and then the process-wide palette, colorTable. The palette fills itself
 * on the first read after clear(), from built-in defaults and an optional resource file in the
 * UiResources folder, and then applies fallbacks for entries still undefined. A test must
 * therefore write its resource before the first get_color.
 */
#include "ui/ColorTable.h"
#include "ui/UiResources.h"
#include "ui/ImageFiles.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zorvanta;

TEST(Color, ComponentsClampRoundAndMix)
{
    Color c;
    // Out-of-range components are clamped: 300 becomes 1.0 and -5 becomes 0.
    c.SetRGB(300, -5, 128);
    EXPECT_FLOAT_EQ(c.RedValue(), 1.0f);
    EXPECT_FLOAT_EQ(c.GreenValue(), 0.0f);
    EXPECT_FLOAT_EQ(c.BlueValue(), 128.0f / 255.0f);
    EXPECT_EQ(c.B(), 128);

    Color white = Color::White;
    // The fraction is the share of the colour itself: 1 × 0.25 + 0 × 0.75 = 0.25.
    white.MixWithColor(Color::Black, 0.25f);
    EXPECT_FLOAT_EQ(white.RedValue(), 0.25f);
    EXPECT_FLOAT_EQ(white.BlueValue(), 0.25f);
    EXPECT_FLOAT_EQ(white.AlphaValue(), 1.0f);

    const Color grey(100, 100, 100);
    EXPECT_EQ(grey.CopyWithBrightness(0.5f).R(), 50);
    EXPECT_EQ(grey.R(), 100); // the copy, not the original
    Color bright = grey;
    bright.MultiplyBrightness(3.0f); // not clamped: the low eight bits of 300
    EXPECT_FLOAT_EQ(bright.RedValue(), 300.0f / 255.0f);
    // The component is held as a float above 1, and only the integer reading wraps: 300 - 256 =
    // 44.
    EXPECT_EQ(bright.R(), 300 & 0xFF);
    EXPECT_EQ(Color::Magenta, Color(255, 0, 255));
}

namespace {

// The process palette over a fresh resource folder, emptied before and after.
struct PaletteFixture : ::testing::Test {
    kvtest::TempDir dir;
    void SetUp() override
    {
        UiResources::SetFolder(dir.path().c_str());
        // The palette outlives each test, so it is emptied to make the next read load from this
        // folder.
        colorTable.clear();
    }
    void TearDown() override
    {
        colorTable.clear();
        UiResources::SetFolder(nullptr);
    }
    void Resource(const std::string& bytes) { kvtest::WriteFileBytes(dir.file("Clr!300"), bytes); }
};

} // namespace

TEST_F(PaletteFixture, TheDefaultsApplyWithFallbacksAndIndexZeroForTheRest)
{
    EXPECT_EQ(colorTable.get_color(15), Color::White);
    EXPECT_EQ(colorTable.get_color(11), Color(68, 68, 68));
    EXPECT_EQ(colorTable.get_color(12), Color(52, 52, 52));
    EXPECT_EQ(colorTable.get_color(13), Color(102, 102, 102));
    EXPECT_EQ(colorTable.get_color(14), Color(26, 26, 26)); // has a default of its own
    EXPECT_EQ(colorTable.get_color(5), colorTable.get_color(1));
    // An undefined index, even a negative one, gives the colour at index 0.
    EXPECT_EQ(colorTable.get_color(-3), Color::White);
}

TEST_F(PaletteFixture, AResourceOverridesAndAddsEntriesBeforeTheFallbacks)
{
    // Each entry is an index followed by red, green and blue.
    Resource(kvtest::PaletteFile(1, {{3, 10, 20, 30}, {40, 0x1FF, 0, 0}, {11, 1, 2, 3}}));
    EXPECT_EQ(colorTable.get_color(3), Color(10, 20, 30));
    EXPECT_EQ(colorTable.get_color(40), Color(255, 0, 0)); // low eight bits
    EXPECT_EQ(colorTable.get_color(11), Color(1, 2, 3)); // defined: no fallback
    EXPECT_EQ(colorTable.get_color(1), Color(153, 153, 153));
}

TEST_F(PaletteFixture, AResourceOfAnotherVersionOrDamagedIsIgnored)
{
    // The last case gives its length explicitly, since a string built from the literal alone would
    // stop at the zero byte and be empty.
    for (const std::string& bad : {kvtest::PaletteFile(2, {{3, 1, 1, 1}}), kvtest::PaletteFile(1, {{3, 1, 1, 1}}, 5), std::string("\x00", 1)}) {
        colorTable.clear();
        Resource(bad);
        EXPECT_EQ(colorTable.get_color(3), Color(68, 68, 68));
    }
}

TEST_F(PaletteFixture, ASetColorBeforeTheFirstReadKeepsTheResourceUnread)
{
    Resource(kvtest::PaletteFile(1, {{3, 10, 20, 30}}));
    // Setting an entry on an empty palette counts as filling it, so neither the resource nor the
    // defaults are loaded afterwards.
    colorTable.set_color(50, Color(1, 2, 3));
    EXPECT_EQ(colorTable.get_color(50), Color(1, 2, 3));
    EXPECT_FALSE(colorTable.has_color(3));
    EXPECT_EQ(colorTable.get_color(3), Color()); // nor index 0: black
}
