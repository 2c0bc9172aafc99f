#include "editor/GraphicsPath.h"

#include "ui/GraphicsContext.h"
#include "ui/TestImage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Zorvanta;

namespace {

// The point at angle degrees (counter-clockwise on screen) and radius r about (cx, cy).
std::pair<float, float> At(float cx, float cy, float r, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return {static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy - r * std::sin(a))};
}

bool Inside(const GraphicsPath& path, std::pair<float, float> p) { return path.IsVisible(p.first, p.second); }

} // namespace

TEST(GraphicsPath, AnglesRunCounterClockwiseOnScreenSoASectorAboveTheCentreContainsOnlyItsOwnPoints)
{
    // 60° to 120° between radii 20 and 40 about (100, 100): above the centre on screen.
    const GraphicsPath sector = SectorPath(100, 100, 20, 40, 60, 120);
    EXPECT_TRUE(sector.IsVisible(100, 70)) << "straight above";
    EXPECT_FALSE(sector.IsVisible(100, 130)) << "straight below";
    EXPECT_TRUE(Inside(sector, At(100, 100, 30, 61)));
    EXPECT_TRUE(Inside(sector, At(100, 100, 30, 119)));
    EXPECT_FALSE(Inside(sector, At(100, 100, 30, 59)));
    EXPECT_FALSE(Inside(sector, At(100, 100, 30, 121)));
    EXPECT_FALSE(Inside(sector, At(100, 100, 19, 90)));
    EXPECT_FALSE(Inside(sector, At(100, 100, 41, 90)));

    // The same sector given clockwise (from 120° down to 60°) is the same shape.
    const GraphicsPath clockwise = SectorPath(100, 100, 20, 40, 120, 60);
    EXPECT_TRUE(clockwise.IsVisible(100, 70));
    EXPECT_FALSE(clockwise.IsVisible(100, 130));

    // Bounds come from the extents, and BoundingRect truncates them: the outer arc's
    // top at y 60, the inner arc's ends at y 100 - 20 sin 60°.
    RectF b;
    sector.GetBounds(&b);
    EXPECT_NEAR(b.y, 60.0f, 0.01f);
    EXPECT_NEAR(b.x, 80.0f, 0.01f);
    EXPECT_NEAR(b.width, 40.0f, 0.01f);
    EXPECT_NEAR(b.y + b.height, 100.0f - 20.0f * std::sin(std::numbers::pi_v<float> / 3), 0.01f);
    EXPECT_EQ(BoundingRect(sector), Rect(80, 60, 40, 22));
}

TEST(GraphicsPath, FiguresStayApartAndEllipsesAreClosedFiguresOfTheirOwn)
{
    // A cap: an arc through the top closed by its chord.
    GraphicsPath cap;
    cap.AddArc(RectF::AroundCentre(50, 50, 40), 30, 120);
    cap.CloseFigure();
    EXPECT_TRUE(cap.IsVisible(50, 15));
    EXPECT_FALSE(cap.IsVisible(50, 40)) << "below the chord through 30° and 150°";

    // Two caps in one path: the second is not joined to the first by a line.
    GraphicsPath both = cap;
    GraphicsPath bottom;
    bottom.AddArc(RectF::AroundCentre(50, 50, 40), -30, -120);
    bottom.CloseFigure();
    both.AddPath(bottom);
    EXPECT_TRUE(both.IsVisible(50, 15));
    EXPECT_TRUE(both.IsVisible(50, 85));
    EXPECT_FALSE(both.IsVisible(50, 50)) << "between the caps";
    EXPECT_FALSE(both.IsVisible(20, 50));

    // A ring: an ellipse with a circle the other way round inside it.
    GraphicsPath ring;
    ring.AddEllipse(RectF::AroundCentre(50, 50, 40));
    ring.AddArc(RectF::AroundCentre(50, 50, 20), 0, 360);
    ring.CloseFigure();
    EXPECT_TRUE(ring.IsVisible(50, 20));
    EXPECT_FALSE(ring.IsVisible(50, 50));
    EXPECT_FALSE(ring.IsVisible(50, 5));

    GraphicsPath empty;
    EXPECT_FALSE(empty.IsVisible(0, 0));
    EXPECT_EQ(BoundingRect(empty), Rect());
}

TEST(GraphicsPath, FillsAndOutlinesLandAtTheContextsOriginInsideItsClip)
{
    kvtest::TestImage image = kvtest::TestImage::Blank(60, 60);
    cairo_t* cr = cairo_create(image.Surface());
    {
        GraphicsContext gc(cr, Rect(0, 0, 40, 60));
        gc.SetOrigin(10, 10);
        GraphicsPath square;
        square.AddEllipse(RectF::AroundCentre(20, 20, 20));
        square.Fill(gc, Color(255, 0, 0));
        square.Outline(gc, Color(0, 0, 255));
    }
    cairo_destroy(cr);
    cairo_surface_flush(image.Surface());
    EXPECT_EQ(image.ColorAt(30, 30).R(), 255) << "the centre, moved by the origin";
    EXPECT_TRUE(image.IsTransparent(45, 30)) << "clipped at x 40";
    EXPECT_TRUE(image.IsTransparent(5, 30)) << "left of the moved ellipse";
    EXPECT_GT(image.ColorAt(30, 10).B(), 100) << "the outline at the top";
}
