#pragma once
// Loading threads kept for the opened banks. A bank borrows a thread with its first load
// request and gives it back when it closes; the thread then waits, parked, for the next
// bank opened at its priority instead of ending. Banks opened and closed one after another
// (a host going through presets, a bank list read again) so make no thread each, and a
// closing bank whose thread is idle does not wait for that thread to be scheduled.
//
// While lent, a thread belongs to its bank alone: it runs the bank's pass once for each
// Signal (requests made during a pass are served by the next one), as a thread of the
// bank's own did.
//
// Locks, outermost first: a bank's queue lock (Lend, Signal and Wake are called under
// it), the park's lock, a thread's own lock (never held while a pass runs).
//
// Thread roles: [control] throughout.

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Zorvanta {

class CLoaderPark;

class CLoader {
public:
    using Pass = void (*)(void* bank);

    // One more pass of the borrowing bank; wakes the thread, and a wait inside a pass.
    void Signal();
    // Wakes a wait inside a pass without asking for a pass.
    void Wake();
    // On the thread, inside a pass: waits up to ms milliseconds for a Signal or Wake. One
    // given since the last wait (or since the thread was lent) is not lost. True when woken.
    bool WaitForWake(long ms);

private:
    friend class CLoaderPark;
    explicit CLoader(int level)
        : m_level(level)
    {
    }
    void Main();

    const int m_level;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex.
    Pass m_pass = nullptr;
    void* m_bank = nullptr;
    bool m_run = false;
    bool m_woken = false;
    bool m_busy = false; // inside a pass
    bool m_end = false;
    bool m_rename = false;
    char m_name[16] = {};
};

class CLoaderPark {
public:
    // Threads given back beyond this many parked ones end.
    static constexpr int kMaxParked = 2;

    CLoaderPark() = default;
    // EndParked(). Every lent thread must have been given back.
    ~CLoaderPark();
    CLoaderPark(const CLoaderPark&) = delete;
    CLoaderPark& operator=(const CLoaderPark&) = delete;

    // A thread that runs pass(bank) for each Signal, at the priority level (clamped to
    // -15 .. 15) and named after name (its first 15 bytes): a parked one of that level,
    // else a new one. Null when no thread can be made.
    CLoader* Lend(CLoader::Pass pass, void* bank, int level, const char* name);
    // Wakes the thread, waits for a pass under way to end (the bank must already have told
    // its pass to stop), then parks it, or ends it when enough are parked. It runs nothing
    // of the bank afterwards.
    void GiveBack(CLoader* loader);
    // Ends and joins every parked thread (process exit); threads given back later park.
    void EndParked();
    int GetNumParked();

private:
    static void End(CLoader* loader);

    std::mutex m_mutex;
    CLoader* m_parked[kMaxParked] = {};
    int m_numParked = 0;
};

} // namespace Zorvanta
