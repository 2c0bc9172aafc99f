#pragma once
// Small cairo helpers the image recipes share.

#include <cairo.h>

#include <cmath>

namespace Zorvanta::images {

// A rounded rectangle path.
inline void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -1.5707963, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, 1.5707963);
    cairo_arc(cr, x + r, y + h - r, r, 1.5707963, 3.1415927);
    cairo_arc(cr, x + r, y + r, r, 3.1415927, 4.712389);
    cairo_close_path(cr);
}

// A vertical gradient from top (r, g, b) to bottom (r2, g2, b2), values 0..1.
inline cairo_pattern_t* VerticalGradient(double y0, double y1, double r, double g, double b, double r2, double g2,
    double b2)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, r, g, b);
    cairo_pattern_add_color_stop_rgb(p, 1, r2, g2, b2);
    return p;
}

// A bevelled face filling (x, y, w, h): a gradient body, a dark outline and a light
// inner edge on the lit side.
inline void BevelFace(cairo_t* cr, double x, double y, double w, double h, double top, double bottom, double tint_r,
    double tint_g, double tint_b)
{
    cairo_pattern_t* body = VerticalGradient(y, y + h, top * tint_r, top * tint_g, top * tint_b, bottom * tint_r,
        bottom * tint_g, bottom * tint_b);
    RoundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 3);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.22, 0.22, 0.24);
    cairo_stroke(cr);
    const bool lit = top > bottom;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_move_to(cr, x + 3, lit ? y + 1.5 : y + h - 1.5);
    cairo_line_to(cr, x + w - 3, lit ? y + 1.5 : y + h - 1.5);
    cairo_stroke(cr);
}

// A ball of radius r at (cx, cy) in (red, green, blue), with a highlight.
inline void Ball(cairo_t* cr, double cx, double cy, double r, double red, double green, double blue)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r / 3, cy - r / 3, r / 6, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(p, 0, red + (1 - red) * 0.7, green + (1 - green) * 0.7, blue + (1 - blue) * 0.7);
    cairo_pattern_add_color_stop_rgb(p, 1, red * 0.55, green * 0.55, blue * 0.55);
    cairo_arc(cr, cx, cy, r, 0, 6.2831853);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_stroke(cr);
}

// A gear centred at (cx, cy): `teeth` flat-topped teeth between the outer and inner radius
// and a hole; fill it with the even-odd rule.
inline void GearPath(cairo_t* cr, double cx, double cy, double outer, double inner, double hole, int teeth)
{
    for (int i = 0; i < teeth * 2; ++i) {
        // Each tooth is flat on top: two points at the outer radius, then two at the inner.
        const double a0 = (i - 0.5) * M_PI / teeth;
        const double a1 = (i + 0.5) * M_PI / teeth;
        const double r = i % 2 == 0 ? outer : inner;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a0), cy + r * std::sin(a0));
        else
            cairo_line_to(cr, cx + r * std::cos(a0), cy + r * std::sin(a0));
        cairo_line_to(cr, cx + r * std::cos(a1), cy + r * std::sin(a1));
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, cx, cy, hole, 2 * M_PI, 0);
    cairo_close_path(cr);
}

} // namespace Zorvanta::images
