// The velocity-curve pictures of the MIDI-controller panel (four cells of 26 × 26, the
// pressed twin lit) and the humaniser's power switch (four 18-high frames stacked:
// selected, selected and pressed, not selected, not selected and pressed).
#include "DrawingKit.h"
#include "ImageRecipes.h"

#include <cmath>

using namespace Zorvanta::images;

namespace {

constexpr int kCellX[4] = {2, 32, 62, 92};
constexpr int kCellY = 1;
constexpr int kCell = 26;

// The curves on 0..1: linear, convex, concave, S.
double CurveAt(int curve, double t)
{
    switch (curve) {
    case 1: return 1 - (1 - t) * (1 - t);
    case 2: return t * t;
    case 3: return t * t * (3 - 2 * t);
    default: return t;
    }
}

void CurveCell(cairo_t* cr, int curve, bool lit)
{
    const double x = kCellX[curve];
    const double y = kCellY;
    RoundedRect(cr, x + 0.5, y + 0.5, kCell - 1, kCell - 1, 3);
    cairo_pattern_t* body = lit ? VerticalGradient(y, y + kCell, 0.30, 0.34, 0.30, 0.16, 0.20, 0.16)
                                : VerticalGradient(y, y + kCell, 0.24, 0.24, 0.26, 0.14, 0.14, 0.16);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    cairo_set_line_width(cr, 1);
    if (lit)
        cairo_set_source_rgb(cr, 0.55, 0.92, 0.45);
    else
        cairo_set_source_rgb(cr, 0.42, 0.42, 0.46);
    cairo_stroke(cr);

    // Axes, then the curve from the bottom-left corner to the top-right one.
    const double left = x + 5, bottom = y + kCell - 5, span = kCell - 10;
    cairo_set_source_rgba(cr, 1, 1, 1, lit ? 0.30 : 0.18);
    cairo_move_to(cr, left, y + 4);
    cairo_line_to(cr, left, bottom);
    cairo_line_to(cr, x + kCell - 4, bottom);
    cairo_stroke(cr);

    for (int i = 0; i <= 32; ++i) {
        const double t = i / 32.0;
        const double px = left + t * span;
        const double py = bottom - CurveAt(curve, t) * span;
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (lit)
        cairo_set_source_rgb(cr, 0.70, 1.0, 0.60);
    else
        cairo_set_source_rgb(cr, 0.78, 0.78, 0.80);
    cairo_stroke(cr);
}

void Curves(cairo_t* cr, bool lit)
{
    for (int c = 0; c < 4; ++c)
        CurveCell(cr, c, lit);
}

// One 18 × 18 switch frame at y: a round face and the power symbol.
void SwitchFrame(cairo_t* cr, double y, bool on, bool pressed)
{
    const double c = 9;
    cairo_arc(cr, c, y + c, 8, 0, 2 * M_PI);
    cairo_pattern_t* face = pressed ? VerticalGradient(y + 1, y + 17, 0.16, 0.16, 0.18, 0.30, 0.30, 0.32)
                                    : VerticalGradient(y + 1, y + 17, 0.38, 0.38, 0.40, 0.20, 0.20, 0.22);
    cairo_set_source(cr, face);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(face);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.10, 0.10, 0.12);
    cairo_stroke(cr);

    if (on) {
        cairo_pattern_t* glow = cairo_pattern_create_radial(c, y + c, 1, c, y + c, 8);
        cairo_pattern_add_color_stop_rgba(glow, 0, 0.45, 1.0, 0.35, 0.55);
        cairo_pattern_add_color_stop_rgba(glow, 1, 0.45, 1.0, 0.35, 0.0);
        cairo_arc(cr, c, y + c, 7.5, 0, 2 * M_PI);
        cairo_set_source(cr, glow);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
        cairo_set_source_rgb(cr, 0.62, 1.0, 0.50);
    } else {
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.58);
    }
    // The power symbol: a ring open at the top and a bar through the gap.
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c, y + c + 0.5, 4.5, -M_PI / 2 + 0.75, 3 * M_PI / 2 - 0.75);
    cairo_stroke(cr);
    cairo_move_to(cr, c, y + 3.5);
    cairo_line_to(cr, c, y + c);
    cairo_stroke(cr);
}

} // namespace

KAVELIN_IMAGE(curves, "curves.png", 120, 28) { Curves(cr, false); }

KAVELIN_IMAGE(curvesPressed, "curvesPressed.png", 120, 28) { Curves(cr, true); }

KAVELIN_IMAGE(humanizeSwitch, "switch.png", 18, 72)
{
    SwitchFrame(cr, 0, true, false);
    SwitchFrame(cr, 18, true, true);
    SwitchFrame(cr, 36, false, false);
    SwitchFrame(cr, 54, false, true);
}
