#pragma once
// The opened samples of one bank. CSmplPool shares each sample among the layers that use
// it; OpenedSmpl is what the oscillators stream from, through IDiskService, either a whole
// wave in memory or a streamed wave read block by block through the sample cache.
//
// Thread roles: opening and closing are [control] (loading threads, storages being
// destroyed, disk readers ending their requests). The IDiskService operations are
// [audio]: they never wait, allocate or read. Retain is [any].

#include <atomic>
#include <cstdint>

#include "bankdb/SamplerStorage.h"
#include "base/XThread.h"

namespace Zorvanta {

class CXFile;
class CSmplCash;
struct StgLayerInfo;
struct StgSampleEUInfo;
class CSmplPool;
struct DSSmplCashCell;
struct WholeSmplCashCell;

// What samples are read through: the opened bank.
class ISampleSource {
public:
    // [control] The bank's own file, for opening samples (ReadAtPos from any thread).
    virtual CXFile* GetBankFile() = 0;
    // [control] Reader r's own handle (0 to 3), used by that disk reader alone; null for
    // other numbers, and when the handle cannot be opened.
    virtual CXFile* GetFileForReader(int reader) = 0;
    // [any] Sample words are stored big-endian ("MAC Version" banks).
    virtual bool IsByteSwapped() = 0;

protected:
    ~ISampleSource() = default;
};

// Where a sample's wave lies and what its frames are.
struct SampleWave {
    uint32_t sampleRate = 0;
    uint32_t format = 0; // low 31 bits: bits per sample; bit 31: IEEE float
    uint32_t channels = 0;
    uint64_t wavePos = 0;
    uint32_t waveSize = 0;

    // The wave of an installed sample's record (read description only).
    static SampleWave From(const StgSampleEUInfo& info);
};

// Reverses the bytes of each bits/8-byte word when swap is set; 8-bit data is unchanged.
void normalize_block(uint8_t* data, uint32_t length, uint32_t bits, bool swap);
// Replaces every NaN and infinity among the 32-bit float words of a block (in machine
// order) with 0. One such value would otherwise stay for good in the histories of every
// recursive filter it passes.
void clear_nonfinite_floats(uint8_t* data, uint32_t length);

class OpenedSmpl final : public IDiskService {
public:
    // [any] Adds a reference; null when the count was 0 (the sample is being closed).
    OpenedSmpl* Retain();
    // [control] The pool's CloseSample.
    void Release();

    // IDiskService [audio]. Handles are cache cells; see CSmplCash::OrderDS and AcquireDS.
    void* OrderBuffer(unsigned int block, int* ready) override;
    const uint8_t* AcquireBuffer(void* handle, const std::atomic<uint32_t>** status) override;
    void ReleaseBuffer(void* handle) override;
    void RefuseBuffer(void* handle) override;

    // [control] The opener's read of protected block k through the bank's own file:
    // data, swap, non-finite float words cleared, zeroed zones. The status word is left to the caller.
    bool ReadFirst(DSSmplCashCell* cell, uint32_t block);
    // [control] A disk reader's read of block k through the bank's handle of that reader,
    // prepared as ReadFirst prepares it; the status becomes kBlockReady (release) or kBlockFailed.
    void ReadBlock(DSSmplCashCell* cell, uint32_t block, int reader);
    // [control] Gives up every block cell (streamed samples).
    void FreeDS();

    uint32_t GetRecordId() const { return m_id; }
    uint32_t GetSampleRate() const { return m_rate; }
    uint32_t GetBits() const { return m_bits; }
    uint32_t GetChannels() const { return m_channels; }
    bool IsWhole() const { return m_bWhole; }
    uint64_t GetWavePos() const { return m_wavePos; }
    uint32_t GetWaveSize() const { return m_waveSize; }
    uint32_t GetBlockCount() const { return m_blockCount; }
    // Bytes of block k (the last one holds the rest of the wave).
    uint32_t GetBlockBytes(uint32_t block) const;
    // Blocks kept in memory from the start: a quarter second, at least one.
    uint32_t GetProtectedCount() const;
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_acquire); }
    ISampleSource* GetBank() const { return m_bank; }

