/*
 * Runs a row of buttons of which at most one is selected, and a panel that owns the panes handed
 * to it. A click reaches OnMacromodeButton, which asks mVeto, moves the selection and then fires
 * mSelectionChanged; calling SetSelection directly skips both events. The buttons draw from the
 * group's image set by reference, so the group must outlive them.
 */
#include "editor/MacromodeButtons.h"

#include "ui/GraphicsContext.h"

#include <string>

namespace Zorvanta {

namespace {

// Destroys what is still in a tree before the owner deletes it.
template <class T>
void destroyAndDelete(std::vector<ptr_<T>>& panes)
{
    // A pane that still has a parent is taken out of the tree first; clear() then deletes them
    // all.
    for (auto& pane : panes)
        if (pane->Parent())
            pane->Destroy();
    panes.clear();
}

} // namespace

int MacromodeButton::State() const
{
    // The sum is also the index into the image set: selected and held down gives 1 + 2 = 3,
    // kOnPushed.
    return (isSelected() ? 1 : 0) + (pressedOver() ? 2 : 0);
}

void MacromodeButton::DrawSelf(GraphicsContext& gc)
{
    Bitmap* strip = mImages.images[State()].get();
    if (!strip)
        return;
    // A button 40 wide at offset 80 copies columns 80 to 119 of the strip to its own origin.
    gc.DrawBitmap(Point(0, 0), strip, Rect(mOffset, 0, Width(), Height()));
}

MacromodeButtonGroup::MacromodeButtonGroup(int count, const char* imageBase)
    : mImageBase(imageBase ? imageBase : ""), mCount(count)
{
}

MacromodeButtonGroup::~MacromodeButtonGroup()
{
    deleteButtons();
}

void MacromodeButtonGroup::deleteButtons()
{
    destroyAndDelete(mButtons);
}

void MacromodeButtonGroup::Create(Pane* parent, const Rect& bounds)
{
    Pane::Create(parent, bounds);
    static const char* const suffixes[MacromodeImageSet::kStates] = {
        "-off.png", "-on.png", "-off-pushed.png", "-on-pushed.png"};
    for (int s = 0; s < MacromodeImageSet::kStates; ++s)
        mImages.images[s] = CreateBitmap((std::string(mImageBase.c_str()) + suffixes[s]).c_str());
    // Without this return a count of zero would divide by zero below.
    if (mCount <= 0)
        return;
    // Rounded down: 241 pixels for 6 buttons give 40 each, and the last one starts at 200 and is
    // 41 wide, ending at 241.
    const int w = Width() / mCount;
    int x = 0;
    for (int k = 0; k < mCount; ++k) {
        auto* button = new MacromodeButton(mImages, x);
        button->setPushButton(false);
        button->AddCommandListener(this);
        mButtons.emplace_back(button);
        button->Create(this, Rect(x, 0, w + (k == mCount - 1 ? 1 : 0), Height()));
        x += w;
    }
}

void MacromodeButtonGroup::Destroy()
{
    Pane::Destroy();
    deleteButtons();
}

bool MacromodeButtonGroup::SetSelection(int index)
{
    // No button has index -1, so the loop below deselects them all.
    if (index < 0 || index >= ButtonCount())
        index = -1;
    mSelection = index;
    for (int k = 0; k < ButtonCount(); ++k)
        ButtonAt(k)->setSelected(k == index);
    return true;
}

int MacromodeButtonGroup::GetSelection() const
{
    // Reads the buttons themselves, not mSelection: with none selected this answers the count,
    // while mSelection holds -1.
    for (int k = 0; k < ButtonCount(); ++k)
        if (ButtonAt(k)->isSelected())
            return k;
    return ButtonCount();
}

void MacromodeButtonGroup::OnMacromodeButton(Pane* button)
{
    int index = -1;
    for (int k = 0; k < ButtonCount(); ++k)
        if (ButtonAt(k) == button)
            index = k;
    if (index < 0)
        return;
    // Without a veto listener every change goes ahead. A refusal leaves both the selection and the
    // buttons as they were.
    if (!mVeto.null() && !mVeto(mSelection, index))
        return;
    // Selecting comes before the event, so listeners already see the new state. Clicking the
    // selected button fires the event as well.
    SetSelection(index);
    mSelectionChanged(mSelection);
}

MacroPanel::MacroPanel()
{
    SetOpaque(true);
    SetBackgroundColor(Color(52, 52, 52));
    SetVisible(false);
}

MacroPanel::~MacroPanel()
{
    deletePanes();
}

void MacroPanel::deletePanes()
{
    destroyAndDelete(mPanes);
}

void MacroPanel::AddControlledPane(Pane* pane)
{
    // Only takes ownership; placing the pane in the tree is left to the caller. Null is ignored.
    if (pane)
        mPanes.emplace_back(pane);
}

void MacroPanel::Destroy()
{
    Pane::Destroy();
    deletePanes();
}

} // namespace Zorvanta
