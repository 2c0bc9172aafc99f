/*
 * Carries values both ways between widgets and parameters. A user action reaches a handler
 * subscribed in the constructor, which turns the widget's state into a value and writes it with
 * masterSetPar or SetCurrent; a parameter change reaches Update, which turns the value into widget
 * state. Init has to run before anything is written, since the handlers test Master(). The
 * strum-mode controllers add a step: Update picks the parameter for mCurrentId from the strum
 * mode, then enables or disables the view and fills it through virtual hooks. Where items and
 * values differ, a vector holds one value per combo item.
 */
#include "editor/ZuruvoveViewControllers.h"

#include <algorithm>
#include <climits>

namespace Zorvanta {

using Zuruvove::gp_UNUSED;
using Zuruvove::IZuruvoveParInfo;
using Zuruvove::MasterController;

namespace {

// No item of a freshly filled list is selected by this.
constexpr long kNoValue = LONG_MIN;

// An index into values, or -1.
int IndexOf(const std::vector<int>& values, long value)
{
    // The comparison is made in long, so a value too large for an int is simply not found. Of
    // duplicates the first wins.
    const auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? -1 : static_cast<int>(it - values.begin());
}

void ShowNoSelection(Combo* combo)
{
    combo->SetSelection(-1);
    combo->setDefaultText("");
}

} // namespace

// The position in the returned vector is the combo's item index, which callers use to turn a
// selection back into a value. With offered values 1, 2, 5, 9 and a range of 2 to 5 it lists two
// items and returns {2, 5}; selected = 5 then selects item 1.
std::vector<int> FillParameterCombo(Combo* combo, const IZuruvoveParInfo* info, int pid, long selected)
{
    std::vector<int> values;
    // Emptying comes before the test for a description, so a missing one leaves an empty combo and
    // not the items of an earlier parameter.
    combo->ResetContent();
    combo->setDefaultText("");
    if (!info)
        return values;
    const Zuruvove::ParamValues offered = Zuruvove::enum_param_list(pid);
    for (int i = 0; i < offered.count; ++i) {
        const int v = offered.values[i];
        // Both limits are inclusive.
        if (v < info->MinimumValue() || v > info->MaximumValue())
            continue;
        const char* text = Zuruvove::enum_param_text(pid, v);
        // A value without a text still gets an item, an empty one: skipping it here would shift
        // the later items against values.
        const int item = combo->AddString(text ? text : "");
        values.push_back(v);
        if (v == selected)
            combo->SetSelection(item);
    }
    return values;
}

// --- SingleParController ---------------------------------------------------------------

void SingleParController::Init(MasterController* aMaster)
{
    // Prepare follows the base Init because it asks the master for the description, and precedes
    // the registration so that items and range are in place when a value arrives. The other way
    // round, the default set by Prepare could overwrite a reported value.
    Controller::Init(aMaster);
    Prepare();
    masterRegisterController(pid);
}

void SingleParController::DeInit()
{
    // Undoes Init in reverse: the registration goes before the base class winds down.
    masterUnregisterController(pid);
    Controller::DeInit();
}

// --- StaticComboController --------------------------------------------------------------

StaticComboController::StaticComboController(int pid, Combo* combo, int offset)
    : SingleParController(pid), mCombo(combo), mOffset(offset)
{
    mCombo->mSelectionChanged.Add(MemberDelegate(this, &StaticComboController::OnSelection).get());
}

StaticComboController::~StaticComboController()
{
    // This delegate is a new object, so it must name the same object and method as the one added
    // in the constructor to match it.
    mCombo->mSelectionChanged.Remove(MemberDelegate(this, &StaticComboController::OnSelection).get());
}

void StaticComboController::Update(int pid, long value)
{
    ZV_ASSERT(pid == this->pid);
    // With an offset of 1, value 3 selects item 2, and choosing item 2 writes 3 again.
    mCombo->SetSelection(static_cast<int>(value - mOffset));
}

void StaticComboController::OnSelection(Combo* combo)
{
    // The subscription lasts from constructor to destructor, longer than the span from Init to
    // DeInit, so a selection can arrive without a master and is dropped. Without the second test,
    // a cleared selection of -1 would write offset - 1.
    if (Master() && combo->GetSelection() >= 0)
        masterSetPar(pid, combo->GetSelection() + mOffset);
}

// --- DynamicComboController -------------------------------------------------------------

DynamicComboController::DynamicComboController(int pid, Combo* combo) : SingleParController(pid), mCombo(combo)
{
    mCombo->mSelectionChanged.Add(MemberDelegate(this, &DynamicComboController::OnSelection).get());
}

DynamicComboController::~DynamicComboController()
{
    mCombo->mSelectionChanged.Remove(MemberDelegate(this, &DynamicComboController::OnSelection).get());
}

void DynamicComboController::Prepare()
{
    // kNoValue leaves the combo without a selection until Update brings the current value. The
    // temporary Ref lives to the end of the statement, so the description stays valid during the
    // fill. Without a description mValues is empty and Update shows no selection for any value.
    mValues = FillParameterCombo(mCombo, masterParameterInfo(pid).get(), pid, kNoValue);
}

void DynamicComboController::Update(int pid, long value)
{
    ZV_ASSERT(pid == this->pid);
    // With mValues {2, 5, 9}, value 5 selects item 1, while 4 is not listed and clears both the
    // selection and the text.
    const int item = IndexOf(mValues, value);
    if (item < 0)
        ShowNoSelection(mCombo);
    else
        mCombo->SetSelection(item);
}

void DynamicComboController::OnSelection(Combo* combo)
{
    const int s = combo->GetSelection();
    if (Master() && s >= 0 && s < static_cast<int>(mValues.size()))
        masterSetPar(pid, mValues[static_cast<size_t>(s)]);
}

// --- ComboLEDController -----------------------------------------------------------------

ComboLEDController::ComboLEDController(int ledPid, Combo* combo)
    : SingleParController(ledPid), mLedId(ledPid), mCombo(combo)
{
}

// Works in one direction: nothing is subscribed to the combo, so another controller can handle its
// selections.
void ComboLEDController::Update(int pid, long value)
{
    ZV_ASSERT(pid == mLedId);
    mLed.UpdateLed(mCombo, value != 0);
}

// --- RangeController --------------------------------------------------------------------

RangeController::RangeController(int pid, RangeControl* view, bool reversed)
    : SingleParController(pid), mView(view), mReversed(reversed)
{
    ZV_ASSERT(view);
    mView->AddListener(this);
}

// The control holds this object as a listener and would call a destroyed one if it stayed in the
// list.
RangeController::~RangeController() { mView->RemoveListener(this); }

void RangeController::Prepare()
{
    // Without a description the control keeps the range and value it has. Otherwise the range is
    // set first, so that the default is applied against the new limits. For a description of 0 to
    // 24, reversed calls SetRange(24, 0).
    if (Ref<IZuruvoveParInfo> info = masterParameterInfo(pid)) {
        const int lo = static_cast<int>(info->MinimumValue());
        const int hi = static_cast<int>(info->MaximumValue());
        if (mReversed)
            mView->SetRange(hi, lo);
        else
            mView->SetRange(lo, hi);
        mView->SetValue(static_cast<int>(info->DefaultValue()));
        mView->SetDefaultValue(static_cast<int>(info->DefaultValue()));
    }
}

void RangeController::Update(int pid, long value)
{
    ZV_ASSERT(pid == this->pid);
    mView->SetValue(static_cast<int>(value));
}

void RangeController::Notify(RangeControl* control)
{
    // The listener is attached before Init, so reports without a master are dropped here as well.
    if (Master())
        masterSetPar(pid, control->GetValue());
}

// --- ToggleController -------------------------------------------------------------------

ToggleController::ToggleController(int pid, ToggleButton* button)
    : SingleParController(pid), mButton(button)
{
    mButton->setAutoToggle(false);
    mButton->AddCommandListener(MemberDelegate(this, &ToggleController::OnCommand).get());
}

ToggleController::~ToggleController()
{
    mButton->RemoveCommandListener(MemberDelegate(this, &ToggleController::OnCommand).get());
}

void ToggleController::Prepare()
{
    if (Ref<IZuruvoveParInfo> info = masterParameterInfo(pid))
        mButton->setSelected(info->DefaultValue() != 0);
}

void ToggleController::Update(int pid, long value)
{
    ZV_ASSERT(pid == this->pid);
    mButton->setSelected(value != 0);
}

void ToggleController::OnCommand(Pane*)
{
    // With auto-toggle off, isSelected() still tells the state before the click. Were it on, the
    // click would write back the value the parameter already has.
    if (Master())
        masterSetPar(pid, mButton->isSelected() ? 0 : 1);
}

// --- RadioController --------------------------------------------------------------------

RadioController::RadioController(int pid, int firstValue, ToggleButton** buttons, size_t count)
    : SingleParController(pid), mFirstValue(firstValue), mButtons(buttons, buttons + count)
{
    // mButtons is a copy of the caller's array of pointers, so the array may go away after
    // construction; the buttons may not.
    for (ToggleButton* b : mButtons) {
        b->setAutoToggle(false);
        b->AddCommandListener(MemberDelegate(this, &RadioController::OnCommand).get());
    }
}

RadioController::~RadioController()
{
    for (ToggleButton* b : mButtons)
        b->RemoveCommandListener(MemberDelegate(this, &RadioController::OnCommand).get());
}

void RadioController::Prepare()
{
    if (Ref<IZuruvoveParInfo> info = masterParameterInfo(pid))
        Select(info->DefaultValue());
}

void RadioController::Update(int pid, long value)
{
    ZV_ASSERT(pid == this->pid);
    Select(value);
}

void RadioController::Select(long value)
{
    // Every button is set, which also clears the one selected before. With a first value of 1,
    // value 3 selects button 2; a value outside the group leaves none selected.
    for (size_t i = 0; i < mButtons.size(); ++i)
        mButtons[i]->setSelected(static_cast<long>(i) == value - mFirstValue);
}

void RadioController::OnCommand(Pane* pane)
{
    // One handler serves the whole group, so the position of the clicked pane in mButtons tells
    // which value to write. A pane that is not in the group writes nothing.
    const auto it = std::find(mButtons.begin(), mButtons.end(), pane);
    if (Master() && it != mButtons.end())
        masterSetPar(pid, static_cast<long>(it - mButtons.begin()) + mFirstValue);
}

// --- SModeController --------------------------------------------------------------------

SModeController::SModeController(int column) : mColumn(column) {}

// A column holding 40, -1, 41, 40 gives {40, 41}. Dropping repeats keeps Init from registering
// twice for a parameter that several modes share. DeInit builds the list again, so gModePat must
// not change in between.
std::vector<int> SModeController::ColumnIds() const
{
    std::vector<int> ids;
    for (int row = 0; row < ::Zuruvove::kStrumModeRows; ++row) {
        const int id = Zuruvove::gModePat[row][mColumn];
        if (id != -1 && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return ids;
}

void SModeController::Init(MasterController* aMaster)
{
    Controller::Init(aMaster);
    masterRegisterController(Zuruvove::kStrumModePar);
    // Ids of all rows are registered at once, so a mode change needs no new registrations. Update
    // ignores them until a strum mode has set mCurrentId.
    for (int id : ColumnIds())
        masterRegisterController(id);
}

// Handles two kinds of report: a new value of the current parameter only refreshes the view, while
// a new strum mode rebinds the control to another parameter.
void SModeController::Update(int pid, long value)
{
    if (pid == mCurrentId) {
        update_view_with(value);
        return;
    }
    // Changes of the column's other ids end here. Nothing is lost, because the value is read
    // afresh when their mode is chosen.
    if (pid != Zuruvove::kStrumModePar)
        return;
    const int cell = Zuruvove::ModePatCell(value, mColumn);
    // Set before the view calls, since enable_view and update_view_with read CurrentId(). It also
    // means that a report from the widget during disable_view finds gp_UNUSED in SetCurrent and
    // writes nothing.
    mCurrentId = cell == -1 ? gp_UNUSED : cell;
    if (mCurrentId == gp_UNUSED) {
        disable_view();
        return;
    }
    enable_view();
    // A mode change brings no value for the new parameter, so it is fetched. This comes after
    // enable_view, which may set a range and show the default first.
    update_view_with(masterGetPar(mCurrentId));
}

void SModeController::DeInit()
{
    masterUnregisterController(Zuruvove::kStrumModePar);
    for (int id : ColumnIds())
        masterUnregisterController(id);
    Controller::DeInit();
}

void SModeController::SetCurrent(long value)
{
    if (Master() && mCurrentId != gp_UNUSED)
        masterSetPar(mCurrentId, value);
}

// --- SModeButtonController --------------------------------------------------------------

SModeButtonController::SModeButtonController(int column, ToggleButton* button)
    : SModeController(column), mButton(button)
{
    mButton->setAutoToggle(false);
    mButton->AddCommandListener(MemberDelegate(this, &SModeButtonController::OnCommand).get());
}

SModeButtonController::~SModeButtonController()
{
    mButton->RemoveCommandListener(MemberDelegate(this, &SModeButtonController::OnCommand).get());
}

void SModeButtonController::update_view_with(long value) { mButton->setSelected(value != 0); }

void SModeButtonController::enable_view() { mButton->SetEnabled(true); }

void SModeButtonController::disable_view()
{
    // The selection is cleared too, so that the button does not go on showing the previous mode's
    // value.
    mButton->SetEnabled(false);
    mButton->setSelected(false);
}

void SModeButtonController::OnCommand(Pane*) { SetCurrent(mButton->isSelected() ? 0 : 1); }

// --- SModeComboController ---------------------------------------------------------------

SModeComboController::SModeComboController(
    int column, Combo* combo, ::Zuruvove::IZuruvovePars* pars, Pane* companion, int ledPid)
    : SModeController(column), mCombo(combo), mPars(pars), mPatLib(nullptr), mCompanion(companion), mLedId(ledPid)
{
    ZV_ASSERT(pars);
    // Takes the library without a refresh, so that a list can be filled before the first
    // drop-down; OnDropDown replaces the pointer after a refresh.
    mPatLib = mPars->getPatLib_WithRefresh(false);
    mCombo->mSelectionChanged.Add(MemberDelegate(this, &SModeComboController::OnSelection).get());
    mCombo->mMenuOpening.Add(MemberDelegate(this, &SModeComboController::OnDropDown).get());
}

SModeComboController::~SModeComboController()
{
    mCombo->mSelectionChanged.Remove(MemberDelegate(this, &SModeComboController::OnSelection).get());
    mCombo->mMenuOpening.Remove(MemberDelegate(this, &SModeComboController::OnDropDown).get());
}

void SModeComboController::Update(int pid, long value)
{
    // The LED parameter is not part of the strum-mode binding, so it is handled before the base
    // class sees it. Without a LED mLedId is gp_UNUSED, which must not be taken for a match.
    if (mLedId != gp_UNUSED && pid == mLedId) {
        mLed.UpdateLed(mCombo, value != 0);
        return;
    }
    SModeController::Update(pid, value);
}

void SModeComboController::DeInit()
{
    // disable_view may already have withdrawn this registration; the flag keeps it from being
    // withdrawn twice.
    if (mLedRegistered) {
        masterUnregisterController(mLedId);
        mLedRegistered = false;
    }
    SModeController::DeInit();
}

void SModeComboController::update_view_with(long)
{
    mCombo->ResetContent();
    mCombo->setDefaultText("");
}

void SModeComboController::enable_view()
{
    mCombo->SetEnabled(true);
    if (mCompanion)
        mCompanion->SetEnabled(true);
    // Going from one mode with a cell to another calls enable_view again without disable_view
    // between them, so the flag keeps the LED registered once.
    if (mLedId != gp_UNUSED && !mLedRegistered) {
        masterRegisterController(mLedId);
        mLedRegistered = true;
    }
}

void SModeComboController::disable_view()
{
    // Unregistered before the light is put out, so that a later LED change cannot light a disabled
    // combo.
    if (mLedRegistered) {
        masterUnregisterController(mLedId);
        mLedRegistered = false;
    }
    // A light left on would go on showing a setting the mode no longer has.
    mLed.UpdateLed(mCombo, false);
    if (mCompanion)
        mCompanion->SetEnabled(false);
    mCombo->SetEnabled(false);
    mCombo->ResetContent();
    // Emptying keeps the default text, which the last selection set: a disabled combo
    // would go on naming a choice.
    ShowNoSelection(mCombo);
}

// Suits lists whose item index is the value itself, such as the patterns.
// SModeParamComboController overrides it to look the value up.
void SModeComboController::onCombo(Combo* combo)
{
    if (combo->GetSelection() >= 0)
        SetCurrent(combo->GetSelection());
}

void SModeComboController::OnDropDown(Combo*)
{
    // The toolkit may report the press of a disabled combo: there is nothing to refresh.
    if (CurrentId() == gp_UNUSED)
        return;
    // A refresh can change the patterns, so the list is rebuilt through the virtual
    // update_view_with. Rebuilding drops the selection, hence the current value is read and passed
    // along.
    mPatLib = mPars->getPatLib_WithRefresh(true);
    update_view_with(mPars->GetPar(CurrentId()));
}

// --- SModePatternComboController --------------------------------------------------------

SModePatternComboController::SModePatternComboController(
    int column, Combo* combo, ::Zuruvove::IZuruvovePars* pars, Pane* companion)
    : SModeComboController(column, combo, pars, companion, gp_UNUSED)
{
}

// Rebuilds the list on every value, not just on a mode change. The value is the pattern's index: 2
// selects the third name. Without a library no items are added.
void SModePatternComboController::update_view_with(long value)
{
    SModeComboController::update_view_with(value);
    const size_t n = mPatLib ? mPatLib->size() : 0;
    for (size_t i = 0; i < n; ++i)
        mCombo->AddString(mPatLib->viewInfo(i).displayName);
    mCombo->SetSelection(static_cast<int>(value));
}

// --- SModeParamComboController ----------------------------------------------------------

SModeParamComboController::SModeParamComboController(
    int column, Combo* combo, ::Zuruvove::IZuruvovePars* pars, int ledPid)
    : SModeComboController(column, combo, pars, nullptr, ledPid)
{
}

void SModeParamComboController::update_view_with(long value)
{
    const int id = CurrentId();
    // Without a current id no description is looked up, and the null makes FillParameterCombo
    // leave the combo empty.
    const Ref<IZuruvoveParInfo> info = id == gp_UNUSED ? nullptr : masterParameterInfo(id);
    mValues = FillParameterCombo(mCombo, info.get(), id, value);
}

void SModeParamComboController::onCombo(Combo* combo)
{
    const int s = combo->GetSelection();
    // disable_view empties the combo but leaves mValues alone; a late selection is then stopped by
    // SetCurrent, not by this range test.
    if (s >= 0 && s < static_cast<int>(mValues.size()))
        SetCurrent(mValues[static_cast<size_t>(s)]);
}

// --- SModeRangeController ---------------------------------------------------------------

SModeRangeController::SModeRangeController(int column, NumEditor* editor, int disabledValue)
    : SModeController(column), mEditor(editor), mDisabledValue(disabledValue)
{
    mEditor->AddListener(this);
}

SModeRangeController::~SModeRangeController() { mEditor->RemoveListener(this); }

void SModeRangeController::update_view_with(long value) { mEditor->SetValue(static_cast<int>(value)); }

void SModeRangeController::enable_view()
{
    mEditor->SetEnabled(true);
    // The range is set on each mode change, because the new parameter may have other limits and
    // disable_view may have shrunk it to one value. The default shown here is replaced at once by
    // the value Update fetches.
    if (Ref<IZuruvoveParInfo> info = masterParameterInfo(CurrentId())) {
        const int lo = static_cast<int>(info->MinimumValue());
        const int hi = static_cast<int>(info->MaximumValue());
        if (mReversed)
            mEditor->SetRange(hi, lo);
        else
            mEditor->SetRange(lo, hi);
        mEditor->SetDefaultValue(static_cast<int>(info->DefaultValue()));
        mEditor->SetValue(static_cast<int>(info->DefaultValue()));
    }
}

void SModeRangeController::disable_view()
{
    mEditor->SetEnabled(false);
    // The range moves first, since the disabled value may lie outside the parameter's range. A
    // disabled value of 0 gives the range 0 to 0.
    mEditor->SetRange(mDisabledValue, mDisabledValue);
    mEditor->SetValue(mDisabledValue);
}

void SModeRangeController::Notify(RangeControl* control) { SetCurrent(control->GetValue()); }

} // namespace Zorvanta
