// The editor root's images: the product's wordmark and the maker's, the display window,
// the neck and top background (its frets and strings where the editor's neck pane looks
// for them), the panel behind the mode bar, the areas and the keyboard, the capo of this
// neck, the pick slider's plectrum and the about picture.
#include "DrawingKit.h"
#include "ImageRecipes.h"

#include "editor/KavelNeck.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace Zorvanta::images;
namespace neck = Zorvanta::KavelNeck;

namespace {

constexpr int kFretPos[] = {KAVEL_NECK_FRET_POS};
constexpr int kStringPos[] = {KAVEL_NECK_STRING_POS};
constexpr int kStringUpPos[] = {KAVEL_NECK_STRING_UP_POS};
static_assert(std::size(kFretPos) == neck::kFrets && std::size(kStringPos) == neck::kStrings);

// Text centred on (cx, baseline y) with a soft shadow.
void CentredText(cairo_t* cr, const char* text, double cx, double y, double size, bool bold)
{
    cairo_select_font_face(
        cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, y);
    cairo_text_path(cr, text);
}

// Fills the current path with a vertical gold gradient over a dark drop shadow.
void GoldFill(cairo_t* cr, double y0, double y1)
{
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_save(cr);
    cairo_translate(cr, 1, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(gold, 0, 1.0, 0.93, 0.66);
    cairo_pattern_add_color_stop_rgb(gold, 0.5, 0.90, 0.68, 0.26);
    cairo_pattern_add_color_stop_rgb(gold, 1, 0.62, 0.42, 0.12);
    cairo_set_source(cr, gold);
    cairo_fill(cr);
    cairo_pattern_destroy(gold);
}

// Brushed dark metal over (x, y, w, h): a gradient and fine horizontal grain.
void BrushedMetal(cairo_t* cr, double x, double y, double w, double h, double top, double bottom)
{
    cairo_pattern_t* body = VerticalGradient(y, y + h, top, top, top * 1.05, bottom, bottom, bottom * 1.05);
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    cairo_set_line_width(cr, 1);
    for (int line = 0; line < static_cast<int>(h); line += 3) {
        cairo_set_source_rgba(cr, 1, 1, 1, line % 2 ? 0.025 : 0.045);
        cairo_move_to(cr, x, y + line + 0.5);
        cairo_line_to(cr, x + w, y + line + 0.5);
        cairo_stroke(cr);
    }
}

// A string's height at x: linear from the nut's height to the last fret line's.
double StringY(int s, double x)
{
    const double x0 = kFretPos[0], x1 = kFretPos[neck::kFrets - 1];
    return kStringPos[s] + (kStringUpPos[s] - kStringPos[s]) * (x - x0) / (x1 - x0);
}

// The neck's edges follow the outer strings, 6 pixels outside them.
double EdgeY(bool top, double x)
{
    return top ? StringY(0, x) - 6 : StringY(neck::kStrings - 1, x) + 6;
}

void NeckPath(cairo_t* cr, double left, double right)
{
    cairo_move_to(cr, left, EdgeY(true, left));
    cairo_line_to(cr, right, EdgeY(true, right));
    cairo_line_to(cr, right, EdgeY(false, right));
    cairo_line_to(cr, left, EdgeY(false, left));
    cairo_close_path(cr);
}

void Neck(cairo_t* cr)
{
    const double left = neck::kLeft, right = neck::kRight;
    // The body beyond the neck's end: a dark sunburst edge under the last frets.
    cairo_pattern_t* body = cairo_pattern_create_radial(800, 208, 20, 800, 208, 190);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.55, 0.30, 0.10);
    cairo_pattern_add_color_stop_rgb(body, 0.7, 0.30, 0.13, 0.05);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.09, 0.05, 0.03);
    cairo_rectangle(cr, 600, neck::kTop, 200, neck::kBottom - neck::kTop);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);

    // Rosewood, darker at the edges.
    NeckPath(cr, left, right);
    cairo_pattern_t* wood = VerticalGradient(neck::kTop, neck::kBottom, 0.24, 0.14, 0.08, 0.17, 0.09, 0.05);
    cairo_set_source(cr, wood);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(wood);
    cairo_set_source_rgba(cr, 0.95, 0.88, 0.72, 0.7); // binding
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);

    // Pearl dots between the fret lines; two at the twelfth.
    const int dots[] = {3, 5, 7, 9, 12, 15, 17, 19, 21};
    for (int fret : dots) {
        const double cx = (kFretPos[fret - 1] + kFretPos[fret]) / 2.0;
        const double mid = (StringY(2, cx) + StringY(3, cx)) / 2;
        const double r = std::max(2.5, (kFretPos[fret] - kFretPos[fret - 1]) / 9.0);
        const double rows[2] = {fret == 12 ? (StringY(0, cx) + StringY(1, cx)) / 2 : mid,
            fret == 12 ? (StringY(4, cx) + StringY(5, cx)) / 2 : mid};
        for (int k = 0; k < (fret == 12 ? 2 : 1); ++k) {
            cairo_arc(cr, cx, rows[k], r, 0, 2 * M_PI);
            cairo_set_source_rgb(cr, 0.88, 0.86, 0.80);
            cairo_fill(cr);
        }
    }

    // The nut (bone) on the first line, then nickel frets with a bright core.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_rectangle(cr, kFretPos[0] - 3, EdgeY(true, kFretPos[0]), 5, EdgeY(false, kFretPos[0]) - EdgeY(true, kFretPos[0]));
    cairo_set_source_rgb(cr, 0.93, 0.90, 0.80);
    cairo_fill(cr);
    for (int f = 1; f < neck::kFrets; ++f) {
        const double x = kFretPos[f] + 0.5;
        cairo_move_to(cr, x, EdgeY(true, x));
        cairo_line_to(cr, x, EdgeY(false, x));
        cairo_set_line_width(cr, 3);
        cairo_set_source_rgb(cr, 0.42, 0.42, 0.44);
        cairo_stroke(cr);
        cairo_move_to(cr, x, EdgeY(true, x));
        cairo_line_to(cr, x, EdgeY(false, x));
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgb(cr, 0.86, 0.86, 0.88);
        cairo_stroke(cr);
    }

    // The strings from the band's left edge to its right, thicker towards the bass, each
    // with a shadow below.
    for (int s = 0; s < neck::kStrings; ++s) {
        const double width = 1.1 + 0.3 * s;
        for (int pass = 0; pass < 2; ++pass) {
            // On the pixel row the pane takes for the string's height; the shadow below.
            const double dy = pass == 0 ? 2.0 : 0.5;
            cairo_move_to(cr, left, StringY(s, left) + dy);
            cairo_line_to(cr, right, StringY(s, right) + dy);
            cairo_set_line_width(cr, width);
            if (pass == 0)
                cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
            else if (s < 2)
                cairo_set_source_rgb(cr, 0.90, 0.90, 0.92);
            else
                cairo_set_source_rgb(cr, 0.86, 0.76, 0.55); // wound
            cairo_stroke(cr);
        }
    }
}

} // namespace

