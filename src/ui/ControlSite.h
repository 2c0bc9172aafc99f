#pragma once
// The parameter source that sliders and the control adapters bind to: the editor bridge
// implements it for the engine and the sampler, tests with a recording double.
//
// A continuous change by the user is bracketed: SetParameterBegin, one SetParameter per
// step, SetParameterEnd, so a host sees a drag as one edit.
//
// Thread roles: UI thread only. Implementations move change notifications from other
// threads to the UI thread before they call the delegates given to OnParamAdd.

#include "base/Delegate.h"

#include <cstdint>

namespace Zorvanta {

// Range and default of a parameter; all zero when the site knows nothing of it.
struct ParameterInfoType {
    int kind = 0;
    int64_t minimum = 0;
    int64_t maximum = 0;
    int64_t defaultValue = 0;
    int64_t extra = 0; // kept by sliders, used by nobody here
};

class ControlSite {
public:
    virtual long GetParameter(int id) = 0;
    virtual void SetParameter(int id, long value) = 0;
    // Fills info; zeros when there is nothing to tell.
    virtual void GetParameterInfo(int id, ParameterInfoType* info) = 0;
    // The on/off state of a switchable parameter.
    virtual bool GetState(int id) = 0;
    virtual void SetState(int id, bool on) = 0;
    virtual void SetParameterBegin(int id) = 0;
    virtual void SetParameterEnd(int id) = 0;
    // Calls d whenever the parameter changes, until OnParamRemove with an equal delegate.
    virtual void OnParamAdd(int id, Delegate* d) = 0;
    virtual void OnParamRemove(int id, Delegate* d) = 0;
    virtual ~ControlSite() = default;
};

} // namespace Zorvanta
