#pragma once
// A painted ARGB32 image for the UI tests: pixel probes, PNG files, and the comparison
// with a golden PNG committed under tests/ui/golden.
//
// Golden images are compared per channel with a tolerance, and a small share of pixels
// may differ beyond it (edges of anti-aliased text move between library versions). Run
// with KAVELIN_UPDATE_GOLDEN=1 to write the current images as the new golden ones.

#include "ui/Color.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace Zorvanta {
class TextBackend;
}

namespace kvtest {

class TestImage {
public:
    TestImage() = default;
    // Takes a reference on surface (an ARGB32 image surface).
    explicit TestImage(cairo_surface_t* surface);
    TestImage(const TestImage& other);
    TestImage& operator=(const TestImage& other);
    ~TestImage();

    // A new image of that size, every pixel transparent.
    static TestImage Blank(int width, int height);
    // A PNG file; an empty image when it cannot be read.
    static TestImage Load(const std::string& path);

    bool Empty() const { return mSurface == nullptr; }
    int Width() const;
    int Height() const;
    cairo_surface_t* Surface() const { return mSurface; }

    // The pixel as 0xAARRGGBB, premultiplied as cairo keeps it; 0 outside the image.
    uint32_t Argb(int x, int y) const;
    // The pixel's colour, not premultiplied.
    Zorvanta::Color ColorAt(int x, int y) const;
    bool IsTransparent(int x, int y) const { return (Argb(x, y) >> 24) == 0; }
    // Pixels for which the test holds.
    int Count(const std::function<bool(uint32_t argb)>& test) const;
    int CountPainted() const
    {
        return Count([](uint32_t p) { return (p >> 24) != 0; });
    }

    bool WritePng(const std::string& path) const;

private:
    cairo_surface_t* mSurface = nullptr;
};

// The text backend of golden images: Pango over tests/ui/golden/fonts.conf (Liberation
// only, unhinted). GoldenFontsAvailable tells whether those fonts are installed; tests
// skip, saying so, when they are not.
bool GoldenFontsAvailable();
Zorvanta::TextBackend& GoldenFonts();

// Whether image matches the golden PNG tests/ui/golden/<name>.png. On a mismatch the
// image is written next to the temporary folder's <name>.actual.png and the message says
// where.
::testing::AssertionResult MatchesGolden(
    const TestImage& image, const std::string& name, int tolerance = 24, double maxDifferingShare = 0.003);

} // namespace kvtest
