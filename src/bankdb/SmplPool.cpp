/*
 * Keeps one list of a bank's opened samples, guarded by the pool lock, and shares an entry by
 * reference count among callers asking for the same id and whole flag. A whole sample is read into
 * one cache cell while it opens; a streamed one gets a table of blocks whose cells are filled
 * through ReadFirst and ReadBlock. Both routes put file bytes through PrepareData before use.
 * Buffer calls are forwarded to the cache, the sample kind deciding what a handle points to.
 * Dropping the last reference unlinks and deletes the sample under the same lock.
 */
#include "bankdb/SmplPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bankdb/SDBRecords.h"
#include "bankdb/SmplCash.h"
#include "base/Assert.h"
#include "base/XFile.h"

namespace Zorvanta {

// A tail shorter than one word stays as it is: with 24 bits the width is 3, so 7 bytes have bytes
// 0-2 and 3-5 reversed and byte 6 untouched.
void normalize_block(uint8_t* data, uint32_t length, uint32_t bits, bool swap)
{
    const uint32_t width = bits / 8;
    if (!swap || !data || width < 2)
        return;
    for (uint32_t at = 0; at + width <= length; at += width)
        std::reverse(data + at, data + at + width);
}

void clear_nonfinite_floats(uint8_t* data, uint32_t length)
{
    if (!data)
        return;
    for (uint32_t at = 0; at + 4 <= length; at += 4) {
        uint32_t word;
        // Copying the word avoids an unaligned or wrongly typed access to the byte buffer.
        std::memcpy(&word, data + at, 4);
        // All exponent bits set: an infinity or a NaN.
        if ((word & 0x7F800000u) == 0x7F800000u)
            std::memset(data + at, 0, 4);
    }
}

SampleWave SampleWave::From(const StgSampleEUInfo& info)
{
    SampleWave wave;
    wave.sampleRate = info.sampleRate;
    wave.format = info.format;
    wave.channels = info.channels;
    wave.wavePos = info.wavePos;
    wave.waveSize = info.lWave;
    return wave;
}

// OpenedSmpl

OpenedSmpl::OpenedSmpl(CSmplPool* pool, ISampleSource* bank, CSmplCash* cache)
    : m_pool(pool)
    , m_bank(bank)
    , m_cache(cache)
{
}

// Also cleans up after an OpenSample that failed partway, so it tests what was really obtained.
// The block cells are given up while the table that lists them still exists.
OpenedSmpl::~OpenedSmpl()
{
    if (m_wholeCell)
        m_cache->FreeWhole(m_wholeCell);
    if (m_table) {
        m_cache->FreeDS(this);
        std::free(m_table);
    }
}

// Runs before the sample is linked into the pool's list, so no other thread can find it half
// filled. A failing return leaves its allocations to the destructor, which the pool runs at once.
bool OpenedSmpl::OpenSample(uint32_t sampleId, bool whole, const SampleWave& wave)
{
    m_id = sampleId;
    m_rate = wave.sampleRate;
    // Bit 31 is the float mark and is masked off: format 0x80000020 gives 32 bits and sets
    // m_bFloat, while 0x00000018 gives 24 bits of integer data.
    m_bits = wave.format & 0x7FFFFFFFu;
    m_channels = wave.channels;
    m_wavePos = wave.wavePos;
    m_waveSize = wave.waveSize;
    m_bWhole = whole;
    m_bSwap = m_bank->IsByteSwapped();
    m_bFloat = (wave.format & kFormatFloat) != 0 && m_bits == 32;
    if (m_waveSize == 0 || !m_cache)
        return false;

    if (whole) {
        m_blockCount = 1;
        m_wholeCell = m_cache->AllocateWhole(m_waveSize);
        if (!m_wholeCell)
            return false;
        const std::atomic<uint32_t>* status = nullptr;
        // Writing through the cast pointer is acceptable here because the sample is not shared yet
        // and this thread fills the cell itself.
        uint8_t* data = const_cast<uint8_t*>(m_cache->AcquireWhole(m_wholeCell, &status));
        if (!data)
            return false;
        CXFile* file = m_bank->GetBankFile();
        bool ok = file && file->ReadAtPos(m_wavePos, data, m_waveSize);
        if (ok)
            PrepareData(data, m_waveSize);
        // Balances the acquire on a failed read too; the cell itself stays with m_wholeCell until
        // the destructor.
        m_cache->ReleaseWhole(m_wholeCell);
        return ok;
    }

    // Rounds up, so a wave one byte longer than two blocks gets three entries, the last block
    // holding 1 byte. The zeroed table starts with no cell for any block.
    m_blockCount = (m_waveSize + kStreamBlockBytes - 1) / kStreamBlockBytes;
    m_table = static_cast<DSSmplCashCell**>(std::calloc(m_blockCount, sizeof(DSSmplCashCell*)));
    if (!m_table)
        return false;
    return m_cache->AllocateDS(this);
}

// The swap must come first, since the float test looks at exponent bits in machine order.
void OpenedSmpl::PrepareData(uint8_t* data, uint32_t bytes) const
{
    normalize_block(data, bytes, m_bits, m_bSwap);
    if (m_bFloat)
        clear_nonfinite_floats(data, bytes);
}

// A block number past the end gives 0, which ReadFirst and ReadBlock treat as a failed read.
uint32_t OpenedSmpl::GetBlockBytes(uint32_t block) const
{
    if (m_bWhole)
        return block == 0 ? m_waveSize : 0;
    if (block + 1 < m_blockCount)
        return kStreamBlockBytes;
    if (block + 1 == m_blockCount)
        return m_waveSize - block * kStreamBlockBytes;
    return 0;
}

uint32_t OpenedSmpl::GetProtectedCount() const
{
    // Bits are rounded up to whole bytes: 24-bit stereo takes 3 * 2 = 6 bytes per frame, or 288000
    // bytes per second at 48000 Hz. The division rounds up too, and the result is held between 1
    // and the number of blocks.
    const uint64_t bytesPerFrame = static_cast<uint64_t>((m_bits + 7) / 8) * m_channels;
    uint64_t count = (bytesPerFrame * m_rate + kProtectedBytesPerBlock - 1) / kProtectedBytesPerBlock;
    if (count < 1)
        count = 1;
    return static_cast<uint32_t>(std::min<uint64_t>(count, m_blockCount));
}

// Raises the count only from a positive value, so a sample whose last reference has gone is not
// revived. A failed exchange reloads n, and the loop tests it again.
OpenedSmpl* OpenedSmpl::Retain()
{
    int32_t n = m_refCount.load(std::memory_order_acquire);
    while (n > 0) {
        if (m_refCount.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel))
            return this;
    }
    return nullptr;
}

