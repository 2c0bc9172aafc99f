#pragma once
// The bank code's threads and their locks: CXLock (a recursive mutex) with CXAutoLock,
// CXEvent (an auto-reset event), CXSignal (a wake-up the audio thread can post) and CXThread (a worker that runs registered functions
// once per Signal), plus the portable priority scale -15 (lowest) .. 15 (highest).
//
// Two builds share one implementation. In Zorvanta a failing thread call is reported on
// standard error and then stops the program, as for any broken invariant. Their twins in
// Zorvanta::nortwick, used by the usage-event logger and the update checker, only report
// the failure and carry on.
//
// Priorities: on Linux an ordinary (SCHED_OTHER) thread has no priority range, so a level
// is the thread's nice value negated (level 5 is nice -5) and set on that thread alone.
// Lowering needs no privilege; raising above the thread's current level needs
// CAP_SYS_NICE, and without it the thread simply keeps its priority. A thread under a
// real-time policy maps the scale linearly onto that policy's range.
//
// Thread roles are given per operation. Anything that may wait is [control]; the audio
// thread uses only the operations marked [any] below, which never block.

#include <pthread.h>
#include <semaphore.h>

#include <atomic>

#include "base/String.h"
#include "base/StructArray.h"

namespace Zorvanta {

// [any] The calling thread's priority on the -15 .. 15 scale; 0 when it cannot be read.
int GetCurrentPriority();
// [control] Sets the calling thread's priority (level clamped to -15 .. 15), keeping its
// scheduling policy. True when the system accepted it; a refused raise is not an error
// and leaves the priority as it was.
bool SetCurrentPriority(int level);
// [control] Sleeps max(ms, 1) milliseconds.
void SleepCurrentThread(int ms);

namespace xthread {

// What a failing thread call does after it is reported.
enum class OnFailure {
    Stop, // stop the program (Zorvanta)
    Report, // carry on (Zorvanta::nortwick)
};

// A recursive mutex. The constructor does not make it: every owner calls Create first,
// and Destroy (or the destructor) when done.
template<OnFailure F> class XLock {
public:
    XLock() = default;
    // Destroy().
    ~XLock();
    XLock(const XLock&) = delete;
    XLock& operator=(const XLock&) = delete;

    // [control] Destroys an earlier mutex and makes a recursive one. True when made.
    bool Create();
    // [control] Locks the mutex, waiting while another thread holds it. A lock that was
    // never created stops the program (Stop) or is reported and ignored (Report).
    void Lock();
    // [any] Never waits: true when the calling thread now holds the lock; false when
    // another thread holds it or the lock was never created.
    bool TryLock();
    // [any] Undoes one Lock or successful TryLock.
    void Unlock();
    // [control] Waits for any holder, marks the lock not created and disposes of it.
    void Destroy();
    bool IsCreated() const { return m_bInited; }

private:
    bool m_bInited = false;
    pthread_mutex_t m_mutex = PTHREAD_MUTEX_INITIALIZER;
};

// Holds a lock for a scope; a null lock is ignored. [control]
template<OnFailure F> class XAutoLock {
public:
    explicit XAutoLock(XLock<F>* lock)
        : m_lock(lock)
    {
        if (m_lock)
            m_lock->Lock();
    }
    ~XAutoLock()
    {
        if (m_lock)
            m_lock->Unlock();
    }
    XAutoLock(const XAutoLock&) = delete;
    XAutoLock& operator=(const XAutoLock&) = delete;

private:
    XLock<F>* m_lock;
};

// An auto-reset event: one waiter consumes one Set. Timed waits run on the monotonic
// clock, so changes of the calendar time do not shorten or stretch them. An event that
// was not created ignores Set, returns at once from Wait and false from WaitFor.
template<OnFailure F> class XEvent {
public:
    XEvent() = default;
    // Destroy().
    ~XEvent();
    XEvent(const XEvent&) = delete;
    XEvent& operator=(const XEvent&) = delete;

    // [control] Destroys an earlier event, clears the signal and makes the mutex and the
    // condition. False when they cannot be made.
    bool Create();
    // [control] Signals the event and wakes the waiters; may wait briefly for the event's
    // own mutex.
    void Set();
    // [any] Signals the event unless its mutex is busy at this instant; never waits.
    // False when nothing was signalled: the caller tries again later (next block).
    bool TrySet();
    // [control] Waits until signalled, then clears the signal.
    void Wait();
    // [control] Waits at most ms milliseconds (none for ms <= 0). True, and the signal
    // cleared, when the event was signalled; false on time-out or failure.
    bool WaitFor(long ms);
    // [control] Disposes of the event; no thread may be waiting on it.
    void Destroy();
    bool IsCreated() const { return m_bCreated; }

private:
    bool m_bCreated = false;
    bool m_bSignaled = false; // guarded by m_mutex
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
};

// A wake-up signal for a thread that waits with a bound, on a counting semaphore: Post
// never waits and never loses a wake-up to a busy mutex, so the audio thread can wake a
// worker at once. Posts made while nobody waits are kept (the next wait returns at once)
// and a wait consumes every post made before it returned. A signal that was not created
// ignores Post and returns false from WaitFor.
template<OnFailure F> class XSignal {
public:
    XSignal() = default;
    // Destroy().
    ~XSignal();
    XSignal(const XSignal&) = delete;
    XSignal& operator=(const XSignal&) = delete;

    // [control] Destroys an earlier signal and makes a cleared one. False when it cannot.
    bool Create();
    // [any] Signals; lock-free, never waits. A count already at the system's maximum
    // stays there, which still wakes the waiter.
    void Post();
    // [control] Waits at most ms milliseconds (none for ms <= 0) on the monotonic clock.
    // True, and every post consumed, when signalled; false on time-out or failure.
    bool WaitFor(long ms);
    // [control] Disposes of the signal; no thread may be waiting on it.
    void Destroy();
    bool IsCreated() const { return m_bCreated; }

private:
    bool m_bCreated = false;
    sem_t m_sem;
};

// A worker thread with a table of functions. Each function has a count of pending runs;
// Signal(i) adds one and wakes the thread, which then calls function i once per run with
// the context given to Create, in table order within one pass. Runs requested while a
// pass is under way are served in the next pass. A function that returns 0 ends the
// thread. Entry 0 is the exit function, which returns 0, so Signal(0) ends the thread
// once the function that is running returns.
//
// Roles: AddFunction, SetName, Create and Destroy belong to the owner [control] and are
// called before (or, for Destroy, after) other threads use the object. Signal may then be
// called from any non-audio thread; the audio thread uses TrySignal and TryWake.
template<OnFailure F> class XThread {
public:
    using ThreadFunction = int (*)(void* context);

    // One entry of the function table. Plain data, moved by its bytes.
    struct FuncElem : StructElem {
        ThreadFunction func = nullptr;
        int pending = 0; // changed atomically by signalling threads and the worker
    };

    // Class statics: the priority range that the system reports for scheduling policy 0,
    // read once when the library is loaded (on Linux 0 and 0: an empty range).
    static const int sPrMin;
    static const int sPrMax;

    XThread() = default;
    // Destroy(), then frees the table, the name and the event.
    virtual ~XThread();
    XThread(const XThread&) = delete;
    XThread& operator=(const XThread&) = delete;

    // [control] Only before the thread runs. The first call installs the exit function
    // as entry 0. The function gets one pending run when runAtStart is non-zero. Returns
    // the new entry's index (1 or more); 0 when func is null, the thread runs or was
    // destroyed, or the table cannot grow.
    int AddFunction(ThreadFunction func, int runAtStart);
    // [control] Starts the thread at the given priority level (clamped to -15 .. 15).
    // False when it runs already, was destroyed before, has no function, or the event or
    // the thread cannot be made.
    bool Create(void* context, int level);
    // [control] Adds one pending run to entry index and wakes the thread. False for an
    // index outside the table.
    bool Signal(int index);
    // [any] As Signal, but never waits: the run is always counted; false when the thread
    // could not be woken at this instant. The run is then served at the thread's next
    // wake: call TryWake (or Signal) again later.
    bool TrySignal(int index);
    // [any] Wakes the thread without adding a run; never waits. False when it could not.
    bool TryWake();
    // [control] For the thread's own functions that run long: true, and the wake-up consumed, when a Signal
    // arrived since the thread last woke. The pending run itself stays counted.
    bool isSignaled();
    // [control] For the thread's own functions: as isSignaled, but waits up to ms
    // milliseconds for a Signal or Wake. A wake-up given before the call is not lost.
    bool WaitForSignal(long ms);
    // [control] Wakes the thread without adding a run; may wait briefly for the event's
    // own mutex.
    void Wake();
    // [control] The name given to the thread when it starts, cut to the system's 15
    // bytes; null or "" gives none.
    void SetName(const char* name);
    // [control] Ends the thread after the function that is running returns, and joins
    // it. A destroyed thread object cannot be started again.
    void Destroy();

    // [any] True from Destroy (or MarkStopping) on; a long-running function or the
    // object's owner reads it to give up early.
    bool IsStopping() const { return m_bStopping.load(std::memory_order_acquire); }
    // [any] Announces that the thread is about to be stopped.
    void MarkStopping() { m_bStopping.store(true, std::memory_order_release); }
    // [control] True between a successful Create and Destroy.
    bool IsRunning() const { return m_bRunning; }

private:
    static int ExitThreadFunc(void* context);
    static void* ThreadProc(void* self);
    int ThreadFunc();
    bool AnyPending() const;

    bool m_bRunning = false;
    bool m_bDestroyed = false;
    pthread_t m_thread {};
    void* m_context = nullptr;
    XEvent<F> m_event;
    CStructArray<FuncElem> m_funcs {4};
    std::atomic<bool> m_bStop {false};
    std::atomic<bool> m_bStopping {false};
    int m_level = 0;
    String m_name;
};

extern template class XLock<OnFailure::Stop>;
extern template class XLock<OnFailure::Report>;
extern template class XEvent<OnFailure::Stop>;
extern template class XEvent<OnFailure::Report>;
extern template class XSignal<OnFailure::Stop>;
extern template class XSignal<OnFailure::Report>;
extern template class XThread<OnFailure::Stop>;
extern template class XThread<OnFailure::Report>;

} // namespace xthread

using CXLock = xthread::XLock<xthread::OnFailure::Stop>;
using CXAutoLock = xthread::XAutoLock<xthread::OnFailure::Stop>;
using CXEvent = xthread::XEvent<xthread::OnFailure::Stop>;
using CXSignal = xthread::XSignal<xthread::OnFailure::Stop>;
using CXThread = xthread::XThread<xthread::OnFailure::Stop>;

namespace nortwick {
using CXLock = xthread::XLock<xthread::OnFailure::Report>;
using CXAutoLock = xthread::XAutoLock<xthread::OnFailure::Report>;
using CXEvent = xthread::XEvent<xthread::OnFailure::Report>;
using CXSignal = xthread::XSignal<xthread::OnFailure::Report>;
using CXThread = xthread::XThread<xthread::OnFailure::Report>;
using Zorvanta::GetCurrentPriority;
using Zorvanta::SetCurrentPriority;
using Zorvanta::SleepCurrentThread;
} // namespace nortwick

} // namespace Zorvanta
