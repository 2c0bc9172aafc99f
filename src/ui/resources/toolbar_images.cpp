// The standalone program's toolbar: the preferences button's image, a gear drawn dark
// grey on a clear ground.
#include "ImageRecipes.h"

#include <cmath>

KAVELIN_IMAGE(tb7, "tb7.png", 24, 24)
{
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double outer = width * 0.46;
    const double inner = width * 0.34;
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth * 2; ++i) {
        // Each tooth is flat on top: two points at the outer radius, then two at the inner.
        const double a0 = (i - 0.5) * M_PI / kTeeth;
        const double a1 = (i + 0.5) * M_PI / kTeeth;
        const double r = i % 2 == 0 ? outer : inner;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a0), cy + r * std::sin(a0));
        else
            cairo_line_to(cr, cx + r * std::cos(a0), cy + r * std::sin(a0));
        cairo_line_to(cr, cx + r * std::cos(a1), cy + r * std::sin(a1));
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, cx, cy, width * 0.14, 2 * M_PI, 0);
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgb(cr, 0.28, 0.28, 0.30);
    cairo_fill(cr);
}
