#pragma once
// NoticeRing<T, N>: a fixed ring of N small values posted from any thread, the audio
// thread included, and taken in arrival order by one consumer (the UI thread). Posting
// allocates nothing, takes no lock and never waits: each slot's sequence tells whose turn
// it is, so a producer claims a slot with one compare-exchange and the consumer reads it
// only once it is published. A full ring refuses the value.
//
// Thread roles: Push [any]; Pop, Empty and Clear [the one consumer].
#include <array>
#include <atomic>
#include <cstddef>

namespace Zorvanta {

template <class T, std::size_t N>
class NoticeRing {
public:
    static constexpr std::size_t kCapacity = N;

    NoticeRing()
    {
        for (std::size_t i = 0; i < N; ++i)
            mSlots[i].sequence.store(i, std::memory_order_relaxed);
    }
    NoticeRing(const NoticeRing&) = delete;
    NoticeRing& operator=(const NoticeRing&) = delete;

    // [any] False, with the value dropped, when the ring is full.
    bool Push(const T& value)
    {
        std::size_t head = mHead.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = mSlots[head % N];
            const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const auto diff = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(head);
            if (diff == 0) {
                if (mHead.compare_exchange_weak(head, head + 1, std::memory_order_relaxed)) {
                    slot.value = value;
                    slot.sequence.store(head + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;
            } else {
                head = mHead.load(std::memory_order_relaxed);
            }
        }
    }
    // [consumer] The oldest published value; false when there is none.
    bool Pop(T& value)
    {
        Slot& slot = mSlots[mTail % N];
        if (slot.sequence.load(std::memory_order_acquire) != mTail + 1)
            return false;
        value = slot.value;
        slot.sequence.store(mTail + N, std::memory_order_release);
        ++mTail;
        return true;
    }
    // [consumer] Nothing claimed and not yet taken.
    bool Empty() const { return mHead.load(std::memory_order_acquire) == mTail; }
    // [consumer] Drops every published value.
    void Clear()
    {
        T ignored;
        while (Pop(ignored)) {
        }
    }

private:
    struct Slot {
        std::atomic<std::size_t> sequence {0};
        T value {};
    };
    std::array<Slot, N> mSlots;
    std::atomic<std::size_t> mHead {0};
    std::size_t mTail = 0;
};

} // namespace Zorvanta
