#pragma once
// The common base of the two MIDI effects that play patterns (the pattern player CLooper
// and the song track looper::PatternTrack): the read side of a playing pattern source
// (AbstractPatternPlayer), the observer registry (PatternPlayerNotifier) and the twelve
// notifications its observers receive (PatternPlayerNotifier::Listener).
//
// Notifications run on the thread of the operation that causes them: playingAt,
// startPlaying, stopPlaying and programChange on the audio thread, patternsChanged on the
// thread that noticed the library change, the others on the thread that called the
// player. A listener therefore does no more than hand the news to its own thread, and
// must not block. The registry is a copy-on-write list: the audio thread walks it without
// locking or allocating while the editor adds and removes listeners, and a listener that
// has been removed receives nothing once RemoveLooperListener returns.
//
// Thread roles: AddLooperListener and RemoveLooperListener are [control]; the
// notifications are [any]; processStart, processStop and processLoop are [audio].
//
// The virtual operations of every class here are in a fixed slot order: add new ones
// only at the end.

#include "base/MidiTrack.h"
#include "base/Stream.h"
#include "looper/ListenerList.h"
#include "looper/ProcessContext.h"

class AbstractPatternPlayer {
public:
    // The played result of bars bars (0: the material's own length) as a Standard MIDI
    // File.
    virtual bool SaveTrack(Zorvanta::OutputStream& out, int bars) = 0;
    // Bars of track, or of the player's own material when null.
    virtual int GetMeasures(Zorvanta::CMidiTrack* track) = 0;
    // Length in ticks of track, or of the player's own material when null.
    virtual long GetLastTick(Zorvanta::CMidiTrack* track) = 0;
    // [any] The playing position in the player's ticks, and within the loop.
    virtual long getCurrentTick() = 0;
    virtual long getCurrentLoopTick() = 0;
    virtual bool isThru() const = 0;
    virtual bool isEnabled() const = 0;

protected:
    ~AbstractPatternPlayer() = default;
};

class PatternPlayerNotifier {
public:
    // Every notification does nothing unless overridden.
    class Listener {
    public:
        virtual void disconnect() {}
        virtual void loaded() {}
        virtual void update() {}
        virtual void startPlaying() {}
        virtual void playingAt(int tick) { (void)tick; }
        virtual void stopPlaying() {}
        virtual void patternsChanged() {}
        virtual void programChange(int program) { (void)program; }
        virtual void patternSelected() {}
        virtual void stateChanged() {}
        virtual void stateLoadedFromSave() {}
        virtual void RefreshChPort() {}

    protected:
        ~Listener() = default;
    };

    // Appends; the same listener may be added more than once.
    virtual void AddLooperListener(Listener* listener) = 0;
    // Removes the last entry of listener; false when it is not registered.
    virtual bool RemoveLooperListener(Listener* listener) = 0;

protected:
    ~PatternPlayerNotifier() = default;
};

class BasicPatternPlayer : public looper::MidiProcessorBase, public AbstractPatternPlayer, public PatternPlayerNotifier {
public:
    using Listener = PatternPlayerNotifier::Listener;

    BasicPatternPlayer() = default;
    // Drops the list without notifying anybody.
    ~BasicPatternPlayer() override = default;

    void AddLooperListener(Listener* listener) override;
    bool RemoveLooperListener(Listener* listener) override;

    // [audio] startPlaying() / stopPlaying() to the listeners.
    void processStart(long tick) override;
    void processStop(long tick) override;
    // [audio] processStop(to) then processStart(from), through the virtual slots.
    void processLoop(long from, long to) override;
    // "AbstractPatternPlayer", "PatternPlayerNotifier", "BasicPatternPlayer"; exact names.
    void* get_interface(const char* name) override;

    bool hasListeners() const { return !mListeners.empty(); }

protected:
    void start_playing() { broadcast(&Listener::startPlaying); }
    void stop_playing() { broadcast(&Listener::stopPlaying); }

    // One notification to every listener, in the order added.
    void broadcast(void (Listener::*notification)())
    {
        mListeners.forEach([&](Listener* l) { (l->*notification)(); });
    }
    void broadcast(void (Listener::*notification)(int), int value)
    {
        mListeners.forEach([&](Listener* l) { (l->*notification)(value); });
    }
    // Empties the list and tells every former listener disconnect(), in order.
    void disconnectListeners();

    looper::ListenerList<Listener> mListeners;
};
