#pragma once
// Zeroed, aligned blocks of floats for the mixer's buffers and the delay lines; owned by
// a small move-only holder. Allocation happens on the control thread only.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Zorvanta {

class AlignedFloats {
public:
    AlignedFloats() noexcept = default;
    ~AlignedFloats() { Free(); }
    AlignedFloats(AlignedFloats&& o) noexcept : mData(std::exchange(o.mData, nullptr)), mCount(std::exchange(o.mCount, 0)) {}
    AlignedFloats& operator=(AlignedFloats&& o) noexcept
    {
        if (this != &o) {
            Free();
            mData = std::exchange(o.mData, nullptr);
            mCount = std::exchange(o.mCount, 0);
        }
        return *this;
    }
    AlignedFloats(const AlignedFloats&) = delete;
    AlignedFloats& operator=(const AlignedFloats&) = delete;

    // [control] Replaces the block by `bytes` bytes (rounded up to the alignment) aligned
    // to `alignment`, zeroed when `zero`. False, with no block, when allocation fails.
    bool Allocate(std::size_t bytes, std::size_t alignment, bool zero) noexcept
    {
        Free();
        if (bytes == 0)
            return true;
        bytes = (bytes + alignment - 1) / alignment * alignment;
        mData = static_cast<float*>(std::aligned_alloc(alignment, bytes));
        if (!mData)
            return false;
        if (zero)
            std::memset(mData, 0, bytes);
        mCount = bytes / sizeof(float);
        return true;
    }
    // [control]
    void Free() noexcept
    {
        std::free(mData);
        mData = nullptr;
        mCount = 0;
    }

    float* Data() const noexcept { return mData; }
    std::size_t Count() const noexcept { return mCount; }

private:
    float* mData = nullptr;
    std::size_t mCount = 0;
};

} // namespace Zorvanta
