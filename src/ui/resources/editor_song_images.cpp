// The song view's toolbar icons: strips of six 20 × 16 frames stacked vertically, in the
// order the icon buttons pick them (normal, selected, disabled, then the same three
// pressed). Each glyph is drawn in one colour per frame.
#include "DrawingKit.h"
#include "ImageRecipes.h"

using namespace Zorvanta::images;

namespace {

struct Ink {
    double r, g, b;
};

// Normal, selected, disabled; pressed brightens the first two.
constexpr Ink kFrameInk[6] = {
    {0.84, 0.84, 0.84},
    {0.55, 0.92, 0.45},
    {0.40, 0.40, 0.40},
    {1.00, 1.00, 1.00},
    {0.72, 1.00, 0.62},
    {0.40, 0.40, 0.40},
};

using Glyph = void (*)(cairo_t* cr);

void PlayGlyph(cairo_t* cr)
{
    cairo_move_to(cr, 6, 2.5);
    cairo_line_to(cr, 15.5, 8);
    cairo_line_to(cr, 6, 13.5);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void StopGlyph(cairo_t* cr)
{
    cairo_rectangle(cr, 5, 3, 10, 10);
    cairo_fill(cr);
}

// A speaker with two waves.
void AuditionGlyph(cairo_t* cr)
{
    cairo_rectangle(cr, 3, 6, 3, 4);
    cairo_fill(cr);
    cairo_move_to(cr, 6, 6);
    cairo_line_to(cr, 10, 2.5);
    cairo_line_to(cr, 10, 13.5);
    cairo_line_to(cr, 6, 10);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.3);
    cairo_arc(cr, 10, 8, 3.5, -0.8, 0.8);
    cairo_stroke(cr);
    cairo_arc(cr, 10, 8, 6.5, -0.75, 0.75);
    cairo_stroke(cr);
}

// A half-turn arrow whose head points down at the left (undo) or the right (redo).
void TurnGlyph(cairo_t* cr, bool left)
{
    cairo_set_line_width(cr, 2);
    if (left)
        cairo_arc_negative(cr, 10.5, 10, 5, 0, -M_PI);
    else
        cairo_arc(cr, 9.5, 10, 5, M_PI, 2 * M_PI);
    cairo_stroke(cr);
    const double tip = left ? 5.5 : 14.5;
    cairo_move_to(cr, tip - 3.5, 9);
    cairo_line_to(cr, tip + 3.5, 9);
    cairo_line_to(cr, tip, 14);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void UndoGlyph(cairo_t* cr)
{
    TurnGlyph(cr, true);
}
void RedoGlyph(cairo_t* cr)
{
    TurnGlyph(cr, false);
}

void FolderGlyph(cairo_t* cr)
{
    cairo_move_to(cr, 2, 3.5);
    cairo_line_to(cr, 7.5, 3.5);
    cairo_line_to(cr, 9.5, 5.5);
    cairo_line_to(cr, 18, 5.5);
    cairo_line_to(cr, 18, 13.5);
    cairo_line_to(cr, 2, 13.5);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// A floppy disk: the body with its label and shutter left clear.
void DiskGlyph(cairo_t* cr)
{
    cairo_move_to(cr, 3, 2);
    cairo_line_to(cr, 14.5, 2);
    cairo_line_to(cr, 17, 4.5);
    cairo_line_to(cr, 17, 14);
    cairo_line_to(cr, 3, 14);
    cairo_close_path(cr);
    cairo_rectangle(cr, 6, 9, 8, 4);
    cairo_rectangle(cr, 6.5, 3, 6, 3.5);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void GearGlyph(cairo_t* cr)
{
    GearPath(cr, 10, 8, 6.8, 4.9, 2.2, 8);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// The library's list lines with a play mark beside them.
void PlayLibraryGlyph(cairo_t* cr)
{
    for (double y : {3.0, 7.0, 11.0})
        cairo_rectangle(cr, 2, y, 7, 2);
    cairo_fill(cr);
    cairo_move_to(cr, 11, 3);
    cairo_line_to(cr, 18, 8);
    cairo_line_to(cr, 11, 13);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void UpGlyph(cairo_t* cr)
{
    cairo_move_to(cr, 4, 12);
    cairo_line_to(cr, 16, 12);
    cairo_line_to(cr, 10, 4);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void DownGlyph(cairo_t* cr)
{
    cairo_move_to(cr, 4, 4);
    cairo_line_to(cr, 16, 4);
    cairo_line_to(cr, 10, 12);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Draws the glyph once per frame, each frame clipped to its own 20 × 16 and pressed
// frames shifted one pixel down and right.
void IconStrip(cairo_t* cr, int width, int height, Glyph glyph)
{
    const int frameHeight = height / 6;
    for (int i = 0; i < 6; ++i) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, i * frameHeight, width, frameHeight);
        cairo_clip(cr);
        const double shift = i >= 3 ? 1 : 0;
        cairo_translate(cr, shift, i * frameHeight + shift);
        cairo_set_source_rgb(cr, kFrameInk[i].r, kFrameInk[i].g, kFrameInk[i].b);
        glyph(cr);
        cairo_restore(cr);
    }
}

} // namespace

KAVELIN_IMAGE(songPlay, "song-play.png", 20, 96)
{
    IconStrip(cr, width, height, PlayGlyph);
}
KAVELIN_IMAGE(songStop, "song-stop.png", 20, 96)
{
    IconStrip(cr, width, height, StopGlyph);
}
KAVELIN_IMAGE(songAudition, "song-audition.png", 20, 96)
{
    IconStrip(cr, width, height, AuditionGlyph);
}
KAVELIN_IMAGE(songUndo, "song-undo.png", 20, 96)
{
    IconStrip(cr, width, height, UndoGlyph);
}
KAVELIN_IMAGE(songRedo, "song-redo.png", 20, 96)
{
    IconStrip(cr, width, height, RedoGlyph);
}
KAVELIN_IMAGE(songLoad, "song-load.png", 20, 96)
{
    IconStrip(cr, width, height, FolderGlyph);
}
KAVELIN_IMAGE(songSave, "song-save.png", 20, 96)
{
    IconStrip(cr, width, height, DiskGlyph);
}
KAVELIN_IMAGE(songSettings, "song-settings.png", 20, 96)
{
    IconStrip(cr, width, height, GearGlyph);
}
KAVELIN_IMAGE(songPlayLibrary, "song-playlib.png", 20, 96)
{
    IconStrip(cr, width, height, PlayLibraryGlyph);
}
KAVELIN_IMAGE(songUp, "song-up.png", 20, 96)
{
    IconStrip(cr, width, height, UpGlyph);
}
KAVELIN_IMAGE(songDown, "song-down.png", 20, 96)
{
    IconStrip(cr, width, height, DownGlyph);
}
