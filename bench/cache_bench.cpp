// The audio thread's side of the sample cache with the disk readers busy: block orders
// per second and the worst single call of each benchmark run, for blocks already in memory
// and for blocks that queue a read.
#include "bankdb/SmplCash.h"
#include "bankdb/SmplPool.h"
#include "base/XFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Zorvanta;

namespace {

constexpr int kSamples = 16;
constexpr uint32_t kBlocks = 120;

class Source : public ISampleSource {
public:
    explicit Source(const std::string& path)
    {
        m_bank.Open(path.c_str(), 0);
        for (auto& r : m_readers)
            r.Open(path.c_str(), 0);
    }
    CXFile* GetBankFile() override { return &m_bank; }
    CXFile* GetFileForReader(int r) override { return r >= 0 && r < kReadersMax ? &m_readers[r] : nullptr; }
    bool IsByteSwapped() override { return false; }

private:
    CXFile m_bank;
    CXFile m_readers[kReadersMax];
};

class NullOwner : public ICacheOwner {
public:
    void OnCacheStatus(int, unsigned int, unsigned int) override { }
    bool IsLoadingEnabled() override { return true; }
};

// A bank-sized file of waves, the cache with its idle thread and four readers, and a
// thread that keeps the readers busy with orders of its own.
struct World {
    std::string path;
    NullOwner owner;
    std::unique_ptr<Source> source;
    std::unique_ptr<CSmplCash> cache;
    std::unique_ptr<CSmplPool> pool;
    std::vector<OpenedSmpl*> samples;
    std::atomic<bool> stop {false};
    std::thread busy;

    World()
    {
        char name[] = "/tmp/kavelin-cache-bench-XXXXXX";
        int fd = mkstemp(name);
        path = name;
        const uint32_t waveSize = kBlocks * kStreamBlockBytes;
        std::vector<char> wave(waveSize, 0x11);
        std::vector<char> gap(512, 0);
        std::vector<SampleWave> waves;
        uint64_t pos = 0;
        for (int i = 0; i < kSamples; ++i) {
            pos += static_cast<uint64_t>(write(fd, gap.data(), gap.size()));
            waves.push_back({44100, 16, 2, pos, waveSize});
            pos += static_cast<uint64_t>(write(fd, wave.data(), wave.size()));
        }
        close(fd);
        source = std::make_unique<Source>(path);
        cache = std::make_unique<CSmplCash>(true);
        cache->Init(&owner, 16ull << 20, 2, 4); // 640 cells for 1,920 blocks: reads, aging and misses
        pool = std::make_unique<CSmplPool>(source.get(), cache.get());
        for (int i = 0; i < kSamples; ++i)
            samples.push_back(pool->OpenSample(source.get(), static_cast<uint32_t>(i + 1), false, waves[i]));
        // Half the samples are streamed in the background so that reads never stop.
        busy = std::thread([this] {
            uint32_t n = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                OpenedSmpl* s = samples[kSamples / 2 + n % (kSamples / 2)];
                void* h = s->OrderBuffer(2 + (n * 7) % (kBlocks - 2), nullptr);
                if (h)
                    s->RefuseBuffer(h);
                ++n;
                if (n % 64 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~World()
    {
        stop = true;
        busy.join();
        for (OpenedSmpl* s : samples)
            if (s)
                s->Release();
        pool.reset();
        cache.reset();
        std::remove(path.c_str());
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

using Clock = std::chrono::steady_clock;

void ReportWorst(benchmark::State& state, Clock::duration worst)
{
    state.counters["worst_us"] = std::chrono::duration<double, std::micro>(worst).count();
    state.counters["orders/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A block in memory: order, acquire and release, as an oscillator moves to its next block.
void BM_OrderAcquireReleaseInMemory(benchmark::State& state)
{
    World& w = TheWorld();
    OpenedSmpl* s = w.samples[0];
    Clock::duration worst {};
    uint32_t k = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        void* h = s->OrderBuffer(k, nullptr);
        const std::atomic<uint32_t>* status = nullptr;
        const uint8_t* data = h ? s->AcquireBuffer(h, &status) : nullptr;
        benchmark::DoNotOptimize(data);
        if (data)
            s->ReleaseBuffer(h);
        worst = std::max(worst, Clock::now() - t0);
        k = (k + 1) % 2; // the protected blocks
    }
    ReportWorst(state, worst);
}
BENCHMARK(BM_OrderAcquireReleaseInMemory)->Iterations(4000)->Repetitions(3)->ReportAggregatesOnly(false);

// Prefetch orders walking through seven samples, refused as when notes stop: some blocks
// are in memory, most take a cell and queue a read, some find no cell.
void BM_OrderAheadAndRefuse(benchmark::State& state)
{
    World& w = TheWorld();
    Clock::duration worst {};
    uint32_t n = 0;
    double queued = 0, missed = 0;
    for (auto _ : state) {
        OpenedSmpl* s = w.samples[1 + n % (kSamples / 2 - 1)];
        uint32_t k = 2 + (n / (kSamples / 2 - 1)) % (kBlocks - 2);
        int ready = 1;
        auto t0 = Clock::now();
        void* h = s->OrderBuffer(k, &ready);
        if (h)
            s->RefuseBuffer(h);
        worst = std::max(worst, Clock::now() - t0);
        queued += h && ready == 0;
        missed += !h;
        ++n;
    }
    ReportWorst(state, worst);
    state.counters["queued"] = queued / static_cast<double>(state.iterations());
    state.counters["no_cell"] = missed / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OrderAheadAndRefuse)->Iterations(4000)->Repetitions(3)->ReportAggregatesOnly(false);

} // namespace
