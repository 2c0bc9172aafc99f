#pragma once
// What the real-time counters that interpose the C library share: whether a sanitizer owns
// the calls (then they count nothing), and the C library's own entry point behind one.
#include <atomic>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KV_UNDER_SANITIZER 1
#endif
#endif
#ifndef KV_UNDER_SANITIZER
#define KV_UNDER_SANITIZER 0
#endif

#if !KV_UNDER_SANITIZER
#include <dlfcn.h>

namespace kvtest {

// The next definition of name (the C library's), looked up once; no function-local
// static, whose guard may itself take a mutex.
template<class Fn> Fn NextSymbol(std::atomic<Fn>& slot, const char* name)
{
    Fn fn = slot.load(std::memory_order_acquire);
    if (!fn) {
        fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        slot.store(fn, std::memory_order_release);
    }
    return fn;
}

} // namespace kvtest
#endif
