#pragma once
// Hands a multi-word value (a coefficient set, a block of settings) from one writing
// thread to one reading thread without locks and without tearing.
//
// Three slots: the writer fills its back slot and swaps it with the middle slot, marking
// it fresh; the reader, when it sees a fresh middle slot, swaps it with its front slot.
// Neither side ever waits, the writer may publish as often as it likes (only the latest
// value is kept), and the reader always holds a complete value.
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace Zorvanta {

template <class T>
class TripleBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "slots are copied as plain values");

public:
    // [control] Every slot starts as `initial`.
    explicit TripleBuffer(const T& initial = T{}) noexcept
    {
        for (auto& s : mSlots)
            s = initial;
    }
    TripleBuffer(const TripleBuffer&) = delete;
    TripleBuffer& operator=(const TripleBuffer&) = delete;

    // Writer side (one thread at a time). The back slot holds whatever the writer left in
    // it last, which is not necessarily the latest published value: fill it completely.
    T& Back() noexcept { return mSlots[mBack]; }
    void Publish() noexcept
    {
        mBack = mMiddle.exchange(static_cast<std::uint8_t>(mBack | kFresh), std::memory_order_acq_rel) & kIndex;
    }
    void Publish(const T& value) noexcept
    {
        Back() = value;
        Publish();
    }

    // Reader side (one thread at a time). Takes the latest published value when there is
    // one; true when the front changed.
    bool Acquire() noexcept
    {
        if ((mMiddle.load(std::memory_order_relaxed) & kFresh) == 0)
            return false;
        mFront = mMiddle.exchange(mFront, std::memory_order_acq_rel) & kIndex;
        return true;
    }
    const T& Front() const noexcept { return mSlots[mFront]; }

    // [any, while neither side runs] Puts `value` in every slot, nothing pending.
    void Reset(const T& value) noexcept
    {
        for (auto& s : mSlots)
            s = value;
        mFront = 0;
        mBack = 1;
        mMiddle.store(2, std::memory_order_release);
    }

private:
    static constexpr std::uint8_t kIndex = 3;
    static constexpr std::uint8_t kFresh = 4;

    T mSlots[3];
    std::uint8_t mFront = 0;                 // reader's
    std::uint8_t mBack = 1;                  // writer's
    std::atomic<std::uint8_t> mMiddle{2};    // shared: index | fresh bit
};

} // namespace Zorvanta
