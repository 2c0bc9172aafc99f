// Solo keys, string keys, legato jumps and the key and solo glissandi.
#include "guitar/QBEngine.h"

// Not built yet: these play nothing and move nothing; the key dispatch and the timer call
// them where their Parts come in.
void CQBEngine::doSoloGlissando(int, int, int, int, int, bool)
{
}

void CQBEngine::doStringKey(int)
{
}

void CQBEngine::doRStringKey(int, int, int)
{
}

void CQBEngine::doRHSoloKey(int)
{
}

bool CQBEngine::doJumps(int)
{
    return false;
}

void CQBEngine::setupKeyGliss(int, int, int, int, int, int)
{
}

void CQBEngine::doKeyGlissando(int, int)
{
}

void CQBEngine::enqueueKeyGliss(int, int, int)
{
}

void CQBEngine::doGlissando()
{
}

void CQBEngine::setupKeyGlissTrig(int, int, int, int, int)
{
}
