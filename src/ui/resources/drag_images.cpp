// The image a dragged pattern, chord or file shows under the pointer: a page with a note.
#include "ImageRecipes.h"

KAVELIN_IMAGE(midifile, "midifile.png", 32, 32)
{
    // The page with its folded corner.
    cairo_move_to(cr, 5.5, 1.5);
    cairo_line_to(cr, 20.5, 1.5);
    cairo_line_to(cr, 26.5, 7.5);
    cairo_line_to(cr, 26.5, 30.5);
    cairo_line_to(cr, 5.5, 30.5);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.97, 0.97, 0.95, 0.95);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.38);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_move_to(cr, 20.5, 1.5);
    cairo_line_to(cr, 20.5, 7.5);
    cairo_line_to(cr, 26.5, 7.5);
    cairo_stroke(cr);
    // A quaver: head, stem and flag.
    cairo_set_source_rgb(cr, 0.15, 0.35, 0.75);
    cairo_save(cr);
    cairo_translate(cr, 13, 23);
    cairo_scale(cr, 1.4, 1);
    cairo_arc(cr, 0, 0, 2.6, 0, 6.2832);
    cairo_restore(cr);
    cairo_fill(cr);
    cairo_rectangle(cr, 16, 11, 1.5, 12);
    cairo_fill(cr);
    cairo_move_to(cr, 17.5, 11);
    cairo_curve_to(cr, 19, 14, 22, 14, 21, 19);
    cairo_curve_to(cr, 20.5, 16, 19, 15.5, 17.5, 15);
    cairo_fill(cr);
}