KAVELIN_IMAGE(logoKavel, "logo-kavel.png", 180, 30)
{
    CentredText(cr, "KAVELIN", width / 2.0, 24, 24, true);
    GoldFill(cr, 4, 26);
}

KAVELIN_IMAGE(makerLogo, "zv.png", 100, 28)
{
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0.85, 0.66, 0.30, 0.8);
    cairo_move_to(cr, 8, 6.5);
    cairo_line_to(cr, width - 8, 6.5);
    cairo_stroke(cr);
    CentredText(cr, "ZORVANTA", width / 2.0, 20, 11, true);
    cairo_set_source_rgb(cr, 0.78, 0.78, 0.76);
    cairo_fill(cr);
}

// The top of the editor: brushed metal above the neck, the neck in its band.
KAVELIN_IMAGE(bkgndKavel, "bkgnd-kavel.png", 800, 260)
{
    BrushedMetal(cr, 0, 0, width, neck::kTop, 0.24, 0.15);
    cairo_set_source_rgb(cr, 0.07, 0.05, 0.04);
    cairo_rectangle(cr, 0, neck::kTop, width, height - neck::kTop);
    cairo_fill(cr);
    Neck(cr);
    // A thin gold rule where the metal meets the neck.
    cairo_set_source_rgba(cr, 0.85, 0.66, 0.30, 0.55);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 0, neck::kTop - 0.5);
    cairo_line_to(cr, width, neck::kTop - 0.5);
    cairo_stroke(cr);
}

// Below the neck: the mode bar's bed at 6, the areas' well from 40 and the keyboard's bed
// at the bottom (an 80-pixel keyboard 5 above the edge).
KAVELIN_IMAGE(bkgndPanel, "bkgnd-panel.png", 800, 330)
{
    BrushedMetal(cr, 0, 0, width, height, 0.20, 0.12);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    RoundedRect(cr, 5.5, 4.5, width - 11, 37, 4);
    cairo_fill(cr);
    cairo_pattern_t* well = VerticalGradient(40, height - 90, 0.10, 0.10, 0.11, 0.14, 0.14, 0.15);
    RoundedRect(cr, 5.5, 40.5, width - 11, height - 40 - 92, 3);
    cairo_set_source(cr, well);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(well);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
    cairo_rectangle(cr, 0, height - 88, width, 88);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.85, 0.66, 0.30, 0.55);
    cairo_move_to(cr, 0, height - 88.5);
    cairo_line_to(cr, width, height - 88.5);
    cairo_stroke(cr);
}

