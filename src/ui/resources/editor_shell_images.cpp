// The editor shell's images: the macro-mode selector's four state strips (six mode names,
// each in a 131-pixel slice, the last 132), the small slider thumbs of the sampler panels
// (two frames side by side, the second while sliding), the sampler panels' background
// tile, the accent panel and the wah-wah mode panels.
#include "DrawingKit.h"
#include "ImageRecipes.h"

using namespace Zorvanta::images;

namespace {

// The macro modes, in the selector's order.
constexpr const char* kModeNames[] = {"MIDI", "Pattern", "Song", "Joystick", "Guitar", "Direct"};
constexpr int kModes = 6;

void MacroStrip(cairo_t* cr, int width, int height, bool on, bool pushed)
{
    const int slice = width / kModes;
    for (int k = 0; k < kModes; ++k) {
        const int x = k * slice;
        const int w = k == kModes - 1 ? width - x : slice;
        const double top = on ? (pushed ? 0.62 : 0.78) : (pushed ? 0.30 : 0.40);
        const double bottom = on ? (pushed ? 0.78 : 0.55) : (pushed ? 0.40 : 0.22);
        if (on)
            BevelFace(cr, x, 0, w, height, top, bottom, 1.0, 0.78, 0.42);
        else
            BevelFace(cr, x, 0, w, height, top, bottom, 1, 1, 1);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 13);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, kModeNames[k], &ext);
        const double tx = x + (w - ext.width) / 2 - ext.x_bearing + (pushed ? 1 : 0);
        const double ty = (height - ext.height) / 2 - ext.y_bearing + (pushed ? 1 : 0);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
        cairo_move_to(cr, tx + 1, ty + 1);
        cairo_show_text(cr, kModeNames[k]);
        if (on)
            cairo_set_source_rgb(cr, 0.12, 0.08, 0.02);
        else
            cairo_set_source_rgb(cr, 0.86, 0.86, 0.86);
        cairo_move_to(cr, tx, ty);
        cairo_show_text(cr, kModeNames[k]);
    }
}

// One thumb frame at x; the sliding frame is lit.
void ThumbFrame(cairo_t* cr, double x, int w, int h, bool vertical, bool sliding)
{
    if (sliding)
        BevelFace(cr, x, 0, w, h, 1.0, 0.8, 1.0, 0.86, 0.55);
    else
        BevelFace(cr, x, 0, w, h, 0.92, 0.62, 1, 1, 1);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    if (vertical) {
        cairo_move_to(cr, x + 3, h / 2.0 + 0.5);
        cairo_line_to(cr, x + w - 3, h / 2.0 + 0.5);
    } else {
        cairo_move_to(cr, x + w / 2.0 + 0.5, 3);
        cairo_line_to(cr, x + w / 2.0 + 0.5, h - 3);
    }
    cairo_stroke(cr);
}

void Thumbs(cairo_t* cr, int width, int height, bool vertical)
{
    const int frame = width / 2;
    ThumbFrame(cr, 0, frame, height, vertical, false);
    ThumbFrame(cr, frame, frame, height, vertical, true);
}

// A recessed panel face with a thin light rim.
void PanelFace(cairo_t* cr, int width, int height, double top, double bottom)
{
    cairo_pattern_t* body = VerticalGradient(0, height, top, top, top * 1.04, bottom, bottom, bottom * 1.04);
    RoundedRect(cr, 0.5, 0.5, width - 1, height - 1, 4);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_stroke(cr);
}

// A wah-wah mode panel: the face and a faint pedal curve behind the controls.
void WahPanel(cairo_t* cr, int width, int height, double r, double g, double b)
{
    PanelFace(cr, width, height, 0.27, 0.17);
    cairo_set_source_rgba(cr, r, g, b, 0.35);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 6, height - 10);
    cairo_curve_to(cr, width * 0.3, height - 12, width * 0.45, 12, width - 8, 10);
    cairo_stroke(cr);
}

} // namespace

KAVELIN_IMAGE(macroOff, "macromodes-v4-off.png", 786, 34) { MacroStrip(cr, width, height, false, false); }
KAVELIN_IMAGE(macroOn, "macromodes-v4-on.png", 786, 34) { MacroStrip(cr, width, height, true, false); }
KAVELIN_IMAGE(macroOffPushed, "macromodes-v4-off-pushed.png", 786, 34) { MacroStrip(cr, width, height, false, true); }
KAVELIN_IMAGE(macroOnPushed, "macromodes-v4-on-pushed.png", 786, 34) { MacroStrip(cr, width, height, true, true); }

KAVELIN_IMAGE(thumbSmallV, "slider-thumb-sm-v.png", 28, 9) { Thumbs(cr, width, height, true); }
KAVELIN_IMAGE(thumbSmallH, "slider-thumb-sm-h.png", 18, 15) { Thumbs(cr, width, height, false); }

// Tiles seamlessly: a flat ground with a fine brushed grain that repeats every 4 pixels.
KAVELIN_IMAGE(topPanelBg, "top-panel-bg.png", 32, 32)
{
    cairo_set_source_rgb(cr, 0.21, 0.21, 0.22);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    for (int y = 0; y < height; y += 4) {
        cairo_set_source_rgba(cr, 1, 1, 1, 0.035);
        cairo_move_to(cr, 0, y + 0.5);
        cairo_line_to(cr, width, y + 0.5);
        cairo_stroke(cr);
    }
}

KAVELIN_IMAGE(accentPanel, "accent-panel.png", 220, 80) { PanelFace(cr, width, height, 0.30, 0.19); }
KAVELIN_IMAGE(wahMidi, "wahMIDI.png", 195, 95) { WahPanel(cr, width, height, 0.45, 0.75, 1.0); }
KAVELIN_IMAGE(wahAuto, "wahAu.png", 195, 95) { WahPanel(cr, width, height, 1.0, 0.7, 0.3); }
KAVELIN_IMAGE(wahMod, "wahMod.png", 195, 95) { WahPanel(cr, width, height, 0.7, 1.0, 0.5); }

// The mode names are set with cairo's own text, over fontconfig, which keeps blocks of its
// parsed configuration for the whole run; the sanitizer builds' leak checker asks this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
