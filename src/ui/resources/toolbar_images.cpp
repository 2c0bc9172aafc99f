// The standalone program's toolbar: the preferences button's image, a gear drawn dark
// grey on a clear ground.
#include "DrawingKit.h"
#include "ImageRecipes.h"

using namespace Zorvanta::images;

KAVELIN_IMAGE(tb7, "tb7.png", 24, 24)
{
    GearPath(cr, width / 2.0, height / 2.0, width * 0.46, width * 0.34, width * 0.14, 8);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgb(cr, 0.28, 0.28, 0.30);
    cairo_fill(cr);
}
