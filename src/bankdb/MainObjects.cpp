#include "bankdb/MainObjects.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "bankdb/SamplerStg.h"

using namespace Zorvanta;

namespace {

// Plain globals with trivial destructors: nothing runs for them at exit.
std::mutex g_lock;
CSamplerStgFactory* g_factory = nullptr;
// Made once and kept for the process: storages outliving a destruction still reach it.
CStgReaper* g_reaper = nullptr;
bool g_exitHandler = false;

void StopAtExit()
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Joining the bank's own thread from itself would never return.
    if (!g_factory || BankWorkScope::IsActive())
        return;
    g_factory->StopThreads();
    g_reaper->StopThread();
}

} // namespace

int CreateMainObjects()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_factory)
        return 1;
    if (!g_reaper)
        g_reaper = new (std::nothrow) CStgReaper;
    if (!g_reaper || !g_reaper->Start())
        return 0;
    auto* cache = new (std::nothrow) CSmplCash;
    if (!cache)
        return 0;
    auto* pool = new (std::nothrow) CDBPool(cache);
    if (!pool) {
        delete cache;
        return 0;
    }
    auto* factory = new (std::nothrow) CSamplerStgFactory(cache, pool, g_reaper);
    if (!factory) {
        delete pool;
        delete cache;
        return 0;
    }
    g_factory = factory;
    if (!g_exitHandler)
        g_exitHandler = std::atexit(StopAtExit) == 0;
    return 1;
}

ISamplerStorageFactory* QuerySamplerStorageFactory()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_factory)
        return nullptr;
    g_factory->AddRef();
    return g_factory;
}

void DestroyMainObjects()
{
    CSamplerStgFactory* factory;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        factory = g_factory;
        g_factory = nullptr;
    }
    if (!factory)
        return;
    factory->Shutdown();
    // Storages whose last release was handed over go now, with their samples and banks.
    g_reaper->Drain();
    factory->Release();
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_factory && CSamplerStgFactory::GetLiveCount() == 0)
        g_reaper->Stop();
}