// The display window: a bezel round a dark blue-green screen at (10, 10, 280, 92).
KAVELIN_IMAGE(display, "display.png", 300, 112)
{
    BevelFace(cr, 0, 0, width, height, 0.30, 0.12, 1, 1, 1.04);
    cairo_pattern_t* screen = VerticalGradient(10, 102, 0.05, 0.14, 0.16, 0.02, 0.07, 0.08);
    RoundedRect(cr, 9.5, 9.5, 281, 93, 3);
    cairo_set_source(cr, screen);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(screen);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 0.6, 1, 0.95, 0.05); // glass sheen
    cairo_rectangle(cr, 11, 11, 278, 30);
    cairo_fill(cr);
}

// This neck's capo: a bar as high as the neck pane with a rubber pad over the strings.
KAVELIN_IMAGE(capo2, "capo2.png", 16, 94)
{
    const double top = StringY(0, kFretPos[0]) - 6 - neck::kTop - 8;
    const double bottom = StringY(neck::kStrings - 1, kFretPos[neck::kFrets - 1]) + 6 - neck::kTop + 6;
    RoundedRect(cr, 1.5, std::max(1.5, top), width - 3, std::min(height - 1.5, bottom) - std::max(1.5, top), 4);
    cairo_pattern_t* metal = cairo_pattern_create_linear(0, 0, width, 0);
    cairo_pattern_add_color_stop_rgb(metal, 0, 0.25, 0.26, 0.29);
    cairo_pattern_add_color_stop_rgb(metal, 0.45, 0.86, 0.86, 0.88);
    cairo_pattern_add_color_stop_rgb(metal, 1, 0.22, 0.23, 0.25);
    cairo_set_source(cr, metal);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(metal);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_rectangle(cr, 5, std::max(1.5, top) + 8, width - 10, std::min(height - 1.5, bottom) - std::max(1.5, top) - 16);
    cairo_set_source_rgb(cr, 0.12, 0.10, 0.10);
    cairo_fill(cr);
}

// The pick-position slider's thumb, one frame: a tortoiseshell plectrum, point down.
KAVELIN_IMAGE(plectrum, "plectrum.png", 18, 22)
{
    const double w = width, h = height;
    cairo_move_to(cr, w / 2, h - 1);
    cairo_curve_to(cr, 1, h * 0.55, 0.5, 1, w / 2, 1.5);
    cairo_curve_to(cr, w - 0.5, 1, w - 1, h * 0.55, w / 2, h - 1);
    cairo_close_path(cr);
    cairo_pattern_t* shell = cairo_pattern_create_radial(w * 0.35, h * 0.3, 1, w / 2, h / 2, h * 0.7);
    cairo_pattern_add_color_stop_rgb(shell, 0, 0.98, 0.72, 0.32);
    cairo_pattern_add_color_stop_rgb(shell, 0.6, 0.72, 0.36, 0.10);
    cairo_pattern_add_color_stop_rgb(shell, 1, 0.40, 0.16, 0.05);
    cairo_set_source(cr, shell);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(shell);
    cairo_set_source_rgba(cr, 0.15, 0.06, 0.02, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// The about picture: the wordmark, what it is and who made it, and how to close it.
KAVELIN_IMAGE(aboutKavel, "about-kavel.png", 420, 260)
{
    BrushedMetal(cr, 0, 0, width, height, 0.26, 0.12);
    cairo_set_source_rgba(cr, 0.85, 0.66, 0.30, 0.8);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 1, 1, width - 2, height - 2);
    cairo_stroke(cr);
    CentredText(cr, "KAVELIN", width / 2.0, 92, 52, true);
    GoldFill(cr, 48, 96);
    CentredText(cr, "Sample-based virtual guitar", width / 2.0, 130, 16, false);
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.86);
    cairo_fill(cr);
    CentredText(cr, "ZORVANTA", width / 2.0, 190, 14, true);
    cairo_set_source_rgb(cr, 0.78, 0.78, 0.76);
    cairo_fill(cr);
    CentredText(cr, "Click to close", width / 2.0, 238, 11, false);
    cairo_set_source_rgba(cr, 0.78, 0.78, 0.76, 0.7);
    cairo_fill(cr);
}
