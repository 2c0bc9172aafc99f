#include "sampler/LockedEvent.h"

#include "base/RealTime.h"

namespace Zorvanta {

void LockedEvent::Add(Ref<Delegate1<int>> listener)
{
    CriticalSectionLock hold(mLock);
    mListeners.add(listener);
}

void LockedEvent::Remove(Ref<Delegate1<int>> listener)
{
    CriticalSectionLock hold(mLock);
    mListeners.remove(listener);
}

void LockedEvent::operator()(int id)
{
    if (IsAudioThread()) {
        Post(id);
        return;
    }
    CriticalSectionLock hold(mLock);
    Raise(id);
}

void LockedEvent::Raise(int id)
{
    if (!mListeners.null())
        mListeners(id);
}

bool LockedEvent::Post(int id) noexcept
{
    if (id < 0 || id >= kMaxPosted)
        return false;
    const std::uint64_t bit = std::uint64_t {1} << (id & 63);
    // Already waiting: the coming delivery reads the value set now. The value was stored
    // before this read-modify-write, which the delivering thread's clearing of the bit
    // reads from, so it sees the value.
    if (mPendingBits[id >> 6].fetch_or(bit, std::memory_order_acq_rel) & bit)
        return true;
    const std::uint32_t tail = mTail.load(std::memory_order_relaxed);
    if (tail - mHead.load(std::memory_order_acquire) >= kMaxPosted) {
        // Cannot happen while each number waits at most once; keep the bit consistent.
        mPendingBits[id >> 6].fetch_and(~bit, std::memory_order_acq_rel);
        return false;
    }
    mQueue[tail % kMaxPosted] = static_cast<std::int16_t>(id);
    mTail.store(tail + 1, std::memory_order_release);
    return true;
}

int LockedEvent::DeliverPending()
{
    CriticalSectionLock hold(mLock);
    int delivered = 0;
    std::uint32_t head = mHead.load(std::memory_order_relaxed);
    const std::uint32_t tail = mTail.load(std::memory_order_acquire);
    while (head != tail) {
        const int id = mQueue[head % kMaxPosted];
        mHead.store(++head, std::memory_order_release);
        // Cleared before the call: a change made while the listeners run is posted again.
        mPendingBits[id >> 6].fetch_and(~(std::uint64_t {1} << (id & 63)), std::memory_order_acq_rel);
        Raise(id);
        ++delivered;
    }
    return delivered;
}

bool LockedEvent::HasPending() const noexcept
{
    return mHead.load(std::memory_order_acquire) != mTail.load(std::memory_order_acquire);
}

} // namespace Zorvanta
