// Strings and frets: where a pitch is played on the fretboard, the sampler key of a
// fretboard position, and the multizone layouts of six to nine strings. Everything here
// reads knobs and fixed tables only.
#include "guitar/QBEngine.h"

void CQBEngine::Pitch2Fret(int, int& string, int& fret) const
{
    // Not built yet: no position is found.
    string = -1;
    fret = -1;
}

void CQBEngine::Pitch2FretX(int, int&, int&) const
{
    // Not built yet: the position is left as it was.
}

int CQBEngine::Fret2Pitch(int, int&) const
{
    return 0;
}

int CQBEngine::Fret2PitchX(int, int&) const
{
    return 0;
}

bool CQBEngine::NeckToKbd(SPlaybackEvent, SPlaybackEvent&) const
{
    return false;
}

int CQBEngine::highestPitch() const
{
    return 127;
}

int CQBEngine::lowestPitch() const
{
    return 0;
}

int CQBEngine::getSoloMultiZone() const
{
    // Not built yet: no multizone layout.
    return 0;
}

int CQBEngine::countMultiZoneTrans(int, int, int, int, SPlaybackEvent*, int) const
{
    return 0;
}
