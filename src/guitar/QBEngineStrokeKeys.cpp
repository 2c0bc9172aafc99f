// Stroke-key reading: the keys of the right hand that strum, pick strings and play solo
// notes, with their merge windows, delays, tremolo and trills.
#include "guitar/QBEngine.h"

void CQBEngine::readStrokeKey(MXMidiPkt&, int, bool, int)
{
    // Not built yet: stroke keys play nothing.
}
