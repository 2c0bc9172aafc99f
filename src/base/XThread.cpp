/*
 * Wraps POSIX threads, mutexes, conditions and semaphores and maps thread priority onto levels
 * from -15 to 15. XThread runs a worker over a table of functions: signalling an entry raises its
 * run counter and sets the thread's event, and the worker calls entries until no run is pending,
 * then sleeps on the event. Functions must be added before Create starts the thread; Destroy asks
 * it to stop and joins it. The OnFailure parameter chooses whether a failing call is only reported
 * or also raises an assertion.
 */
#include "base/XThread.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/Assert.h"
#include "base/PortableHelpers.h"

namespace Zorvanta {

namespace {

constexpr int kLowestLevel = -15;
constexpr int kHighestLevel = 15;
constexpr int kLevelSpan = kHighestLevel - kLowestLevel;
// Linux allows 16 bytes with the terminator, and pthread_setname_np refuses a longer name instead
// of cutting it.
constexpr size_t kMaxThreadName = 15; // bytes, without the terminator

int ClampLevel(int level)
{
    return level < kLowestLevel ? kLowestLevel : (level > kHighestLevel ? kHighestLevel : level);
}

// Read on first use, so that no initialisation order between files matters.
int Policy0Min()
{
    static const int value = sched_get_priority_min(0);
    return value;
}

int Policy0Max()
{
    static const int value = sched_get_priority_max(0);
    return value;
}

// The priority range of a policy; false when it is empty (SCHED_OTHER, SCHED_BATCH and
// SCHED_IDLE on Linux) and the nice value stands for the priority instead.
bool PolicyRange(int policy, int& lo, int& hi)
{
    if (policy == 0) {
        lo = Policy0Min();
        hi = Policy0Max();
    } else {
        lo = sched_get_priority_min(policy);
        hi = sched_get_priority_max(policy);
    }
    // SCHED_FIFO on Linux gives 1 to 99 and passes; SCHED_OTHER gives 0 to 0 and fails. A negative
    // lo is the error result for an unknown policy.
    return lo >= 0 && hi > lo;
}

// A failing thread call: reported, then fatal in the stopping build, where the assertion
// names the function that made the call. Used inside the templates below, where F is the
// build.
#define ZV_THREAD_CALL_FAILED(call, err)                                                                     \
    do {                                                                                                     \
        ::Zorvanta::pthread_error(call, err);                                                                \
        if constexpr (F == ::Zorvanta::xthread::OnFailure::Stop)                                             \
            ::Zorvanta::AssertFailed(__func__, __FILE__, __LINE__, call " failed");                          \
    } while (0)

// The absolute monotonic time ms milliseconds from now.
timespec DeadlineAfter(long ms)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += (ms % 1000) * 1000000L;
    // One carry is enough, as both parts are below a second. At 10.7 s with ms 1500, the sums are
    // 11 s and 1200000000 ns, which become 12 s and 200000000 ns.
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// The first kMaxThreadName bytes of name, not splitting a UTF-8 sequence.
void CutThreadName(const char* name, char (&out)[kMaxThreadName + 1])
{
    size_t n = 0;
    while (n < kMaxThreadName && name[n])
        ++n;
    if (name[n]) {
        // A continuation byte at the cut means a character would be split, so the cut moves back
        // to that character's first byte. With 14 ASCII bytes before a two-byte character, n goes
        // from 15 to 14.
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = name[i];
    out[n] = 0;
}

} // namespace

int GetCurrentPriority()
{
    int policy;
    sched_param param;
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0)
        return 0;
    int lo, hi;
    // Scales the policy's range onto the 30 steps between the levels. For a range of 1 to 99,
    // priority 50 gives 49 * 30 / 98 = 15, which is level 0.
    if (PolicyRange(policy, lo, hi))
        return ClampLevel((param.sched_priority - lo) * kLevelSpan / (hi - lo) + kLowestLevel);
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells it from a failure.
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (nice == -1 && errno != 0)
        return 0;
    // A low nice value means a high priority, hence the sign. Nice values reach from -20 to 19, so
    // -20 is clamped to level 15 and 19 to level -15.
    return ClampLevel(-nice);
}

bool SetCurrentPriority(int level)
{
    level = ClampLevel(level);
    int policy;
    sched_param param;
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0)
        return false;
    int lo, hi;
    if (PolicyRange(policy, lo, hi)) {
        // The reverse of the mapping in GetCurrentPriority: in a range of 1 to 99, level 0 gives 1
        // + 98 * 15 / 30 = 50. The ends -15 and 15 give exactly lo and hi.
        param.sched_priority = lo + (hi - lo) * (level - kLowestLevel) / kLevelSpan;
        return pthread_setschedparam(pthread_self(), policy, &param) == 0;
    }
    // On Linux this sets the nice value of the calling thread only. Raising it without
    // CAP_SYS_NICE fails with EACCES (or EPERM); that is not worth a report.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -level) == 0;
}

