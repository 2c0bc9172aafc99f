#include "LockCounter.h"

#include "CountedThread.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_COUNT_LOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KV_COUNT_LOCKS 0
#endif
#endif
#ifndef KV_COUNT_LOCKS
#define KV_COUNT_LOCKS 1
#endif

namespace {
std::atomic<std::size_t> gAudioLocks {0};
}

#if KV_COUNT_LOCKS

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

namespace {

// The C library's own entry point, looked up once; no function-local static, whose guard
// may itself take a mutex.
template<class Fn> Fn Next(std::atomic<Fn>& slot, const char* name)
{
    Fn fn = slot.load(std::memory_order_acquire);
    if (!fn) {
        fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        slot.store(fn, std::memory_order_release);
    }
    return fn;
}

void CountIfAudio()
{
    if (kvtest::CountedThread())
        gAudioLocks.fetch_add(1, std::memory_order_relaxed);
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);
using SemFn = int (*)(sem_t*);
using CondFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
std::atomic<MutexFn> gMutexLock {nullptr};
std::atomic<RwFn> gReadLock {nullptr};
std::atomic<RwFn> gWriteLock {nullptr};
std::atomic<SemFn> gSemWait {nullptr};
std::atomic<CondFn> gCondWait {nullptr};

} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* m)
{
    CountIfAudio();
    return Next(gMutexLock, "pthread_mutex_lock")(m);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    CountIfAudio();
    return Next(gReadLock, "pthread_rwlock_rdlock")(l);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    CountIfAudio();
    return Next(gWriteLock, "pthread_rwlock_wrlock")(l);
}

extern "C" int sem_wait(sem_t* s)
{
    CountIfAudio();
    return Next(gSemWait, "sem_wait")(s);
}

extern "C" int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
{
    CountIfAudio();
    return Next(gCondWait, "pthread_cond_wait")(c, m);
}

#endif

namespace kvtest {

std::size_t AudioThreadBlockingLocks()
{
    return gAudioLocks.load(std::memory_order_relaxed);
}

void ResetAudioThreadBlockingLocks()
{
    gAudioLocks.store(0, std::memory_order_relaxed);
}

bool CountsBlockingLocks()
{
    return KV_COUNT_LOCKS != 0;
}

} // namespace kvtest
