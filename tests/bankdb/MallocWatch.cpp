/*
 * Stands in for malloc, calloc and realloc, noting the largest size asked before glibc serves the
 * request; under the address or thread sanitizer only stubs remain, reporting the watch as
 * unavailable.
 */
#include "MallocWatch.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

namespace kvtest {
bool MallocWatchAvailable()
{
    return false;
}
void MallocWatchReset()
{
}
size_t MallocWatchLargest()
{
    return 0;
}
} // namespace kvtest

#else

// glibc's own allocator behind the interposed entry points; free, memalign and the rest
// stay glibc's, which accept these blocks.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {

// Constant-initialized, so allocations made before main can already update it.
std::atomic<size_t> g_largest {0};

// Must not allocate, or it would re-enter malloc. A failed exchange reloads seen, ending the loop
// once another thread has stored n or more.
void Note(size_t n)
{
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (n > seen && !g_largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) { }
}

} // namespace

extern "C" void* malloc(size_t n) noexcept
{
    Note(n);
    return __libc_malloc(n);
}

extern "C" void* calloc(size_t count, size_t size) noexcept
{
    // An overflowing product is noted as the largest size_t, not its wrapped value; testing size
    // first avoids dividing by zero.
    Note(size && count > static_cast<size_t>(-1) / size ? static_cast<size_t>(-1) : count * size);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t n) noexcept
{
    Note(n);
    return __libc_realloc(block, n);
}

namespace kvtest {
bool MallocWatchAvailable()
{
    return true;
}
void MallocWatchReset()
{
    g_largest.store(0, std::memory_order_relaxed);
}
size_t MallocWatchLargest()
{
    return g_largest.load(std::memory_order_relaxed);
}
} // namespace kvtest

#endif
