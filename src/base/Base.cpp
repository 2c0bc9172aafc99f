/*
 * Passes allocations to the global operators while keeping a count of live blocks. The class
 * operators sit on top of the null-returning functions and turn null into std::bad_alloc.
 */
#include "base/Base.h"

namespace Zorvanta {

// The blocks come from the global operator new so that the allocation-counting tests
// of the audio path see them too.

void* Base::memoryAlloc(std::size_t size) noexcept
{
    // Counted before the allocation and taken back on failure, so a live block is never missing
    // from the count; memoryFree likewise counts down only after the delete. Relaxed order is
    // enough, as the counter guards no other memory.
    numAllocations.fetch_add(1, std::memory_order_relaxed);
    void* block = ::operator new(size, std::nothrow);
    if (!block)
        numAllocations.fetch_sub(1, std::memory_order_relaxed);
    return block;
}

void Base::memoryFree(void* block) noexcept
{
    if (!block)
        return;
    ::operator delete(block);
    numAllocations.fetch_sub(1, std::memory_order_relaxed);
}

void* Base::alignedAlloc(std::size_t size, std::align_val_t align) noexcept
{
    numAllocations.fetch_add(1, std::memory_order_relaxed);
    void* block = ::operator new(size, align, std::nothrow);
    if (!block)
        numAllocations.fetch_sub(1, std::memory_order_relaxed);
    return block;
}

void Base::alignedFree(void* block, std::align_val_t align) noexcept
{
    if (!block)
        return;
    ::operator delete(block, align);
    numAllocations.fetch_sub(1, std::memory_order_relaxed);
}

void* Base::operator new(std::size_t size)
{
    if (void* block = memoryAlloc(size))
        return block;
    throw std::bad_alloc();
}

void* Base::operator new(std::size_t size, std::align_val_t align)
{
    if (void* block = alignedAlloc(size, align))
        return block;
    throw std::bad_alloc();
}

void Base::operator delete(void* block) noexcept { memoryFree(block); }

void Base::operator delete(void* block, std::align_val_t align) noexcept { alignedFree(block, align); }

} // namespace Zorvanta
