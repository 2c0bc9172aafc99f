/*
 * Draws shapes, lines and bitmaps through a GraphicsContext into a small in-memory image and
 * checks single pixels and pixel counts. Each test builds one or more Canvas objects, draws, and
 * then reads the image back. Comparing the count of fully opaque pixels with the count of painted
 * ones shows whether any edge pixel was only partly covered.
 */
#include "ui/Bitmap.h"
#include "ui/FakeTextBackend.h"
#include "ui/GraphicsContext.h"
#include "ui/TestImage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace Zorvanta;
using kvtest::TestImage;

namespace {

// A context over a transparent w × h image, clipped to the whole image unless told.
struct Canvas {
    TestImage image;
    // Declared after the image because it is built on the image's surface, and members are
    // initialised in order of declaration.
    GraphicsContext gc;
    Canvas(int w, int h) : Canvas(w, h, Rect(0, 0, w, h)) {}
    Canvas(int w, int h, const Rect& clip)
        : image(TestImage::Blank(w, h)), gc(cairo_create(image.Surface()), clip, true)
    {
    }
    bool Opaque(int x, int y) const { return (image.Argb(x, y) >> 24) == 0xFF; }
    // Counts pixels with full alpha, so half-covered edge pixels are left out.
    int CountOpaque() const
    {
        return image.Count([](uint32_t p) { return (p >> 24) == 0xFF; });
    }
};

// A solid image of w × h, every pixel the colour argb.
Ref<Bitmap> Solid(int w, int h, uint32_t argb)
{
    TestImage image = TestImage::Blank(w, h);
    cairo_t* cr = cairo_create(image.Surface());
    // Cairo takes channels from 0 to 1, so each byte is divided by 255: 0xFFFF0000 becomes red 1,
    // green 0, blue 0, alpha 1.
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
        (argb >> 24) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return Ref<Bitmap>(new ImageBitmap(image.Surface(), "solid"));
}

} // namespace

TEST(DrawingPixels, AFilledRectangleCoversExactlyItsPixels)
{
    Canvas c(20, 20);
    c.gc.FillRect(Rect(0, 0, 10, 10), Color::Red);
    // Both counts are 10 × 10, so no pixel is half covered. The right edge is exclusive: x = 9 is
    // painted and x = 10 is not.
    EXPECT_EQ(c.image.CountPainted(), 100);
    EXPECT_EQ(c.CountOpaque(), 100);
    EXPECT_EQ(c.image.Argb(9, 9), 0xFFFF0000u);
    EXPECT_TRUE(c.image.IsTransparent(10, 9));
}

TEST(DrawingPixels, AnOutlinePaintsTheOutermostRingInside)
{
    Canvas c(20, 20);
    c.gc.DrawRect(Rect(2, 3, 10, 10)); // the default pen: black, one pixel
    // A ring one pixel wide inside 10 × 10 has 100 - 64 = 36 pixels. Its last corner is (2 + 10 -
    // 1, 3 + 10 - 1) = (11, 12).
    EXPECT_EQ(c.CountOpaque(), 36);
    EXPECT_EQ(c.image.CountPainted(), 36);
    EXPECT_TRUE(c.Opaque(2, 3));
    EXPECT_TRUE(c.Opaque(11, 12));
    EXPECT_TRUE(c.image.IsTransparent(3, 4));
    EXPECT_TRUE(c.image.IsTransparent(12, 3));
}

TEST(DrawingPixels, ALineLeavesOutItsEndPixelWhicheverWayItRuns)
{
    Canvas forward(20, 5), backward(20, 5);
    forward.gc.DrawLine(Point(0, 0), Point(10, 0));
    // Pixel 10 stays empty here too, although this line starts there; both directions paint 0 to
    // 9.
    backward.gc.DrawLine(Point(10, 0), Point(0, 0));
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(forward.image.Argb(x, 0), backward.image.Argb(x, 0)) << x;
    EXPECT_EQ(forward.CountOpaque(), 10);
    EXPECT_TRUE(forward.Opaque(0, 0));
    EXPECT_TRUE(forward.Opaque(9, 0));
    EXPECT_TRUE(forward.image.IsTransparent(10, 0));
    EXPECT_EQ(forward.image.CountPainted(), 10);
}

