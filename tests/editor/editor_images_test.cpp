#include "ui/Bitmap.h"
#include "ui/TestImage.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <string>

using kvtest::TestImage;

namespace {

const std::string kFolder = KAVELIN_UI_RESOURCES_DIR;

// Whether any pixel of the rectangle is painted.
bool Painted(const TestImage& image, int x0, int y0, int w, int h)
{
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            if (!image.IsTransparent(x, y))
                return true;
        }
    }
    return false;
}

bool SameFrames(const TestImage& image, int ax, int ay, int bx, int by, int w, int h)
{
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (image.Argb(ax + x, ay + y) != image.Argb(bx + x, by + y))
                return false;
        }
    }
    return true;
}

} // namespace

// The widgets cut these images into frames by their sizes, so names and sizes bind.
TEST(EditorImages, EachImageHasItsNameSizeAndFramesAllDrawnAndDistinct)
{
    const struct {
        const char* name;
        int width, height;
        int across, down; // frames side by side and stacked
    } images[] = {
        {"check", 70, 14, 5, 1},
        {"radio", 84, 14, 6, 1},
        {"mode-tabs", 260, 30, 2, 1},
        {"combo-triangle", 18, 8, 2, 1},
        {"sm-btn-up-normal", 19, 19, 1, 1},
        {"sm-btn-up-pressed", 19, 19, 1, 1},
        {"sm-btn-dn-normal", 19, 19, 1, 1},
        {"sm-btn-dn-pressed", 19, 19, 1, 1},
        {"tech", 17, 17, 1, 1},
        {"song-play", 20, 96, 1, 6},
        {"song-stop", 20, 96, 1, 6},
        {"song-audition", 20, 96, 1, 6},
        {"song-undo", 20, 96, 1, 6},
        {"song-redo", 20, 96, 1, 6},
        {"song-load", 20, 96, 1, 6},
        {"song-save", 20, 96, 1, 6},
        {"song-settings", 20, 96, 1, 6},
        {"song-playlib", 20, 96, 1, 6},
        {"song-up", 20, 96, 1, 6},
        {"song-down", 20, 96, 1, 6},
        {"curves", 120, 28, 4, 1},
        {"curvesPressed", 120, 28, 4, 1},
        {"switch", 18, 72, 1, 4},
        {"kbd", 800, 80, 1, 1},
        {"kbdPressed", 800, 80, 1, 1},
        {"kbd2", 800, 60, 1, 1},
        {"kbd2Pressed", 800, 60, 1, 1},
        {"ksLamps", 12, 14, 1, 2},
        {"finger", 66, 42, 1, 1}, // frames (2, 1) and (2, 2) are unused
        {"capo", 14, 94, 1, 1},
        {"ct-bulbs-32x11", 32, 110, 1, 10},
        {"ct-bulbs-21x8", 21, 80, 1, 10},
        {"ct-bulbs-17x8", 17, 80, 1, 10},
        {"ct-bulbs-26x8", 26, 80, 1, 10},
        {"ct-background", 780, 343, 1, 1},
        {"logo-kavel", 180, 30, 1, 1},
        {"zv", 100, 28, 1, 1},
        {"plectrum", 18, 22, 1, 1},
        {"capo2", 16, 94, 1, 1},
        {"bkgnd-kavel", 800, 260, 1, 1},
        {"bkgnd-panel", 800, 330, 1, 1},
        {"display", 300, 112, 1, 1},
        {"about-kavel", 420, 260, 1, 1},
    };
    Zorvanta::UiResources::SetFolder(kFolder.c_str());
    for (const auto& i : images) {
        SCOPED_TRACE(i.name);
        // Only PNG files are written, so a name without its extension finds the PNG.
        EXPECT_FALSE(Zorvanta::UiResources::Exists((std::string(i.name) + ".bmp").c_str()));
        Zorvanta::Ref<Zorvanta::Bitmap> loaded = Zorvanta::CreateBitmap(i.name);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->Width(), i.width);
        EXPECT_EQ(loaded->Height(), i.height);

        const TestImage image = TestImage::Load(kFolder + i.name + ".png");
        ASSERT_FALSE(image.Empty());
        const int fw = i.width / i.across;
        const int fh = i.height / i.down;
        for (int f = 0; f < i.across * i.down; ++f) {
            const int x = (f % i.across) * fw;
            const int y = (f / i.across) * fh;
            EXPECT_TRUE(Painted(image, x, y, fw, fh)) << "frame " << f;
            for (int g = 0; g < f; ++g)
                EXPECT_FALSE(SameFrames(image, x, y, (g % i.across) * fw, (g / i.across) * fh, fw, fh))
                    << "frames " << g << " and " << f;
        }
    }
    Zorvanta::ClearBitmapCache();
    Zorvanta::UiResources::SetFolder(nullptr);
}

// The controller panel lights one cell by cutting it, with a pixel around it, from the
// pressed twin: both images hold the same cells, and only inside them do they differ.
TEST(EditorImages, ThePressedCurvesDifferFromTheNormalOnesOnlyInsideTheCells)
{
    const TestImage normal = TestImage::Load(kFolder + "curves.png");
    const TestImage pressed = TestImage::Load(kFolder + "curvesPressed.png");
    ASSERT_FALSE(normal.Empty());
    ASSERT_FALSE(pressed.Empty());
    constexpr int kCellX[] = {2, 32, 62, 92};
    for (int y = 0; y < 28; ++y) {
        for (int x = 0; x < 120; ++x) {
            bool inCell = false;
            for (int cx : kCellX)
                inCell = inCell || (x >= cx && x < cx + 26 && y >= 1 && y < 27);
            if (!inCell) {
                EXPECT_EQ(normal.Argb(x, y), pressed.Argb(x, y)) << x << "," << y;
            }
        }
    }
    for (int cx : kCellX) {
        bool differs = false;
        for (int y = 1; y < 27 && !differs; ++y) {
            for (int x = cx; x < cx + 26 && !differs; ++x)
                differs = normal.Argb(x, y) != pressed.Argb(x, y);
        }
        EXPECT_TRUE(differs) << "cell at " << cx;
    }
}

// Only PNG files are written, so the chord-tab editor's short icon names and the bank
// editor's names with ".png" load one and the same image.
TEST(EditorImages, TheIconNamesWithAndWithoutTheirExtensionGiveTheSameBitmap)
{
    Zorvanta::UiResources::SetFolder(kFolder.c_str());
    for (const char* name : {"ucm-save", "ucm-delete", "ucm-menu", "ct-background", "ct-bulbs-26x8"}) {
        SCOPED_TRACE(name);
        Zorvanta::Ref<Zorvanta::Bitmap> shortName = Zorvanta::CreateBitmap(name);
        Zorvanta::Ref<Zorvanta::Bitmap> longName = Zorvanta::CreateBitmap((std::string(name) + ".png").c_str());
        ASSERT_TRUE(shortName);
        ASSERT_TRUE(longName);
        EXPECT_EQ(shortName->Width(), longName->Width());
        EXPECT_EQ(shortName->Height(), longName->Height());
        // A short name is tried as ".bmp" first: there must be none to find instead.
        EXPECT_FALSE(Zorvanta::UiResources::Exists((std::string(name) + ".bmp").c_str()));
        EXPECT_TRUE(Zorvanta::UiResources::Exists((std::string(name) + ".png").c_str()));
    }
    Zorvanta::ClearBitmapCache();
    Zorvanta::UiResources::SetFolder(nullptr);
}