void SleepCurrentThread(int ms)
{
    if (ms < 1)
        ms = 1;
    timespec t {ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the time left back into t, so an interrupted sleep resumes with the
    // remainder.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) { }
}

namespace xthread {

// XLock

template<OnFailure F> XLock<F>::~XLock()
{
    Destroy();
}

template<OnFailure F> bool XLock<F>::Create()
{
    Destroy();
    pthread_mutexattr_t attr;
    int err = pthread_mutexattr_init(&attr);
    if (err)
        ZV_THREAD_CALL_FAILED("pthread_mutexattr_init", err);
    // Lets the holder lock again; it must then unlock as many times before another thread gets in.
    err = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (err)
        ZV_THREAD_CALL_FAILED("pthread_mutexattr_settype", err);
    err = pthread_mutex_init(&m_mutex, &attr);
    if (err)
        ZV_THREAD_CALL_FAILED("pthread_mutex_init", err);
    else
        m_bInited = true;
    // The mutex does not need its attributes once it is initialised.
    pthread_mutexattr_destroy(&attr);
    return m_bInited;
}

template<OnFailure F> void XLock<F>::Lock()
{
    if (!m_bInited) {
        pthread_error("pthread_mutex_lock", EINVAL);
        if constexpr (F == OnFailure::Stop)
            ZV_ASSERT(m_bInited);
        return;
    }
    int err = pthread_mutex_lock(&m_mutex);
    if (err)
        ZV_THREAD_CALL_FAILED("pthread_mutex_lock", err);
}

template<OnFailure F> bool XLock<F>::TryLock()
{
    // False both when another thread holds the lock and when it was never created; neither is
    // reported.
    return m_bInited && pthread_mutex_trylock(&m_mutex) == 0;
}

template<OnFailure F> void XLock<F>::Unlock()
{
    if (!m_bInited) {
        pthread_error("pthread_mutex_unlock", EINVAL);
        if constexpr (F == OnFailure::Stop)
            ZV_ASSERT(m_bInited);
        return;
    }
    int err = pthread_mutex_unlock(&m_mutex);
    if (err)
        ZV_THREAD_CALL_FAILED("pthread_mutex_unlock", err);
}

template<OnFailure F> void XLock<F>::Destroy()
{
    if (!m_bInited)
        return;
    // Wait for any holder; a mutex must be unlocked when it is destroyed.
    int err = pthread_mutex_lock(&m_mutex);
    if (err)
        ZV_THREAD_CALL_FAILED("pthread_mutex_lock", err);
    // Cleared while the mutex is held, so that calls which find it false return without touching a
    // mutex about to go away.
    m_bInited = false;
    if (!err) {
        err = pthread_mutex_unlock(&m_mutex);
        if (err)
            ZV_THREAD_CALL_FAILED("pthread_mutex_unlock", err);
    }
    err = pthread_mutex_destroy(&m_mutex);
    if (err)
        ZV_THREAD_CALL_FAILED("pthread_mutex_destroy", err);
}

// XEvent

template<OnFailure F> XEvent<F>::~XEvent()
{
    Destroy();
}

template<OnFailure F> bool XEvent<F>::Create()
{
    Destroy();
    m_bSignaled = false;

    pthread_mutexattr_t mattr;
    int err = pthread_mutexattr_init(&mattr);
    if (!err)
        err = pthread_mutexattr_settype(&mattr, PTHREAD_MUTEX_ERRORCHECK);
    if constexpr (F == OnFailure::Stop)
        ZV_ASSERT(err == 0);
    // When the error-checking attributes could not be set up, the event falls back to a default
    // mutex.
    int merr = pthread_mutex_init(&m_mutex, err ? nullptr : &mattr);
    if (!err)
        pthread_mutexattr_destroy(&mattr);
    if constexpr (F == OnFailure::Stop)
        ZV_ASSERT(merr == 0);
    if (merr)
        return false;

    pthread_condattr_t cattr;
    err = pthread_condattr_init(&cattr);
    if (!err) {
        // Timed waits then use the same clock as DeadlineAfter, and a change of the wall clock
        // neither shortens nor extends them.
        err = pthread_condattr_setclock(&cattr, CLOCK_MONOTONIC);
        if (!err)
            err = pthread_cond_init(&m_cond, &cattr);
        pthread_condattr_destroy(&cattr);
    }
    if (err) {
        // Undoes the first half, so a failed Create leaves nothing behind for Destroy, which does
        // nothing while m_bCreated is false.
        pthread_mutex_destroy(&m_mutex);
        return false;
    }
    m_bCreated = true;
    return true;
}

template<OnFailure F> void XEvent<F>::Set()
{
    if (!m_bCreated)
        return;
    if (pthread_mutex_lock(&m_mutex) != 0)
        return;
    // The flag remembers a Set made while nobody waits. Several Sets before a wait count as one,
    // because this is a flag and not a counter.
    m_bSignaled = true;
    // All waiters wake, but the first to get the mutex clears the flag and the others go back to
    // waiting.
    pthread_cond_broadcast(&m_cond);
    pthread_mutex_unlock(&m_mutex);
}

template<OnFailure F> bool XEvent<F>::TrySet()
{
    // Does not wait for the mutex. A false result means the flag was not set, and the caller has
    // to try again if the wake-up matters.
    if (!m_bCreated || pthread_mutex_trylock(&m_mutex) != 0)
        return false;
    m_bSignaled = true;
    pthread_cond_broadcast(&m_cond);
    pthread_mutex_unlock(&m_mutex);
    return true;
}

template<OnFailure F> void XEvent<F>::Wait()
{
    if (!m_bCreated)
        return;
    int err = pthread_mutex_lock(&m_mutex);
    if (err) {
        ZV_THREAD_CALL_FAILED("pthread_mutex_lock", err);
        return;
    }
    // The flag decides, not the wake-up: pthread_cond_wait may return without a Set, or after
    // another waiter has taken it.
    while (!m_bSignaled) {
        err = pthread_cond_wait(&m_cond, &m_mutex);
        if (err) {
            pthread_mutex_unlock(&m_mutex);
            ZV_THREAD_CALL_FAILED("pthread_cond_wait", err);
            return;
        }
    }
    // Taking the signal resets the event, so each Set lets at most one wait through.
    m_bSignaled = false;
    pthread_mutex_unlock(&m_mutex);
}

template<OnFailure F> bool XEvent<F>::WaitFor(long ms)
{
    if (!m_bCreated)
        return false;
    // Fixed before the mutex is taken, so time spent waiting for the mutex counts against ms. With
    // ms of 0 or less the wait loop is skipped and the flag is only polled.
    timespec deadline = DeadlineAfter(ms > 0 ? ms : 0);
    if (pthread_mutex_lock(&m_mutex) != 0)
        return false;
    // Spurious wake-ups go back to waiting for what is left of the same deadline.
    while (!m_bSignaled && ms > 0) {
        if (pthread_cond_timedwait(&m_cond, &m_mutex, &deadline) != 0)
            break;
    }
    // Read after the loop whatever ended it, so a Set that arrives just as the time runs out still
    // counts. Polling consumes the signal too.
    bool signaled = m_bSignaled;
    m_bSignaled = false;
    pthread_mutex_unlock(&m_mutex);
    return signaled;
}

template<OnFailure F> void XEvent<F>::Destroy()
{
    if (!m_bCreated)
        return;
    m_bCreated = false;
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

// XSignal

template<OnFailure F> XSignal<F>::~XSignal()
{
    Destroy();
}

template<OnFailure F> bool XSignal<F>::Create()
{
    Destroy();
    // Starts at 0 and is shared only between the threads of this process.
    if (sem_init(&m_sem, 0, 0) != 0) {
        ZV_THREAD_CALL_FAILED("sem_init", errno);
        return false;
    }
    m_bCreated = true;
    return true;
}

template<OnFailure F> void XSignal<F>::Post()
{
    // EOVERFLOW leaves the count at its maximum: the waiter wakes all the same.
    if (m_bCreated)
        sem_post(&m_sem);
}

template<OnFailure F> bool XSignal<F>::WaitFor(long ms)
{
    if (!m_bCreated)
        return false;
    int rc;
    if (ms <= 0) {
        // An interrupted call says nothing about the count, so it is repeated.
        while ((rc = sem_trywait(&m_sem)) != 0 && errno == EINTR) { }
    } else {
        const timespec deadline = DeadlineAfter(ms);
        // The deadline is absolute, so retrying after a signal handler does not lengthen the wait.
        while ((rc = sem_clockwait(&m_sem, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) { }
    }
    // Timed out, or with ms of 0 or less, nothing had been posted.
    if (rc != 0)
        return false;
    // Posts that piled up while the thread was busy are all answered by this wake-up.
    while (sem_trywait(&m_sem) == 0) { }
    return true;
}

template<OnFailure F> void XSignal<F>::Destroy()
{
    if (!m_bCreated)
        return;
    m_bCreated = false;
    sem_destroy(&m_sem);
}

// XThread

template<OnFailure F> const int XThread<F>::sPrMin = sched_get_priority_min(0);
template<OnFailure F> const int XThread<F>::sPrMax = sched_get_priority_max(0);

template<OnFailure F> XThread<F>::~XThread()
{
    // Joins the worker before the function table, the name and the event go, since the worker uses
    // all three.
    Destroy();
    m_funcs.Clear();
    m_name.Empty();
    m_event.Destroy();
}

template<OnFailure F> int XThread<F>::ExitThreadFunc(void*)
{
    // A result of 0 is what makes ThreadFunc stop its loop.
    return 0;
}

template<OnFailure F> int XThread<F>::AddFunction(ThreadFunction func, int runAtStart)
{
    // Refused while the thread runs, because the worker walks the table without a lock and an
    // insertion could move it.
    if (!func || m_bRunning || m_bDestroyed)
        return 0;
    // The exit function always takes slot 0, so the first function added gets index 1 and a return
    // of 0 can stand for failure.
    if (m_funcs.IsEmpty()) {
        FuncElem exitEntry;
        exitEntry.func = ExitThreadFunc;
        if (!m_funcs.Insert(0, 1, &exitEntry))
            return 0;
    }
    FuncElem entry;
    entry.func = func;
    // A pending run set here is found by the worker's first pass, without any Signal.
    entry.pending = runAtStart ? 1 : 0;
    int index = m_funcs.GetCount();
    if (!m_funcs.Insert(index, 1, &entry))
        return 0;
    return index;
}

template<OnFailure F> bool XThread<F>::Create(void* context, int level)
{
    if (m_bRunning || m_bDestroyed || m_funcs.IsEmpty())
        return false;
    if (!m_event.Create())
        return false;
    m_context = context;
    m_level = ClampLevel(level);
    // Everything the worker reads is set before pthread_create, which makes these writes visible
    // to the new thread.
    m_bStop.store(false);
    int err = pthread_create(&m_thread, nullptr, ThreadProc, this);
    if (err) {
        pthread_error("pthread_create", err);
        return false;
    }
    m_bRunning = true;
    return true;
}

template<OnFailure F> bool XThread<F>::Signal(int index)
{
    if (index < 0 || index >= m_funcs.GetCount())
        return false;
    // The run is counted before the event is set. The other way round, the worker could wake, find
    // nothing pending and go back to sleep with the run left behind.
    std::atomic_ref<int>(m_funcs[index].pending).fetch_add(1, std::memory_order_release);
    m_event.Set();
    return true;
}

template<OnFailure F> bool XThread<F>::TrySignal(int index)
{
    if (index < 0 || index >= m_funcs.GetCount())
        return false;
    // The run stays counted even if the event cannot be set. On false for a valid index, a later
    // TryWake is enough; calling TrySignal again would add a second run.
    std::atomic_ref<int>(m_funcs.GetData()[index].pending).fetch_add(1, std::memory_order_release);
    return m_event.TrySet();
}

template<OnFailure F> bool XThread<F>::TryWake()
{
    return m_event.TrySet();
}

template<OnFailure F> bool XThread<F>::isSignaled()
{
    // Consumes the wake-up but not the runs behind it; those stay in their counters for the
    // worker's loop.
    return m_event.WaitFor(0);
}

template<OnFailure F> bool XThread<F>::WaitForSignal(long ms)
{
    return m_event.WaitFor(ms);
}

template<OnFailure F> void XThread<F>::Wake()
{
    // Adds no run: a sleeping worker makes one pass and sleeps again, and a WaitForSignal in
    // progress returns early.
    m_event.Set();
}

template<OnFailure F> void XThread<F>::SetName(const char* name)
{
    // ThreadFunc applies the name once as the thread starts, so it has to be set before Create.
    m_name = name ? name : "";
}

template<OnFailure F> void XThread<F>::Destroy()
{
    m_bDestroyed = true;
    MarkStopping();
    // Stored before the wake-up below, so the worker sees it when it leaves its wait. Runs still
    // pending at that point are not carried out.
    m_bStop.store(true, std::memory_order_release);
    if (!m_bRunning)
        return;
    // Wakes a worker that sleeps on the event. If it is just about to sleep, the event stays set
    // and its Wait returns at once.
    Signal(0);
    m_bRunning = false;
    int err = pthread_join(m_thread, nullptr);
    if (err) {
        ZV_THREAD_CALL_FAILED("pthread_join", err);
        // A thread that could not be joined is detached, so that its resources are freed when it
        // ends.
        pthread_detach(m_thread);
    }
}

template<OnFailure F> void* XThread<F>::ThreadProc(void* self)
{
    static_cast<XThread*>(self)->ThreadFunc();
    return nullptr;
}

template<OnFailure F> bool XThread<F>::AnyPending() const
{
    for (const FuncElem& e : m_funcs) {
        if (std::atomic_ref<int>(const_cast<int&>(e.pending)).load(std::memory_order_acquire) > 0)
            return true;
    }
    return false;
}

template<OnFailure F> int XThread<F>::ThreadFunc()
{
    // Done by the new thread itself, since SetCurrentPriority acts on its caller. A refused
    // priority does not stop the thread from running.
    SetCurrentPriority(m_level);
    if (!m_name.IsEmpty()) {
        char name[kMaxThreadName + 1];
        CutThreadName(m_name.c_str(), name);
        pthread_setname_np(pthread_self(), name);
    }
    // The table does not change while the thread runs.
    const int n = m_funcs.GetCount();
    FuncElem* table = m_funcs.GetData();
    auto stopped = [this] { return m_bStop.load(std::memory_order_acquire); };
    while (!stopped()) {
        // Entries are served in index order, each until its counter is 0. Three signals for index
        // 2 lead to three calls, even if the event woke the thread only once.
        for (int i = 0; i < n && !stopped(); ++i) {
            std::atomic_ref<int> pending(table[i].pending);
            // Only this thread takes runs away, so a positive count stays positive.
            while (!stopped() && pending.load(std::memory_order_acquire) > 0) {
                // Taken away before the call, so a Signal made while the function runs counts as a
                // further run.
                pending.fetch_sub(1, std::memory_order_acq_rel);
                if (table[i].func(m_context) == 0)
                    m_bStop.store(true, std::memory_order_release);
            }
        }
        // A wake-up that isSignaled consumed during the pass must not strand a run.
        if (!stopped() && !AnyPending())
            m_event.Wait();
    }
    return 0;
}

// The member templates are defined only in this source file, so both builds of each class are
// instantiated here for other files to link against.
template class XLock<OnFailure::Stop>;
template class XLock<OnFailure::Report>;
template class XEvent<OnFailure::Stop>;
template class XEvent<OnFailure::Report>;
template class XSignal<OnFailure::Stop>;
template class XSignal<OnFailure::Report>;
template class XThread<OnFailure::Stop>;
template class XThread<OnFailure::Report>;

} // namespace xthread

} // namespace Zorvanta
