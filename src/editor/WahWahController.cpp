/*
 * Carries wah-wah edits from the controls to the engine and the engine's state back to the
 * controls. AddControls shows the state the engine has at that moment, while Setup only moves the
 * listeners and refreshes nothing, so controls added with no engine bound start at off, mode 0 and
 * controller 0. After that, user actions end in FxManual or parameter calls, and engine
 * notifications end in updateMode or the number editor.
 */
#include "editor/WahWahController.h"

#include "ui/Tooltips.h"
#include "ui/TooltipViewer.h"

#include <climits>

namespace Zorvanta {

// The engine and the pane tree can both outlive this object, so its listeners are taken out of
// both.
WahWahController::~WahWahController()
{
    Setup(nullptr);
    ClearControls();
}

void WahWahController::Setup(IQel* engine)
{
    if (engine == mEngine)
        return;
    if (mEngine) {
        mEngine->RemoveFxListener(this);
        mEngine->RemoveParChangedDelegate(this);
        mEngine->RemoveAllParsChangedDelegate(this);
    }
    mEngine = engine;
    if (mEngine) {
        mEngine->AddFxListener(this);
        mEngine->AddParChangedDelegate(this);
        mEngine->AddAllParsChangedDelegate(this);
    }
}

void WahWahController::AddControls(Pane* root, int, const ControlDescrT*)
{
    if (!root)
        return;
    // A pane that is not found still takes an entry, so index k keeps meaning mode k: pane 62 is
    // always entry 2.
    for (int k = 0; k < kModes; ++k)
        mModePanes.push_back(hold(root->FindById(kFirstModePane + k)));

    if (auto* combo = dynamic_cast<Combo*>(root->FindById(kModeCombo))) {
        // Item order is the mode number, so AUTO NEG is mode 2. The typed null pointer ends the
        // variable argument list.
        combo->AddStrings("MIDI CC", "AUTO POS", "AUTO NEG", "MODULATION", static_cast<const char*>(nullptr));
        combo->mSelectionChanged.Add(this);
        mCombo = hold(combo);
    }
    if (auto* button = dynamic_cast<ToggleButton*>(root->FindById(kSwitch))) {
        mSwitch = hold(button);
        const bool on = mEngine ? mEngine->FxManual_IsOn(kWahEffect) : false;
        const int mode = mEngine ? mEngine->FxManual_Value(kWahEffect, 0) : 0;
        // Comes after the combo and mode panes are stored, because updateMode reaches them only
        // through the members.
        updateMode(on, mode);
        button->AddCommandListener(this);
    }
    if (auto* editor = dynamic_cast<NumEditor*>(root->FindById(kControllerNumber))) {
        mEditor = hold(editor);
        editor->SetRange(0, 127);
        editor->SetValue(mEngine ? mEngine->GetPar(kWahCtrl) : 0);
        editor->AddListener(this);
    }
}

void WahWahController::SetViewer(TooltipHandler& viewer)
{
    if (ToggleButton* button = mSwitch.get())
        viewer.AddTooltipNotifier(new ToggleTooltip(button, "Wah-Wah"));
    if (Combo* combo = mCombo.get())
        viewer.AddTooltipNotifier(new ComboTooltip(*combo, "Wah-Wah Mode"));
    if (NumEditor* editor = mEditor.get())
        viewer.AddTooltipNotifier(new NotifyingRangeControl(editor, "Midi Controller", editor, "", 1));
}

void WahWahController::ClearControls()
{
    // get() answers null for a control that went with its tree, so only living controls are asked
    // to drop the listener.
    if (ToggleButton* button = mSwitch.get())
        button->RemoveCommandListener(this);
    if (Combo* combo = mCombo.get())
        combo->mSelectionChanged.Remove(this);
    if (NumEditor* editor = mEditor.get())
        editor->RemoveListener(this);
    mSwitch = {};
    mCombo = {};
    mEditor = {};
    mModePanes.clear();
}

void WahWahController::updateMode(bool on, int mode)
{
    if (ToggleButton* button = mSwitch.get())
        button->setSelected(on);
    if (Combo* combo = mCombo.get())
        combo->SetSelection(mode);
    for (size_t k = 0; k < mModePanes.size(); ++k)
        if (Pane* pane = mModePanes[k].get())
            pane->SetVisible(static_cast<int>(k) == mode);
}

void WahWahController::operator()(Pane* button)
{
    ToggleButton* wahSwitch = mSwitch.get();
    if (!button || button != wahSwitch || button->Id() != kSwitch)
        return;
    // The switch still shows the old state here, so its opposite is the request: a selected switch
    // asks for off.
    if (mEngine)
        mEngine->FxManual_SetOn(kWahEffect, !wahSwitch->isSelected());
    else
        wahSwitch->toggle();
}

void WahWahController::operator()(Combo* combo)
{
    if (mEngine && combo && combo->Id() == kModeCombo)
        mEngine->FxManual_SetValue(kWahEffect, 0, combo->GetSelection());
}

void WahWahController::BeginNotify(RangeControl*)
{
    // Opens the capture that EndNotify closes; the values of a drag are written between the two.
    if (mEngine)
        mEngine->SetParCapture(kWahCtrl, true);
}

void WahWahController::Notify(RangeControl* control)
{
    if (mEngine && control)
        mEngine->SetPar(kWahCtrl, control->GetValue());
}

void WahWahController::EndNotify(RangeControl*)
{
    if (mEngine)
        mEngine->SetParCapture(kWahCtrl, false);
}

void WahWahController::operator()(IQel::FxListenerArgs args)
{
    // INT_MAX stands for every slot. Otherwise only value 0 of the wah effect, its mode, matters:
    // slot 32 with control 1 is ignored.
    const bool all = args.slot == INT_MAX;
    if (!mEngine || !(all || (args.slot == kWahEffect && args.control == 0)))
        return;
    updateMode(mEngine->FxManual_IsOn(kWahEffect), mEngine->FxManual_Value(kWahEffect, 0));
}

void WahWahController::operator()(EQelPars id)
{
    NumEditor* editor = mEditor.get();
    if (mEngine && editor && id == kWahCtrl)
        editor->SetValue(mEngine->GetPar(kWahCtrl));
}

} // namespace Zorvanta
