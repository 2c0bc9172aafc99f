#include "bankdb/SmplCash.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bankdb/SmplPool.h"
#include "base/AlignedMemory.h"
#include "base/Assert.h"
#include "base/RealTime.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Zorvanta {

namespace {

// A reader that found nothing to do looks again after this long; its wake-ups come from
// a semaphore and are not lost, so the poll only bounds the wait.
constexpr long kReaderPollMs = 20;
// Attempts of the audio thread's try-lock. Other holders keep the lock for a few hundred
// cells of pointer work at most, so a short spin covers them; a holder that was preempted
// makes the order fail instead.
constexpr int kAudioLockAttempts = 64;
// Attempts to free everything when the cache goes, 250 ms apart.
constexpr int kDestroyAttempts = 4;

// The status word handed out when there is no cell to point at.
const std::atomic<uint32_t> sFailedWord {kBlockFailed};
const std::atomic<uint32_t> sReadyWord {kBlockReady};

unsigned int MegabytesUp(uint64_t bytes)
{
    return static_cast<unsigned int>((bytes + 0xFFFFF) >> 20);
}

// Drops one count, not below 0. Returns the new count, or -1 when it already was 0.
int DropCount(std::atomic<int>& count)
{
    int n = count.load(std::memory_order_acquire);
    while (n > 0) {
        if (count.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel))
            return n - 1;
    }
    return -1;
}

bool IsReaderNumber(uint32_t status)
{
    return status < static_cast<uint32_t>(kReadersMax);
}

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

} // namespace

// CDSReader

CDSReader::CDSReader(int number)
    : m_number(number)
{
}

CDSReader::~CDSReader()
{
    Stop();
}

bool CDSReader::Start(int priority)
{
    if (!m_wake.Create())
        return false;
    if (m_thread.AddFunction(ThreadProc, 1) != 1)
        return false;
    char name[16];
    std::snprintf(name, sizeof name, "DiskReader%d", m_number);
    m_thread.SetName(name);
    return m_thread.Create(this, priority);
}

void CDSReader::Stop()
{
    m_thread.MarkStopping();
    m_wake.Post();
    m_thread.Destroy();
    // The thread is gone: this is the only consumer now. Nothing pushes any more either,
    // since the reader left the cache's array before it was stopped.
    DSRequest request;
    while (Pop(request)) {
        request.cell->status.store(kBlockFailed, std::memory_order_release);
        CSmplCash::EndRequest(request);
    }
}

bool CDSReader::HasRoom() const
{
    uint32_t tail = m_tail.load(std::memory_order_relaxed);
    uint32_t head = m_head.load(std::memory_order_acquire);
    return tail - head < static_cast<uint32_t>(kReaderQueueSize);
}

void CDSReader::Push(const DSRequest& request)
{
    uint32_t tail = m_tail.load(std::memory_order_relaxed);
    m_ring[tail % kReaderQueueSize] = request;
    m_tail.store(tail + 1, std::memory_order_release);
}

bool CDSReader::Pop(DSRequest& request)
{
    uint32_t head = m_head.load(std::memory_order_relaxed);
    if (head == m_tail.load(std::memory_order_acquire))
        return false;
    request = m_ring[head % kReaderQueueSize];
    m_head.store(head + 1, std::memory_order_release);
    return true;
}

bool CDSReader::HasWork() const
{
    return m_head.load(std::memory_order_acquire) != m_tail.load(std::memory_order_acquire);
}

void CDSReader::Wake()
{
    m_wake.Post();
}

int CDSReader::ThreadProc(void* self)
{
    auto* reader = static_cast<CDSReader*>(self);
    while (!reader->m_thread.IsStopping()) {
        DSRequest request;
        while (!reader->m_thread.IsStopping() && reader->Pop(request)) {
            request.sample->ReadBlock(request.cell, request.block, reader->m_number);
            // The sample reference may be the last one: it goes with no cache lock held.
            CSmplCash::EndRequest(request);
        }
        reader->m_wake.WaitFor(kReaderPollMs);
    }
    return 0;
}

// CSmplCash

CSmplCash::CSmplCash(bool idleThread)
    : m_bIdleThread(idleThread)
{
    m_lock.Create();
    m_ownerLock.Create();
}

