#pragma once
// The small interfaces the play-mode pages hold their panels by: an engine view that the
// page refreshes and hands its status line to, and a source of the texts a status-line
// notifier builds its line from.
//
// Thread roles: [ui] everything.
#include "base/String.h"
#include "plugin/QelPars.h"

namespace Zorvanta {

class TooltipHandler;

class IQelView {
public:
    // Re-reads what the view shows.
    virtual void Update() = 0;
    // The engine reported p.
    virtual void UpdateParameter(EQelPars p) = 0;
    // Hands the view's status-line notifiers to handler, which owns them.
    virtual void SetViewer(TooltipHandler& handler) = 0;

protected:
    ~IQelView() = default;
};

class IDescriptionProvider {
public:
    // What the status line says about control `which`: a title, the control's label, the
    // unit of its value and the divisor the value is shown with.
    virtual void GetDescription(int which, String& title, String& label, String& unit, int& scale) = 0;

protected:
    ~IDescriptionProvider() = default;
};

} // namespace Zorvanta
