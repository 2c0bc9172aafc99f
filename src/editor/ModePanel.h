#pragma once
// The editor's house style for small widgets: every panel makes its labels, buttons, tabs,
// check and radio marks, combos and number boxes through these factories, so that colours
// (entries of the shared palette), bold captions and images are the same everywhere.
//
// Each factory returns a new widget, not yet created; the caller places it (in a
// LinearLayout or at a rectangle of its own) and owns it from then on.
//
// A missing image never fails a factory: a mark without its strip draws as a plain button,
// a tab without "mode-tabs.png" draws only its caption, and CreateButton shows an image
// name it cannot load as the caption.
//
// Thread roles: [ui] the UI thread only, for everything here.

#include "ui/Bitmap.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Label.h"
#include "ui/NumEditor.h"

namespace ModePanel {

// Palette entries of the house style.
namespace Palette {
inline constexpr int kText = 1;
inline constexpr int kFace = 3;
inline constexpr int kSelectedFace = 7;
inline constexpr int kNameStrip = 9;
inline constexpr int kEmbossed = 14;
inline constexpr int kHiliteText = 17;
} // namespace Palette

// The frame strips of the marks: equal frames side by side, each as wide as the image's
// width divided by the count (rounded down).
inline constexpr int kCheckFrames = 5;
inline constexpr int kRadioFrames = 6;
inline constexpr const char* kCheckImage = "check.png";
inline constexpr const char* kRadioImage = "radio.png";
// Two tab faces side by side, the selected one on the left.
inline constexpr const char* kTabImage = "mode-tabs.png";
// Two arrows side by side, enabled on the left.
inline constexpr const char* kComboArrowImage = "combo-triangle";

// A button on a flat face: palette 7 while selected, else palette 3, inset 2 pixels, with
// the caption or icon over it.
class TheButton : public Zorvanta::SelectableButton {
public:
    void DrawSelf(Zorvanta::GraphicsContext& gc) override;
};

// A mode tab: the left (selected) or right half of "mode-tabs.png" at its origin, then the
// caption. The image is looked up on every draw, through the bitmap cache.
class TabButton : public Zorvanta::SelectableButton {
public:
    void DrawSelf(Zorvanta::GraphicsContext& gc) override;
    // Takes half the image's width and its height, centred on the current bounds; the
    // bounds stay when the image is missing.
    void SizeToContent() override;
};

// A check mark: one frame of "check.png" centred in the pane. Like every toggle it does not
// change its state on a click; the owner sets it once the engine reports the value.
class CheckMark : public Zorvanta::ToggleButton {
public:
    CheckMark();
    void DrawSelf(Zorvanta::GraphicsContext& gc) override;
    // 0 empty, 1 ticked, 2 pressed, 3 disabled, 4 disabled and ticked.
    int get_state() const;
    Zorvanta::Bitmap* image() const { return mImage.get(); }

private:
    Zorvanta::Ref<Zorvanta::Bitmap> mImage;
};

// A radio mark: one frame of "radio.png" centred in the pane.
class RadioMark : public Zorvanta::ToggleButton {
public:
    RadioMark();
    void DrawSelf(Zorvanta::GraphicsContext& gc) override;
    // 0 empty, 1 pressed, 2 disabled, 3 dot, 4 pressed dot, 5 disabled dot.
    int get_state() const;
    Zorvanta::Bitmap* image() const { return mImage.get(); }

private:
    Zorvanta::Ref<Zorvanta::Bitmap> mImage;
};

// A label with alignment h | v, where a 1 in bit 0 of v (the centre code some callers pass
// for both) stands for the vertical-centre flag 4; text palette 1, embossed palette 14.
Zorvanta::ALabel* CreateLabel(const char* text, unsigned h, unsigned v);
// The same for a pattern label, its second text empty.
Zorvanta::APatternLabel* CreatePatternLabel(const char* text, unsigned h, unsigned v);
// A glass number box on palette 3.
Zorvanta::NumberEditor* CreateNumberBox();
// A combo in the house style (InitStyleComboBox).
Zorvanta::Combo* CreateComboBox();
// Styles a combo (an editable one too) and answers it: palette 3 face with a border in
// palette 3, centred text in palette 1 embossed in 14, the arrow image "combo-triangle".
Zorvanta::Combo* InitStyleComboBox(Zorvanta::Combo* combo);
CheckMark* CreateCheckButton();
RadioMark* CreateRadioButton();
// A tab with a bold caption in palette 1, embossed in 14; a toggle, not a push button.
TabButton* CreateTabButton(const char* text);
// A text containing ".png" names an icon: when it loads, the button shows it and no
// caption. Otherwise (also for null) the text is the caption, bold, hilited in palette 17
// and embossed in 14.
TheButton* CreateButton(const char* text);
// The same; text2 is not used.
TheButton* CreateButton(const char* text, const char* text2);

// Draws the source part of bitmap with its top-left corner at ((area width − source
// width) / 2, (area height − source height) / 2). The area's origin is not added: pass the
// pane's local bounds.
void draw_bitmap_centered(Zorvanta::GraphicsContext& gc, const Zorvanta::Rect& area, Zorvanta::Bitmap* bitmap,
    const Zorvanta::Rect& source);

} // namespace ModePanel