// May delete this object, so the caller must not touch it afterwards unless it holds another
// reference.
void OpenedSmpl::Release()
{
    m_pool->CloseSample(this);
}

bool OpenedSmpl::ReadFirst(DSSmplCashCell* cell, uint32_t block)
{
    const uint32_t bytes = GetBlockBytes(block);
    CXFile* file = m_bank->GetBankFile();
    if (!cell || bytes == 0 || !file)
        return false;
    if (!file->ReadAtPos(m_wavePos + static_cast<uint64_t>(block) * kStreamBlockBytes, cell->data, bytes))
        return false;
    PrepareData(cell->data, bytes);
    std::memset(cell->data - kCellZoneBytes, 0, kCellZoneBytes);
    // The rear zone starts right after the bytes read, not at the end of a full block, so a short
    // last block is followed by zeros at once.
    std::memset(cell->data + bytes, 0, kCellZoneBytes);
    return true;
}

void OpenedSmpl::ReadBlock(DSSmplCashCell* cell, uint32_t block, int reader)
{
    const uint32_t bytes = GetBlockBytes(block);
    CXFile* file = m_bank->GetFileForReader(reader);
    if (bytes == 0 || !file
        || !file->ReadAtPos(
            m_wavePos + static_cast<uint64_t>(block) * kStreamBlockBytes, cell->data, bytes)) {
        // A failure is published as well, so whoever watches the status word sees the read end
        // either way.
        cell->status.store(kBlockFailed, std::memory_order_release);
        return;
    }
    PrepareData(cell->data, bytes);
    std::memset(cell->data - kCellZoneBytes, 0, kCellZoneBytes);
    std::memset(cell->data + bytes, 0, kCellZoneBytes);
    // Everything above must be visible before the word says so.
    cell->status.store(kBlockReady, std::memory_order_release);
}

void OpenedSmpl::FreeDS()
{
    m_cache->FreeDS(this);
}

void* OpenedSmpl::OrderBuffer(unsigned int block, int* ready)
{
    if (m_bWhole) {
        if (block >= m_blockCount)
            return nullptr;
        if (ready)
            *ready = 1;
        // The data was read during opening, so the order is ready at once and takes nothing that
        // would need giving back; RefuseBuffer therefore does nothing for whole samples.
        return m_wholeCell;
    }
    return m_cache->OrderDS(this, block, ready);
}

const uint8_t* OpenedSmpl::AcquireBuffer(void* handle, const std::atomic<uint32_t>** status)
{
    if (m_bWhole)
        return m_cache->AcquireWhole(static_cast<WholeSmplCashCell*>(handle), status);
    return m_cache->AcquireDS(static_cast<DSSmplCashCell*>(handle), status);
}

void OpenedSmpl::ReleaseBuffer(void* handle)
{
    if (m_bWhole)
        m_cache->ReleaseWhole(static_cast<WholeSmplCashCell*>(handle));
    else
        m_cache->ReleaseDS(static_cast<DSSmplCashCell*>(handle));
}

void OpenedSmpl::RefuseBuffer(void* handle)
{
    if (!m_bWhole)
        m_cache->RefuseDS(static_cast<DSSmplCashCell*>(handle));
}

// CSmplPool

CSmplPool::CSmplPool(ISampleSource* bank, CSmplCash* cache, SampleTotals* totals)
    : m_bank(bank)
    , m_cache(cache)
    , m_totals(totals)
{
    m_lock.Create();
}

