#pragma once
// Sharing tracks between the editor and the audio thread: the try-lock the audio thread
// holds for a scope, and the swap through which the editor hands a new track over (built
// outside the lock, swapped in under it, the old events freed after it).
//
// Thread roles: TryLock is [any]; SwapTracks is [control] (it copies the small fields,
// names included, and exchanges the event lists without copying them).

#include "base/CriticalSection.h"
#include "base/MidiTrack.h"

namespace looper {

using TryLock = Zorvanta::CriticalSectionTryLock;

inline void SwapTracks(Zorvanta::CMidiTrack& a, Zorvanta::CMidiTrack& b)
{
    Zorvanta::CMidiTrack::Events eventsA, eventsB;
    eventsA.swap(a.mEvents);
    eventsB.swap(b.mEvents);
    Zorvanta::CMidiTrack fields(a);
    a = b;
    b = fields;
    a.mEvents.swap(eventsB);
    b.mEvents.swap(eventsA);
}

} // namespace looper
