#pragma once
// The sampler's parameter-changed event. It carries a parameter number (0 to 73) or a
// status number (256 and above).
//
// Listeners are called under the event's lock, one raise at a time, on the thread that
// raised it - except on the audio thread, which never takes the lock: a raise there only
// marks the number as pending in a fixed-size lock-free queue (one slot per number, so a
// number waits at most once and the queue cannot overflow; repeated changes before the
// next delivery coalesce into one call). A control thread (the editor's timer, the front
// object's idle call) delivers the pending numbers with DeliverPending, in the order they
// were first marked. Listeners read the current value when they are called, so a
// coalesced call still shows the latest value.
#include "base/CriticalSection.h"
#include "base/Delegate.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

class LockedEvent {
public:
    // Numbers the audio thread may post: every parameter and status number in use.
    static constexpr int kMaxPosted = 512;

    LockedEvent() = default;
    LockedEvent(const LockedEvent&) = delete;
    LockedEvent& operator=(const LockedEvent&) = delete;

    // [control] Under the lock; waits for a raise in progress on another thread. The lock
    // is recursive: a listener may add or remove listeners.
    void Add(Ref<Delegate1<int>> listener);
    void Remove(Ref<Delegate1<int>> listener);

    // [any] On the audio thread: Post(id). Elsewhere: under the lock, calls every
    // listener with `id` (nothing when there is none).
    void operator()(int id);
    // [audio] Marks `id` pending without locking or allocating; false (dropped) for a
    // number outside 0..kMaxPosted-1. One audio thread at a time.
    bool Post(int id) noexcept;
    // [control] Calls the listeners once for each pending number, in posting order;
    // returns how many numbers were delivered.
    int DeliverPending();
    // [any]
    bool HasPending() const noexcept;

private:
    void Raise(int id);

    CriticalSection mLock;
    MulticastDelegate1<int> mListeners;

    // Pending numbers: one bit each, and the order they were marked in. The audio thread
    // writes the tail, the delivering thread (under the lock) the head.
    std::atomic<std::uint64_t> mPendingBits[kMaxPosted / 64] = {};
    std::int16_t mQueue[kMaxPosted] = {};
    std::atomic<std::uint32_t> mHead {0};
    std::atomic<std::uint32_t> mTail {0};
};

} // namespace Zorvanta
