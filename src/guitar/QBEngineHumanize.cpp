// The humanisers of velocity, timing and muting, the pick position sent with a stroke,
// the spacing of spaced solo keys and the melody channels' set-up.
#include "guitar/QBEngine.h"

// Not built yet: every humaniser leaves its value as it is.
bool CQBEngine::humanize_velo(int&, long, long, long, long)
{
    return false;
}

bool CQBEngine::humanize_velodown(int&, long, long, long)
{
    return false;
}

bool CQBEngine::humanize_jitter(int&, long, long, long)
{
    return false;
}

bool CQBEngine::humanize_time(int64_t&, long, long, long)
{
    return false;
}

bool CQBEngine::humanize_mute(int&, int&, long, long, long)
{
    return false;
}

void CQBEngine::sendPickPosition(bool, int)
{
    // Not built yet: strokes send no pick position.
}

int CQBEngine::countStrumTime()
{
    // Not built yet: spaced keys are not spaced.
    return 0;
}

void CQBEngine::serveMIDISetup()
{
    // Not built yet: the melody channels keep the sampler's set-up.
}

bool CQBEngine::humanize_pick(int&, long, long, long)
{
    return false;
}

int CQBEngine::getMelodyCh1() const
{
    return 0;
}

int CQBEngine::getMelodyCh2() const
{
    return -1;
}
