#include "ui/FakeTextBackend.h"
#include "ui/GraphicsContext.h"
#include "ui/TestImage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace Zorvanta;
using kvtest::FakeTextBackend;
using kvtest::TestImage;

namespace {

// Text laid out with 6-pixel characters, ascent 9 and descent 3, in a 12-pixel font.
struct Layout : ::testing::Test {
    TestImage image = TestImage::Blank(200, 120);
    GraphicsContext gc {cairo_create(image.Surface()), Rect(0, 0, 200, 120), true};
    FakeTextBackend text;
    Ref<Font> font = Font::Create("Helvetica", 12.0f, Font::kRegular, Font::kPixels);

    void SetUp() override
    {
        gc.SetTextBackend(&text);
        gc.SetFont(font.get());
    }
};

} // namespace

TEST_F(Layout, EachAlignmentCodePlacesTheBaselineAsTheMetricsSay)
{
    struct Case {
        int flags;
        double x, y;
    };
    // Rectangle (10, 20, 100, 40); "abcd" is 24 wide; a = 9, d = 3, size 12.
    const Case cases[] = {
        {0, 10, 29}, {1, 48, 29}, {2, 86, 29}, {3, 10, 29}, // horizontal codes, top
        {4, 10, 43}, {8, 10, 57}, {12, 10, 20}, // vertical codes
        {1 | 4, 48, 43}, {2 | 8, 86, 57},
        {16, 10, 29}, {0x40, 10, 29}, // bits without a meaning change nothing
    };
    for (const Case& c : cases) {
        text.drawn.clear();
        gc.DrawString(Rect(10, 20, 100, 40), "abcd", -1, c.flags);
        ASSERT_EQ(text.drawn.size(), 1u) << c.flags;
        EXPECT_DOUBLE_EQ(text.drawn[0].x, c.x) << "flags " << c.flags;
        EXPECT_DOUBLE_EQ(text.drawn[0].y, c.y) << "flags " << c.flags;
    }
}

TEST_F(Layout, TheTwoLineFlagSplitsAtTheFirstSpaceOfTheSecondHalf)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        std::vector<double> baselines;
    };
    const Case cases[] = {
        {"hello big world", {"hello big", "world"}, {29, 49}}, // halves of height 20
        {"ab cdefghij", {"ab cdefghij"}, {29}}, // the only space lies in the first half
        {"abc", {"abc"}, {29}},
    };
    for (const Case& c : cases) {
        text.drawn.clear();
        gc.DrawString(Rect(10, 20, 100, 40), c.text, -1, 0x20);
        ASSERT_EQ(text.drawn.size(), c.lines.size()) << c.text;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(text.drawn[i].text, c.lines[i]);
            EXPECT_DOUBLE_EQ(text.drawn[i].y, c.baselines[i]);
        }
    }
}

TEST_F(Layout, ACentredTextWiderThanItsRectangleOverflowsOnBothSides)
{
    gc.DrawString(Rect(10, 20, 100, 40), "abcdefghijklmnopqrst", -1, 1); // 120 wide
    ASSERT_EQ(text.drawn.size(), 1u);
    EXPECT_DOUBLE_EQ(text.drawn[0].x, 0.0);
    EXPECT_FALSE(image.IsTransparent(5, 25)); // painted left of the rectangle
    EXPECT_FALSE(image.IsTransparent(115, 25)); // and right of it: only the clip cuts text
}

TEST_F(Layout, MeasuringTruncatesTheAdvanceAndTakesTheFontSizeAsHeight)
{
    EXPECT_EQ(gc.CalcStringDimentions("abcd", -1), Size(24, 12));
    EXPECT_EQ(gc.CalcStringDimentions("abcd", 2), Size(12, 12));
    EXPECT_EQ(gc.CalcStringRect("\xC3\xA9t\xC3\xA9", -1), Rect(0, 0, 18, 12)); // characters, not bytes
    Ref<Font> big = Font::Create("Helvetica", 30.0f, Font::kRegular, Font::kPixels);
    EXPECT_EQ(gc.CalcStringRect("ab", big.get(), -1).height, 30);
    EXPECT_EQ(gc.GetFont().get(), font.get()); // the font is selected back afterwards
}

TEST_F(Layout, InvalidOrCutUtf8NeverReachesTheBackend)
{
    gc.DrawStringAt(Point(0, 50), "a\xFF" "b", -1);
    gc.DrawStringAt(Point(0, 50), "x\xC3\xA9", 2); // the length cuts the é
    ASSERT_EQ(text.drawn.size(), 2u);
    EXPECT_EQ(text.drawn[0].text, "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(text.drawn[1].text, "x");
}

TEST_F(Layout, ARotatedFontTurnsTheLineAboutItsShiftedOrigin)
{
    Ref<Font> turned(new Font("Helvetica", 12.0f, 90.0f, Font::kRegular, Font::kPixels));
    gc.SetFont(turned.get());
    gc.DrawStringAt(Point(50, 60), "ab", -1);
    ASSERT_EQ(text.drawn.size(), 1u);
    // Shifted by (−2 × 12 / 3, −12) in the frame turned by 90°.
    EXPECT_NEAR(text.drawn[0].x, 62.0, 1e-9);
    EXPECT_NEAR(text.drawn[0].y, 52.0, 1e-9);
}

TEST_F(Layout, TheContextFontIsSetOnFirstUseAndTheTextColourApplies)
{
    GraphicsContext bare(cairo_create(image.Surface()), Rect(0, 0, 200, 120), true);
    bare.SetTextBackend(&text);
    Font* none = nullptr;
    bare.GetTool(none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(bare.GetFont()->FontFace(), "Helvetica"); // a default that is not kept
    bare.GetTool(none);
    EXPECT_EQ(none, nullptr);
    bare.SetTextColor(Color::Red);
    bare.DrawString(Rect(0, 0, 50, 20), "a", -1, 0);
    bare.GetTool(none);
    ASSERT_NE(none, nullptr); // drawing set the default font
    EXPECT_EQ(none->FontSize(), 10.0);
    EXPECT_EQ(text.drawn.back().color, Color::Red);
}
