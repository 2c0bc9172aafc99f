// The image that dims part of a panel (FadePane): an even translucent dark, which stays
// clean when stretched to any size.
#include "ImageRecipes.h"

KAVELIN_IMAGE(fade, "fade.png", 8, 8)
{
    cairo_set_source_rgba(cr, 0.05, 0.05, 0.07, 0.6);
    cairo_paint(cr);
}
