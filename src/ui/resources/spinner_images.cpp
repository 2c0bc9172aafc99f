// The spinner's arrows: a 2 × 2 grid, the up arrow in row 0 and the down arrow in row 1,
// active in column 0 and inactive in column 1.
#include "ImageRecipes.h"

KAVELIN_IMAGE(upDownArrows, "up-down-arrows.png", 18, 12)
{
    const int fw = width / 2;
    const int fh = height / 2;
    for (int column = 0; column < 2; ++column) {
        const double grey = column == 0 ? 0.16 : 0.62;
        for (int row = 0; row < 2; ++row) {
            const double x = column * fw;
            const double y = row * fh;
            if (row == 0) {
                cairo_move_to(cr, x + 1, y + fh - 1);
                cairo_line_to(cr, x + fw / 2.0, y + 1);
                cairo_line_to(cr, x + fw - 1, y + fh - 1);
            } else {
                cairo_move_to(cr, x + 1, y + 1);
                cairo_line_to(cr, x + fw / 2.0, y + fh - 1);
                cairo_line_to(cr, x + fw - 1, y + 1);
            }
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, grey, grey, grey);
            cairo_fill(cr);
        }
    }
}
