// The timer step of a performance engine: everything due later (scheduled notes, echoes,
// glissando steps, tremolo, noises, requested resets) is done here, against the host's
// millisecond clock.
#include "guitar/QBEngine.h"

void CQBEngine::OnTimer()
{
    // Not built yet: nothing falls due.
}
