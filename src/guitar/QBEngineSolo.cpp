// Solo keys, string keys, legato jumps and the key and solo glissandi.
#include "guitar/QBEngine.h"

void CQBEngine::doSoloGlissando(int, int, int, int, int, bool)
{
    // Not built yet: no glissando moves a key's notes.
}
