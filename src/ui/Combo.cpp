/*
 * Draws a drop-down list widget and its editable and decorated variants, and fills such lists with
 * fixed entries. A left press opens the menu; its answer comes back through OnMenu, which updates
 * the selection and then tells the listeners, while setSelection by itself notifies nobody. The
 * text shown is that of the selected item, or the default text when nothing is selected, and the
 * editable variant relies on this to show edited text. Its editor pointer is shared by the mouse,
 * focus, edit and destruction handlers, and null means that no edit is under way.
 */
#include "ui/Combo.h"

#include "base/LogFile.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/WidgetDelegates.h"

#include <cstdarg>
#include <cstring>

namespace Zorvanta {

// Combo.

Combo::Combo()
    : mTextColor(colorTable.get_color(5)), mTextColorGrayed(colorTable.get_color(6)),
      mFrameColor(colorTable.get_color(1)), mFrameColorGrayed(colorTable.get_color(2))
{
}

String Combo::GetItemText(int index) const
{
    if (index >= 0 && index < GetCount())
        return mItems[static_cast<unsigned long>(index)].Text();
    return mDefaultText;
}

int Combo::AddString(const char* text)
{
    mItems.Add(MenuItem(String(text ? text : "")));
    const int index = GetCount() - 1;
    mItemAdded(index);
    return index;
}

int Combo::PopulateCombo(const char* list)
{
    int added = 0;
    // The list is a run of zero-terminated strings closed by an empty one: "A", "B" and then an
    // empty string adds two items.
    for (const char* p = list; p && *p; p += std::strlen(p) + 1) {
        AddString(p);
        ++added;
    }
    return added;
}

int Combo::AddStrings(const char* first, ...)
{
    int added = 0;
    va_list args;
    va_start(args, first);
    // The last argument must be a null of type const char*; a plain 0 could be passed as an int
    // and be misread here.
    for (const char* text = first; text; text = va_arg(args, const char*)) {
        AddString(text);
        ++added;
    }
    va_end(args);
    return added;
}

int Combo::DeleteString(int index)
{
    if (index < 0 || index >= GetCount())
        return -1;
    auto& items = mItems.Items();
    items.erase(items.begin() + index);
    // Keeps the same item selected: with 5 selected, deleting 2 moves the selection to 4, and
    // deleting 5 leaves none.
    if (mSelection > index)
        --mSelection;
    else if (mSelection == index)
        mSelection = -1;
    return GetCount();
}

void Combo::ResetContent()
{
    mItems.clear();
    mSelection = -1;
    Invalidate();
}

int Combo::setSelection(int index, bool updateText)
{
    auto& items = mItems.Items();
    if (mSelection >= 0 && mSelection < GetCount())
        items[static_cast<std::size_t>(mSelection)].SetChecked(false);
    mSelection = (index >= 0 && index < GetCount()) ? index : -1;
    if (mSelection >= 0)
        items[static_cast<std::size_t>(mSelection)].SetChecked(true);
    // With nothing selected GetItemText returns mDefaultText itself, so the text stays as it was.
    if (updateText)
        mDefaultText = GetItemText(mSelection);
    Invalidate();
    return mSelection;
}

int Combo::SelectString(const char* text, int start)
{
    if (!text)
        return -1;
    for (int i = start < 0 ? 0 : start; i < GetCount(); ++i) {
        if (GetItemText(i).Compare(text) == 0) {
            setSelection(i, true);
            return i;
        }
    }
    return -1;
}

void Combo::setTextFormat(unsigned format)
{
    mTextFormat = format;
    Invalidate();
}

void Combo::setDefaultText(String text)
{
    mDefaultText = text;
    Invalidate();
}

void Combo::setTextColor(Color c)
{
    mTextColor = c;
    Invalidate();
}

void Combo::setTextColorGrayed(Color c)
{
    mTextColorGrayed = c;
    Invalidate();
}

void Combo::setEmbossedTextColor(const Color& c)
{
    mEmbossedColor = c;
    mEmbossed = true;
    Invalidate();
}

void Combo::setFrameColor(Color normal, Color greyed)
{
    mFrameColor = normal;
    mFrameColorGrayed = greyed;
}

void Combo::ShowArrow(bool show)
{
    if (mShowArrow == show)
        return;
    mShowArrow = show;
    Invalidate();
}

void Combo::ShowBorder(bool show)
{
    if (mShowBorder == show)
        return;
    mShowBorder = show;
    Invalidate();
}

int Combo::ArrowWidth() const
{
    if (mTriangle)
        return mTriangle->Width() & ~1;
    return mShowBorder ? 16 : 14;
}

void Combo::HandleMouse(MouseEvent& e)
{
    if (e.type == kMouseDown && e.button == MouseButtons::Left) {
        // Listeners run before the items are handed to the menu, so they can still refill the
        // list.
        mMenuOpening(this);
        // The answer may come after the combo is gone; it is dropped then.
        ShowMenu(mItems, Bounds(), MakeLiveCall(this, &Combo::OnMenu));
    }
    Pane::HandleMouse(e);
}

void Combo::OnMenu(int index)
{
    if (index >= 0) {
        // Selected first, so that listeners reading the selection get the new one.
        setSelection(index, true);
        mItemChosen(index);
        mSelectionChanged(this);
    } else {
        mMenuCancelled(this);
    }
}

void Combo::DrawSelf(GraphicsContext& gc)
{
    const int w = Width();
    const int h = Height();
    const int aw = ArrowWidth();
    const bool enabled = IsEnabled();
    const Color arrow = enabled && GetCount() >= 2 ? mTextColor : mTextColorGrayed;
    if (mTriangle) {
        // The bitmap holds two pictures side by side, the left for the enabled state and the right
        // for the disabled one.
        const int half = mTriangle->Width() / 2;
        gc.DrawBitmap(Point(w - (aw + mTriangle->Width()) / 2, (h - mTriangle->Height()) / 2), mTriangle.get(),
            Rect(enabled ? 0 : half, 0, half, mTriangle->Height()));
    } else if (mShowArrow) {
        // For w 100, h 20 and an arrow width of 16 the points are (95, 8), (92, 11) and (89, 8),
        // centred on x 92; the line then returns to the tip.
        const Point p0(w - aw / 2 + 3, (h + 1) / 2 - 2);
        const Point p1 = p0 + Point(-3, 3);
        const Point p2 = p0 + Point(-6, 0);
        const Point chevron[] = {p0, p1, p2, p1};
        Ref<Pen> pen = Pen::Create(arrow);
        gc.DrawPolyline(chevron, 4, pen.get());
    }
    const int d = mShowBorder ? 2 : 1;
    const Rect text(d, d, w - aw - 2 * d, h - 2 * d);
    const Color previous = gc.TextColor();
    const String shown = GetItemText(mSelection);
    if (mEmbossed) {
        gc.SetTextColor(mEmbossedColor);
        // Drawn first so that the main text lies over it and leaves a one-pixel edge, below right
        // when enabled and above left when disabled.
        gc.DrawString(text.Moved(enabled ? Point(1, 1) : Point(-1, -1)), shown, -1, static_cast<int>(mTextFormat));
    }
    gc.SetTextColor(enabled ? mTextColor : mTextColorGrayed);
    gc.DrawString(text, shown, -1, static_cast<int>(mTextFormat));
    gc.SetTextColor(previous);
    if (mShowBorder)
        gc.DrawRect(Bounds(), enabled ? mFrameColor : mFrameColorGrayed);
}

// EditCombo.

void EditCombo::HandleMouse(MouseEvent& e)
{
    // A left press in the arrow zone goes to the base and opens the menu; one elsewhere starts an
    // edit without reaching the base.
    const bool inArrowZone = e.position.x >= Width() - ArrowZoneWidth();
    if (e.type != kMouseDown || e.button != MouseButtons::Left || inArrowZone) {
        Combo::HandleMouse(e);
        return;
    }
    SetFocus();
    if (!mEditor) {
        mEditor = TextEditor::NewEditor(this);
        mEditor->CreateEditor(this, Rect(1, 1, Width() - ArrowZoneWidth() - 2, Height() - 2));
    }
}

String EditCombo::GetEditorText()
{
    if (!mTextQuery.null()) {
        String text;
        mTextQuery(text);
        return text;
    }
    return GetItemText(mSelection);
}

void EditCombo::SetEditorText(String text)
{
    // This text shows only while no item is selected, which EndEdit brings about.
    setDefaultText(text);
    mTextChanged();
}

void EditCombo::EndEdit()
{
    setSelection(-1, false);
    // Only the pointer is dropped here; closeEditor is the path that destroys the editor.
    mEditor = nullptr;
}

void EditCombo::CancelEdit()
{
    Invalidate();
    mEditor = nullptr;
}

void EditCombo::closeEditor()
{
    // The member is cleared before Destroy, so a focus change raised during it finds no editor and
    // does not destroy it twice.
    if (TextEditor* editor = std::exchange(mEditor, nullptr))
        editor->Destroy();
}

void EditCombo::OnFocusChanged(bool focused)
{
    if (!focused)
        closeEditor();
    Combo::OnFocusChanged(focused);
}

void EditCombo::BeforeDestroy()
{
    closeEditor();
    Combo::BeforeDestroy();
}

void EditCombo::DrawSelf(GraphicsContext& gc)
{
    // The fill must precede the base drawing, which it would otherwise cover; the frame and the
    // divider go on top.
    if (!HasBackgroundColor())
        gc.FillRect(Bounds(), colorTable.get_color(IsEnabled() ? 3 : 4));
    Combo::DrawSelf(gc);
    const int zone = Width() - ArrowZoneWidth();
    gc.DrawRect(Bounds(), mFrameColor);
    gc.DrawLine(Point(zone, 0), Point(zone, Height()), mFrameColor);
}

// BCombo and ACombo.

BCombo::BCombo()
{
    mTextColor = colorTable.get_color(5);
    mTextColorGrayed = colorTable.get_color(6);
    mTextFormat = 5;
}

// Only compares: a mismatch asserts when NDEBUG is not defined and is logged otherwise, and the
// selection stays as it is.
void BCombo::operator()(int newSelection)
{
    if (GetSelection() == newSelection)
        return;
#ifndef NDEBUG
    ZV_ASSERT(GetSelection() == newSelection);
#else
    zv_trace("BCombo: told selection %d while %d is selected; ignored", newSelection, GetSelection());
#endif
}

void ACombo::DrawSelf(GraphicsContext& gc)
{
    mGlass.Draw(gc, this);
    BCombo::DrawSelf(gc);
}

// Fillers.

void addStepsFrom12to8th(Combo* combo)
{
    // On an empty combo "12" gets index 0, "1" index 11 and "1/8" index 14.
    if (combo)
        combo->AddStrings("12", "11", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "1/2", "1/4", "1/8",
            static_cast<const char*>(nullptr));
}

void addPositions(Combo* combo)
{
    if (combo)
        combo->AddStrings("1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", static_cast<const char*>(nullptr));
}

void addIntervals(Combo* combo)
{
    if (combo)
        combo->AddStrings("8", "5'", "8'", "5''", "8''", "5'''", static_cast<const char*>(nullptr));
}

const char* GetLocalizedString(const char* text)
{
    static const char* const kPairs[][2] = {
        {"Sustain", "Sustain"},
        {"Chucka Full", "Chucka Full"},
        {"Chucka Mute", "Chucka Mute"},
        {"Chucka Mute Sust", "Chucka Mute Sust"},
        {"Open Strings Lock", "Open Strings Lock"},
        {"Wah: MIDI Ctrl", "Wah: MIDI Ctrl"},
        {"Wah: Auto Positive", "Wah: Auto Positive"},
        {"Wah: Auto Negative", "Wah: Auto Negative"},
        {"Wah: Modulation", "Wah: Modulation"},
    };
    if (!text)
        return text;
    for (const auto& pair : kPairs) {
        if (std::strcmp(pair[0], text) == 0)
            return pair[1];
    }
    // An unlisted text comes back as the caller's own pointer, valid only as long as that text.
    return text;
}

} // namespace Zorvanta
