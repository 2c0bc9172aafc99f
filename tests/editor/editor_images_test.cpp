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
        {"kbd", 800, 80, 1, 1},
        {"kbdPressed", 800, 80, 1, 1},
        {"kbd2", 800, 60, 1, 1},
        {"kbd2Pressed", 800, 60, 1, 1},
        {"ksLamps", 12, 14, 1, 2},
        {"finger", 66, 42, 1, 1}, // frames (2, 1) and (2, 2) are unused
        {"capo", 14, 94, 1, 1},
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
