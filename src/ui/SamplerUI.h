#pragma once
// SamplerUI: what a sampler panel offers the editor's sampler controller, which binds it
// to its control site and keeps it up to date. The control adapter host implements it.
//
// Thread roles: UI thread only.

namespace Zorvanta {

class ControlSite;
class TooltipHandler;

class SamplerUI {
public:
    // Binds the panel's controls to site; null leaves them making no site calls.
    virtual void Setup(ControlSite* site) = 0;
    // Hands the controls' status-line notifiers to handler, which owns them.
    virtual void SetViewer(TooltipHandler& handler) = 0;
    // Moves every control bound to parameter id to the site's value.
    virtual void UpdateParameter(int id) = 0;
    virtual void UpdateAllParameters() = 0;
    virtual ~SamplerUI() = default;
};

} // namespace Zorvanta
