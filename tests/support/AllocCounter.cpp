#include "AllocCounter.h"

#include "CountedThread.h"
#include "Interposer.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The sanitizers own malloc and friends: under them only operator new is counted.
#define KV_COUNT_C_ALLOCATIONS (!KV_UNDER_SANITIZER)

namespace {
std::atomic<std::size_t> gAudioAllocs{0};
std::atomic<std::size_t> gAudioFrees{0};

// IsAudioThread reads a thread-local counter of the program itself and never allocates,
// so the interposed functions below can call it without recursing.
void CountIfAudio(std::atomic<std::size_t>& counter = gAudioAllocs)
{
    if (kvtest::CountedThread())
        counter.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

#if KV_COUNT_C_ALLOCATIONS

// glibc's allocator behind the interposed entry points. memalign, posix_memalign and the
// rest stay glibc's own; their blocks are freed through the free below, which accepts them.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

extern "C" void* malloc(std::size_t n) noexcept
{
    CountIfAudio();
    return __libc_malloc(n);
}

extern "C" void* calloc(std::size_t count, std::size_t size) noexcept
{
    CountIfAudio();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t n) noexcept
{
    CountIfAudio();
    return __libc_realloc(block, n);
}

extern "C" void free(void* block) noexcept
{
    if (block)
        CountIfAudio(gAudioFrees);
    __libc_free(block);
}

namespace {
void* RawMalloc(std::size_t n)
{
    return __libc_malloc(n);
}
} // namespace

#else

namespace {
void* RawMalloc(std::size_t n)
{
    return std::malloc(n);
}
} // namespace

#endif

namespace {
void* CountedAlloc(std::size_t n, std::size_t align = 0)
{
    CountIfAudio();
    if (n == 0)
        n = 1;
    void* p = nullptr;
    if (align > alignof(std::max_align_t)) {
        if (posix_memalign(&p, align, n) != 0)
            p = nullptr;
    } else {
        p = RawMalloc(n);
    }
    return p;
}
} // namespace

namespace kvtest {
std::size_t AudioThreadAllocations() { return gAudioAllocs.load(); }
std::size_t AudioThreadFrees() { return gAudioFrees.load(); }
void ResetAudioThreadAllocations()
{
    gAudioAllocs.store(0);
    gAudioFrees.store(0);
}
bool CountsCAllocations() { return KV_COUNT_C_ALLOCATIONS != 0; }
} // namespace kvtest

void* operator new(std::size_t n)
{
    if (void* p = CountedAlloc(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new(std::size_t n, std::align_val_t a)
{
    if (void* p = CountedAlloc(n, static_cast<std::size_t>(a)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return CountedAlloc(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return CountedAlloc(n, static_cast<std::size_t>(a));
}
// Deletes go through free: counted with it where the C functions are interposed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
