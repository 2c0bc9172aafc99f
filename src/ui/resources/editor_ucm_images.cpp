// The user chord bank editor's images: its background with the neck drawn where the
// editor's fretboard description puts frets and strings, and the icon strips of its
// buttons (six frames stacked: normal, selected, disabled, then the same three pressed).
#include "DrawingKit.h"
#include "ImageRecipes.h"

#include <cmath>
#include <iterator>

using namespace Zorvanta::images;

namespace {

// The fretboard of "ucm-kavel.png", in the editor's coordinates.
constexpr int kFretX[] = {
    20, 64, 110, 154, 196, 235, 272, 306, 339, 370, 399, 426, 453, 477, 500, 522, 542, 562, 580, 597, 614, 629, 645};
constexpr int kStringY[] = {60, 73, 87, 100, 114, 127};
constexpr int kLeft = 4, kRight = 659, kTop = 53, kBottom = 135;

// The glyph colour of each frame.
struct Ink {
    double r, g, b;
    double dy; // pressed frames sit one pixel lower
};
constexpr Ink kInks[6] = {{0.86, 0.86, 0.84, 0}, {1.0, 0.82, 0.30, 0}, {0.42, 0.42, 0.42, 0}, {0.98, 0.98, 0.96, 1},
    {1.0, 0.90, 0.45, 1}, {0.42, 0.42, 0.42, 1}};

template <class Glyph>
void Strip(cairo_t* cr, int width, int height, Glyph glyph)
{
    const int h = height / 6;
    for (int frame = 0; frame < 6; ++frame) {
        const Ink& ink = kInks[frame];
        cairo_save(cr);
        cairo_rectangle(cr, 0, frame * h, width, h);
        cairo_clip(cr);
        cairo_translate(cr, 0, frame * h + ink.dy);
        cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
        cairo_set_line_width(cr, 1.5);
        glyph(cr, static_cast<double>(width), static_cast<double>(h));
        cairo_restore(cr);
    }
}

} // namespace

KAVELIN_IMAGE(ucmKavel, "ucm-kavel.png", 664, 442)
{
    cairo_pattern_t* panel = VerticalGradient(0, height, 0.19, 0.19, 0.20, 0.13, 0.13, 0.14);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_set_source(cr, panel);
    cairo_fill(cr);
    cairo_pattern_destroy(panel);

    // The neck: rosewood, frets of nickel, a bone nut, pearl dots, strings getting thicker
    // towards the bass.
    cairo_pattern_t* wood = VerticalGradient(kTop, kBottom, 0.30, 0.19, 0.12, 0.20, 0.12, 0.07);
    cairo_rectangle(cr, kLeft, kTop, kRight - kLeft, kBottom - kTop);
    cairo_set_source(cr, wood);
    cairo_fill(cr);
    cairo_pattern_destroy(wood);
    const int inlays[] = {3, 5, 7, 9, 15, 17, 19, 21};
    const double middle = (kStringY[2] + kStringY[3]) / 2.0;
    const auto dot = [cr](double x, double y) {
        cairo_arc(cr, x, y, 3.5, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 0.82, 0.80, 0.74);
        cairo_fill(cr);
    };
    for (int fret : inlays)
        dot((kFretX[fret - 1] + kFretX[fret]) / 2.0, middle);
    const double twelve = (kFretX[11] + kFretX[12]) / 2.0;
    dot(twelve, (kStringY[1] + kStringY[2]) / 2.0);
    dot(twelve, (kStringY[3] + kStringY[4]) / 2.0);
    for (size_t i = 0; i < std::size(kFretX); ++i) {
        const bool nut = i == 0;
        cairo_set_line_width(cr, nut ? 4 : 2);
        if (nut)
            cairo_set_source_rgb(cr, 0.90, 0.88, 0.80);
        else
            cairo_set_source_rgb(cr, 0.70, 0.71, 0.73);
        cairo_move_to(cr, kFretX[i] + 0.5, kTop);
        cairo_line_to(cr, kFretX[i] + 0.5, kBottom);
        cairo_stroke(cr);
    }
    for (size_t i = 0; i < std::size(kStringY); ++i) {
        cairo_set_line_width(cr, 1.0 + 0.3 * static_cast<double>(i));
        cairo_set_source_rgb(cr, 0.85, 0.84, 0.80);
        cairo_move_to(cr, kLeft, kStringY[i] + 0.5);
        cairo_line_to(cr, kRight, kStringY[i] + 0.5);
        cairo_stroke(cr);
    }
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.08, 0.06, 0.05);
    cairo_rectangle(cr, kLeft + 0.5, kTop + 0.5, kRight - kLeft - 1, kBottom - kTop - 1);
    cairo_stroke(cr);
}

