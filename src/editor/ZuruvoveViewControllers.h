#pragma once
// The Joystick panel's controllers: each ties one widget to one panel parameter (or, for
// the strum-mode controllers, to whichever parameter the current strum mode gives its
// column of gModePat).
//
//   * A controller keeps a plain pointer to its widget and never owns it; its owner keeps
//     the widget alive longer. It subscribes to the widget when built and its destructor
//     removes every subscription.
//   * Init(master) reads the parameter's description (range controls, toggles and radio
//     groups take their range and default from it) and registers; DeInit unregisters.
//   * Buttons never toggle themselves: a click asks for the opposite of what is shown, and
//     the button changes only when the parameter's change comes back through Update.
//   * A value without an item shows as no selection; a user choice outside a value list
//     is ignored.
//   * A strum mode without a row of gModePat (the engine allows 5) disables every
//     strum-mode control: the panel cannot know which mode the engine kept.
//
// Thread roles: [ui] everything here.
#include "editor/ZuruvoveControllers.h"
#include "joystick/PatLib.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/NumEditor.h"
#include "ui/RangeControl.h"
#include "ui/ViewDelegates.h"

#include <vector>

namespace Zorvanta {

// A controller of one parameter, registered for it from Init to DeInit; Prepare runs in
// Init before the registration.
class SingleParController : public Zuruvove::Controller {
public:
    explicit SingleParController(int pid) : pid(pid) {}
    void Init(Zuruvove::MasterController* aMaster) override;
    using Controller::Update;
    void DeInit() override;

    const int pid;

protected:
    virtual void Prepare() {}
};

// Selection s writes s + offset; value v selects item v - offset.
class StaticComboController : public SingleParController {
public:
    StaticComboController(int pid, Combo* combo, int offset);
    ~StaticComboController() override;
    void Update(int pid, long value) override;

private:
    void OnSelection(Combo* combo);

    Combo* mCombo;
    int mOffset;
};

// The items are the offered values of the parameter within its description's range,
// listed once at Init; selection s writes the s-th value.
class DynamicComboController : public SingleParController {
public:
    DynamicComboController(int pid, Combo* combo);
    ~DynamicComboController() override;
    void Update(int pid, long value) override;

    const std::vector<int>& Values() const { return mValues; }

private:
    void Prepare() override;
    void OnSelection(Combo* combo);

    Combo* mCombo;
    std::vector<int> mValues;
};

// Lights the combo while the LED parameter is not 0.
class ComboLEDController : public SingleParController {
public:
    ComboLEDController(int ledPid, Combo* combo);
    void Update(int pid, long value) override;

    const int mLedId;

private:
    Combo* mCombo;
    Zuruvove::LedUpdater mLed;
};

// Every change report of the control writes its value; reversed takes the description's
// range the other way round.
class RangeController : public SingleParController, public Inner_delegate<RangeControlListener> {
public:
    RangeController(int pid, RangeControl* view, bool reversed);
    ~RangeController() override;
    void Update(int pid, long value) override;

    void BeginNotify(RangeControl*) override {}
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl*) override {}

private:
    void Prepare() override;
    RangeControl* mView;
    bool mReversed;
};

// A click writes 0 while the button is selected, else 1.
class ToggleController : public SingleParController {
public:
    ToggleController(int pid, ToggleButton* button);
    ~ToggleController() override;
    void Update(int pid, long value) override;

private:
    void Prepare() override;
    void OnCommand(Pane* pane);

    ToggleButton* mButton;
};

// A click on button i writes i + first value; value v selects button v - first value.
class RadioController : public SingleParController {
public:
    RadioController(int pid, int firstValue, ToggleButton** buttons, size_t count);
    ~RadioController() override;
    void Update(int pid, long value) override;

private:
    void Prepare() override;
    void OnCommand(Pane* pane);
    void Select(long value);

    int mFirstValue;
    std::vector<ToggleButton*> mButtons;
};

