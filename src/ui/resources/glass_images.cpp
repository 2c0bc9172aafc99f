// The glass behind number editors and glass combos: its first and last 4 columns are the
// rounded ends, the columns between them repeat.
#include "DrawingKit.h"
#include "ImageRecipes.h"

using namespace Zorvanta::images;

KAVELIN_IMAGE(glass, "glass.png", 40, 20)
{
    RoundedRect(cr, 0.5, 0.5, width - 1, height - 1, 3.5);
    cairo_pattern_t* body = VerticalGradient(0, height, 0.86, 0.9, 0.92, 0.66, 0.72, 0.75);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.35, 0.38, 0.4);
    cairo_stroke(cr);
    // The shine on the upper half.
    RoundedRect(cr, 1.5, 1.5, width - 3, height / 2.0 - 1, 2.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_fill(cr);
}