// A disk: the body with a cut corner, the shutter at the top and the label below.
KAVELIN_IMAGE(ucmSave, "ucm-save.png", 20, 120)
{
    Strip(cr, width, height, [](cairo_t* c, double, double) {
        cairo_move_to(c, 3.5, 3.5);
        cairo_line_to(c, 14, 3.5);
        cairo_line_to(c, 16.5, 6);
        cairo_line_to(c, 16.5, 16.5);
        cairo_line_to(c, 3.5, 16.5);
        cairo_close_path(c);
        cairo_stroke(c);
        cairo_rectangle(c, 6.5, 3.5, 6, 4);
        cairo_fill(c);
        cairo_rectangle(c, 6, 11, 8, 5.5);
        cairo_stroke(c);
    });
}

// A bin: the lid with its handle, the body narrowing downwards, three ribs.
KAVELIN_IMAGE(ucmDelete, "ucm-delete.png", 20, 120)
{
    Strip(cr, width, height, [](cairo_t* c, double, double) {
        cairo_move_to(c, 3, 5.5);
        cairo_line_to(c, 17, 5.5);
        cairo_stroke(c);
        cairo_rectangle(c, 8, 3, 4, 2.5);
        cairo_stroke(c);
        cairo_move_to(c, 5, 7);
        cairo_line_to(c, 6, 17);
        cairo_line_to(c, 14, 17);
        cairo_line_to(c, 15, 7);
        cairo_stroke(c);
        cairo_set_line_width(c, 1);
        for (double x : {8.0, 10.0, 12.0}) {
            cairo_move_to(c, x, 9);
            cairo_line_to(c, x, 15);
        }
        cairo_stroke(c);
    });
}

// Three lines and a small drop-down triangle.
KAVELIN_IMAGE(ucmMenu, "ucm-menu.png", 20, 120)
{
    Strip(cr, width, height, [](cairo_t* c, double, double) {
        cairo_set_line_width(c, 2);
        for (double y : {5.0, 9.0, 13.0}) {
            cairo_move_to(c, 3, y);
            cairo_line_to(c, 12, y);
        }
        cairo_stroke(c);
        cairo_move_to(c, 13.5, 12);
        cairo_line_to(c, 18.5, 12);
        cairo_line_to(c, 16, 15.5);
        cairo_close_path(c);
        cairo_fill(c);
    });
}

// A play triangle.
KAVELIN_IMAGE(ucmPlay, "ucm-play.png", 20, 120)
{
    Strip(cr, width, height, [](cairo_t* c, double, double) {
        cairo_move_to(c, 6, 4);
        cairo_line_to(c, 16, 10);
        cairo_line_to(c, 6, 16);
        cairo_close_path(c);
        cairo_fill(c);
    });
}

// Auto-play, for the narrow button beside Play: a small triangle over a loop arrow.
KAVELIN_IMAGE(ucmPm, "ucm-pm.png", 13, 120)
{
    Strip(cr, width, height, [](cairo_t* c, double, double) {
        cairo_move_to(c, 4, 3);
        cairo_line_to(c, 10, 6.5);
        cairo_line_to(c, 4, 10);
        cairo_close_path(c);
        cairo_fill(c);
        cairo_set_line_width(c, 1.2);
        cairo_arc(c, 6.5, 14.5, 3.2, 0.3, 2 * M_PI - 0.6);
        cairo_stroke(c);
        cairo_move_to(c, 9.8, 11.2);
        cairo_line_to(c, 10.4, 14.4);
        cairo_line_to(c, 7.6, 13.2);
        cairo_close_path(c);
        cairo_fill(c);
    });
}
