/*
 * Puts its own versions of the C library's blocking lock and wait calls in front of the real ones.
 * Each wrapper adds one to a process-wide counter if the calling thread is a counted one, then
 * passes its arguments to the next definition and returns that result. A test resets the counter,
 * runs the code it watches and reads it. Under a sanitizer the wrappers are left out and the count
 * stays 0.
 */
#include "LockCounter.h"

#include "CountedThread.h"
#include "Interposer.h"

#include <atomic>

#define KV_COUNT_LOCKS (!KV_UNDER_SANITIZER)

namespace {
std::atomic<std::size_t> gAudioLocks {0};
}

#if KV_COUNT_LOCKS

#include <pthread.h>
#include <semaphore.h>

namespace {

using kvtest::NextSymbol;

// Runs before the real call, so a lock taken without waiting counts as well.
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
// Needs a slot apart from gReadLock despite the same type: a slot keeps the first address looked
// up.
std::atomic<RwFn> gWriteLock {nullptr};
std::atomic<SemFn> gSemWait {nullptr};
std::atomic<CondFn> gCondWait {nullptr};

} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* m)
{
    CountIfAudio();
    return NextSymbol(gMutexLock, "pthread_mutex_lock")(m);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    CountIfAudio();
    return NextSymbol(gReadLock, "pthread_rwlock_rdlock")(l);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    CountIfAudio();
    return NextSymbol(gWriteLock, "pthread_rwlock_wrlock")(l);
}

extern "C" int sem_wait(sem_t* s)
{
    CountIfAudio();
    return NextSymbol(gSemWait, "sem_wait")(s);
}

extern "C" int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
{
    CountIfAudio();
    return NextSymbol(gCondWait, "pthread_cond_wait")(c, m);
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