private:
    friend class CSmplPool;
    friend class CSmplCash;

    OpenedSmpl(CSmplPool* pool, ISampleSource* bank, CSmplCash* cache);
    // Frees the whole cell, or gives up every block cell and frees the table.
    ~OpenedSmpl();
    OpenedSmpl(const OpenedSmpl&) = delete;
    OpenedSmpl& operator=(const OpenedSmpl&) = delete;

    // Under the pool lock.
    bool OpenSample(uint32_t sampleId, bool whole, const SampleWave& wave);
    // Bytes just read from the file into the form the voices play: machine byte order,
    // float words finite.
    void PrepareData(uint8_t* data, uint32_t bytes) const;

    std::atomic<int32_t> m_refCount {0};
    // Disk requests not yet ended; changed under the pool lock by the readers, and by the
    // audio thread's orders.
    std::atomic<int32_t> m_pendingReads {0};
    OpenedSmpl* m_pNext = nullptr;
    CSmplPool* m_pool;
    ISampleSource* m_bank;
    CSmplCash* m_cache;
    uint32_t m_id = 0;
    uint32_t m_rate = 0;
    uint32_t m_bits = 0;
    uint32_t m_channels = 0;
    bool m_bWhole = false;
    bool m_bSwap = false;
    bool m_bFloat = false; // 32-bit IEEE float words
    uint64_t m_wavePos = 0;
    uint32_t m_waveSize = 0;
    uint32_t m_blockCount = 0;
    WholeSmplCashCell* m_wholeCell = nullptr;
    DSSmplCashCell** m_table = nullptr; // one entry per block, under the cache lock
    // Blocks 0 .. m_protectedCount - 1 sit in protected cells that stay in the table from
    // opening to closing: set before the sample is shared, then read without any lock.
    uint32_t m_protectedCount = 0;
};

// Opened samples and their wave bytes summed over several pools (the banks of one bank
// pool), kept up to date by each pool so that they can be read without any lock.
struct SampleTotals {
    std::atomic<int> samples {0};
    std::atomic<uint64_t> waveBytes {0};
};

class CSmplPool {
public:
    // [control] totals, when given, outlives the pool.
    CSmplPool(ISampleSource* bank, CSmplCash* cache, SampleTotals* totals = nullptr);
    // [control] Waits (bounded) for the disk reads still under way for its samples, then
    // destroys every sample still in the list.
    ~CSmplPool();
    CSmplPool(const CSmplPool&) = delete;
    CSmplPool& operator=(const CSmplPool&) = delete;

    // [control] Under the pool lock: the opened sample of that record id and whole flag,
    // shared (one more reference), or a new one with one reference; null when it cannot
    // be opened (no memory, no cache, a read of its first blocks failed).
    OpenedSmpl* OpenSample(ISampleSource* bank, uint32_t sampleId, bool whole, const SampleWave& wave);
    // The same from the sample's record; the layer that asks does not change how its
    // sample is held.
    OpenedSmpl* OpenSample(ISampleSource* bank, uint32_t sampleId, const StgLayerInfo* layer, bool whole,
        const StgSampleEUInfo& description);
    // [control] Drops one reference; at 0 the sample is unlinked and destroyed. Null, or a
    // sample whose count is already 0, is ignored.
    void CloseSample(OpenedSmpl* sample);
    // [any]
    void RetainSample(OpenedSmpl* sample);
    // [control] A disk request on the sample has ended: its pending read and its reference
    // go, under the pool lock.
    void EndRequest(OpenedSmpl* sample);

    // [control] Under the pool lock.
    int GetNumSamples();
    uint64_t GetWaveBytes();
    ISampleSource* GetBank() const { return m_bank; }
    CSmplCash* GetCache() const { return m_cache; }

private:
    void CloseLocked(OpenedSmpl* sample);

    ISampleSource* m_bank;
    CSmplCash* m_cache;
    SampleTotals* m_totals;
    CXLock m_lock;
    OpenedSmpl* m_head = nullptr;
    int m_count = 0;
    uint64_t m_waveBytes = 0;
};

} // namespace Zorvanta
