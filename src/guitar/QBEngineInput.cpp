// The input pipeline of a performance engine: packets become keys, pedals, controllers
// and effect switches.
#include "guitar/QBEngine.h"

void CQBEngine::OnInput(const MXMidiPkt&, bool)
{
    // Not built yet: packets stop here.
}

void CQBEngine::OnMidiEvent(unsigned int)
{
    // Not built yet: packets stop here.
}
