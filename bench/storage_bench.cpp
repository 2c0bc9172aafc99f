// Note lookups of a loaded program as the channels make them on the audio thread: calls
// per second for a small program and for a dense one, whose keys are shared by many
// velocity layers. And a small bank opened, its first program loaded and the bank closed
// again, as a host going through presets does: cycles per second.
#include "FixtureBank.h"
#include "TempDir.h"

#include "bankdb/MainObjects.h"
#include "bankdb/SamplerStorage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace Zorvanta;

namespace {

// Runs on across all banks and is never reset. A waiter notes the value before it starts a load
// and then waits for it to change.
std::atomic<int> g_loadsEnded {0};
std::mutex g_loadsMutex;
std::condition_variable g_loadEnded;

void Callback(int code, ISamplerStorage*, unsigned, unsigned)
{
    if (code == 6) {
        {
            // The count changes under the mutex so that a waiter can't test it, find it unchanged
            // and then miss the notification before it sleeps.
            std::lock_guard<std::mutex> lock(g_loadsMutex);
            g_loadsEnded.fetch_add(1);
        }
        g_loadEnded.notify_all();
    }
}

// A program of `keys` one-key regions per velocity band, `bands` bands over 1..127.
kvtest::FixBankFile Program(int keys, int bands)
{
    kvtest::FixBankFile f = kvtest::MinimalBank(64);
    auto& regions = f.banks[0].programs[0].regions;
    regions.clear();
    for (int k = 0; k < keys; ++k) {
        for (int b = 0; b < bands; ++b) {
            kvtest::FixRegion r;
            r.lowKey = r.highKey = 20 + k;
            // Integer division leaves no gap or overlap between bands. Two bands give 1..63 and
            // 64..127; sixteen begin with 1..7 and 8..15.
            r.lowVelocity = 1 + b * 127 / bands;
            r.highVelocity = (b + 1) * 127 / bands;
            r.layers.push_back(kvtest::FixLayer {});
            regions.push_back(r);
        }
    }
    return f;
}

class Loaded {
public:
    // Opens a generated bank and returns once its first program has loaded, so that Lookups times
    // nothing but queries. If the open or the load is refused, the wait is skipped, as no end of
    // load would come.
    Loaded(int keys, int bands)
    {
        std::string path = m_dir.file("bank.zvn");
        kvtest::WriteFileBytes(path, kvtest::WriteBank(Program(keys, bands)));
        CreateMainObjects();
        m_factory = QuerySamplerStorageFactory();
        m_factory->SetParameter(kStgMemoryLimitMB, 2);
        m_factory->Init("DsCache");
        m_factory->SetCallback(&Callback);
        m_storage = m_factory->QuerySamplerStorage(nullptr);
        // Read before LoadProgram, because a load that ended before the count was read would leave
        // the loop below waiting forever.
        int before = g_loadsEnded.load();
        if (m_storage->OpenDataBase(path.c_str(), 0x55455657, nullptr) && m_storage->LoadProgram(0, 0, 0)) {
            while (g_loadsEnded.load() == before)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~Loaded()
    {
        // Teardown mirrors the setup: the storage goes before the factory that made it, and the
        // main objects go last. The temporary folder is a member, so it outlives them all.
        m_storage->Release();
        m_factory->SetCallback(nullptr);
        m_factory->Release();
        DestroyMainObjects();
    }
    ISamplerStorage* Storage() const { return m_storage; }

private:
    kvtest::TempDir m_dir;
    ISamplerStorageFactory* m_factory = nullptr;
    ISamplerStorage* m_storage = nullptr;
};

void Lookups(benchmark::State& state, int keys, int bands)
{
    Loaded loaded(keys, bands);
    ISamplerStorage* storage = loaded.Storage();
    unsigned key = 0, velocity = 1;
    int64_t found = 0;
    for (auto _ : state) {
        PlayMe* note = storage->QueryNote(20 + key, velocity);
        if (note) {
            ++found;
            // Each note found is given back through its holder inside the loop, so the measured
            // time is for a query and its release together.
            note->holder->Release();
        }
        benchmark::DoNotOptimize(note);
        // A step of 7 shares no factor with 12 or 48, so every key is visited before one repeats:
        // 0, 7, 2, 9 and so on for 12 keys. Velocity runs from 1 to 127 and wraps to 1.
        key = (key + 7) % static_cast<unsigned>(keys);
        velocity = velocity % 127 + 1;
    }
    state.SetItemsProcessed(state.iterations());
    // Averaged over the iterations, so 1 means that every lookup found a note.
    state.counters["found"]
        = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

void BM_QueryNoteSmallProgram(benchmark::State& state)
{
    // 12 keys by 2 bands make 24 regions.
    Lookups(state, 12, 2);
}
BENCHMARK(BM_QueryNoteSmallProgram);

void BM_QueryNoteManyVelocityLayers(benchmark::State& state)
{
    // 48 keys by 16 bands make 768 regions, with sixteen on each key.
    Lookups(state, 48, 16);
}
BENCHMARK(BM_QueryNoteManyVelocityLayers);

// The file, the main objects and the factory are made once outside the loop, so a cycle covers
// just the storage: query, open, load, wait and release.
void BM_OpenLoadCloseSmallBank(benchmark::State& state)
{
    kvtest::TempDir dir;
    const std::string path = dir.file("bank.zvn");
    kvtest::WriteFileBytes(path, kvtest::WriteBank(Program(12, 2)));
    CreateMainObjects();
    ISamplerStorageFactory* factory = QuerySamplerStorageFactory();
    factory->SetParameter(kStgMemoryLimitMB, 2);
    factory->Init("DsCache");
    factory->SetCallback(&Callback);
    for (auto _ : state) {
        ISamplerStorage* storage = factory->QuerySamplerStorage(nullptr);
        const int before = g_loadsEnded.load();
        if (!storage->OpenDataBase(path.c_str(), 0x55455657, nullptr) || !storage->LoadProgram(0, 0, 0)) {
            state.SkipWithError("the bank did not open");
            storage->Release();
            break;
        }
        {
            std::unique_lock<std::mutex> lock(g_loadsMutex);
            // The predicate is tested before the first sleep, so a load that has already ended
            // doesn't block.
            g_loadEnded.wait(lock, [&] { return g_loadsEnded.load() != before; });
        }
        storage->Release();
    }
    state.SetItemsProcessed(state.iterations());
    factory->SetCallback(nullptr);
    factory->Release();
    DestroyMainObjects();
}
// The thread sleeps while the load runs, and processor time would leave that wait out, so the rate
// is taken from wall-clock time.
BENCHMARK(BM_OpenLoadCloseSmallBank)->UseRealTime();

} // namespace
