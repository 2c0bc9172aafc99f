/*
 * Moves values between toolkit controls and IQel or ISampler parameters. Gestures pass through
 * mCapture, which brackets the SetPar calls and holds the target, so a null target turns them into
 * no-ops. Reports from the engine come back through OnQelParameter, which reads the parameter
 * again. Range controllers attach in SetRange, toggle controllers in their constructor.
 */
#include "editor/ParameterBinders.h"

namespace Zorvanta {

void RangeControlListener_for_IQel::BeginNotify(RangeControl*) { mCapture.Begin(); }

void RangeControlListener_for_IQel::Notify(RangeControl* control)
{
    if (IQel* target = mCapture.target())
        target->SetPar(mCapture.id(), control->GetValue());
}

void RangeControlListener_for_IQel::EndNotify(RangeControl*) { mCapture.End(); }

RangeController_for_IQel::RangeController_for_IQel(IQel* target, EQelPars id, RangeControl* control)
    : RangeControlListener_for_IQel(target, id), IQelParameterController(id), mControl(control)
{
}

void RangeController_for_IQel::SetRange(int minimum, int maximum)
{
    mControl->AddListener(this);
    mControl->SetRange(minimum, maximum);
    if (IQel* target = mCapture.target()) {
        mControl->SetDefaultValue(target->GetDefVal(ParameterId));
        mControl->SetValue(target->GetPar(ParameterId));
    }
}

void RangeController_for_IQel::OnQelParameter(EQelPars id, int)
{
    ZV_ASSERT(id == ParameterId);
    if (IQel* target = mCapture.target())
        mControl->SetValue(target->GetPar(id));
}

ToggleController_for_IQel::ToggleController_for_IQel(IQel* target, EQelPars id, ToggleButton* toggle)
    : IQelParameterController(id), mCapture(target, id), mToggle(toggle)
{
    // A click must leave the shown state alone, because OnCommand reads it to choose the opposite
    // value.
    mToggle->setAutoToggle(false);
    mToggle->AddCommandListener(static_cast<Delegate1<Pane*>*>(this));
    mToggle->AddNotifyListener(static_cast<NotifyListener*>(this));
    OnQelParameter(id, target ? target->GetPar(id) : 0);
}

bool ToggleController_for_IQel::equals_to(const AbstractDelegate& other) const
{
    // The object holds two AbstractDelegate bases at different addresses and is registered with
    // the toggle through both, so either address has to count as this binder when a listener is
    // compared.
    return &other == static_cast<const AbstractDelegate*>(static_cast<const NotifyListener*>(this))
        || &other == static_cast<const AbstractDelegate*>(static_cast<const Delegate1<Pane*>*>(this));
}

void ToggleController_for_IQel::OnCommand(Pane*)
{
    if (IQel* target = mCapture.target())
        target->SetPar(ParameterId, mToggle->isSelected() ? 0 : 1);
}

void ToggleController_for_IQel::OnQelParameter(EQelPars id, int)
{
    ZV_ASSERT(id == ParameterId);
    IQel* target = mCapture.target();
    mToggle->setSelected(target && target->GetPar(id) != 0);
}

void RangeControlListener_for_ISampler::Notify(RangeControl* control)
{
    ISampler* target = mCapture.target();
    if (!target)
        return;
    const int value = control->GetValue();
    // With an offset of 127 and a control value of 27 the inverted form writes 100; with an offset
    // of 1 the plain form writes 28.
    target->SetPar(mCapture.id(), mInverted ? mOffset - value : value + mOffset);
}

} // namespace Zorvanta
