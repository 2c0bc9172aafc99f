// String voicing and strum parts: which chord voice a string key plays, which parts of
// the chord a strum plays, the chord's bass voices. The tables here are fixed; the state
// they read is the chord constructor's.
#include "guitar/QBEngine.h"

void CQBEngine::countBass12(short&, short&, short&, const CChordConstructor*) const
{
    // Not built yet: the voices are left as they were.
}

int CQBEngine::gStrings(int column) const
{
    // Not built yet: every column plays its own string.
    return column;
}

bool CQBEngine::isSmartStrumKey(int) const
{
    // Not built yet: no key is a smart-strum key.
    return false;
}

bool CQBEngine::isNewSoloKey(int) const
{
    // Not built yet: no key is a new solo key.
    return false;
}

bool CQBEngine::isMutedStroke(int) const
{
    // Not built yet: no stroke is muted.
    return false;
}

int CQBEngine::optBass(int, int, int) const
{
    // Not built yet: no voice plays the optional bass.
    return 0;
}

void CQBEngine::FretNoiseOn(int, int)
{
    // Not built yet: the chord-change fret noise is silent.
}
