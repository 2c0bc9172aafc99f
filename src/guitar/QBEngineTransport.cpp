// The host transport as one performance engine follows it.
#include "guitar/QBEngine.h"

void CQBEngine::Start()
{
    gPlaying = true;
}

void CQBEngine::Stop()
{
    gPlaying = false;
}

void CQBEngine::Loop()
{
    gPlaying = true;
}
