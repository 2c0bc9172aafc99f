// Initialisation of a performance engine and its reactions to knob and preset changes.
// The reactions run inside the knob set's notifications, on the thread that changes the
// knob, under the engine lock (GuitarEngine.h).
#include "guitar/QBEngine.h"

void CQBEngine::Init(CGuitarKnobs* knobs, IQBEngineHost* host)
{
    gKnobs = knobs;
    gHost = host;
}

void CQBEngine::OnKnobChanging(long)
{
    // Not built yet: no knob needs preparing before it changes.
}

void CQBEngine::OnKnobChanged(long)
{
    // Not built yet: knob changes are read when the knobs are next used.
}

void CQBEngine::OnPresetChanged(long)
{
    // Not built yet: a preset change needs no reset of the performance state.
}
