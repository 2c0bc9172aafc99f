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
