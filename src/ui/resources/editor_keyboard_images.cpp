// The on-screen keyboard and the fretboard's images: the keyboards at rest and with every
// key lit (the keyboard cuts a lit key's column out of the lit twin), the key-switch lamps
// (dark half above, lit half below), the finger frames and the capo.
//
// The keyboard's black keys follow the geometry its bands and hit test use: 50 white keys
// of 16 pixels, a black key from b + 3 to b + 13, where b is the boundary it straddles
// moved half a key (8 pixels) towards the key's own white neighbour.
#include "DrawingKit.h"
#include "ImageRecipes.h"

#include <cmath>

using namespace Zorvanta::images;

namespace {

constexpr int kWhiteKeys = 50;
constexpr int kKeys = 85;

bool IsBlack(int k)
{
    const int s = k % 12;
    return s == 1 || s == 3 || s == 6 || s == 8 || s == 10;
}

// The left edge of a black key's geometry for keys W pixels wide.
int BlackBase(int k, int W)
{
    const int s = k % 12;
    const int b = W * ((s + 1) / 2 + 7 * (k / 12));
    return (s == 6 || s == 8 || s == 10) ? b + W / 2 : b - W / 2;
}

// Key faces, top and bottom colours (red, green, blue).
struct KeyLook {
    double whiteTop[3], whiteBottom[3];
    double blackTop[3], blackBottom[3];
};

constexpr KeyLook kRest {{0.99, 0.99, 0.97}, {0.88, 0.88, 0.86}, {0.20, 0.20, 0.22}, {0.04, 0.04, 0.05}};
constexpr KeyLook kLit {{0.80, 0.90, 0.98}, {0.62, 0.78, 0.92}, {0.30, 0.42, 0.52}, {0.12, 0.22, 0.30}};

void Keys(cairo_t* cr, int width, int height, int blackHeight, const KeyLook& look)
{
    const int W = width / kWhiteKeys;
    for (int i = 0; i < kWhiteKeys; ++i) {
        const double x = i * W;
        cairo_pattern_t* face = VerticalGradient(0, height, look.whiteTop[0], look.whiteTop[1], look.whiteTop[2],
            look.whiteBottom[0], look.whiteBottom[1], look.whiteBottom[2]);
        cairo_rectangle(cr, x + 1, 0, W - 1, height - 1);
        cairo_set_source(cr, face);
        cairo_fill(cr);
        cairo_pattern_destroy(face);
        // The boundary line on column 0 of every key, which the hit test leaves out.
        cairo_rectangle(cr, x, 0, 1, height);
        cairo_set_source_rgb(cr, 0.42, 0.42, 0.44);
        cairo_fill(cr);
        // A soft shadow at the foot.
        cairo_rectangle(cr, x + 1, height - 4, W - 1, 3);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.10);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, 0, height - 1, width, 1);
    cairo_set_source_rgb(cr, 0.30, 0.30, 0.32);
    cairo_fill(cr);
    cairo_rectangle(cr, width - 1, 0, 1, height);
    cairo_fill(cr);

    for (int k = 0; k < kKeys; ++k) {
        if (!IsBlack(k))
            continue;
        const double x = BlackBase(k, W) + 3;
        cairo_pattern_t* face = VerticalGradient(0, blackHeight, look.blackTop[0], look.blackTop[1],
            look.blackTop[2], look.blackBottom[0], look.blackBottom[1], look.blackBottom[2]);
        cairo_rectangle(cr, x, 0, 10, blackHeight);
        cairo_set_source(cr, face);
        cairo_fill(cr);
        cairo_pattern_destroy(face);
        // The key's top face catches the light near its front.
        cairo_rectangle(cr, x + 2, blackHeight - 6, 6, 4);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
        cairo_fill(cr);
    }
}

