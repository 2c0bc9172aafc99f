#pragma once
// Zorvanta::MidiContext2: the editor's control of the MIDI part (play, stop, locate,
// preview), answered by name as "Zorvanta::MidiContext2". The slot order of the virtual
// operations and the order of the three events are shared with the editor: never
// reorder.
//
// The requests reach the audio thread as commands applied at the start of the next block;
// the queries read what the audio thread last published. The events may be raised on the
// audio thread: their listeners only hand work to their own thread, and a listener being
// added or removed at that moment makes the audio thread skip that one notification.
//
// Thread roles: the events' Add and Remove, and every operation, [control] (queries
// [any]).
#include "base/Delegate.h"
#include "plugin/ListenerSet.h"

namespace Zorvanta {

// A one-argument event whose listeners a control thread changes while any thread,
// the audio thread included, raises it (ListenerSet.h).
template<class T> class NotifyEvent1 {
public:
    // [control]
    void Add(Delegate1<T>* d) { mListeners.Add(d); }
    void Remove(Delegate1<T>* d) { mListeners.Remove(d); }
    // [any] False when the audio thread found the list busy and told nobody.
    bool operator()(T value)
    {
        return mListeners.ForEach([&value](Delegate1<T>& d) { d(value); });
    }

private:
    plugin::ListenerSet<Delegate1<T>> mListeners;
};

class MidiContext2 {
public:
    enum PlayState : int {
        // Stop and go back to the location.
        kStopAndReturn = 0,
        kPlay = 1,
        // Stop and make the position the new location.
        kStopAndKeep = 2,
    };

    // The new location tick.
    NotifyEvent1<long> mLocationEvent;
    // Previewing started (true) or stopped.
    NotifyEvent1<bool> mPreviewEvent;
    // The state that was asked for, once it changed what plays.
    NotifyEvent1<PlayState> mPlayStateEvent;

    virtual ~MidiContext2() = default;
    // The play position in ticks (960 a quarter), not the location.
    virtual long GetLocation() = 0;
    // Relocates; true.
    virtual bool SetLocation(long tick) = 0;
    virtual void SetState(PlayState state) = 0;
    // 1 while playing, else 0.
    virtual int State() = 0;
    virtual void PlayPreview() = 0;
    virtual void StopPreview() = 0;
    virtual bool IsPreviewing() = 0;
};

} // namespace Zorvanta
