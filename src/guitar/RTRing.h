#pragma once
// RTRing<T, N>: a fixed ring of N small values handed from any thread to the audio
// thread. Each ring has its own lock. A push from a control thread may wait for the lock
// (it is only ever held to copy a few bytes); a push from the audio thread only tries it
// and, like a push into a full ring, drops the value and says so. The audio thread
// empties the ring with TryDrain, which only tries the lock (a busy ring waits for the
// next call), takes out what is waiting at that moment and hands it on in arrival order
// after letting the lock go, so a consumer that pushes again (an engine re-posting a
// chord to itself) sees its value at the next drain, and a poster never waits for the
// consumer's work.
//
// Thread roles: Push [any]; TryDrain [audio] (or any single consumer); nothing allocates.
#include "base/CriticalSection.h"
#include "base/RealTime.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

template<class T, size_t N> class RTRing {
public:
    static constexpr size_t kCapacity = N;

    RTRing() = default;
    RTRing(const RTRing&) = delete;
    RTRing& operator=(const RTRing&) = delete;

    // [any] False when the value was dropped (ring full, or the lock busy on the audio
    // thread).
    bool Push(const T& value)
    {
        if (Zorvanta::IsAudioThread()) {
            if (!mLock.TryEnter())
                return false;
        } else {
            mLock.Enter();
        }
        const size_t count = mCount.load(std::memory_order_relaxed);
        const bool stored = count < N;
        if (stored) {
            mItems[(mRead + count) % N] = value;
            mCount.store(count + 1, std::memory_order_release);
        }
        mLock.Leave();
        return stored;
    }

    // [audio] Hands every value waiting now to f, oldest first. False, with nothing
    // taken, when the lock is held elsewhere.
    template<class F> bool TryDrain(F&& f)
    {
        // An empty ring, the common case, costs one load: no lock.
        if (mCount.load(std::memory_order_acquire) == 0)
            return true;
        if (!mLock.TryEnter())
            return false;
        const size_t n = mCount.load(std::memory_order_relaxed);
        // Only the values taken are constructed: a drain of a few values costs a few,
        // not N default-made ones.
        alignas(T) unsigned char storage[sizeof(T) * N];
        T* taken = reinterpret_cast<T*>(storage);
        for (size_t i = 0; i < n; ++i)
            std::construct_at(taken + i, mItems[(mRead + i) % N]);
        mRead = (mRead + n) % N;
        mCount.store(0, std::memory_order_relaxed);
        mLock.Leave();
        for (size_t i = 0; i < n; ++i)
            f(std::as_const(taken[i]));
        std::destroy_n(taken, n);
        return true;
    }

    // [any] Whether nothing is waiting: one load, no lock (a value pushed meanwhile is
    // seen by a later call).
    bool Empty() const { return mCount.load(std::memory_order_acquire) == 0; }

    // [control] Values waiting; a snapshot for diagnostics and tests.
    size_t Count() const
    {
        Zorvanta::CriticalSectionLock hold(mLock);
        return mCount.load(std::memory_order_relaxed);
    }

private:
    Zorvanta::CriticalSection mLock;
    T mItems[N] {};
    size_t mRead = 0;
    std::atomic<size_t> mCount {0}; // written under the lock
};
