#pragma once
// The process-wide bank objects as a sampler sets them up, for the storage tests: made
// through the exports, initialised with a small cache, and reporting into a recorder.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "bankdb/MainObjects.h"
#include "bankdb/SamplerStorage.h"

namespace kvtest {

struct Report {
    int code;
    Zorvanta::ISamplerStorage* storage;
    unsigned a, b;
    std::thread::id thread;
};

// Every report of the factory, in order, from whatever thread.
class Reports {
public:
    static Reports& Get()
    {
        static Reports* reports = new Reports; // never destroyed: threads may report late
        return *reports;
    }
    static void Callback(int code, Zorvanta::ISamplerStorage* storage, unsigned a, unsigned b)
    {
        Get().Add({code, storage, a, b, std::this_thread::get_id()});
    }

    void Add(const Report& r)
    {
        std::function<void(const Report&)> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_all.push_back(r);
            hook = m_hook;
        }
        if (hook)
            hook(r);
        m_changed.notify_all();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_all.clear();
        m_hook = nullptr;
    }
    // Called, outside the recorder's lock, on the reporting thread after each report.
    void SetHook(std::function<void(const Report&)> hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hook = std::move(hook);
    }
    std::vector<Report> All()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_all;
    }
    std::vector<Report> Of(int code, Zorvanta::ISamplerStorage* storage)
    {
        std::vector<Report> out;
        for (const Report& r : All()) {
            if (r.code == code && r.storage == storage)
                out.push_back(r);
        }
        return out;
    }
    // Waits until a report of the code about the storage arrives; false after 20 s.
    bool WaitFor(int code, Zorvanta::ISamplerStorage* storage)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
            for (const Report& r : m_all) {
                if (r.code == code && r.storage == storage)
                    return true;
            }
            return false;
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_all;
    std::function<void(const Report&)> m_hook;
};

// Waits up to 20 s for a condition polled every millisecond.
inline bool Eventually(const std::function<bool()>& done)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Objects made as the first sampler makes them; given up as the last one does.
class StorageWorld {
public:
    explicit StorageWorld(unsigned memoryMB = 4, unsigned fullMemory = 1)
    {
        Reports::Get().Clear();
        created = CreateMainObjects();
        factory = QuerySamplerStorageFactory();
        if (!factory)
            return;
        factory->SetParameter(Zorvanta::kStgMemoryLimitMB, memoryMB);
        factory->SetParameter(Zorvanta::kStgFullMemoryMode, fullMemory);
        initialised = factory->Init("DsCache");
        factory->SetCallback(&Reports::Callback);
    }
    ~StorageWorld() { GiveUp(); }
    StorageWorld(const StorageWorld&) = delete;
    StorageWorld& operator=(const StorageWorld&) = delete;

    void GiveUp()
    {
        if (factory) {
            factory->SetCallback(nullptr);
            factory->Release();
            factory = nullptr;
            DestroyMainObjects();
        }
    }

    Zorvanta::ISamplerStorage* NewStorage(void* user = nullptr) { return factory->QuerySamplerStorage(user); }

    // Opens the bank, requests (bank, program) and waits for the end of the load; the
    // value a of callback 6, or -2 when nothing could be requested or nothing ended.
    long Load(Zorvanta::ISamplerStorage* storage, const std::string& path, int bank = 0, int program = 0)
    {
        if (!storage->OpenDataBase(path.c_str(), kInstalledTag, nullptr))
            return -2;
        if (!storage->LoadProgram(bank, program, 0))
            return -2;
        if (!Reports::Get().WaitFor(6, storage))
            return -2;
        return static_cast<long>(Reports::Get().Of(6, storage).back().a);
    }

    static constexpr unsigned kInstalledTag = 0x55455657; // "WVEU"

    int created = 0;
    bool initialised = false;
    Zorvanta::ISamplerStorageFactory* factory = nullptr;
};

} // namespace kvtest