CSmplPool::~CSmplPool()
{
    // Reads under way end through EndRequest, which needs this pool: wait for them. They
    // always end, read or failed, once their reader gets to them or goes away.
    for (;;) {
        bool pending = false;
        {
            CXAutoLock lock(&m_lock);
            for (OpenedSmpl* s = m_head; s && !pending; s = s->m_pNext)
                pending = s->m_pendingReads.load(std::memory_order_acquire) > 0;
        }
        if (!pending)
            break;
        // Sleeps with the lock released, because EndRequest needs it to bring the pending count
        // down.
        SleepCurrentThread(1);
    }
    CXAutoLock lock(&m_lock);
    // Samples still listed are deleted whatever their reference count, without CloseLocked; the
    // shared totals are therefore corrected in one step below.
    while (m_head) {
        OpenedSmpl* next = m_head->m_pNext;
        delete m_head;
        m_head = next;
    }
    if (m_totals) {
        m_totals->samples.fetch_sub(m_count);
        m_totals->waveBytes.fetch_sub(m_waveBytes);
    }
    m_count = 0;
    m_waveBytes = 0;
}

OpenedSmpl* CSmplPool::OpenSample(ISampleSource* bank, uint32_t sampleId, bool whole, const SampleWave& wave)
{
    ZV_SAFE_ASSERT_RETURN(bank == nullptr || bank == m_bank, nullptr);
    ZV_SAFE_ASSERT_RETURN(m_bank != nullptr && m_cache != nullptr, nullptr);
    if (!m_lock.IsCreated())
        return nullptr;
    // Held through the file reads of a new sample, so a second thread asking for the same one
    // waits and then finds it instead of opening it twice.
    CXAutoLock lock(&m_lock);
    for (OpenedSmpl* s = m_head; s; s = s->m_pNext) {
        // A match keeps the wave it was opened with; the wave passed now is ignored.
        if (s->m_id == sampleId && s->m_bWhole == whole && s->Retain())
            return s;
    }
    auto* sample = new (std::nothrow) OpenedSmpl(this, m_bank, m_cache);
    if (!sample)
        return nullptr;
    // A sample that fails to open has not been linked or counted, so deleting it is enough.
    if (!sample->OpenSample(sampleId, whole, wave)) {
        delete sample;
        return nullptr;
    }
    sample->m_refCount.store(1, std::memory_order_release);
    sample->m_pNext = m_head;
    m_head = sample;
    ++m_count;
    m_waveBytes += sample->m_waveSize;
    if (m_totals) {
        m_totals->samples.fetch_add(1);
        m_totals->waveBytes.fetch_add(sample->m_waveSize);
    }
    return sample;
}

OpenedSmpl* CSmplPool::OpenSample(ISampleSource* bank, uint32_t sampleId, const StgLayerInfo* layer,
    bool whole, const StgSampleEUInfo& description)
{
    (void)layer;
    return OpenSample(bank, sampleId, whole, SampleWave::From(description));
}

// The caller holds m_lock. After the exchange n is the count before the drop, so 1 means this was
// the last reference.
void CSmplPool::CloseLocked(OpenedSmpl* sample)
{
    int32_t n = sample->m_refCount.load(std::memory_order_acquire);
    for (;;) {
        if (n <= 0)
            return;
        if (sample->m_refCount.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel))
            break;
    }
    if (n != 1)
        return;
    // Walking the links rather than the nodes lets the head be removed in the same way as a later
    // entry.
    for (OpenedSmpl** link = &m_head; *link; link = &(*link)->m_pNext) {
        if (*link == sample) {
            *link = sample->m_pNext;
            --m_count;
            m_waveBytes -= sample->m_waveSize;
            if (m_totals) {
                m_totals->samples.fetch_sub(1);
                m_totals->waveBytes.fetch_sub(sample->m_waveSize);
            }
            break;
        }
    }
    delete sample;
}

void CSmplPool::CloseSample(OpenedSmpl* sample)
{
    if (!sample)
        return;
    CXAutoLock lock(&m_lock);
    CloseLocked(sample);
}

// Adds without checking for 0, unlike Retain, so the caller must already hold a reference.
void CSmplPool::RetainSample(OpenedSmpl* sample)
{
    if (sample)
        sample->m_refCount.fetch_add(1, std::memory_order_acq_rel);
}

void CSmplPool::EndRequest(OpenedSmpl* sample)
{
    CXAutoLock lock(&m_lock);
    // Comes before CloseLocked, which may delete the sample. Both run under one lock, so the
    // pool's destructor cannot see the pending count reach 0 and go on before the reference is
    // dropped too.
    sample->m_pendingReads.fetch_sub(1, std::memory_order_acq_rel);
    CloseLocked(sample);
}

int CSmplPool::GetNumSamples()
{
    CXAutoLock lock(&m_lock);
    return m_count;
}

uint64_t CSmplPool::GetWaveBytes()
{
    CXAutoLock lock(&m_lock);
    return m_waveBytes;
}

} // namespace Zorvanta