// A lamp in a half of the image: dark above, lit below.
void Lamp(cairo_t* cr, double y, int width, int half, bool lit)
{
    const double cx = width / 2.0;
    const double cy = y + half / 2.0;
    const double r = std::min(width, half) / 2.0 - 0.5;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    if (lit)
        cairo_set_source_rgb(cr, 1.0, 0.42, 0.12);
    else
        cairo_set_source_rgb(cr, 0.32, 0.16, 0.12);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
    cairo_stroke(cr);
    if (lit) {
        // A glint up and left, clear of the middle.
        cairo_arc(cr, cx - r / 2, cy - r / 2, r / 4, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 0.9, 0.8);
        cairo_fill(cr);
    }
}

// One finger frame: a rounded marker in the style's colour; the second frame of a pulse
// pair is the same marker, dimmer and without the bright rim.
void Finger(cairo_t* cr, double x, double y, int w, int h, double r, double g, double b, bool struck)
{
    const double k = struck ? 1.0 : 0.72;
    RoundedRect(cr, x + 1.5, y + 1.5, w - 3, h - 3, (h - 3) / 2.0);
    cairo_pattern_t* face = VerticalGradient(y + 1, y + h - 1, std::min(1.0, r * k + 0.25), std::min(1.0, g * k + 0.25),
        std::min(1.0, b * k + 0.25), r * k * 0.7, g * k * 0.7, b * k * 0.7);
    cairo_set_source(cr, face);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(face);
    cairo_set_line_width(cr, struck ? 1.5 : 1.0);
    if (struck)
        cairo_set_source_rgb(cr, 1, 1, 1);
    else
        cairo_set_source_rgb(cr, r * 0.45, g * 0.45, b * 0.45);
    cairo_stroke(cr);
}

} // namespace

KAVELIN_IMAGE(kbd, "kbd.png", 800, 80) { Keys(cr, width, height, 47, kRest); }
KAVELIN_IMAGE(kbdPressed, "kbdPressed.png", 800, 80) { Keys(cr, width, height, 47, kLit); }
KAVELIN_IMAGE(kbd2, "kbd2.png", 800, 60) { Keys(cr, width, height, 38, kRest); }
KAVELIN_IMAGE(kbd2Pressed, "kbd2Pressed.png", 800, 60) { Keys(cr, width, height, 38, kLit); }

KAVELIN_IMAGE(ksLamps, "ksLamps.png", 12, 14)
{
    Lamp(cr, 0, width, height / 2, false);
    Lamp(cr, height / 2.0, width, height / 2, true);
}

// Frames (column, row): (0, 0) and (1, 0) the first style's pulse pair, (0, 1) and (1, 1)
// the second's, (0, 2) and (1, 2) the third's; (2, 0) the held note and the edit finger.
namespace {

void FingerGrid(cairo_t* cr, int width, int height)
{
    const int w = width / 3;
    const int h = height / 3;
    const double styles[3][3] = {{0.95, 0.78, 0.20}, {0.30, 0.75, 0.98}, {0.98, 0.40, 0.32}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column)
            Finger(cr, column * w, row * h, w, h, styles[row][0], styles[row][1], styles[row][2], column == 0);
    }
    Finger(cr, 2 * w, 0, w, h, 0.92, 0.92, 0.90, true);
}

} // namespace

KAVELIN_IMAGE(finger, "finger.png", 66, 42) { FingerGrid(cr, width, height); }
// The bank editor's neck: the same grid, its frames sized to the 13-14-pixel strings.
KAVELIN_IMAGE(fingerEdit, "fingerEdit.png", 66, 42) { FingerGrid(cr, width, height); }

// A bar across the strings, as high as the neck, with a rubber pad and a metal edge.
KAVELIN_IMAGE(capo, "capo.png", 14, 94)
{
    RoundedRect(cr, 1.5, 1.5, width - 3, height - 3, 3);
    cairo_pattern_t* body = cairo_pattern_create_linear(0, 0, width, 0);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.30, 0.31, 0.34);
    cairo_pattern_add_color_stop_rgb(body, 0.45, 0.78, 0.79, 0.82);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.25, 0.26, 0.28);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
    cairo_stroke(cr);
    cairo_rectangle(cr, 4, 6, width - 8, height - 12);
    cairo_set_source_rgb(cr, 0.10, 0.09, 0.09);
    cairo_fill(cr);
}
