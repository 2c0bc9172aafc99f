#include "base/CriticalSection.h"

#include "base/Assert.h"

namespace Zorvanta {

CriticalSection::CriticalSection()
{
    pthread_mutexattr_t attr;
    int err = pthread_mutexattr_init(&attr);
    if (!err)
        err = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (!err)
        err = pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    ZV_ASSERT(!err);
    _mutex = &m_mutex;
}

CriticalSection::~CriticalSection()
{
    if (!_mutex)
        return;
    // Wait for any holder, mark the section gone, and destroy the mutex unlocked:
    // destroying a locked mutex is undefined.
    pthread_mutex_lock(_mutex);
    pthread_mutex_t* m = _mutex;
    _mutex = nullptr;
    pthread_mutex_unlock(m);
    pthread_mutex_destroy(m);
}

int CriticalSection::Enter() const
{
    ZV_ASSERT(_mutex != 0);
    return pthread_mutex_lock(_mutex);
}

bool CriticalSection::TryEnter() const
{
    ZV_ASSERT(_mutex != 0);
    return pthread_mutex_trylock(_mutex) == 0;
}

int CriticalSection::Leave() const
{
    ZV_ASSERT(_mutex != 0);
    return pthread_mutex_unlock(_mutex);
}

} // namespace Zorvanta
