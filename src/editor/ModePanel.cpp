/*
 * Makes and draws the editor's small widgets in one shared style. The factories set palette
 * colours, alignment and captions once, at creation, while the DrawSelf methods pick a face colour
 * or an image part from the widget's current state on each draw. Check and radio marks turn their
 * state into a frame number, which DrawMarkFrame cuts out of a strip and draw_bitmap_centered
 * places.
 */
#include "editor/ModePanel.h"

#include "ui/ColorTable.h"

#include <cstring>

using namespace Zorvanta;

namespace ModePanel {

namespace {

Color PaletteColor(int index)
{
    return colorTable.get_color(index);
}

// v with its centre code 1 turned into the vertical-centre flag 4.
unsigned LabelAlignment(unsigned h, unsigned v)
{
    // Bit 0 of v is cleared and replaced by 4, and its other bits pass through: h 1 with v 1 gives
    // 1 | 4 = 5, and v 0 adds nothing.
    return h | ((v & ~1u) | ((v & 1u) ? 4u : 0u));
}

void StyleLabel(ALabel& label, unsigned h, unsigned v)
{
    label.SetTextAlignment(static_cast<int>(LabelAlignment(h, v)));
    label.SetTextColor(PaletteColor(Palette::kText));
    label.SetEmbossedColor(PaletteColor(Palette::kEmbossed));
}

// Draws frame `frame` of a strip of `frames` equal frames side by side, centred in bounds.
void DrawMarkFrame(GraphicsContext& gc, const Rect& bounds, Bitmap* strip, int frames, int frame)
{
    // The strip must not be null here, so callers test it first. Division rounds down: a strip 103
    // wide with 5 frames has frames of 20, frame 4 starts at 80, and the last 3 columns are not
    // drawn.
    const int frameWidth = strip->Width() / frames;
    draw_bitmap_centered(gc, bounds, strip, Rect(frameWidth * frame, 0, frameWidth, strip->Height()));
}

} // namespace

void draw_bitmap_centered(GraphicsContext& gc, const Rect& area, Bitmap* bitmap, const Rect& source)
{
    if (!bitmap)
        return;
    // A 14 x 14 source in a 20 x 20 area lands at (3, 3). A source larger than the area gets a
    // negative position and sticks out on both sides.
    gc.DrawBitmap(Point((area.width - source.width) / 2, (area.height - source.height) / 2), bitmap, source);
}

void TheButton::DrawSelf(GraphicsContext& gc)
{
    const Rect b = Bounds();
    // Two pixels stay free on each side, hence 4 off both sizes. The face is filled before the
    // base class draws, since it would otherwise cover the caption or icon.
    gc.FillRect(Rect(b.x + 2, b.y + 2, b.width - 4, b.height - 4),
        PaletteColor(isSelected() ? Palette::kSelectedFace : Palette::kFace));
    SelectableButton::DrawSelf(gc);
}

void TabButton::DrawSelf(GraphicsContext& gc)
{
    if (Ref<Bitmap> tabs = CreateBitmap(kTabImage)) {
        const int half = tabs->Width() / 2;
        // In an image 120 wide the selected face is columns 0 to 59 and the other one columns 60
        // to 119.
        gc.DrawBitmap(Point(0, 0), tabs.get(), Rect(isSelected() ? 0 : half, 0, half, tabs->Height()));
    }
    SelectableButton::DrawSelf(gc);
}

void TabButton::SizeToContent()
{
    Ref<Bitmap> tabs = CreateBitmap(kTabImage);
    if (!tabs)
        return;
    // With a frame of (100, 10, 80, 30) and an image of 120 x 20, the tab becomes 60 x 20 at (110,
    // 15), so its centre stays at (140, 20).
    const Rect& f = Frame();
    const int w = tabs->Width() / 2;
    const int h = tabs->Height();
    // Around the current centre, so a tab placed anywhere stays where it was put.
    SetBounds(Rect(f.x + (f.width - w) / 2, f.y + (f.height - h) / 2, w, h));
}

CheckMark::CheckMark()
    : mImage(CreateBitmap(kCheckImage))
{
}

int CheckMark::get_state() const
{
    // Disabled is tested first and wins over pressed. Pressed in turn hides the tick: an enabled
    // mark held down shows frame 2 whether it is ticked or not.
    if (!IsEnabled())
        return isSelected() ? 4 : 3;
    if (pressedOver())
        return 2;
    return isSelected() ? 1 : 0;
}

void CheckMark::DrawSelf(GraphicsContext& gc)
{
    if (!mImage) {
        Button::DrawSelf(gc);
        return;
    }
    DrawMarkFrame(gc, Bounds(), mImage.get(), kCheckFrames, get_state());
}

RadioMark::RadioMark()
    : mImage(CreateBitmap(kRadioImage))
{
}

int RadioMark::get_state() const
{
    // The strip holds three frames without the dot and then the same three with it, so the dot
    // adds 3: pressed is 1 or 4, disabled 2 or 5. Unlike the check mark, a pressed radio mark
    // still shows its selection.
    const int dot = isSelected() ? 3 : 0;
    if (!IsEnabled())
        return 2 + dot;
    return (pressedOver() ? 1 : 0) + dot;
}

void RadioMark::DrawSelf(GraphicsContext& gc)
{
    if (!mImage) {
        Button::DrawSelf(gc);
        return;
    }
    DrawMarkFrame(gc, Bounds(), mImage.get(), kRadioFrames, get_state());
}

ALabel* CreateLabel(const char* text, unsigned h, unsigned v)
{
    auto* label = new ALabel();
    label->SetText(text);
    StyleLabel(*label, h, v);
    return label;
}

APatternLabel* CreatePatternLabel(const char* text, unsigned h, unsigned v)
{
    auto* label = new APatternLabel();
    label->SetText(text, "");
    StyleLabel(*label, h, v);
    return label;
}

NumberEditor* CreateNumberBox()
{
    auto* box = new NumberEditor();
    box->SetBackgroundColor(PaletteColor(Palette::kFace));
    return box;
}

Combo* CreateComboBox()
{
    return InitStyleComboBox(new Combo());
}

Combo* InitStyleComboBox(Combo* combo)
{
    // Null is handed straight back, so a caller can pass on a combo it failed to find.
    if (!combo)
        return combo;
    combo->SetBackgroundColor(PaletteColor(Palette::kFace));
    combo->ShowBorder(true);
    // Both frame colours equal the face colour, so the border that is switched on blends into the
    // face.
    combo->setFrameColor(PaletteColor(Palette::kFace), PaletteColor(Palette::kFace));
    combo->setTextColor(PaletteColor(Palette::kText));
    // The same value LabelAlignment gives for h 1 and v 1, which is 1 | 4.
    combo->setTextFormat(5);
    combo->setEmbossedTextColor(PaletteColor(Palette::kEmbossed));
    combo->setTriangle(CreateBitmap(kComboArrowImage));
    return combo;
}

CheckMark* CreateCheckButton()
{
    return new CheckMark();
}

RadioMark* CreateRadioButton()
{
    return new RadioMark();
}

TabButton* CreateTabButton(const char* text)
{
    auto* tab = new TabButton();
    tab->setText(text);
    tab->setPushButton(false);
    tab->setTextBold(true);
    tab->setTextColor(PaletteColor(Palette::kText));
    tab->setHiliteTextBold(true);
    tab->setEmbossedTextColor(PaletteColor(Palette::kEmbossed));
    return tab;
}

TheButton* CreateButton(const char* text)
{
    auto* button = new TheButton();
    // The null test must come first, because strstr needs a valid string. The match is anywhere in
    // the text, not only at its end.
    if (text && std::strstr(text, ".png")) {
        if (Ref<Bitmap> icon = CreateBitmap(text)) {
            button->setIcon(icon.get());
            // Returns before the caption is set, so an icon button carries no text. When the image
            // does not load, control falls through and the name itself becomes the caption.
            return button;
        }
    }
    button->setText(text);
    button->setTextBold(true);
    button->setHiliteTextBold(true);
    button->setHiliteTextColor(PaletteColor(Palette::kHiliteText));
    button->setEmbossedTextColor(PaletteColor(Palette::kEmbossed));
    return button;
}

TheButton* CreateButton(const char* text, const char*)
{
    return CreateButton(text);
}

} // namespace ModePanel
