// The editor's small widget images: the check and radio marks (equal frames side by side),
// the mode tabs (selected face on the left), the combo arrow (enabled on the left) and the
// small library buttons with an up or down arrow, and the settings gear.
#include "DrawingKit.h"
#include "ImageRecipes.h"

#include <cmath>

using namespace Zorvanta::images;

namespace {

// How a mark frame looks: the face's gradient, the outline and the tick or dot colour.
struct MarkLook {
    double top, bottom; // face greys
    double outline;
    double mark; // grey of the tick or dot, 0 for none
    double markR, markG, markB;
};

constexpr MarkLook kEmpty {0.36, 0.24, 0.62, 0, 0, 0, 0};
constexpr MarkLook kPressed {0.20, 0.30, 0.78, 0, 0, 0, 0};
constexpr MarkLook kDisabled {0.24, 0.22, 0.36, 0, 0, 0, 0};
constexpr MarkLook kMarked {0.36, 0.24, 0.62, 1, 0.55, 0.92, 0.45};
constexpr MarkLook kPressedMarked {0.20, 0.30, 0.78, 1, 0.70, 1.0, 0.60};
constexpr MarkLook kDisabledMarked {0.24, 0.22, 0.36, 1, 0.45, 0.45, 0.45};

void Face(cairo_t* cr, const MarkLook& look, double y0, double y1)
{
    cairo_pattern_t* body
        = VerticalGradient(y0, y1, look.top, look.top, look.top, look.bottom, look.bottom, look.bottom);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, look.outline, look.outline, look.outline);
    cairo_stroke(cr);
}

// A box of side `size` at x, with a tick when the look has one.
void CheckFrame(cairo_t* cr, double x, int size, const MarkLook& look)
{
    const double inset = 1.5;
    RoundedRect(cr, x + inset, inset, size - 2 * inset, size - 2 * inset, 2);
    Face(cr, look, inset, size - inset);
    if (look.mark == 0)
        return;
    cairo_set_source_rgb(cr, look.markR, look.markG, look.markB);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, x + size * 0.27, size * 0.52);
    cairo_line_to(cr, x + size * 0.44, size * 0.70);
    cairo_line_to(cr, x + size * 0.75, size * 0.30);
    cairo_stroke(cr);
}

// A round mark of diameter `size` at x, with a dot when the look has one.
void RadioFrame(cairo_t* cr, double x, int size, const MarkLook& look)
{
    const double c = size / 2.0;
    cairo_arc(cr, x + c, c, c - 1.5, 0, 2 * M_PI);
    Face(cr, look, 1.5, size - 1.5);
    if (look.mark == 0)
        return;
    cairo_arc(cr, x + c, c, size * 0.19, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, look.markR, look.markG, look.markB);
    cairo_fill(cr);
}

// A triangle pointing up (or down) centred in (x, y, w, h).
void Arrow(cairo_t* cr, double x, double y, double w, double h, bool up)
{
    const double tipY = up ? y : y + h;
    const double baseY = up ? y + h : y;
    cairo_move_to(cr, x, baseY);
    cairo_line_to(cr, x + w, baseY);
    cairo_line_to(cr, x + w / 2, tipY);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void SmallButton(cairo_t* cr, int width, int height, bool up, bool pressed)
{
    if (pressed)
        BevelFace(cr, 0, 0, width, height, 0.22, 0.36, 1, 1, 1);
    else
        BevelFace(cr, 0, 0, width, height, 0.46, 0.28, 1, 1, 1);
    const double shift = pressed ? 1 : 0;
    cairo_set_source_rgb(cr, pressed ? 0.95 : 0.82, pressed ? 0.95 : 0.82, pressed ? 0.95 : 0.82);
    Arrow(cr, 5 + shift, 7 + shift, width - 10, 5, up);
}

} // namespace

// 0 empty box, 1 ticked, 2 pressed, 3 disabled, 4 disabled and ticked.
KAVELIN_IMAGE(check, "check.png", 70, 14)
{
    const MarkLook frames[] = {kEmpty, kMarked, kPressed, kDisabled, kDisabledMarked};
    const int size = width / 5;
    for (int i = 0; i < 5; ++i)
        CheckFrame(cr, i * size, size, frames[i]);
}

