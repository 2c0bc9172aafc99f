/*
 * Destroys objects handed over by other threads on a thread of its own. Push links an object onto
 * a lock-free stack and posts a semaphore; Run wakes and calls Drain, which takes the whole stack
 * at once. Stop joins the thread first and then drains what is left.
 */
#include "bankdb/StgReaper.h"

#include <pthread.h>

#include <system_error>

namespace Zorvanta {

CStgReaper::~CStgReaper()
{
    Stop();
}

bool CStgReaper::Start()
{
    if (m_running)
        return true;
    if (!m_wake.IsCreated() && !m_wake.Create())
        return false;
    // Cleared before the thread starts; a value left by an earlier stop would end Run at once.
    m_stop.store(false, std::memory_order_release);
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    m_running = true;
    return true;
}

void CStgReaper::Stop()
{
    StopThread();
    Drain();
}

void CStgReaper::StopThread()
{
    if (!m_running)
        return;
    // Set before the post, so the woken thread finds it.
    m_stop.store(true, std::memory_order_release);
    m_wake.Post();
    m_thread.join();
    m_running = false;
}

void CStgReaper::Push(IDeferredRelease* object)
{
    if (!object)
        return;
    IDeferredRelease* head = m_head.load(std::memory_order_relaxed);
    do {
        object->m_pNextDeferred = head;
    } while (
        !m_head.compare_exchange_weak(head, object, std::memory_order_release, std::memory_order_relaxed));
    // The object may already be destroyed by now, so it is not touched after the exchange.
    m_wake.Post();
}

void CStgReaper::Drain()
{
    std::lock_guard<std::mutex> batch(m_batch);
    // Destroying one may hand over more (a release inside a status report): go on until
    // none is left.
    for (IDeferredRelease* list = m_head.exchange(nullptr, std::memory_order_acquire); list;
         list = m_head.exchange(nullptr, std::memory_order_acquire)) {
        // Oldest first.
        IDeferredRelease* ordered = nullptr;
        // Pushing A, B, C leaves C, B, A on the stack; reversing the links restores A, B, C.
        while (list) {
            IDeferredRelease* next = list->m_pNextDeferred;
            list->m_pNextDeferred = ordered;
            ordered = list;
            list = next;
        }
        while (ordered) {
            // Read before the call, which ends the object's life.
            IDeferredRelease* next = ordered->m_pNextDeferred;
            ordered->m_pNextDeferred = nullptr;
            ordered->DestroyDeferred();
            ordered = next;
        }
    }
}

void CStgReaper::Run()
{
    pthread_setname_np(pthread_self(), "StorageReaper");
    while (!m_stop.load(std::memory_order_acquire)) {
        m_wake.WaitFor(kReaperPollMs);
        Drain();
    }
}

} // namespace Zorvanta
