// The tree's expand arrows: a 4 × 4 grid of frames. Row r is the arrow turned r thirds of
// the way from pointing right (collapsed) to pointing down (expanded); column 0 is the
// normal arrow, column 2 the one on a selected row of a focused tree, and columns 1 and 3
// repeat them.
#include "ImageRecipes.h"

KAVELIN_IMAGE(darkArrows, "dark-arrows.png", 48, 48)
{
    const int fw = width / 4;
    const int fh = height / 4;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const double grey = (column % 4 >= 2) ? 0.95 : 0.62;
            cairo_save(cr);
            cairo_translate(cr, column * fw + fw / 2.0, row * fh + fh / 2.0);
            cairo_rotate(cr, row * 3.14159265358979 / 6.0); // 0 to 90 degrees
            cairo_move_to(cr, -2.5, -4.0);
            cairo_line_to(cr, 3.5, 0.0);
            cairo_line_to(cr, -2.5, 4.0);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, grey, grey, grey);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }
}
