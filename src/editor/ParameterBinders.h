#pragma once
// Parameter binders: each ties one toolkit control to one editor parameter (IQel, in
// practice the owner's ZVQel) or one sampler parameter (ISampler) and turns the user's
// gesture into writes framed by a capture: SetParCapture(id, true) when a drag, edit or
// press begins, SetPar for each value, SetParCapture(id, false) when it ends. A binder
// destroyed in the middle of a gesture releases the capture, so no parameter is left
// captured.
//
// The two-way binders (RangeController_for_IQel, ToggleController_for_IQel) also carry
// engine changes back into the control: the owner keeps them as IQelParameterController
// references and, on the UI thread, calls OnQelParameter on those serving the changed id.
// A control never changes its own state on a click: a toggle writes the opposite of what
// it shows and shows the new state only when the engine reports it back.
//
// A binder built with a null target ignores every gesture (a toggle shows unselected).
// A non-null target must outlive the binder: controls keep their binders, so the owner
// keeps its proxy until its controls are gone. Binders do not own their controls and do
// not detach themselves from them.
//
// Thread roles: UI thread only.
#include "base/Assert.h"
#include "base/Delegate.h"
#include "plugin/IQel.h"
#include "sampler/ISampler.h"
#include "ui/Button.h"
#include "ui/RangeControl.h"
#include "ui/ViewDelegates.h"

namespace Zorvanta {

// The base of the two-way binders: the parameter served, fixed at construction.
class IQelParameterController : public RefCounted {
public:
    explicit IQelParameterController(EQelPars id) : ParameterId(id) {}
    // The engine reports parameter id changed; id must be ParameterId.
    virtual void OnQelParameter(EQelPars id, int value) = 0;

    const EQelPars ParameterId;
};

// The capture bracket every binder shares.
template <class Target, class Id>
class ParameterCapture {
public:
    ParameterCapture(Target* target, Id id) : mTarget(target), mId(id) {}
    ~ParameterCapture()
    {
        if (mCaptured && mTarget)
            mTarget->SetParCapture(mId, false);
    }
    ParameterCapture(const ParameterCapture&) = delete;
    ParameterCapture& operator=(const ParameterCapture&) = delete;

    void Begin()
    {
        if (!mTarget)
            return;
        mTarget->SetParCapture(mId, true);
        mCaptured = true;
    }
    void End()
    {
        if (!mTarget)
            return;
        mTarget->SetParCapture(mId, false);
        mCaptured = false;
    }
    Target* target() const { return mTarget; }
    Id id() const { return mId; }
    bool captured() const { return mCaptured; }

private:
    Target* mTarget;
    Id mId;
    bool mCaptured = false;
};

// A counted listener that is equal only to itself, so that removing one binder from a
// control never removes another of the same class.
template <class I>
class BinderObject : public Object_<I> {
public:
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }
};

// Range control to editor parameter: each change writes the control's value.
class RangeControlListener_for_IQel : public BinderObject<RangeControlListener> {
public:
    RangeControlListener_for_IQel(IQel* target, EQelPars id) : mCapture(target, id) {}
    void BeginNotify(RangeControl* control) override;
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl* control) override;
    bool Captured() const { return mCapture.captured(); }

protected:
    ParameterCapture<IQel, EQelPars> mCapture;
};

// Range control to and from editor parameter. Nothing is attached until SetRange.
class RangeController_for_IQel : public RangeControlListener_for_IQel, public IQelParameterController {
public:
    RangeController_for_IQel(IQel* target, EQelPars id, RangeControl* control);
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }

    // Called once by the owner: listens to the control, sets its range, then (with a
    // target) its default to GetDefVal and its value to GetPar.
    void SetRange(int minimum, int maximum);
    // Reads the value again from the target; the value given is not used.
    void OnQelParameter(EQelPars id, int value) override;

private:
    RangeControl* mControl;
};

// Button to editor parameter: the press is captured; the owner's own command listener
// writes the value.
class NotifyHandler_for_IQel : public BinderObject<NotifyListener> {
public:
    NotifyHandler_for_IQel(IQel* target, EQelPars id) : mCapture(target, id) {}
    void BeginNotify(Pane*) override { mCapture.Begin(); }
    void EndNotify(Pane*) override { mCapture.End(); }
    bool Captured() const { return mCapture.captured(); }

private:
    ParameterCapture<IQel, EQelPars> mCapture;
};

// Toggle to and from editor parameter: a click writes 1 while the toggle is unselected,
// else 0, and the toggle follows only the engine's report. Listens to the toggle from
// construction on and shows the parameter at once.
class ToggleController_for_IQel : public BinderObject<NotifyListener>,
                                  public Delegate1<Pane*>,
                                  public IQelParameterController {
public:
    ToggleController_for_IQel(IQel* target, EQelPars id, ToggleButton* toggle);
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    bool equals_to(const AbstractDelegate& other) const override;

    void BeginNotify(Pane*) override { mCapture.Begin(); }
    void EndNotify(Pane*) override { mCapture.End(); }
    // The toggle's command.
    void OnCommand(Pane* pane);
    void operator()(Pane* pane) override { OnCommand(pane); }
    // Selects the toggle exactly when the target's value is not 0.
    void OnQelParameter(EQelPars id, int value) override;
    bool Captured() const { return mCapture.captured(); }

private:
    ParameterCapture<IQel, EQelPars> mCapture;
    ToggleButton* mToggle;
};

// Range control to sampler parameter: writes offset − value when inverted, else
// value + offset.
class RangeControlListener_for_ISampler : public BinderObject<RangeControlListener> {
public:
    RangeControlListener_for_ISampler(ISampler* target, int id, int offset, bool inverted)
        : mCapture(target, id), mOffset(offset), mInverted(inverted)
    {
    }
    void BeginNotify(RangeControl*) override { mCapture.Begin(); }
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl*) override { mCapture.End(); }
    bool Captured() const { return mCapture.captured(); }

private:
    ParameterCapture<ISampler, int> mCapture;
    int mOffset;
    bool mInverted;
};

// Button to sampler parameter: the press is captured.
class NotifyHandler_for_ISampler : public BinderObject<NotifyListener> {
public:
    NotifyHandler_for_ISampler(ISampler* target, int id) : mCapture(target, id) {}
    void BeginNotify(Pane*) override { mCapture.Begin(); }
    void EndNotify(Pane*) override { mCapture.End(); }
    bool Captured() const { return mCapture.captured(); }

private:
    ParameterCapture<ISampler, int> mCapture;
};

} // namespace Zorvanta
