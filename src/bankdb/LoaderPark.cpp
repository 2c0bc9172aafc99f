#include "bankdb/LoaderPark.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <pthread.h>
#include <system_error>

#include "base/Assert.h"
#include "base/XThread.h"

namespace Zorvanta {

namespace {

int ClampLevel(int level)
{
    return std::clamp(level, -15, 15);
}

// The first 15 bytes of name, not splitting a UTF-8 sequence.
void CopyName(const char* name, char (&out)[16])
{
    size_t n = 0;
    while (name && n < sizeof out - 1 && name[n])
        ++n;
    if (name && name[n]) {
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    }
    std::copy(name, name + n, out);
    out[n] = 0;
}

} // namespace

// CLoader

void CLoader::Signal()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_run = true;
        m_woken = true;
    }
    m_changed.notify_all();
}

void CLoader::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_changed.notify_all();
}

bool CLoader::WaitForWake(long ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (ms > 0)
        m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_woken; });
    const bool woken = m_woken;
    m_woken = false;
    return woken;
}

void CLoader::Main()
{
    SetCurrentPriority(m_level);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_end || (m_bank && m_run); });
        if (m_end)
            return;
        m_run = false;
        m_busy = true;
        if (m_rename) {
            pthread_setname_np(pthread_self(), m_name);
            m_rename = false;
        }
        const Pass pass = m_pass;
        void* const bank = m_bank;
        lock.unlock();
        pass(bank);
        lock.lock();
        m_busy = false;
        // The bank giving the thread back waits for the pass to end.
        m_changed.notify_all();
    }
}

// CLoaderPark

CLoaderPark::~CLoaderPark()
{
    EndParked();
}

CLoader* CLoaderPark::Lend(CLoader::Pass pass, void* bank, int level, const char* name)
{
    level = ClampLevel(level);
    CLoader* loader = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < m_numParked; ++i) {
            if (m_parked[i]->m_level == level) {
                loader = m_parked[i];
                m_parked[i] = m_parked[--m_numParked];
                m_parked[m_numParked] = nullptr;
                break;
            }
        }
    }
    if (!loader) {
        loader = new (std::nothrow) CLoader(level);
        if (!loader)
            return nullptr;
        try {
            loader->m_thread = std::thread(&CLoader::Main, loader);
        } catch (const std::system_error&) {
            delete loader;
            return nullptr;
        }
    }
    std::lock_guard<std::mutex> lock(loader->m_mutex);
    loader->m_pass = pass;
    loader->m_bank = bank;
    loader->m_run = false;
    loader->m_woken = false;
    char wanted[16];
    CopyName(name, wanted);
    if (!std::equal(wanted, wanted + sizeof wanted, loader->m_name)) {
        std::copy(wanted, wanted + sizeof wanted, loader->m_name);
        loader->m_rename = true;
    }
    return loader;
}

void CLoaderPark::GiveBack(CLoader* loader)
{
    if (!loader)
        return;
    // A bank is never closed on its own loading thread (the reaper takes such releases):
    // the wait below would never end.
    ZV_ASSERT(std::this_thread::get_id() != loader->m_thread.get_id());
    {
        // No pass starts from here on (a pass under way has its own copy of the bank);
        // the wake ends a wait inside it. An idle thread is left asleep: woken, it would
        // find no pass and only take a turn of the processor from the closing thread.
        std::unique_lock<std::mutex> lock(loader->m_mutex);
        loader->m_pass = nullptr;
        loader->m_bank = nullptr;
        loader->m_run = false;
        if (loader->m_busy) {
            loader->m_woken = true;
            loader->m_changed.notify_all();
            loader->m_changed.wait(lock, [loader] { return !loader->m_busy; });
        }
        loader->m_woken = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_numParked < kMaxParked) {
            m_parked[m_numParked++] = loader;
            return;
        }
    }
    End(loader);
}

void CLoaderPark::EndParked()
{
    CLoader* parked[kMaxParked];
    int n;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        n = m_numParked;
        std::copy(m_parked, m_parked + n, parked);
        std::fill(m_parked, m_parked + n, nullptr);
        m_numParked = 0;
    }
    for (int i = 0; i < n; ++i)
        End(parked[i]);
}

int CLoaderPark::GetNumParked()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_numParked;
}

void CLoaderPark::End(CLoader* loader)
{
    {
        std::lock_guard<std::mutex> lock(loader->m_mutex);
        loader->m_end = true;
    }
    loader->m_changed.notify_all();
    loader->m_thread.join();
    delete loader;
}

} // namespace Zorvanta
