#pragma once
// Fixtures for the sample-cache tests: a file of waves at 512-aligned positions, read
// through a sample source that opens it five times (the bank's own handle and one per
// reader), and an owner that records the cache's reports.
#include "bankdb/SmplCash.h"
#include "bankdb/SmplPool.h"
#include "base/XFile.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace kvtest {

// Deterministic bytes, different for each seed.
inline std::string PatternBytes(size_t n, uint32_t seed)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

struct WaveShape {
    uint32_t size;
    uint32_t bits = 16;
    uint32_t channels = 2;
    uint32_t rate = 44100;
    bool isFloat = false; // 32-bit IEEE float words
    std::string bytes = {}; // the wave as stored; empty: pattern bytes of `size`
};

// Writes the waves one after another, each at a 512-aligned position behind a 512-byte
// gap, and remembers where each went.
struct WaveFile {
    std::string path;
    std::vector<std::string> waves;
    std::vector<Zorvanta::SampleWave> descs;

    WaveFile(const std::string& filePath, const std::vector<WaveShape>& shapes)
        : path(filePath)
    {
        std::string bytes(512, '\x5A');
        for (size_t i = 0; i < shapes.size(); ++i) {
            while (bytes.size() % 512)
                bytes.push_back('\x5A');
            bytes.append(512, '\x5A');
            Zorvanta::SampleWave d;
            d.sampleRate = shapes[i].rate;
            d.format = shapes[i].bits | (shapes[i].isFloat ? 0x80000000u : 0u);
            d.channels = shapes[i].channels;
            d.wavePos = bytes.size();
            d.waveSize = shapes[i].size;
            waves.push_back(shapes[i].bytes.empty() ? PatternBytes(shapes[i].size, static_cast<uint32_t>(i + 1))
                                                    : shapes[i].bytes.substr(0, shapes[i].size));
            bytes += waves.back();
            descs.push_back(d);
        }
        bytes.append(512, '\x5A');
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
};

class FileSource : public Zorvanta::ISampleSource {
public:
    explicit FileSource(const std::string& path, bool swapped = false)
        : m_swapped(swapped)
    {
        m_bank.Open(path.c_str(), 0);
        for (auto& reader : m_readers)
            reader.Open(path.c_str(), 0);
    }
    Zorvanta::CXFile* GetBankFile() override { return &m_bank; }
    Zorvanta::CXFile* GetFileForReader(int r) override
    {
        return r >= 0 && r < Zorvanta::kReadersMax ? &m_readers[r] : nullptr;
    }
    bool IsByteSwapped() override { return m_swapped; }

    Zorvanta::CXFile m_bank;
    Zorvanta::CXFile m_readers[Zorvanta::kReadersMax];

private:
    bool m_swapped;
};

class RecordingOwner : public Zorvanta::ICacheOwner {
public:
    using Report = std::tuple<int, unsigned int, unsigned int>;

    void OnCacheStatus(int code, unsigned int a, unsigned int b) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.emplace_back(code, a, b);
    }
    bool IsLoadingEnabled() override { return m_loading.load(); }

    std::vector<Report> Reports()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    std::vector<Report> ReportsOf(int code)
    {
        std::vector<Report> out;
        for (auto& r : Reports())
            if (std::get<0>(r) == code)
                out.push_back(r);
        return out;
    }

    std::atomic<bool> m_loading {true};

private:
    std::mutex m_mutex;
    std::vector<Report> m_reports;
};

// Waits, bounded (generously: the cache's threads may be slow to run on a loaded machine),
// until pred holds.
template<typename Pred>
bool Eventually(Pred pred, std::chrono::milliseconds limit = std::chrono::milliseconds(20000))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until a status word leaves the reader states; returns what it ended as.
inline uint32_t SettledStatus(const std::atomic<uint32_t>* status)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    uint32_t s;
    while ((s = status->load(std::memory_order_acquire)) != Zorvanta::kBlockReady
        && s != Zorvanta::kBlockFailed && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    return s;
}

} // namespace kvtest
