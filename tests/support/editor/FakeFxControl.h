#pragma once
// A stand-in for the slot's effect chooser under the Joystick panel's effect controls: it
// reads and writes the slot through the engine as the chooser does and records what it
// was asked to show ("change -100", "update 7") instead of building controls.
//
// Thread roles: [ui].
#include "plugin/IQel.h"
#include "ui/Pane.h"

#include <string>
#include <vector>

namespace kvtest {

class FakeFxControl : public Zorvanta::Pane {
public:
    FakeFxControl(IQel* engine, int slot) : mEngine(engine), mSlot(slot) {}

    virtual int GetFx() { return mEngine->FxControl_Fx(mSlot); }
    virtual void SetFx(int id) { mEngine->FxControl_SetFx(mSlot, id); }
    virtual bool IsOn() { return mEngine->FxControl_IsOn(mSlot); }
    virtual void SetOn(bool on) { mEngine->FxControl_SetOn(mSlot, on); }
    virtual void OnFxChange(int id) { shown.push_back("change " + std::to_string(id)); }
    virtual void OnFxUpdate(int id) { shown.push_back("update " + std::to_string(id)); }
    void SetEffects(int count, const int* ids, int limit)
    {
        effects.assign(ids, ids + count);
        maxParams = limit;
        ChangeFx(GetFx());
    }
    void ChangeFx(int id)
    {
        OnFxChange(id);
        OnFxUpdate(GetFx());
    }
    int Slot() const { return mSlot; }

    std::vector<int> effects;
    int maxParams = 0;
    std::vector<std::string> shown;

private:
    IQel* mEngine;
    int mSlot;
};

} // namespace kvtest
