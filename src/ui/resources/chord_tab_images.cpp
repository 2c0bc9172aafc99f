// The bulb strips of the chord-tab cells: one bulb wide, ten rows stacked, one per state.
// Row 0 lit without colour, 1 unlit, 2 disabled lit, 3 disabled unlit, 4 to 8 the fret
// colours (green, red, yellow, blue, orange), 9 unlit in a selected cell. The name gives
// bulb width x row height. Each bulb is a flat face in its row's colour with a darker
// rim, so its middle shows the exact colour.
#include "DrawingKit.h"
#include "ImageRecipes.h"

using namespace Zorvanta::images;

namespace {

struct Rgb {
    double r, g, b;
};

constexpr int kRows = 10;
constexpr Rgb kRowColors[kRows] = {
    {1.0, 1.0, 1.0}, // lit, no colour
    {0.50, 0.50, 0.50}, // unlit
    {0.72, 0.72, 0.72}, // disabled, lit
    {0.36, 0.36, 0.36}, // disabled, unlit
    {0 / 255.0, 200 / 255.0, 100 / 255.0},
    {224 / 255.0, 0.0, 0.0},
    {1.0, 1.0, 0.0},
    {128 / 255.0, 160 / 255.0, 1.0},
    {1.0, 128 / 255.0, 0.0},
    {0.30, 0.34, 0.42}, // unlit in a selected cell
};

void BulbStrip(cairo_t* cr, int width, int height)
{
    const int rh = height / kRows;
    for (int row = 0; row < kRows; ++row) {
        const Rgb c = kRowColors[row];
        const double y = row * rh;
        RoundedRect(cr, 0.5, y + 0.5, width - 1, rh - 1, rh > 8 ? 2.5 : 1.5);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgb(cr, c.r * 0.55, c.g * 0.55, c.b * 0.55);
        cairo_stroke(cr);
    }
}

} // namespace

KAVELIN_IMAGE(ctBulbs32x11, "ct-bulbs-32x11.png", 32, 110) { BulbStrip(cr, width, height); }
KAVELIN_IMAGE(ctBulbs21x8, "ct-bulbs-21x8.png", 21, 80) { BulbStrip(cr, width, height); }
KAVELIN_IMAGE(ctBulbs17x8, "ct-bulbs-17x8.png", 17, 80) { BulbStrip(cr, width, height); }
KAVELIN_IMAGE(ctBulbs26x8, "ct-bulbs-26x8.png", 26, 80) { BulbStrip(cr, width, height); }

// The chord-tab editor's panel: a dark fill and a light frame. The close mark is drawn
// by its button, so it shows on any background.
KAVELIN_IMAGE(ctBackground, "ct-background.png", 780, 343)
{
    cairo_pattern_t* panel = VerticalGradient(0, height, 0.20, 0.20, 0.21, 0.13, 0.13, 0.14);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_set_source(cr, panel);
    cairo_fill(cr);
    cairo_pattern_destroy(panel);
    // The header band behind the tab list and the chord editor.
    cairo_rectangle(cr, 4, 30, width - 8, 40);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.05);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.56);
    cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
    cairo_stroke(cr);
}
