#pragma once
// Tooltip notifiers: the texts of the status line. A notifier is a mouse listener on a
// control's pane; when the pointer enters it sends a line built from its name and the
// control's value, when it leaves an empty line. The specialised notifiers follow a
// toggle, a selectable button, a range control (slider or number editor), a note editor
// or a combo, and send the line again whenever the control changes.
//
// A notifier is deleted before the control it watches, as a rule; one whose pane (or
// control) has already gone touches it no more.
//
// Thread roles: UI thread only.

#include "base/Delegate.h"
#include "base/String.h"
#include "ui/Events.h"
#include "ui/LifeTracked.h"
#include "ui/RangeControl.h"
#include "ui/ViewDelegates.h"

#include <vector>

namespace Zorvanta {

class Combo;
class NoteNumEditor;
class NumberEditor;
class Pane;
class SelectableButton;
class ToggleButton;

class TooltipNotifier : public MouseHandlerImp {
public:
    // Listens to pane's mouse events when there is a pane.
    TooltipNotifier(Pane* pane, String name);
    ~TooltipNotifier() override;
    TooltipNotifier(const TooltipNotifier&) = delete;
    TooltipNotifier& operator=(const TooltipNotifier&) = delete;

    void mouseEnter(MouseEvent& e) override;
    void mouseLeave(MouseEvent& e) override;
    // The line for the control as it is now; the base answers the name.
    virtual String generateTooltip();

    void AddTooltipListener(Delegate1<String>* l) { mTooltip.Add(l); }
    void RemoveTooltipListener(Delegate1<String>* l) { mTooltip.Remove(l); }
    void AddWarningListener(Delegate1<String>* l) { mWarning.Add(l); }
    void RemoveWarningListener(Delegate1<String>* l) { mWarning.Remove(l); }
    void notifyTooltipListeners(String text) { mTooltip(text); }
    void notifyWarningListeners(String text) { mWarning(text); }

    const String& Name() const { return mName; }
    // The watched pane while it lives.
    Pane* WatchedPane() const;

protected:
    // True while the object that flag belongs to lives (or when there is none to check).
    static bool Alive(const Ref<AliveFlag>& flag) { return flag && flag->IsAlive(); }

    Pane* mPane;
    Ref<AliveFlag> mPaneAlive;
    String mName;

private:
    Event1<String> mTooltip;
    Event1<String> mWarning;
};

// "caption: On" or "caption: Off", sent again at every release over the button.
class ToggleTooltip : public TooltipNotifier {
public:
    ToggleTooltip(ToggleButton* button, const char* caption);
    String generateTooltip() override;
    void mouseUp(MouseEvent& e) override;

private:
    ToggleButton* mButton;
    String mCaption;
};

// The on text or the off text of a selectable button, sent again at every change.
class ToggleNotifier : public TooltipNotifier {
public:
    // name + " is On" and name + " is Off".
    ToggleNotifier(SelectableButton* button, String name);
    ToggleNotifier(SelectableButton* button, String onText, String offText);
    ~ToggleNotifier() override;
    String generateTooltip() override;
    bool isToggleTurnedOn() const;
    void onSelectionChanged(SelectableButton* button);

private:
    void attach();

    SelectableButton* mButton;
    String mOnText;
    String mOffText;
};

// "name: value" for a range control, sent at the start, every step and the end of a
// change; the value text comes from a formatter.
class RangeControlTooltip : public TooltipNotifier, public Inner_delegate<RangeControlListener> {
public:
    // What the formatter is given: the value, and the text it fills in.
    struct Args {
        int value;
        String text;
    };

    // Listens to control when there is one; keeps a reference on the formatter.
    RangeControlTooltip(Pane* pane, String name, RangeControl* control, Delegate1<Args&>* formatter);
    ~RangeControlTooltip() override;

    // The name, then ": " and the value text when that is not empty.
    String generateTooltip() override;
    void BeginNotify(RangeControl* control) override;
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl* control) override;
    virtual String generateValueText(int value);

    bool IsChanging() const { return mChanging; }

protected:
    RangeControl* mControl;

private:
    Ref<Delegate1<Args&>> mFormatter;
    bool mChanging = false;
};

// A range-control tooltip that writes the value itself: "%d" and the units, or for a
// divisor above 1 the value divided, with one remainder after the point ("1.5ms").
class NotifyingRangeControl : public RangeControlTooltip {
public:
    NotifyingRangeControl(Pane* pane, String name, RangeControl* control, String units, int divisor);
    String generateValueText(int value) override;

private:
    String mUnits;
    int mDivisor;
};

// "name: C#3" for a note editor.
class NoteNumTooltip : public NotifyingRangeControl {
public:
    NoteNumTooltip(NoteNumEditor& editor, String name);
    String generateTooltip() override;

private:
    NoteNumEditor& mEditor;
};

// A combo's line, sent again at every choice in its menu.
class ComboTooltipBase : public TooltipNotifier, public Inner_delegate<Delegate1<Combo*>> {
public:
    explicit ComboTooltipBase(Combo& combo);
    ~ComboTooltipBase() override;
    void operator()(Combo* combo) override;

protected:
    Combo& mCombo;
};

// "name: selection", or only the selection for an empty name; empty without items.
class ComboTooltip : public ComboTooltipBase {
public:
    ComboTooltip(Combo& combo, const char* name);
    String generateTooltip() override;

private:
    String mPrefix;
};

// One text per item, given as zero-terminated texts ended by an empty one.
class ComboTextTooltip : public ComboTooltipBase {
public:
    ComboTextTooltip(Combo& combo, const char* texts);
    String generateTooltip() override;

private:
    std::vector<String> mTexts;
};

// A new NotifyingRangeControl on the editor (a null unit is no unit); the caller owns it.
// None without an editor.
NotifyingRangeControl* CreateRangeControlTooltip(NumberEditor* editor, const char* name, const char* unit,
    int divisor);

} // namespace Zorvanta