// 0 empty, 1 pressed, 2 disabled, 3 dot, 4 pressed dot, 5 disabled dot.
KAVELIN_IMAGE(radio, "radio.png", 84, 14)
{
    const MarkLook frames[] = {kEmpty, kPressed, kDisabled, kMarked, kPressedMarked, kDisabledMarked};
    const int size = width / 6;
    for (int i = 0; i < 6; ++i)
        RadioFrame(cr, i * size, size, frames[i]);
}

// Selected tab (left) and unselected tab (right), each 130 × 30, rounded at the top.
KAVELIN_IMAGE(modeTabs, "mode-tabs.png", 260, 30)
{
    const double w = width / 2.0;
    for (int i = 0; i < 2; ++i) {
        const double x = i * w;
        const bool selected = i == 0;
        const double r = 5;
        cairo_new_sub_path(cr);
        cairo_move_to(cr, x + 0.5, height);
        cairo_arc(cr, x + 0.5 + r, 0.5 + r, r, M_PI, 1.5 * M_PI);
        cairo_arc(cr, x + w - 0.5 - r, 0.5 + r, r, 1.5 * M_PI, 2 * M_PI);
        cairo_line_to(cr, x + w - 0.5, height);
        cairo_close_path(cr);
        cairo_pattern_t* body = selected ? VerticalGradient(0, height, 0.44, 0.44, 0.46, 0.30, 0.30, 0.32)
                                         : VerticalGradient(0, height, 0.24, 0.24, 0.26, 0.17, 0.17, 0.18);
        cairo_set_source(cr, body);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(body);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgb(cr, 0.10, 0.10, 0.11);
        cairo_stroke(cr);
        if (selected) {
            // A lit edge along the top marks the chosen mode.
            cairo_set_source_rgb(cr, 0.95, 0.62, 0.20);
            cairo_rectangle(cr, x + 4, 1, w - 8, 2);
            cairo_fill(cr);
        }
    }
}

// A small down arrow: enabled (left), disabled (right).
KAVELIN_IMAGE(comboTriangle, "combo-triangle.png", 18, 8)
{
    const double w = width / 2.0;
    cairo_set_source_rgb(cr, 0.80, 0.80, 0.80);
    Arrow(cr, 1.5, 1.5, w - 3, height - 3, false);
    cairo_set_source_rgb(cr, 0.38, 0.38, 0.38);
    Arrow(cr, w + 1.5, 1.5, w - 3, height - 3, false);
}

KAVELIN_IMAGE(smBtnUpNormal, "sm-btn-up-normal.png", 19, 19)
{
    SmallButton(cr, width, height, true, false);
}
KAVELIN_IMAGE(smBtnUpPressed, "sm-btn-up-pressed.png", 19, 19)
{
    SmallButton(cr, width, height, true, true);
}
KAVELIN_IMAGE(smBtnDnNormal, "sm-btn-dn-normal.png", 19, 19)
{
    SmallButton(cr, width, height, false, false);
}
KAVELIN_IMAGE(smBtnDnPressed, "sm-btn-dn-pressed.png", 19, 19)
{
    SmallButton(cr, width, height, false, true);
}

// The settings gear: eight teeth round a wheel with a hole, dark grey with a light rim,
// centred in the 29 × 33 settings button.
KAVELIN_IMAGE(tech, "tech.png", 17, 17)
{
    const double c = width / 2.0;
    const int teeth = 8;
    const double outer = c - 0.5, inner = c - 3.0, hole = 2.4;
    cairo_new_path(cr);
    for (int i = 0; i < teeth; ++i) {
        const double a = i * 2 * M_PI / teeth;
        const double half = M_PI / teeth * 0.55;
        cairo_arc(cr, c, c, inner, a - M_PI / teeth + half, a - half);
        cairo_line_to(cr, c + outer * std::cos(a - half * 0.7), c + outer * std::sin(a - half * 0.7));
        cairo_line_to(cr, c + outer * std::cos(a + half * 0.7), c + outer * std::sin(a + half * 0.7));
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, c, c, hole, 2 * M_PI, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_pattern_t* body = VerticalGradient(0, height, 0.52, 0.54, 0.58, 0.26, 0.27, 0.30);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    cairo_set_line_width(cr, 0.8);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
    cairo_stroke(cr);
}
