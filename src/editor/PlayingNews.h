#pragma once
// PlayingNews: what a player's notices on the audio thread (start, stop, the position,
// anything else as a bit) leave for the UI thread, which takes them at its next tick.
// Writing is a few atomic stores: no allocation, no lock, no pane.
//
// RunOnUiThread: a control thread's notice runs at once on the UI thread and is posted to
// the UI task queue from any other thread (dropped if the object is gone by then). A player
// is also enabled, disabled and switched to thru by parameters the engine applies inside its
// block: there the form with news only leaves bits for the next tick, as posting allocates.
//
// Thread roles: Started, Stopped, PlayingAt and Post [any]; Take [ui].
#include "base/RealTime.h"
#include "ui/DeferredCall.h"
#include "ui/UiThread.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

class PlayingNews {
public:
    // Bits of their own; callers add theirs from kFirstFree up.
    static constexpr uint32_t kStarted = 1u << 0;
    static constexpr uint32_t kStopped = 1u << 1;
    static constexpr uint32_t kPlayingAt = 1u << 2;
    static constexpr uint32_t kFirstFree = 1u << 3;

    void Started()
    {
        mPlaying.store(true);
        mBits.fetch_or(kStarted);
    }
    void Stopped()
    {
        mPlaying.store(false);
        mBits.fetch_or(kStopped);
    }
    void PlayingAt(int tick)
    {
        mLastTick.store(tick);
        mBits.fetch_or(kPlayingAt);
    }
    void Post(uint32_t bits) { mBits.fetch_or(bits); }
    void Clear() { mBits.store(0); }

    // Takes the bits left so far. A start and a stop within one period are told in the
    // order that ends in the state that came last. Answers every bit taken.
    template <class Start, class Stop>
    uint32_t Take(Start&& start, Stop&& stop)
    {
        const uint32_t bits = mBits.exchange(0);
        const bool started = bits & kStarted;
        const bool stopped = bits & kStopped;
        if (started && stopped) {
            if (Playing()) {
                stop();
                start();
            } else {
                start();
                stop();
            }
        } else if (started) {
            start();
        } else if (stopped) {
            stop();
        }
        return bits;
    }

    bool Playing() const { return mPlaying.load(); }
    int LastTick() const { return mLastTick.load(); }

private:
    std::atomic<uint32_t> mBits {0};
    std::atomic<bool> mPlaying {false};
    std::atomic<int> mLastTick {0};
};

template <class T>
void RunOnUiThread(T* object, void (T::*method)())
{
    if (UiThread::IsCurrent()) {
        (object->*method)();
        return;
    }
    UiTaskQueue::Post(DeferredCall(object, method));
}

template <class T>
void RunOnUiThread(T* object, void (T::*method)(), PlayingNews& news, uint32_t bits)
{
    if (IsAudioThread()) {
        news.Post(bits);
        return;
    }
    RunOnUiThread(object, method);
}

} // namespace Zorvanta
