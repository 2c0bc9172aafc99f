#pragma once
// Combos: a drop-down that shows the text of its selected item (or a default text) with a
// small arrow and opens its items as a pop-up menu on a left press. EditCombo also lets
// the user type a text of his own, BCombo is centred and ACombo sits on the glass.
//
// Only a choice in the menu fires events (mItemChosen, then mSelectionChanged, with the
// selection already set; a menu closed without a choice fires mMenuCancelled);
// programmatic setters fire none. An index outside the items selects nothing (−1) and
// shows the default text.
//
// Thread roles: UI thread only.

#include "base/Delegate.h"
#include "base/String.h"
#include "ui/Bitmap.h"
#include "ui/Label.h"
#include "ui/Menu.h"
#include "ui/Pane.h"
#include "ui/TextEditor.h"
#include "ui/ViewDelegates.h"

namespace Zorvanta {

class ComboTooltip;

class Combo : public Pane {
public:
    // Vertically centred, plus flag 16.
    static constexpr unsigned kDefaultTextFormat = 20;

    Combo();

    // The item's text, or the default text for an index outside the items.
    virtual String GetItemText(int index) const;
    // Appends an item, fires mItemAdded and answers its index.
    virtual int AddString(const char* text);
    // Adds the zero-terminated texts of list up to an empty one; answers how many.
    virtual int PopulateCombo(const char* list);
    // Adds the texts up to a null pointer; answers how many.
    virtual int AddStrings(const char* first, ...);
    // −1 for an index outside the items; else the new count. A later selection moves
    // down by one; the selected item's removal leaves no selection (the text stays).
    virtual int DeleteString(int index);
    // No items, no selection; the default text stays.
    virtual void ResetContent();

    void DrawSelf(GraphicsContext& gc) override;
    void HandleMouse(MouseEvent& e) override;

    int GetSelection() const { return mSelection; }
    int GetCount() const { return static_cast<int>(mItems.size()); }
    String GetSelectionText() const { return GetItemText(mSelection); }
    // Checks the selected item; with updateText the default text becomes the item's.
    // Fires nothing; answers the selection.
    int setSelection(int index, bool updateText);
    int SetSelection(int index) { return setSelection(index, true); }
    // Selects the first item from start on whose text equals text (case-sensitive).
    int SelectString(const char* text, int start = 0);

    void setTextFormat(unsigned format);
    void setDefaultText(String text);
    const String& DefaultText() const { return mDefaultText; }
    void setTextColor(Color c);
    void setTextColorGrayed(Color c);
    void setEmbossedTextColor(const Color& c);
    void setFrameColor(Color normal, Color greyed);
    // Two frames side by side: enabled, disabled.
    void setTriangle(Bitmap* triangle) { mTriangle = triangle; }
    void ShowArrow(bool show);
    void ShowBorder(bool show);
    // The triangle's width rounded down to even; else 16 with the border, 14 without.
    int ArrowWidth() const;
    const MenuItemListImpl& Items() const { return mItems; }

    // The menu's answer: a choice (0 or more) or a cancel.
    void OnMenu(int index);

    Event1<int> mItemChosen;
    Event1<Combo*> mSelectionChanged;
    Event1<Combo*> mMenuOpening;
    Event1<Combo*> mMenuCancelled;
    Event1<int> mItemAdded;

protected:
    MenuItemListImpl mItems;
    int mSelection = -1;
    unsigned mTextFormat = kDefaultTextFormat;
    Color mTextColor;
    Color mTextColorGrayed;
    Color mFrameColor;
    Color mFrameColorGrayed;
    Color mEmbossedColor;
    String mDefaultText;
    Ref<Bitmap> mTriangle;
    bool mShowArrow = true;
    bool mShowBorder = false;
    bool mEmbossed = false;
};

// A combo whose text can be typed in place; the rightmost 1.5 arrow widths still open the
// menu. Confirming a typed text leaves no item selected, makes the text the default text
// and fires mTextChanged.
class EditCombo : public Combo, public TextEditorHost {
public:
    EditCombo() = default;

    void DrawSelf(GraphicsContext& gc) override;
    void HandleMouse(MouseEvent& e) override;
    // Losing the focus closes an open editor.
    void OnFocusChanged(bool focused) override;
    void BeforeDestroy() override;

    // The text the editor starts with: what mTextQuery's listeners give, else the
    // selection's text.
    String GetEditorText() override;
    void SetEditorText(String text) override;
    void EndEdit() override;
    void CancelEdit() override;

    bool IsEditing() const { return mEditor != nullptr; }
    // The width of the zone that opens the menu.
    int ArrowZoneWidth() const { return ArrowWidth() * 3 / 2; }

    Event mTextChanged;
    Event1<String&> mTextQuery;

private:
    void closeEditor();

    TextEditor* mEditor = nullptr;
};

// A combo with its text centred, that can also be told its selection as an integer
// delegate (which only checks that the selection already is that index).
class BCombo : public Combo, public Inner_delegate<Delegate1<int>> {
public:
    BCombo();
    // A debug build stops when the selection is not newSelection; a release build logs.
    void operator()(int newSelection) override;
    // A new status-line notifier for this combo ("name: selection"); the caller owns it.
    ComboTooltip* CreateTooltip(const char* name);
};

// A BCombo on the glass.
class ACombo : public BCombo {
public:
    void DrawSelf(GraphicsContext& gc) override;

private:
    GlassBackground mGlass;
};

// Fillers.
void addStepsFrom12to8th(Combo* combo);
void addPositions(Combo* combo);
void addIntervals(Combo* combo);

// The text shown for text; every text listed stands for itself, others (and null) are
// answered unchanged.
const char* GetLocalizedString(const char* text);

} // namespace Zorvanta