CSmplCash::~CSmplCash()
{
    StopThreads();
    for (int attempt = 0; attempt < kDestroyAttempts; ++attempt) {
        if (Destroy())
            return;
        SleepCurrentThread(kIdleWakeMs);
    }
    ForceDestroy();
}

int CSmplCash::ClusterTarget(uint64_t limit, uint64_t whole, uint64_t extra)
{
    if (limit <= whole || limit - whole <= extra)
        return 0;
    uint64_t room = limit - whole - extra;
    return static_cast<int>((room + kClusterBytes - 1) / kClusterBytes);
}

int CSmplCash::CalcNumClasters(uint64_t limit, uint64_t extra)
{
    CXAutoLock lock(&m_lock);
    return ClusterTarget(limit, m_wholeBytes, extra);
}

bool CSmplCash::Init(ICacheOwner* owner, uint64_t limit, int ttlTicks, int readers)
{
    if (m_bStarted)
        return true;
    m_bStarted = true;
    {
        CXAutoLock lock(&m_ownerLock);
        m_owner = owner;
    }
    if (m_bIdleThread) {
        if (!m_idleWake.Create() || m_idle.AddFunction(IdleThreadProc, 1) != 1)
            return false;
        m_idle.SetName("SampleCacheIdle");
    }
    if (!m_lock.IsCreated() || !m_ownerLock.IsCreated())
        return false;

    int target = CalcNumClasters(limit, 0);
    GrowClusters(target, false);
    int clusters = GetNumClusters();
    if (clusters < 1)
        return false;
    uint64_t newLimit = static_cast<uint64_t>(clusters) * kClusterBytes;
    {
        CXAutoLock lock(&m_lock);
        m_limit = newLimit;
    }
    DoCallback(kCacheLimit, MegabytesUp(newLimit), 0);
    SetTimeToLive(ttlTicks);
    if (readers < 1 || readers > kReadersMax)
        readers = kReadersMax;
    if (!SetReaders(readers) && GetNumDiskReaders() < 1)
        return false;
    m_running.store(true, std::memory_order_release);
    if (m_bIdleThread && !m_idle.Create(this, GetCurrentPriority())) {
        m_running.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

bool CSmplCash::ChangeMemLimit(uint64_t bytes)
{
    if (bytes < kMinMemLimit)
        return false;
    if (!IsRunning())
        return true;
    int target = CalcNumClasters(bytes, 0);
    ShrinkClusters(target, false);
    GrowClusters(target, false);
    uint64_t rounded = (bytes + kClusterBytes - 1) / kClusterBytes * kClusterBytes;
    uint64_t old;
    {
        CXAutoLock lock(&m_lock);
        old = m_limit;
        m_limit = rounded;
    }
    DoCallback(kCacheLimit, MegabytesUp(rounded), MegabytesUp(old));
    return true;
}

bool CSmplCash::ChangeNumDiskReaders(int n)
{
    if (n < 1 || n > kReadersMax)
        return false;
    if (!IsRunning())
        return true;
    int before = GetNumDiskReaders();
    bool ok = SetReaders(n);
    DoCallback(
        kCacheReaders, static_cast<unsigned int>(GetNumDiskReaders()), static_cast<unsigned int>(before));
    return ok;
}

bool CSmplCash::SetReaders(int n)
{
    int current = GetNumDiskReaders();
    // New readers start before they are linked: nothing can reach them yet.
    CDSReader* added[kReadersMax] = {};
    bool ok = true;
    for (int i = current; i < n; ++i) {
        added[i] = new (std::nothrow) CDSReader(i);
        if (!added[i] || !added[i]->Start(GetCurrentPriority())) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        for (CDSReader*& reader : added) {
            delete reader;
            reader = nullptr;
        }
        // Fall back to one reader.
        n = 1;
        if (current < 1) {
            added[0] = new (std::nothrow) CDSReader(0);
            if (!added[0] || !added[0]->Start(GetCurrentPriority())) {
                delete added[0];
                return false;
            }
        }
    }

    // Surplus readers leave the array under the lock, so no order reaches them after it,
    // and are joined after it is released: their last requests end by releasing sample
    // references, which may close samples and take their pool's lock.
    CDSReader* surplus[kReadersMax] = {};
    {
        CXAutoLock lock(&m_lock);
        for (int i = 0; i < kReadersMax; ++i) {
            if (added[i]) {
                m_readers[i] = added[i];
            } else if (i >= n && m_readers[i]) {
                surplus[i] = m_readers[i];
                m_readers[i] = nullptr;
            }
        }
        m_numReaders = n;
    }
    for (CDSReader* reader : surplus)
        delete reader; // stops, joins and fails what was still queued
    return ok;
}

void CSmplCash::SetTimeToLive(int ticks)
{
    m_ttl.store(ticks > 0 ? ticks : 1, std::memory_order_relaxed);
}

void CSmplCash::StopThreads()
{
    m_running.store(false, std::memory_order_release);
    SetReaders(0);
    if (m_bIdleThread) {
        m_idle.MarkStopping();
        m_idleWake.Set();
        m_idle.Destroy();
    }
}

void CSmplCash::DetachOwner()
{
    CXAutoLock lock(&m_ownerLock);
    m_owner = nullptr;
}

ICacheOwner* CSmplCash::GetOwner()
{
    CXAutoLock lock(&m_ownerLock);
    return m_owner;
}

void CSmplCash::DoCallback(int code, unsigned int a, unsigned int b)
{
    CXAutoLock lock(&m_ownerLock);
    if (m_owner)
        m_owner->OnCacheStatus(code, a, b);
}

uint64_t CSmplCash::GetMemLimit()
{
    CXAutoLock lock(&m_lock);
    return m_limit;
}

uint64_t CSmplCash::GetMemUsed()
{
    CXAutoLock lock(&m_lock);
    return m_wholeBytes + m_streamedBytes;
}

uint64_t CSmplCash::GetWholeBytes()
{
    CXAutoLock lock(&m_lock);
    return m_wholeBytes;
}

uint64_t CSmplCash::GetStreamedBytes()
{
    CXAutoLock lock(&m_lock);
    return m_streamedBytes;
}

int CSmplCash::GetNumClusters()
{
    CXAutoLock lock(&m_lock);
    return m_numClusters;
}

int CSmplCash::GetFreeCells()
{
    CXAutoLock lock(&m_lock);
    return m_freeCells;
}

int CSmplCash::GetNumDiskReaders()
{
    CXAutoLock lock(&m_lock);
    return m_numReaders;
}

int CSmplCash::GetTimeToLive()
{
    return m_ttl.load(std::memory_order_relaxed);
}

// Clusters

DSSmplCashCluster* CSmplCash::NewCluster()
{
    // Allocation belongs to the loading and idle threads; the audio thread never gets here.
    ZV_SAFE_ASSERT_RETURN(!IsAudioThread(), nullptr);
    auto* cluster = new (std::nothrow) DSSmplCashCluster;
    if (!cluster)
        return nullptr;
    cluster->memory = static_cast<uint8_t*>(aligned_malloc(kClusterBytes, kClusterAlignment));
    if (!cluster->memory) {
        delete cluster;
        return nullptr;
    }
    for (int i = 0; i < kCellsPerCluster; ++i) {
        DSSmplCashCell& cell = cluster->cells[i];
        cell.cluster = cluster;
        cell.data = cluster->memory + kCellZoneBytes + static_cast<size_t>(i) * kCellBytes;
    }
    return cluster;
}

void CSmplCash::DeleteCluster(DSSmplCashCluster* cluster)
{
    if (!cluster)
        return;
    aligned_free(cluster->memory);
    delete cluster;
}

void CSmplCash::LinkCluster(DSSmplCashCluster* cluster, bool atTail)
{
    cluster->next = cluster->prev = nullptr;
    if (atTail) {
        cluster->prev = m_clusterTail;
        if (m_clusterTail)
            m_clusterTail->next = cluster;
        else
            m_clusterHead = cluster;
        m_clusterTail = cluster;
    } else {
        cluster->next = m_clusterHead;
        if (m_clusterHead)
            m_clusterHead->prev = cluster;
        else
            m_clusterTail = cluster;
        m_clusterHead = cluster;
    }
    ++m_numClusters;
    ++m_clusterListChanges;
    m_freeCells += cluster->freeCount;
}

void CSmplCash::UnlinkCluster(DSSmplCashCluster* cluster)
{
    if (cluster->prev)
        cluster->prev->next = cluster->next;
    else
        m_clusterHead = cluster->next;
    if (cluster->next)
        cluster->next->prev = cluster->prev;
    else
        m_clusterTail = cluster->prev;
    cluster->next = cluster->prev = nullptr;
    --m_numClusters;
    ++m_clusterListChanges;
    m_freeCells -= cluster->freeCount;
}

template<class Visit> void CSmplCash::VisitClustersApart(Visit visit)
{
    DSSmplCashCluster* cluster = nullptr;
    uint64_t changes = 0;
    int visited = 0;
    for (;;) {
        CXAutoLock lock(&m_lock);
        if (visited == 0 || changes != m_clusterListChanges) {
            // The list changed while the lock was free (a cluster may be gone): find the
            // place again by position. A cluster added or removed meanwhile may shift it
            // by one, which a pass that runs every second can bear.
            cluster = m_clusterHead;
            for (int i = 0; i < visited && cluster; ++i)
                cluster = cluster->next;
        }
        if (!cluster)
            return;
        visit(cluster);
        ++visited;
        cluster = cluster->next;
        changes = m_clusterListChanges;
        if (!cluster)
            return;
    }
}

bool CSmplCash::ClusterIdle(const DSSmplCashCluster* cluster) const
{
    for (const DSSmplCashCell& cell : cluster->cells) {
        if (cell.lockCount.load(std::memory_order_acquire) > 0
            || cell.orderCount.load(std::memory_order_acquire) > 0
            || IsReaderNumber(cell.status.load(std::memory_order_acquire)))
            return false;
    }
    return true;
}

void CSmplCash::ShrinkClusters(int n, bool keepReserve)
{
    if (n < 0)
        n = 0;
    DSSmplCashCluster* freed = nullptr;
    {
        CXAutoLock lock(&m_lock);
        DSSmplCashCluster* cluster = m_clusterHead;
        while (cluster && m_numClusters > n) {
            DSSmplCashCluster* next = cluster->next;
            bool reserveLeft
                = !keepReserve || m_streamedBytes == 0 || m_freeCells - kCellsPerCluster >= kReserveCells;
            if (cluster->freeCount == kCellsPerCluster && reserveLeft) {
                UnlinkCluster(cluster);
                cluster->next = freed;
                freed = cluster;
            }
            cluster = next;
        }
    }
    while (freed) {
        DSSmplCashCluster* next = freed->next;
        DeleteCluster(freed);
        freed = next;
    }
}

bool CSmplCash::GrowClusters(int n, bool atTail)
{
    for (;;) {
        if (GetNumClusters() >= n)
            return true;
        DSSmplCashCluster* cluster = NewCluster();
        if (!cluster)
            return false;
        {
            CXAutoLock lock(&m_lock);
            if (m_numClusters < n) {
                LinkCluster(cluster, atTail);
                cluster = nullptr;
            }
        }
        DeleteCluster(cluster);
    }
}

bool CSmplCash::ChangeNumClusters(int n)
{
    if (n < 0)
        n = 0;
    ShrinkClusters(n, false);
    GrowClusters(n, false);
    return GetNumClusters() == n;
}

// Cells

DSSmplCashCell* CSmplCash::TakeFreeCell(bool oldestFirst)
{
    if (m_freeCells <= 0)
        return nullptr;
    for (DSSmplCashCluster* cluster = oldestFirst ? m_clusterTail : m_clusterHead; cluster;
         cluster = oldestFirst ? cluster->prev : cluster->next) {
        if (cluster->freeMask == 0)
            continue;
        int i = __builtin_ctzll(cluster->freeMask);
        cluster->freeMask &= ~(1ull << i);
        --cluster->freeCount;
        --m_freeCells;
        m_streamedBytes += kCellBytes;
        return &cluster->cells[i];
    }
    return nullptr;
}

void CSmplCash::GiveUpCell(DSSmplCashCell* cell)
{
    if (cell->state == kCellFree)
        return;
    if (cell->slot) {
        *cell->slot = nullptr;
        cell->slot = nullptr;
    }
    DSSmplCashCluster* cluster = cell->cluster;
    if (cell->state == kCellNormal)
        --cluster->normalCount;
    else if (cell->state == kCellProtected)
        --cluster->protectedCount;
    cell->state = kCellFree;
    cell->status.store(kBlockFailed, std::memory_order_relaxed);
    cell->orderCount.store(0, std::memory_order_relaxed);
    cell->lockCount.store(0, std::memory_order_relaxed);
    int index = static_cast<int>(cell - cluster->cells);
    cluster->freeMask |= 1ull << index;
    ++cluster->freeCount;
    ++m_freeCells;
    m_streamedBytes -= kCellBytes;
}

// Whole samples

WholeSmplCashCell* CSmplCash::AllocateWhole(uint32_t size)
{
    if (!IsRunning() || size == 0)
        return nullptr;
    uint64_t blockSize = static_cast<uint64_t>(size) + 2 * kWholeZoneBytes;
    int previous = GetNumClusters();
    int target = CalcNumClasters(GetMemLimit(), blockSize);
    if (target != previous)
        ChangeNumClusters(target);
    auto* cell = new (std::nothrow) WholeSmplCashCell;
    uint8_t* block = static_cast<uint8_t*>(aligned_malloc(blockSize, 16));
    if (!cell || !block) {
        delete cell;
        aligned_free(block);
        ChangeNumClusters(previous);
        DoCallback(kCacheShortOfMemory, 1, 0);
        return nullptr;
    }
    std::memset(block, 0, kWholeZoneBytes);
    std::memset(block + kWholeZoneBytes + size, 0, kWholeZoneBytes);
    cell->size = static_cast<uint32_t>(blockSize);
    cell->block = block;
    cell->data = block + kWholeZoneBytes;
    CXAutoLock lock(&m_lock);
    m_wholeBytes += blockSize;
    cell->next = m_wholeHead;
    if (m_wholeHead)
        m_wholeHead->prev = cell;
    m_wholeHead = cell;
    return cell;
}

const uint8_t* CSmplCash::AcquireWhole(WholeSmplCashCell* cell, const std::atomic<uint32_t>** status)
{
    if (!cell || !IsRunning()) {
        if (status)
            *status = &sFailedWord;
        return nullptr;
    }
    cell->uses.fetch_add(1, std::memory_order_acq_rel);
    if (status)
        *status = &sReadyWord;
    return cell->data;
}

void CSmplCash::ReleaseWhole(WholeSmplCashCell* cell)
{
    if (!cell)
        return;
    // The last user of a cell its opener has freed leaves it for the idle thread.
    if (cell->uses.fetch_sub(1, std::memory_order_acq_rel) <= 0)
        m_deleteWholes.store(true, std::memory_order_release);
}

void CSmplCash::FreeWhole(WholeSmplCashCell* cell)
{
    if (!cell)
        return;
    // The opener frees on a control thread: a cell nobody plays from goes at once, so that
    // closing a bank gives its memory back now rather than at the idle thread's next pass.
    if (cell->uses.fetch_sub(1, std::memory_order_acq_rel) <= 0)
        DeleteWholes();
}

void CSmplCash::DeleteWholes()
{
    WholeSmplCashCell* freed = nullptr;
    {
        CXAutoLock lock(&m_lock);
        WholeSmplCashCell* cell = m_wholeHead;
        while (cell) {
            WholeSmplCashCell* next = cell->next;
            if (cell->uses.load(std::memory_order_acquire) < 0) {
                if (cell->prev)
                    cell->prev->next = next;
                else
                    m_wholeHead = next;
                if (next)
                    next->prev = cell->prev;
                m_wholeBytes -= cell->size;
                cell->next = freed;
                freed = cell;
            }
            cell = next;
        }
    }
    while (freed) {
        WholeSmplCashCell* next = freed->next;
        aligned_free(freed->block);
        delete freed;
        freed = next;
    }
}

// Streamed samples

bool CSmplCash::AllocateDS(OpenedSmpl* sample)
{
    if (!sample || !sample->m_table || !IsRunning())
        return false;
    const uint32_t wanted = sample->GetProtectedCount();
    uint32_t taken = 0;
    bool ok = true;
    while (taken < wanted) {
        {
            CXAutoLock lock(&m_lock);
            while (taken < wanted) {
                // Protected cells gather in the oldest clusters, which then stay put.
                DSSmplCashCell* cell = TakeFreeCell(true);
                if (!cell)
                    break;
                cell->state = kCellProtected;
                ++cell->cluster->protectedCount;
                cell->status.store(kBlockFailed, std::memory_order_relaxed);
                cell->slot = &sample->m_table[taken];
                sample->m_table[taken] = cell;
                ++taken;
            }
        }
        if (taken < wanted && !GrowClusters(GetNumClusters() + 1, true)) {
            ok = false;
            break;
        }
    }
    // The sample is not published yet: its cells are read with no lock held.
    for (uint32_t k = 0; ok && k < taken; ++k)
        ok = sample->ReadFirst(sample->m_table[k], k);
    if (!ok) {
        CXAutoLock lock(&m_lock);
        for (uint32_t k = 0; k < taken; ++k) {
            if (sample->m_table[k])
                GiveUpCell(sample->m_table[k]);
        }
        return false;
    }
    for (uint32_t k = 0; k < taken; ++k)
        sample->m_table[k]->status.store(kBlockReady, std::memory_order_release);
    sample->m_protectedCount = taken;
    return true;
}

bool CSmplCash::TryLockForAudio()
{
    for (int i = 0; i < kAudioLockAttempts; ++i) {
        if (m_lock.TryLock())
            return true;
        CpuRelax();
    }
    return false;
}

DSSmplCashCell* CSmplCash::OrderDS(OpenedSmpl* sample, uint32_t block, int* ready)
{
    if (!sample || !sample->m_table || block >= sample->m_blockCount || !IsRunning())
        return nullptr;
    if (block < sample->m_protectedCount) {
        // A protected cell is read, and never given up, while the sample is open: its
        // order needs no lock, so a voice can always start and play its first blocks.
        DSSmplCashCell* kept = sample->m_table[block];
        kept->orderCount.fetch_add(1, std::memory_order_acq_rel);
        if (ready)
            *ready = kept->status.load(std::memory_order_acquire) == kBlockReady ? 1 : 0;
        return kept;
    }
    if (!TryLockForAudio())
        return nullptr;
    DSSmplCashCell** entry = &sample->m_table[block];
    DSSmplCashCell* cell = *entry;
    if (cell && cell->state == kCellNormal && cell->status.load(std::memory_order_acquire) == kBlockFailed) {
        // A failed read (or one dropped with its reader): read the block again in a
        // fresh cell. The old one goes now, or once its last order has ended.
        if (cell->orderCount.load(std::memory_order_acquire) == 0
            && cell->lockCount.load(std::memory_order_acquire) == 0) {
            GiveUpCell(cell);
        } else {
            cell->slot = nullptr;
            *entry = nullptr;
        }
        cell = nullptr;
    }
    if (!cell) {
        CDSReader* reader
            = m_numReaders > 0 ? m_readers[sample->m_id % static_cast<uint32_t>(m_numReaders)] : nullptr;
        if (!reader || !reader->HasRoom() || m_freeCells <= 0 || !sample->Retain()) {
            m_lock.Unlock();
            return nullptr;
        }
        cell = TakeFreeCell(false);
        ZV_ASSERT(cell != nullptr);
        cell->state = kCellNormal;
        ++cell->cluster->normalCount;
        cell->slot = entry;
        *entry = cell;
        sample->m_pendingReads.fetch_add(1, std::memory_order_relaxed);
        cell->status.store(static_cast<uint32_t>(reader->GetNumber()), std::memory_order_relaxed);
        reader->Push(DSRequest {cell, sample, block});
        m_ordered.fetch_add(1, std::memory_order_relaxed);
        // Woken under the lock: once it is released the reader may leave the array and be
        // deleted. The wake-up never waits.
        reader->Wake();
        if (ready)
            *ready = 0;
    } else if (ready) {
        *ready = cell->status.load(std::memory_order_acquire) == kBlockReady ? 1 : 0;
    }
    cell->orderCount.fetch_add(1, std::memory_order_acq_rel);
    int ttl = m_ttl.load(std::memory_order_relaxed);
    cell->ttl.store(ttl > kMinOrderTicks ? ttl : kMinOrderTicks, std::memory_order_relaxed);
    m_lock.Unlock();
    return cell;
}

const uint8_t* CSmplCash::AcquireDS(DSSmplCashCell* cell, const std::atomic<uint32_t>** status)
{
    if (!cell || !IsRunning()) {
        // The order ends here as for a failed read: the caller gives nothing back, and a
        // count left behind would keep the cell (and its cluster) from ever being freed.
        if (cell)
            DropCount(cell->orderCount);
        if (status)
            *status = &sFailedWord;
        return nullptr;
    }
    if (status)
        *status = &cell->status;
    if (cell->status.load(std::memory_order_acquire) == kBlockFailed) {
        DropCount(cell->orderCount);
        return nullptr;
    }
    cell->lockCount.fetch_add(1, std::memory_order_acq_rel);
    return cell->data;
}

void CSmplCash::ReleaseDS(DSSmplCashCell* cell)
{
    if (!cell)
        return;
    // The time to live restarts while the counts still hold the cell: once both are zero an
    // idle pass may give it up and free its cluster. The order ends before the use, so the
    // cell is never seen free of both while in use.
    cell->ttl.store(m_ttl.load(std::memory_order_relaxed), std::memory_order_relaxed);
    DropCount(cell->orderCount);
    DropCount(cell->lockCount);
}

void CSmplCash::RefuseDS(DSSmplCashCell* cell)
{
    if (!cell)
        return;
    // Nothing of the cell is touched after its last order ends (see ReleaseDS).
    cell->ttl.store(m_ttl.load(std::memory_order_relaxed), std::memory_order_relaxed);
    DropCount(cell->orderCount);
}

void CSmplCash::FreeDS(OpenedSmpl* sample)
{
    if (!sample || !sample->m_table)
        return;
    CXAutoLock lock(&m_lock);
    for (uint32_t k = 0; k < sample->m_blockCount; ++k) {
        if (sample->m_table[k])
            GiveUpCell(sample->m_table[k]);
    }
}

void CSmplCash::EndRequest(const DSRequest& request)
{
    request.sample->m_pool->EndRequest(request.sample);
}

// Idle work

void CSmplCash::AgingPass()
{
    {
        CXAutoLock lock(&m_lock);
        uint64_t used = m_wholeBytes + m_streamedBytes;
        if (m_limit == 0 || used * 100 < m_limit * kAgingPercent)
            return;
    }
    VisitClustersApart([this](DSSmplCashCluster* cluster) {
        if (cluster->normalCount == 0)
            return;
        for (DSSmplCashCell& cell : cluster->cells) {
            if (cell.state != kCellNormal || cell.lockCount.load(std::memory_order_acquire) > 0
                || cell.orderCount.load(std::memory_order_acquire) > 0
                || IsReaderNumber(cell.status.load(std::memory_order_acquire)))
                continue;
            if (cell.ttl.fetch_sub(1, std::memory_order_relaxed) - 1 <= 0)
                GiveUpCell(&cell);
        }
    });
}

void CSmplCash::LimitPass()
{
    uint64_t limit, whole, before;
    {
        CXAutoLock lock(&m_lock);
        limit = m_limit;
        whole = m_wholeBytes;
        before = static_cast<uint64_t>(m_numClusters) * kClusterBytes;
    }
    // Failed blocks that nobody holds any more, those no table points to among them.
    VisitClustersApart([this](DSSmplCashCluster* cluster) {
        if (cluster->normalCount == 0)
            return;
        for (DSSmplCashCell& cell : cluster->cells) {
            if (cell.state == kCellNormal && cell.status.load(std::memory_order_acquire) == kBlockFailed
                && cell.orderCount.load(std::memory_order_acquire) == 0
                && cell.lockCount.load(std::memory_order_acquire) == 0)
                GiveUpCell(&cell);
        }
    });
    int target = ClusterTarget(limit, whole, 0);
    ShrinkClusters(target, true);
    GrowClusters(target, false);
    if (whole + before > limit + kClusterBytes)
        DoCallback(kCacheShortOfMemory, 2, MegabytesUp(whole + before - limit));
}

void CSmplCash::KeepReserve()
{
    int clusters;
    {
        CXAutoLock lock(&m_lock);
        if (m_streamedBytes == 0 || m_freeCells >= kReserveCells)
            return;
        int target = ClusterTarget(m_limit, m_wholeBytes, 0);
        if (m_numClusters > target)
            return; // the one cluster beyond the limit is in use already
        clusters = m_numClusters;
    }
    GrowClusters(clusters + 1, false);
}

void CSmplCash::ReportMemory()
{
    unsigned int now = MegabytesUp(GetMemUsed());
    if (now != m_lastMemReportMB) {
        unsigned int before = m_lastMemReportMB;
        m_lastMemReportMB = now;
        DoCallback(kCacheMemoryInUse, now, before);
    }
}

void CSmplCash::ReportOrdered()
{
    uint32_t ordered = m_ordered.load(std::memory_order_relaxed);
    if (ordered != m_lastOrderedReport) {
        m_ordered.fetch_sub(ordered, std::memory_order_relaxed);
        m_lastOrderedReport = ordered;
        DoCallback(kCacheOrdered, ordered, 0);
    }
}

void CSmplCash::Idle()
{
    if (m_deleteWholes.exchange(false, std::memory_order_acq_rel)) {
        DeleteWholes();
        return;
    }
    if (m_agingTurn)
        AgingPass();
    else
        LimitPass();
    m_agingTurn = !m_agingTurn;
    KeepReserve();
    // A safety net: readers with requests queued get one more wake-up.
    {
        CXAutoLock lock(&m_lock);
        for (int i = 0; i < m_numReaders; ++i) {
            if (m_readers[i]->HasWork())
                m_readers[i]->Wake();
        }
    }
    ReportOrdered();
}

int CSmplCash::IdleThreadProc(void* self)
{
    static_cast<CSmplCash*>(self)->IdleLoop();
    return 0;
}

void CSmplCash::IdleLoop()
{
    while (!m_idle.IsStopping()) {
        ReportMemory();
        m_idleWake.WaitFor(kIdleWakeMs);
        if (m_idle.IsStopping() || !IsRunning())
            break;
        Idle();
    }
}

// Stopping

bool CSmplCash::Destroy()
{
    DeleteWholes();
    DSSmplCashCluster* freed = nullptr;
    bool empty;
    {
        CXAutoLock lock(&m_lock);
        DSSmplCashCluster* cluster = m_clusterHead;
        while (cluster) {
            DSSmplCashCluster* next = cluster->next;
            if (ClusterIdle(cluster)) {
                for (DSSmplCashCell& cell : cluster->cells)
                    GiveUpCell(&cell);
                UnlinkCluster(cluster);
                cluster->next = freed;
                freed = cluster;
            }
            cluster = next;
        }
        empty = !m_clusterHead && !m_wholeHead;
    }
    while (freed) {
        DSSmplCashCluster* next = freed->next;
        DeleteCluster(freed);
        freed = next;
    }
    return empty;
}

void CSmplCash::ForceDestroy()
{
    CXAutoLock lock(&m_lock);
    if (m_wholeHead)
        std::fputs("SampleCache: force to destroy samples.\n", stderr);
    while (m_wholeHead) {
        WholeSmplCashCell* next = m_wholeHead->next;
        aligned_free(m_wholeHead->block);
        delete m_wholeHead;
        m_wholeHead = next;
    }
    m_wholeBytes = 0;
    if (m_clusterHead)
        std::fputs("SampleCache: force to destroy clusters.\n", stderr);
    while (m_clusterHead) {
        DSSmplCashCluster* cluster = m_clusterHead;
        for (DSSmplCashCell& cell : cluster->cells)
            GiveUpCell(&cell);
        UnlinkCluster(cluster);
        DeleteCluster(cluster);
    }
}

} // namespace Zorvanta
