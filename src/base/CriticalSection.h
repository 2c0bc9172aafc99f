#pragma once
// Zorvanta::CriticalSection: a recursive mutex. Audio-thread code only ever calls
// TryEnter and has a plan for failure; Enter may block.
#include <pthread.h>

namespace Zorvanta {

class CriticalSection {
public:
    // [control]
    CriticalSection();
    // [control] Waits until no other thread holds the section, then disposes of it.
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // [control] Blocks while another thread holds the section; 0 on success.
    int Enter() const;
    // [any] Never waits: true when the calling thread now holds the section.
    bool TryEnter() const;
    // [any] Undoes one Enter or successful TryEnter; 0 on success.
    int Leave() const;

private:
    mutable pthread_mutex_t m_mutex;
    pthread_mutex_t* _mutex = nullptr;
};

// Holds a section for a scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(const CriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~CriticalSectionLock() { m_cs.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    const CriticalSection& m_cs;
};

// Tries a section once and leaves it at the end of the scope when it was had; the
// audio thread's way of holding one. [any]
class CriticalSectionTryLock {
public:
    explicit CriticalSectionTryLock(const CriticalSection& cs) : m_cs(cs), m_held(cs.TryEnter()) {}
    ~CriticalSectionTryLock()
    {
        if (m_held)
            m_cs.Leave();
    }
    CriticalSectionTryLock(const CriticalSectionTryLock&) = delete;
    CriticalSectionTryLock& operator=(const CriticalSectionTryLock&) = delete;
    bool held() const { return m_held; }

private:
    const CriticalSection& m_cs;
    bool m_held;
};

} // namespace Zorvanta
