#pragma once
// EngineLock: the guitar engine's lock, recursive for the thread that holds it. It is
// taken for every packet and timer step, so it is one atomic exchange each way when
// nobody else wants it, and the holder enters again with one compare: the engines' own
// knob writes open a knob change, which takes the lock, on the thread whose step
// already holds it, several times per key event. Other threads wait for the lock
// (Enter, asleep in the kernel, woken when it is let go) or only try it (TryEnter, the
// audio thread's way).
//
// Thread roles: every function [any], but Enter may wait, so the audio thread never
// calls it.
#include <pthread.h>

#include <atomic>

class EngineLock {
public:
    EngineLock() = default;
    // Waits for a holder to let go.
    ~EngineLock()
    {
        Lock();
        Unlock();
    }
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

    // Never waits: true when the calling thread now holds the lock.
    bool TryEnter()
    {
        if (HeldHere()) {
            ++mDepth;
            return true;
        }
        int expected = kFree;
        if (!mState.compare_exchange_strong(expected, kHeld, std::memory_order_acquire))
            return false;
        Own();
        return true;
    }
    // Waits while another thread holds the lock.
    void Enter()
    {
        if (HeldHere()) {
            ++mDepth;
            return;
        }
        Lock();
        Own();
    }
    // Undoes one Enter or successful TryEnter.
    void Leave()
    {
        if (--mDepth != 0)
            return;
        mOwner.store(pthread_t {}, std::memory_order_relaxed);
        Unlock();
    }

    // True while the calling thread holds the lock.
    bool HeldByCaller() const { return HeldHere(); }

private:
    // Only the holder ever stores its own id here, and it clears it before letting go,
    // so a thread reads its own id only while it holds the lock.
    bool HeldHere() const { return pthread_equal(mOwner.load(std::memory_order_relaxed), pthread_self()) != 0; }
    void Own()
    {
        mOwner.store(pthread_self(), std::memory_order_relaxed);
        mDepth = 1;
    }
    // A three-state lock: free, held, held with threads waiting (only those are woken).
    void Lock()
    {
        int state = kFree;
        if (!mState.compare_exchange_strong(state, kHeld, std::memory_order_acquire))
            Wait(state);
    }
    // Out of line: the held lock's path is the rare one.
    [[gnu::noinline]] void Wait(int state)
    {
        if (state != kWaited)
            state = mState.exchange(kWaited, std::memory_order_acquire);
        while (state != kFree) {
            mState.wait(kWaited, std::memory_order_relaxed);
            state = mState.exchange(kWaited, std::memory_order_acquire);
        }
    }
    void Unlock()
    {
        if (mState.exchange(kFree, std::memory_order_release) == kWaited)
            mState.notify_one();
    }

    static constexpr int kFree = 0;
    static constexpr int kHeld = 1;
    static constexpr int kWaited = 2;
    std::atomic<int> mState {kFree};
    std::atomic<pthread_t> mOwner {};
    int mDepth = 0; // the holder's entries; only the holder touches it
};
