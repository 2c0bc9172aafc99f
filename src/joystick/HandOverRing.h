#pragma once
// A fixed ring that carries values from one side to the other without a lock: one
// producer at a time (several producer threads serialise themselves, for instance under
// a lock of their own) and one consumer thread. A full ring refuses the value.
//
// Thread roles: push on the producer side, pop on the consumer side, both [any]; neither
// allocates or waits.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Zuruvove {

template <class T, size_t N>
class HandOverRing {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "a power of two");

public:
    bool push(const T& value)
    {
        const uint32_t head = mHead.load(std::memory_order_relaxed);
        if (head - mTail.load(std::memory_order_acquire) >= N)
            return false;
        mSlots[head & (N - 1)] = value;
        mHead.store(head + 1, std::memory_order_release);
        return true;
    }

    bool pop(T& value)
    {
        const uint32_t tail = mTail.load(std::memory_order_relaxed);
        if (tail == mHead.load(std::memory_order_acquire))
            return false;
        value = mSlots[tail & (N - 1)];
        mTail.store(tail + 1, std::memory_order_release);
        return true;
    }

    bool empty() const { return mTail.load(std::memory_order_acquire) == mHead.load(std::memory_order_acquire); }

private:
    T mSlots[N];
    std::atomic<uint32_t> mHead {0};
    std::atomic<uint32_t> mTail {0};
};

} // namespace Zuruvove
