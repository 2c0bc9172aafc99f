// The event view's hint while no pattern is chosen: an arrow up to the library button
// beside empty note rows drawn dashed, on the view's own background.
#include "DrawingKit.h"
#include "ImageRecipes.h"

using namespace Zorvanta::images;

KAVELIN_IMAGE(selectPattern, "select-pattern.png", 96, 40)
{
    RoundedRect(cr, 0.5, 0.5, width - 1, height - 1, 4);
    cairo_set_source_rgba(cr, 0.87, 0.87, 0.67, 0.9);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.47, 0.47, 0.40);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    // An arrow pointing up and to the left, where the library opens.
    cairo_set_source_rgb(cr, 0.33, 0.33, 0.22);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 26, 31);
    cairo_line_to(cr, 10, 12);
    cairo_stroke(cr);
    cairo_move_to(cr, 6, 7);
    cairo_line_to(cr, 17, 9);
    cairo_line_to(cr, 9, 17);
    cairo_close_path(cr);
    cairo_fill(cr);

    // Three empty note bars in the fill colours of the first key groups, dashed.
    const double inks[3][3] = {{0.33, 0.67, 0.27}, {0.67, 0.27, 0.20}, {0.67, 0.60, 0.33}};
    const double dash[] = {3, 2};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1.5);
    for (int i = 0; i < 3; ++i) {
        cairo_set_source_rgb(cr, inks[i][0], inks[i][1], inks[i][2]);
        cairo_rectangle(cr, 38 + 16 * i, 26.5 - 8 * i, 20, 6);
        cairo_stroke(cr);
    }
    cairo_set_dash(cr, nullptr, 0, 0);
}
