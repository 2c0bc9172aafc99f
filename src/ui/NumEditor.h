#pragma once
// Number editors: a number (or a note name) shown as text, with a small up/down spinner at
// the right edge that steps the value by one. No dragging, no typing.
//
// The spinner (ScrollButton) holds the value and its bounds. A press on an arrow steps
// once at once, again 500 ms later and then every 100 ms until the release or until the
// pointer leaves it; it never wraps, and at a bound nothing happens. The repeats run on
// the root's timer list and stop in BeforeDestroy. A reversed range (SetRange(10, 1))
// swaps the arrows: the upper one lowers the value.
//
// Thread roles: UI thread only.

#include "base/String.h"
#include "ui/Bitmap.h"
#include "ui/Label.h"
#include "ui/Pane.h"
#include "ui/RangeControl.h"
#include "ui/ViewDelegates.h"
#include "ui/WidgetDelegates.h"

namespace Zorvanta {

class NoteNumTooltip;

class ScrollButton : public Pane {
public:
    static constexpr unsigned kRepeatDelayMs = 500;
    static constexpr unsigned kRepeatPeriodMs = 100;

    ScrollButton();

    void BeforeDestroy() override;
    void DrawSelf(GraphicsContext& gc) override;
    void HandleMouse(MouseEvent& e) override;

    // Position a; reversed when a > b; the bounds sorted; repaints.
    void SetRange(int a, int b);
    // Clamped to the bounds; repaints on a change.
    void SetPosition(int position);
    int GetPosition() const { return mPosition; }
    int Minimum() const { return mMinimum; }
    int Maximum() const { return mMaximum; }
    bool IsReversed() const { return mReversed; }
    const Color& NormalColor() const { return mNormal; }
    void SetNormalColor(Color c) { mNormal = c; }
    const Color& GreyedColor() const { return mGreyed; }
    void SetGreyedColor(Color c) { mGreyed = c; }
    bool IsRepeating() const { return mRepeating; }

    // Fired whenever a click or a repeat step moves the position.
    Event1<ScrollButton*> mChanged;

private:
    void startRepeatingScroll();
    void repeatScroll();
    void stopRepeating();
    // Steps by direction; false at the bound.
    bool step(int direction);
    bool canRise() const { return mReversed ? mPosition > mMinimum : mPosition < mMaximum; }
    bool canFall() const { return mReversed ? mPosition < mMaximum : mPosition > mMinimum; }

    Color mNormal {40, 40, 40};
    Color mGreyed {100, 100, 100};
    Ref<Bitmap> mArrows;
    int mMinimum = 0;
    int mMaximum = 99;
    int mPosition = 0;
    int mDirection = 0;
    bool mRepeating = false;
    bool mReversed = false;
    PaneTimer mStarter {this, &ScrollButton::startRepeatingScroll};
    PaneTimer mRepeat {this, &ScrollButton::repeatScroll};
};

class NumEditor : public virtual Pane, public RangeControl, public Inner_delegate<Delegate1<ScrollButton*>> {
public:
    explicit NumEditor(bool viewOnly);
    ~NumEditor() override;

    // RangeControl. SetValue and SetRange tell no listener.
    int GetValue() const override { return mSpinner.GetPosition(); }
    void SetValue(int value) override;
    void SetRange(int a, int b) override;
    void SetDefaultValue(int) override {}
    void AddListener(RangeControlListener* listener) override { mListeners.Add(listener); }
    void RemoveListener(RangeControlListener* listener) override { mListeners.Remove(listener); }

    // Creates the spinner at (width − 15, 2), 13 by height − 4, shown unless the range is
    // empty or the editor is view-only.
    void Create(Pane* parent, const Rect& bounds) override;
    void SetVisible(bool visible) override;
    void DrawSelf(GraphicsContext& gc) override;
    // The spinner moved: a user change, told as Begin, Notify and End at once.
    void operator()(ScrollButton* spinner) override;

    void SetTextColor(Color normal, Color greyed);
    const Color& TextColor() const { return mTextColor; }
    void setEmbossedTextColor(const Color& c);
    void SetUnits(String units);
    void SetViewOnly(bool viewOnly);
    bool IsViewOnly() const { return mViewOnly; }
    // The bounds inset by 2, less the spinner while it shows.
    Rect TextArea() const;
    ScrollButton& Spinner() { return mSpinner; }
    int Minimum() const { return mSpinner.Minimum(); }
    int Maximum() const { return mSpinner.Maximum(); }

protected:
    // The text in TextArea(), right-aligned, embossed first when embossing is on.
    void drawValueText(GraphicsContext& gc, const char* text, const Color& color);
    void applySpinnerRule();

    Color mEmbossedColor;
    bool mEmbossed = true;
    ScrollButton mSpinner;
    RangeControlListeners mListeners;
    String mUnits;
    Color mTextColor;
    Color mGreyedTextColor;
    bool mViewOnly;
};

// A number editor on the glass.
class NumberEditor : public NumEditor, public GlassPane {
public:
    NumberEditor() : NumEditor(false) {}
    void DrawSelf(GraphicsContext& gc) override;
};

// A number editor that shows its value as a note name (60 is "C3").
class NoteNumEditor : public NumberEditor {
public:
    void DrawSelf(GraphicsContext& gc) override;
    String GetTextValue() const;
    // A new status-line notifier for this editor ("name: C#3"); the caller owns it.
    NoteNumTooltip* CreateTooltip(String name);
};

// The note name of a MIDI note: "CCDDEFFGGAAB" with "#" for the black keys and the octave
// v / 12 − 2; values outside 0..127 name the clamped value.
String NoteName(int value);

} // namespace Zorvanta
