// The editor root's neck picture: the fretboard pane finds frets and strings where its
// layout table says, so the picture must draw them there.
#include "editor/LayoutTables.h"
#include "ui/TestImage.h"

#include <gtest/gtest.h>

#include <string>

using kvtest::TestImage;
namespace Kavel = Zorvanta::Kavel;

namespace {

double Luma(const TestImage& image, int x, int y)
{
    const Zorvanta::Color c = image.ColorAt(x, y);
    return 0.3 * c.RedValue() + 0.59 * c.GreenValue() + 0.11 * c.BlueValue();
}

// The string's height at x, as the neck pane computes it.
double StringY(int s, double x)
{
    const double x0 = Kavel::fretPos[0], x1 = Kavel::fretPos[Kavel::numFrets - 1];
    return Kavel::stringPos[s] + (Kavel::stringUpPos[s] - Kavel::stringPos[s]) * (x - x0) / (x1 - x0);
}

} // namespace

TEST(EditorRootImages, TheNeckPictureDrawsEachFretAndStringOfTheLayoutTableWithinItsBand)
{
    const TestImage image = TestImage::Load(std::string(KAVELIN_UI_RESOURCES_DIR) + "bkgnd-kavel.png");
    ASSERT_FALSE(image.Empty());
    ASSERT_EQ(image.Width(), 800);
    const auto& d = Kavel::description;
    ASSERT_GE(image.Height(), d.bottom);
    // Each fret line, halfway between the two middle strings, is metal on dark wood: far
    // lighter than the wood a few pixels to its left.
    for (int f = 1; f < Kavel::numFrets; ++f) {
        SCOPED_TRACE(f);
        const int x = Kavel::fretPos[f];
        const int y = static_cast<int>((StringY(2, x) + StringY(3, x)) / 2 + 0.5);
        ASSERT_GT(y, d.top);
        ASSERT_LT(y, d.bottom);
        EXPECT_GT(Luma(image, x, y), 0.6);
        EXPECT_LT(Luma(image, x - 4, y), 0.3);
    }
    // Each string, between two fret lines, lights the pixel row of its height over the wood
    // just above it.
    for (int s = 0; s < d.strings; ++s) {
        for (int f : {1, 11, 21}) {
            SCOPED_TRACE(testing::Message() << "string " << s << " fret " << f);
            const int x = (Kavel::fretPos[f - 1] + Kavel::fretPos[f]) / 2 + 3;
            const int y = static_cast<int>(StringY(s, x) + 0.5);
            EXPECT_GT(Luma(image, x, y), Luma(image, x, y - 4) + 0.3);
        }
    }
}