// The strum-mode controllers: bound to the cell of gModePat in the current strum mode's
// row and the controller's column, disabled where that cell is -1.
class SModeController : public Zuruvove::Controller {
public:
    explicit SModeController(int column);
    // Registers for the strum mode and every id of the column.
    void Init(Zuruvove::MasterController* aMaster) override;
    void Update(int pid, long value) override;
    using Controller::Update;
    void DeInit() override;

    virtual void update_view_with(long value) = 0;
    virtual void enable_view() = 0;
    virtual void disable_view() = 0;

    int Column() const { return mColumn; }
    // The parameter the control edits now; gp_UNUSED while disabled.
    int CurrentId() const { return mCurrentId; }

protected:
    // Writes to the current id; nothing while disabled.
    void SetCurrent(long value);

private:
    // The distinct ids of the column, in row order.
    std::vector<int> ColumnIds() const;

    int mColumn;
    int mCurrentId = Zuruvove::gp_UNUSED;
};

class SModeButtonController : public SModeController {
public:
    SModeButtonController(int column, ToggleButton* button);
    ~SModeButtonController() override;
    void update_view_with(long value) override;
    void enable_view() override;
    void disable_view() override;

private:
    void OnCommand(Pane* pane);

    ToggleButton* mButton;
};

// A combo whose items depend on the current id. Its drop-down event refreshes it from the
// parameter set first (the picking patterns are reloaded); the event of a disabled combo
// is ignored.
class SModeComboController : public SModeController {
public:
    SModeComboController(int column, Combo* combo, ::Zuruvove::IZuruvovePars* pars, Pane* companion, int ledPid);
    ~SModeComboController() override;
    void Update(int pid, long value) override;
    using Controller::Update;
    void DeInit() override;

    void update_view_with(long value) override;
    void enable_view() override;
    void disable_view() override;
    // The user chose an item: writes its index.
    virtual void onCombo(Combo* combo);

    int LedId() const { return mLedId; }
    bool LedRegistered() const { return mLedRegistered; }

protected:
    void OnDropDown(Combo* combo);

    Combo* mCombo;
    ::Zuruvove::IZuruvovePars* mPars;
    ::Zuruvove::IPatLib* mPatLib;

private:
    void OnSelection(Combo* combo) { onCombo(combo); }

    Pane* mCompanion;
    int mLedId;
    bool mLedRegistered = false;
    Zuruvove::LedUpdater mLed;
};

// Lists the picking patterns by display name and selects the value's.
class SModePatternComboController : public SModeComboController {
public:
    SModePatternComboController(int column, Combo* combo, ::Zuruvove::IZuruvovePars* pars, Pane* companion);
    void update_view_with(long value) override;
};

// Lists the current id's offered values within its range; a choice writes the value.
class SModeParamComboController : public SModeComboController {
public:
    SModeParamComboController(int column, Combo* combo, ::Zuruvove::IZuruvovePars* pars, int ledPid);
    void update_view_with(long value) override;
    void onCombo(Combo* combo) override;

    const std::vector<int>& Values() const { return mValues; }

private:
    std::vector<int> mValues;
};

// A number editor on the current id, with the description's range reversed; while
// disabled it shows the disabled value, its range shrunk to it.
class SModeRangeController : public SModeController, public Inner_delegate<RangeControlListener> {
public:
    SModeRangeController(int column, NumEditor* editor, int disabledValue);
    ~SModeRangeController() override;
    void update_view_with(long value) override;
    void enable_view() override;
    void disable_view() override;

    void BeginNotify(RangeControl*) override {}
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl*) override {}

private:
    NumEditor* mEditor;
    bool mReversed = true;
    int mDisabledValue;
};

// Fills combo (emptied first, default text "") with the offered values of pid that lie in
// its description's range, and answers them in item order; without a description nothing
// is listed. The item whose value is selected (if any) is selected.
std::vector<int> FillParameterCombo(Combo* combo, const Zuruvove::IZuruvoveParInfo* info, int pid, long selected);

} // namespace Zorvanta
