/*
 * Builds, colours and draws the widgets of the mode pages and takes them down along with their
 * controllers. Most factories allocate a widget, style it and create it inside its parent before
 * returning it; CreateSettingsButton leaves the placing to its caller. WidgetKeeper holds panes
 * and controllers and ends the controllers first, because their destructors still reach into the
 * widgets. CreateNumSlider shows the pattern: keep the panes, then bind controllers to them. The
 * closing functions are independent of the widgets and turn chords into indexes and integer keys.
 */
#include "editor/ZuruvoveWidgets.h"

#include "chords/Kord.h"
#include "editor/ZuruvoveViewControllers.h"
#include "joystick/ChordMap.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/Tools.h"

#include <algorithm>
#include <iterator>

namespace Zorvanta::Zuruvove {

namespace {

namespace Palette = ModePanel::Palette;
constexpr int kPagePalette = 9;
constexpr int kTextRadioHilite = 10;
constexpr unsigned kLabelAlignment = 4; // vertically centred

template <class W>
W* Placed(W* widget, Pane* parent, const Rect& r)
{
    // Returns the concrete type, so that a factory can place a widget and return it in one
    // expression.
    widget->Create(parent, r);
    return widget;
}

} // namespace

Rect ButtonRect(int width, int x, int y) { return Rect(x, y, width, kCellHeight); }

Rect FlatRect(int width, int x, int y)
{
    // The inset is taken from both sides, hence twice from each dimension: with an inset of 1, a
    // width of 40 at (10, 20) gives a rectangle at (11, 21) that is 38 wide.
    return Rect(x + kCellInset, y + kCellInset, width - 2 * kCellInset, kCellHeight - 2 * kCellInset);
}

Rect BoxRect(int width, int x, int y) { return FlatRect(width, x, y); }

// --- Pages and groups -------------------------------------------------------------------

void ModePage::Draw(GraphicsContext& gc)
{
    // The colour is set around Pane::Draw, so that drawing inside it starts with the page's text
    // colour, and restored because the context is used further by the caller.
    const Color previous = gc.TextColor();
    gc.SetTextColor(colorTable.get_color(Palette::kText));
    Pane::Draw(gc);
    gc.SetTextColor(previous);
}

void ModePage::DrawSelf(GraphicsContext& gc)
{
    const Rect r = Bounds();
    gc.FillRect(r, colorTable.get_color(kPagePalette));
    // One pixel taller than the page, which puts the outline's bottom edge outside the bounds.
    gc.DrawRect(Rect(r.x, r.y, r.width, r.height + 1), colorTable.get_color(Palette::kFace));
}

void GroupBox::DrawSelf(GraphicsContext& gc) { gc.DrawRect(Bounds(), colorTable.get_color(Palette::kFace)); }

void StarPowerFxGroup::DrawSelf(GraphicsContext& gc)
{
    GroupBox::DrawSelf(gc);
    Ref<Pen> pen = Pen::Create(colorTable.get_color(Palette::kFace));
    // Two brackets open to the right, mirrored about the middle of the gap between y = 52 and y =
    // 71. The points are fixed and do not follow the group's size.
    const Point upper[] = {{45, 52}, {45, 45}, {60, 45}};
    const Point lower[] = {{45, 71}, {45, 78}, {60, 78}};
    gc.DrawPolyline(upper, std::size(upper), pen.get());
    gc.DrawPolyline(lower, std::size(lower), pen.get());
}

// --- Buttons ----------------------------------------------------------------------------

TheButton::TheButton()
{
    setTextBold(true);
    setHiliteTextBold(true);
    setHiliteTextColor(colorTable.get_color(Palette::kHiliteText));
    setEmbossedTextColor(colorTable.get_color(Palette::kEmbossed));
}

CheckRadioButton::CheckRadioButton(ToggleButton* mark, const char* text) : mMark(mark)
{
    ZV_ASSERT(mark);
    mLabel.SetText(text);
    // The mark and the text button cover the whole area between them, so clicks land on them and
    // have to be passed on from both.
    mMark->mClicked.Add(MemberDelegate(this, &CheckRadioButton::OnPartClicked).get());
    mTextButton.mClicked.Add(MemberDelegate(this, &CheckRadioButton::OnPartClicked).get());
}

CheckRadioButton::~CheckRadioButton()
{
    mMark->mClicked.Remove(MemberDelegate(this, &CheckRadioButton::OnPartClicked).get());
    mTextButton.mClicked.Remove(MemberDelegate(this, &CheckRadioButton::OnPartClicked).get());
}

void CheckRadioButton::Create(Pane* parent, const Rect& r)
{
    ToggleButton::Create(parent, r);
    // The mark gets a square at the left and the text the rest: at 100 by 16 the mark is 16 wide
    // and the text starts at 16 with a width of 84. Taking the smaller side keeps the text width
    // from going negative in a narrow rectangle.
    const int s = std::min(r.width, r.height);
    mMark->Create(this, Rect(0, 0, s, r.height));
    mMark->SizeToContent();
    const Rect text(s, 0, r.width - s, r.height);
    mLabel.SetTextAlignment(kLabelAlignment)
        .SetTextColor(colorTable.get_color(Palette::kText))
        .SetEmbossedColor(colorTable.get_color(Palette::kEmbossed));
    mLabel.Create(this, text);
    // Shares the label's rectangle, so that a click on the text counts as a click on the button.
    mTextButton.Create(this, text);
}

void CheckRadioButton::setSelected(bool selected)
{
    // All three states change together; setting one part alone would let the mark and the text
    // disagree.
    ToggleButton::setSelected(selected);
    mMark->setSelected(selected);
    mTextButton.setSelected(selected);
}

void CheckRadioButton::OnPartClicked(ButtonListenerArgs args)
{
    // Names this button as the source, so listeners see one button and not which part was hit.
    mClicked(ButtonListenerArgs {this, args.mouseButton, args.modifiers});
}

SettingsButton::SettingsButton() : mGear(CreateBitmap(kIcon))
{
    setImages(CreateBitmap("buttonNormal.png"), CreateBitmap("buttonPressed.png"));
}

void SettingsButton::DrawSelf(GraphicsContext& gc)
{
    SelectableButton::DrawSelf(gc);
    // Without a usable icon the button is still drawn, just without the gear.
    if (!Bitmap_isValid(mGear))
        return;
    // Centres the gear and moves it one pixel right and down while selected: a gear 16 wide in a
    // button 24 wide is drawn at x = 4, or at 5 when selected.
    const int shift = isSelected() ? 1 : 0;
    gc.DrawBitmap(Point((Width() - mGear->Width()) / 2 + shift, (Height() - mGear->Height()) / 2 + shift),
        mGear.get());
}

// --- Factories --------------------------------------------------------------------------

ALabel* CreateLabel(Pane* parent, const Rect& r, const char* text, unsigned alignment)
{
    auto* label = new ALabel;
    label->SetText(text)
        .SetTextAlignment(static_cast<int>(alignment))
        .SetTextColor(colorTable.get_color(Palette::kText))
        .SetEmbossedColor(colorTable.get_color(Palette::kEmbossed));
    return Placed(label, parent, r);
}

ModePage* CreateModePage(Pane* parent, const Rect& r) { return Placed(new ModePage, parent, r); }

GroupBox* CreateGroupBox(Pane* parent, const Rect& r) { return Placed(new GroupBox, parent, r); }

Combo* CreateCombo(Pane* parent, const Rect& r) { return Placed(ModePanel::CreateComboBox(), parent, r); }

NumberEditor* CreateNumEditor(Pane* parent, const Rect& r)
{
    NumberEditor* editor = ModePanel::CreateNumberBox();
    // Create is looked up in Pane here, whereas Placed would use the one found in NumberEditor.
    static_cast<Pane*>(editor)->Create(parent, r);
    return editor;
}

CheckRadioButton* CreateCheckButton(const char* text, Pane* parent, const Rect& r)
{
    return Placed(new CheckRadioButton(ModePanel::CreateCheckButton(), text), parent, r);
}

CheckRadioButton* CreateRadioButton(const char* text, Pane* parent, const Rect& r)
{
    return Placed(new CheckRadioButton(ModePanel::CreateRadioButton(), text), parent, r);
}

SelectableTextButton* CreateTextRadioButton(const char* text, Pane* parent, const Rect& r)
{
    auto* button = new SelectableTextButton(text);
    button->setTextColor(colorTable.get_color(Palette::kText));
    button->setHiliteTextColor(colorTable.get_color(kTextRadioHilite));
    return Placed(button, parent, r);
}

// The argument is ignored and the button has no parent yet; the caller has to create it in one.
SettingsButton* CreateSettingsButton(const char*) { return new SettingsButton; }

SeqPageButton* CreateImageButton(Pane* parent, const Rect& r, const char* image, const char* selectedImage)
{
    auto* button = new SeqPageButton;
    Ref<Bitmap> normal = CreateBitmap(image);
    // Without a second image both states show the same one.
    Ref<Bitmap> selected = selectedImage ? CreateBitmap(selectedImage) : normal;
    button->setTextImages(normal.get(), selected.get());
    return Placed(button, parent, r);
}

// --- Keeper and the number-and-slider pair ----------------------------------------------

WidgetKeeper::~WidgetKeeper()
{
    // Controllers go in reverse order of binding, and DeInit is called just for those that have a
    // master. Clearing the list then runs their destructors, which unsubscribe from the widgets,
    // so no pane may be destroyed before that.
    for (auto it = mControllers.rbegin(); it != mControllers.rend(); ++it) {
        if ((*it)->Master())
            (*it)->DeInit();
    }
    mControllers.clear();
    // Reverse order takes children before parents, such as a slider before the frame it was
    // created in.
    for (auto it = mPanes.rbegin(); it != mPanes.rend(); ++it)
        (*it)->Destroy();
    while (!mPanes.empty())
        mPanes.pop_back();
}

NumSlider CreateNumSlider(int pid, Pane* parent, const Rect& r, WidgetKeeper& keeper)
{
    // The editor takes two fifths, then come a gap of 2 and the frame. A width of 100 gives an
    // editor of 40, a frame of 58 starting at 42, and a slider of 54 inside it. The slider's
    // rectangle is relative to the frame.
    const int e = 2 * r.width / 5;
    NumSlider pair {};
    pair.editor = keeper.Keep(CreateNumEditor(parent, Rect(r.x, r.y, e, r.height)));
    pair.frame = keeper.Keep(Placed(new Pane, parent, Rect(r.x + e + 2, r.y, r.width - e - 2, r.height)));
    pair.slider = keeper.Keep(
        Placed(new HSlider3, pair.frame, Rect(2, 2, pair.frame->Width() - 4, r.height - 4)));
    // Both controllers serve the same parameter: moving one control writes it, and the change
    // comes back to both, which keeps number and slider in step.
    keeper.Bind(new RangeController(pid, pair.editor, false));
    keeper.Bind(new RangeController(pid, pair.slider, false));
    return pair;
}

} // namespace Zorvanta::Zuruvove

namespace Zorvanta {

int type_index(int chordType)
{
    // A negative type could land among the table positions returned below and be mistaken for one.
    ZV_ASSERT(chordType >= 0);
    const auto* end = gChordIndex + kChordIndexSize;
    const auto* it = std::find(gChordIndex, end, chordType);
    // Listed types give their position, below kChordIndexSize; others are moved up by that size,
    // so the two groups cannot collide.
    return it == end ? chordType + kChordIndexSize : static_cast<int>(it - gChordIndex);
}

// Packs the chord into one number ordered by a, then type index, then position. This stays
// unambiguous while the position is 0 to 4 and the type index is below Key_N. For root 2 and bass
// 4, a is 31, or 68 with bassFirst.
int chord_key(const Kord& chord, bool bassFirst)
{
    const int p = chord.position();
    const int b = chord.bass();
    const int r = chord.root();
    int a;
    if (!bassFirst)
        a = 13 * r + b + 1;
    else if (b >= 0)
        a = 13 * b + r + 14;
    else
        a = 13 * r + 13;
    return p + 5 * (a * Key_N + type_index(chord.type()));
}

int int_size(const ::Zuruvove::IChordMap& map) { return int_size(map.size()); }

} // namespace Zorvanta