TEST(DrawingPixels, PolygonsNeedTwoPointsAndPolylinesAndOvalsStayInTheirBounds)
{
    Canvas c(30, 30);
    const Point one[] = {{5, 5}};
    c.gc.DrawPolygon(one, 1);
    c.gc.FillPolygon(one, 1);
    c.gc.DrawPolyline(one, 1);
    EXPECT_EQ(c.image.CountPainted(), 0);

    const Point two[] = {{2, 2}, {8, 2}};
    c.gc.DrawPolygon(two, 2); // there and back over the same pixels
    // Pixels 2 to 8 are 7, so both end points are painted, unlike a single line, which would leave
    // one out.
    EXPECT_EQ(c.CountOpaque(), 7);

    Canvas oval(30, 30);
    oval.gc.FillOval(Rect(5, 5, 10, 10), Color::Blue);
    EXPECT_TRUE(oval.Opaque(10, 10));
    EXPECT_TRUE(oval.image.IsTransparent(5, 5)); // the corner lies outside the ellipse
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            // The bounds cover 5 to 14 in both directions. The assertion stops at the first stray
            // pixel instead of reporting hundreds.
            if (x < 5 || x >= 15 || y < 5 || y >= 15) {
                ASSERT_TRUE(oval.image.IsTransparent(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(DrawingPixels, ShapesFollowTheRegionAndLinesItsBoundingBox)
{
    Region clip(Rect(0, 0, 5, 20));
    clip.Union(Region(Rect(10, 0, 5, 20)));
    // Starts with an empty clip, so whatever shows up comes from the region set next.
    Canvas c(20, 20, Rect());
    c.gc.SetClipping(clip);
    c.gc.FillRect(Rect(0, 0, 20, 10), Color::Green);
    EXPECT_TRUE(c.Opaque(4, 5));
    EXPECT_TRUE(c.image.IsTransparent(7, 5)); // the gap between the region's rectangles
    EXPECT_TRUE(c.Opaque(12, 5));
    EXPECT_TRUE(c.image.IsTransparent(17, 5)); // beyond the region

    // The bounding box runs from x = 0 to 14, so the line crosses the gap but stops before 16.
    c.gc.DrawLine(Point(0, 15), Point(20, 15), Color::Green);
    EXPECT_TRUE(c.Opaque(7, 15)); // the bounding box spans the gap
    EXPECT_TRUE(c.image.IsTransparent(16, 15));
    // Visible goes by the region itself: x 5 to 9 lies wholly in the gap, and one more column
    // reaches x = 10 in the second rectangle.
    EXPECT_FALSE(c.gc.Visible(Rect(5, 0, 5, 5)));
    EXPECT_TRUE(c.gc.Visible(Rect(5, 0, 6, 5)));
}

TEST(DrawingPixels, TheOriginMovesEverythingAndAnEmptyClipShowsNothing)
{
    Canvas c(20, 20);
    c.gc.SetOrigin(5, 6);
    // The 2 × 2 square lands on (5, 6) to (6, 7), four pixels in all.
    c.gc.FillRect(Rect(0, 0, 2, 2), Color::Black);
    EXPECT_TRUE(c.Opaque(5, 6));
    EXPECT_TRUE(c.Opaque(6, 7));
    EXPECT_EQ(c.image.CountPainted(), 4);
    EXPECT_FALSE(c.gc.Visible(Rect(15, 0, 5, 5))); // moved to 20: outside

    Canvas none(20, 20, Rect());
    none.gc.FillRect(Rect(0, 0, 20, 20), Color::Black);
    EXPECT_EQ(none.image.CountPainted(), 0);
}

TEST(DrawingBitmaps, ASourcePartlyOutsideTheImageDrawsOnlyWhatIsInside)
{
    Ref<Bitmap> bmp = Solid(4, 4, 0xFFFF0000);
    Canvas c(20, 20);
    c.gc.DrawBitmap(Point(10, 10), bmp.get(), Rect(2, 2, 6, 6)); // only 2 × 2 of it exists
    EXPECT_EQ(c.CountOpaque(), 4);
    EXPECT_TRUE(c.Opaque(10, 10));
    EXPECT_TRUE(c.Opaque(11, 11));
    EXPECT_TRUE(c.image.IsTransparent(12, 12));

    Canvas left(20, 20);
    // Source columns -2 to 1 map to 10 to 13. Columns 0 and 1 exist, so 12 and 13 are painted and
    // the image does not slide left to 10.
    left.gc.DrawBitmap(Point(10, 10), bmp.get(), Rect(-2, 0, 4, 1)); // the inside part keeps its place
    EXPECT_TRUE(left.image.IsTransparent(10, 10));
    EXPECT_TRUE(left.Opaque(12, 10));
    EXPECT_EQ(left.CountOpaque(), 2);
}

TEST(DrawingBitmaps, BlitsScaleOntoARectangleAndFadeWithAlpha)
{
    Ref<Bitmap> bmp = Solid(2, 2, 0xFF0000FF);
    Canvas scaled(20, 20);
    scaled.gc.DrawBitmap(Rect(4, 4, 8, 6), bmp.get());
    // 8 × 6 pixels, all opaque, so scaling a 2 × 2 image up leaves no faded border.
    EXPECT_EQ(scaled.CountOpaque(), 48);
    Canvas faded(20, 20);
    bmp->AlphaBlt(faded.gc, Point(0, 0), Rect(0, 0, 2, 2), 0.5f);
    // Half of 255 is 127.5, so rounding either way is accepted.
    EXPECT_NEAR(double(faded.image.Argb(1, 1) >> 24), 128.0, 1.0);
    Canvas none(20, 20);
    // A null bitmap is allowed and draws nothing.
    none.gc.DrawBitmap(Point(0, 0), nullptr);
    EXPECT_EQ(none.image.CountPainted(), 0);
}
