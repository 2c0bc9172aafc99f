#pragma once
// Zorvanta::Base: root of the reference-counted classes. Its objects are allocated and
// freed through memoryAlloc/memoryFree, which keep a process-wide count of live blocks
// (a leak diagnostic; nothing in the engine depends on its value).
//
// Thread roles: everything here is [any]. Allocation itself is not for the audio thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace Zorvanta {

class Base {
public:
    virtual ~Base() = default;

    // [any] A block of size bytes, or null when the system has none; counted while live.
    static void* memoryAlloc(std::size_t size) noexcept;
    // [any] Frees a block from memoryAlloc; null is ignored.
    static void memoryFree(void* block) noexcept;

    // Blocks from memoryAlloc not yet freed; 0 at load.
    static inline constinit std::atomic<int32_t> numAllocations{0};

    // Every object of a derived class goes through the counted functions; failure throws
    // std::bad_alloc so that a half-made object is never linked anywhere.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t align);
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, std::align_val_t align) noexcept;
    // Construction in caller-provided storage stays possible.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

private:
    static void* alignedAlloc(std::size_t size, std::align_val_t align) noexcept;
    static void alignedFree(void* block, std::align_val_t align) noexcept;
};

} // namespace Zorvanta
