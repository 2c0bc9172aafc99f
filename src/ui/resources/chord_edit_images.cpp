// The chord editor's drop-down triangle, for its note fields and combos: two frames side
// by side, enabled on the left and dimmed on the right, each a small down-pointing
// triangle centred in its half, sized for the editor's 23-pixel fields.
#include "ImageRecipes.h"

KAVELIN_IMAGE(chordEditTriangle, "ce-combo-triangle.png", 16, 12)
{
    const double half = width / 2.0;
    for (int frame = 0; frame < 2; ++frame) {
        const double x = frame * half;
        cairo_move_to(cr, x + 1.5, 4);
        cairo_line_to(cr, x + half - 1.5, 4);
        cairo_line_to(cr, x + half / 2, 8.5);
        cairo_close_path(cr);
        if (frame == 0)
            cairo_set_source_rgb(cr, 0.85, 0.85, 0.87);
        else
            cairo_set_source_rgb(cr, 0.42, 0.42, 0.44);
        cairo_fill(cr);
    }
}
