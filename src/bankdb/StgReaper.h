#pragma once
// Zorvanta::CStgReaper: destroys storages whose last reference was dropped where their
// destruction must not run. A storage's destructor waits for its bank's loading pass,
// may close the bank (waiting for its loading thread and closing its files) and frees its
// samples; none of that may happen on the audio thread (an oscillator releasing a note's
// holder after its channel switched banks), nor on the bank's own loading thread (which
// it would join) or inside a status report. Such a final release only hands the storage
// to the reaper, whose thread destroys it soon after.
//
// The hand-over is a lock-free stack whose links live in the storages themselves: each
// storage is handed over at most once, so the queue's room is allocated with the
// storage, a push never allocates, never waits and can never find the queue full. The
// reaper is woken through a semaphore, which never waits and never loses the wake-up.
//
// Thread roles: Push is [any] (the audio thread among them); everything else [control].

#include <atomic>
#include <mutex>
#include <thread>

#include "base/XThread.h"

namespace Zorvanta {

// An object whose destruction can be handed to the reaper.
class IDeferredRelease {
public:
    // [control] Destroys the object, on the reaper's thread or in Drain.
    virtual void DestroyDeferred() = 0;

    // The reaper's link; the object's own until it is pushed.
    IDeferredRelease* m_pNextDeferred = nullptr;

protected:
    ~IDeferredRelease() = default;
};

// The reaper looks for work at least this often.
constexpr int kReaperPollMs = 100;

class CStgReaper {
public:
    CStgReaper() = default;
    // Stop().
    ~CStgReaper();
    CStgReaper(const CStgReaper&) = delete;
    CStgReaper& operator=(const CStgReaper&) = delete;

    // [control] Starts the thread; true when it runs (also when it ran already).
    bool Start();
    // [control] Ends and joins the thread, then destroys what is still handed over.
    void Stop();
    // [control] Ends and joins the thread only (process exit): what is handed over later
    // stays where it is.
    void StopThread();
    bool IsRunning() const { return m_running; }

    // [any] Hands the object over. Lock-free, allocation-free, never waits.
    void Push(IDeferredRelease* object);
    // [control] Destroys on the calling thread everything handed over so far, after a
    // batch the reaper has under way.
    void Drain();
    // [any] Objects handed over and not yet destroyed (an estimate while others push).
    bool HasPending() const { return m_head.load(std::memory_order_acquire) != nullptr; }

private:
    void Run();

    std::atomic<IDeferredRelease*> m_head {nullptr};
    std::mutex m_batch; // held while a batch is destroyed
    CXSignal m_wake;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    bool m_running = false;
};

} // namespace Zorvanta
