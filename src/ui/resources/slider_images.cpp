// Slider thumbs and slots. The thumbs are one frame each; the horizontal slot is cut in
// thirds (its middle third repeats), the vertical one is stretched.
#include "DrawingKit.h"
#include "ImageRecipes.h"

using namespace Zorvanta::images;

namespace {

void Thumb(cairo_t* cr, int width, int height, bool vertical)
{
    BevelFace(cr, 0, 0, width, height, 0.97, 0.7, 1, 1, 1);
    // Three grip lines across the thumb's middle.
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    for (int i = -1; i <= 1; ++i) {
        if (vertical) {
            cairo_move_to(cr, 4, height / 2.0 + 2 * i + 0.5);
            cairo_line_to(cr, width - 4, height / 2.0 + 2 * i + 0.5);
        } else {
            cairo_move_to(cr, width / 2.0 + 2 * i + 0.5, 4);
            cairo_line_to(cr, width / 2.0 + 2 * i + 0.5, height - 4);
        }
    }
    cairo_stroke(cr);
}

void Slot(cairo_t* cr, int width, int height)
{
    RoundedRect(cr, 0.5, 0.5, width - 1, height - 1, 2);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.32);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.13);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

} // namespace

KAVELIN_IMAGE(sliderThumb, "sliderThumb.png", 11, 18) { Thumb(cr, width, height, false); }

KAVELIN_IMAGE(sliderThumbH, "sliderThumbH.png", 11, 18) { Thumb(cr, width, height, false); }

KAVELIN_IMAGE(sliderThumbV, "sliderThumbV.png", 18, 11) { Thumb(cr, width, height, true); }

KAVELIN_IMAGE(sliderSlotH, "sliderSlotH.png", 30, 6) { Slot(cr, width, height); }

KAVELIN_IMAGE(sliderSlotV, "sliderSlotV.png", 6, 30) { Slot(cr, width, height); }
