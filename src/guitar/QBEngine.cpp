// Construction of a performance engine, its listeners and chord map, and the small
// queries the playing code shares. The state here is set at construction and by Init;
// the listeners are changed by control threads under the engine lock.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"

#include "chords/Kord.h"
#include "chords/UserChordMap.h"

CQBEngine::CQBEngine() = default;

CQBEngine::~CQBEngine() = default;

int CQBEngine::PlayMode() const
{
    return gKnobs ? static_cast<int>(gKnobs->p(gk::kPlayMode)) : 0;
}

void CQBEngine::Reset()
{
    ++gResetRequests;
}

void CQBEngine::AddChordRecognizeListener(ChordListener listener)
{
    gChordRecognizeEvent.Add(listener.get());
}

void CQBEngine::RemoveChordRecognizeListener(ChordListener listener)
{
    gChordRecognizeEvent.Remove(listener.get());
}

void CQBEngine::AddZuruvoveChordListener(ChordListener listener)
{
    gZuruvoveChordEvent.Add(listener.get());
}

void CQBEngine::RemoveZuruvoveChordListener(ChordListener listener)
{
    gZuruvoveChordEvent.Remove(listener.get());
}

void CQBEngine::SetUserChordMap(const UserChordMap&)
{
    // Not built yet: the engine keeps no user chord map.
}

void CQBEngine::SelectChord(const Kord&)
{
    // Not built yet: the chord display is not written.
}

void CQBEngine::setPosition(int)
{
    // Not built yet: the hand position is not kept.
}

bool CQBEngine::IsStrokeKey(int) const
{
    return false;
}

bool CQBEngine::isTremolo() const
{
    return false;
}

void CQBEngine::setNoteTrans(int, int)
{
    // Not built yet: key records are not kept.
}

void CQBEngine::disablePullOff(int)
{
    // Not built yet: key records are not kept.
}
