/*
 * Draws the plain page's background and its pane tree in a fixed font, and holds the geometry
 * helpers for buttons and fields.
 */
#include "editor/SequencerPage.h"

#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/Tools.h"

namespace Zorvanta {

const Rect rectVeloEffect {0, 8, 200, 100};
namespace PatternMode {
const Rect rectVeloEffect {0, 8, 200, 100};
}

// A cell at 10, 10 of 20 × 20 gives 8, 8 and 24 × 24.
Rect SelButtonRect(int x, int y, int width, int height) { return Rect(x - 2, y - 2, width + 4, height + 4); }

namespace PageLayout {

void DrawBackground(GraphicsContext& gc, const Rect& bounds, const Rect& frame)
{
    gc.FillRect(bounds, colorTable.get_color(9));
    gc.DrawRect(frame, colorTable.get_color(3));
}

void DrawInFont(Pane& pane, GraphicsContext& gc, Font* font)
{
    Ref<Font> previousFont = gc.SetFont(font);
    const Color previousText = gc.TextColor();
    gc.SetTextColor(colorTable.get_color(1));
    // The qualified call bypasses the virtual Draw; a page whose Draw calls this function would
    // otherwise recurse without end.
    pane.Pane::Draw(gc);
    gc.SetTextColor(previousText);
    gc.SetFont(previousFont.get());
}

Rect FieldRect(const Rect& r, int height)
{
    const int d = r.height - height;
    if (d <= 0)
        return r;
    // A cell of 40 × 30 with height 24 has d = 6: it moves by 3 and becomes 34 × 24. An odd d of 5
    // moves it by 2.
    return Rect(r.x + d / 2, r.y + d / 2, r.width - d, r.height - d);
}

} // namespace PageLayout

void SequencerPageBase0::Draw(GraphicsContext& gc)
{
    Ref<Font> font = Font::Create("Helvetica Neue", "9pt", static_cast<Font::Style>(-1));
    PageLayout::DrawInFont(*this, gc, font.get());
}

void SequencerPageBase0::DrawSelf(GraphicsContext& gc) { PageLayout::DrawBackground(gc, Bounds(), Bounds()); }

} // namespace Zorvanta
