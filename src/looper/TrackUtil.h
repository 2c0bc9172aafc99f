#pragma once
// Handing tracks over under a lock: the new track is built outside it, then swapped in,
// so the lock is held only for the swap and the old events are freed after it.
//
// Thread roles: [control]; the swap copies the small fields (names included) and
// exchanges the event lists without copying them.

#include "base/MidiTrack.h"

namespace looper {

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
