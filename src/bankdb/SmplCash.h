#pragma once
// Zorvanta::CSmplCash: the process-wide sample cache. Whole samples live in blocks of their
// own. Streamed samples are cut into 24,576-byte blocks held in cells of 64-cell clusters
// and filled on demand by disk reader threads (CDSReader), one per reader number with its
// own file handle per bank. The first quarter second of every streamed sample is read when
// it opens and stays in memory (protected cells). An idle thread reports the memory in use,
// ages idle blocks when memory runs short, keeps the number of clusters within the limit
// and keeps a reserve of free cells, so that ordering a block never has to allocate.
//
// Locking. The cache lock (recursive) guards the cluster and whole-sample lists, the cell
// states and owning slots, the opened samples' block tables and the reader array. Nobody
// holds it across I/O, allocation, freeing, thread joins, callbacks or the release of a
// sample reference: those happen before it is taken or after it is released, so every
// critical section is a short run of pointer work, bounded by the number of cells it visits.
// The audio thread takes it only in OrderDS, and only by try-lock (a few attempts, no
// waiting): when it stays busy the order fails exactly as when no cell is free, and the
// voice orders again at its next run. Orders of protected blocks, acquiring, releasing
// and refusing take no lock at all: a protected cell is never given up while its sample
// is open, any other cell that has orders or users is never given up either, and orders
// of those are added only by OrderDS under the lock, so the per-cell counters can be
// plain atomics.
//
// Status words: a reader stores kBlockReady with release once the block and its lead and
// tail zones are written; the audio thread loads the word with acquire before it reads the
// data. A cell whose word holds a reader number belongs to that reader: nothing gives it
// up until the read has ended.
//
// Lock order, outermost first: a bank's sample-pool lock, the cache lock, the owner lock
// (held only while a status callback runs; never together with the cache lock).

#include <atomic>
#include <cstdint>

#include "bankdb/SamplerStorage.h"
#include "base/XThread.h"

namespace Zorvanta {

class OpenedSmpl;
class CSmplCash;

// A block with its zones: 512 lead bytes, the block, 512 tail bytes.
constexpr uint32_t kCellZoneBytes = 512;
constexpr uint32_t kCellBytes = kStreamBlockBytes + 2 * kCellZoneBytes; // 25,600
constexpr int kCellsPerCluster = 64;
constexpr uint32_t kClusterBytes = kCellBytes * kCellsPerCluster; // 1,638,400
constexpr uint32_t kClusterAlignment = 512;
// Guard bytes around a whole sample: the wave starts this far into its block and is
// followed by as many.
constexpr uint32_t kWholeZoneBytes = 512;
// The smallest memory limit accepted.
constexpr uint64_t kMinMemLimit = 0x100000;
// Disk readers per cache, and reader file handles per bank.
constexpr int kReadersMax = 4;
// Requests one reader can hold; an order that finds its reader's queue full fails.
constexpr int kReaderQueueSize = 1024;
// The idle thread wakes this often; aging counts ticks of two wake-ups.
constexpr int kIdleWakeMs = 250;
constexpr int kTicksPerSecond = 2;
// An ordered block lives at least this many ticks (30 s).
constexpr int kMinOrderTicks = 60;
// Time to live before the cache starts.
constexpr int kDefaultTtlTicks = 5;
// Free cells the idle thread keeps ready for orders while streamed samples are open; it
// adds at most one cluster beyond the limit for them.
constexpr int kReserveCells = 16;
// Aging starts when whole and streamed bytes reach this share of the limit.
constexpr int kAgingPercent = 80;
// Protected blocks of a sample: its bytes per second divided by this (rounded up).
constexpr uint32_t kProtectedBytesPerBlock = 4 * kStreamBlockBytes; // a quarter second a block

// Codes of the status reports (the storage callback's codes).
enum : int {
    kCacheMemoryInUse = 1, // MB now, MB before
    kCacheReaders = 5, // readers now, before
    kCacheLimit = 8, // limit MB now, before (0 at start)
    kCacheOrdered = 9, // blocks ordered since the last report, 0
    kCacheShortOfMemory = -3, // (1, 0): a whole sample could not be allocated;
                              // (2, MB): in use above the limit plus one cluster
};

// The one who hears the cache's reports and decides whether banks may load: the storage
// factory.
class ICacheOwner {
public:
    // [control] Called on the idle thread or the caller's thread, never with the cache
    // lock held.
    virtual void OnCacheStatus(int code, unsigned int a, unsigned int b) = 0;
    // [control] False while the samplers have paused program loading.
    virtual bool IsLoadingEnabled() = 0;

protected:
    ~ICacheOwner() = default;
};

enum : int {
    kCellFree = 0,
    kCellNormal = 1, // a streamed block that can be aged out
    kCellProtected = 2, // one of the first blocks of a streamed sample, never aged
};

struct DSSmplCashCluster;

struct DSSmplCashCell {
    DSSmplCashCluster* cluster = nullptr;
    uint8_t* data = nullptr; // the block; the zones lie before and after it
    // Under the cache lock.
    int state = kCellFree;
    DSSmplCashCell** slot = nullptr; // the block-table entry that points here, or null
    // Shared with the audio thread and the readers.
    std::atomic<uint32_t> status {kBlockFailed};
    std::atomic<int> orderCount {0}; // orders not yet released or refused
    std::atomic<int> lockCount {0}; // acquirers at this moment
    std::atomic<int> ttl {0}; // ticks
};

struct DSSmplCashCluster {
    DSSmplCashCell cells[kCellsPerCluster];
    uint8_t* memory = nullptr;
    // Under the cache lock.
    uint64_t freeMask = ~0ull; // bit i: cell i is free
    int freeCount = kCellsPerCluster;
    int normalCount = 0;
    int protectedCount = 0;
    DSSmplCashCluster* next = nullptr;
    DSSmplCashCluster* prev = nullptr;
};

struct WholeSmplCashCell {
    std::atomic<int32_t> uses {0}; // -1 (or below): freed, deleted by the idle thread
    uint32_t size = 0; // wave size + 2 zones
    uint8_t* block = nullptr;
    uint8_t* data = nullptr; // kWholeZoneBytes into the block
    WholeSmplCashCell* next = nullptr;
    WholeSmplCashCell* prev = nullptr;
};

struct DSRequest {
    DSSmplCashCell* cell;
    OpenedSmpl* sample; // one reference, and one pending read, for the request
    uint32_t block;
};

// One disk reader: a thread and a fixed ring of requests. Requests are pushed under the
// cache lock (so there is one producer at a time, the audio thread among them) and taken
// by the reader alone.
class CDSReader {
public:
    explicit CDSReader(int number);
    // Stop().
    ~CDSReader();
    CDSReader(const CDSReader&) = delete;
    CDSReader& operator=(const CDSReader&) = delete;

    // [control] Starts the thread at the given priority; false when it cannot.
    bool Start(int priority);
    // [control] Ends the thread and joins it, then fails every request still queued:
    // their cells read kBlockFailed and their samples are released. Never with the cache
    // lock held.
    void Stop();

    // [any] Under the cache lock. The reader can take one more request.
    bool HasRoom() const;
    // [any] Under the cache lock, after HasRoom.
    void Push(const DSRequest& request);
    // [any] Wakes the thread; lock-free, never waits.
    void Wake();
    // [any] Requests are waiting.
    bool HasWork() const;
    int GetNumber() const { return m_number; }

private:
    static int ThreadProc(void* self);
    bool Pop(DSRequest& request);

    int m_number;
    CXThread m_thread;
    CXSignal m_wake;
    DSRequest m_ring[kReaderQueueSize];
    std::atomic<uint32_t> m_head {0}; // next to take
    std::atomic<uint32_t> m_tail {0}; // next to fill
};

class CSmplCash {
public:
    // With idleThread false the cache starts no idle thread: tests and tools drive the
    // passes themselves (AgingPass, LimitPass, KeepReserve, DeleteWholes).
    explicit CSmplCash(bool idleThread = true);
    // Stops the readers and the idle thread, then frees the memory: up to four attempts
    // 250 ms apart while cells are still in use, then by force.
    ~CSmplCash();
    CSmplCash(const CSmplCash&) = delete;
    CSmplCash& operator=(const CSmplCash&) = delete;

    // [control] Starts the cache once (later calls return true): clusters for `limit`
    // bytes, the time to live in ticks, `readers` disk readers (1 to 4). False, and the
    // cache does not run, when no cluster or no reader can be had.
    bool Init(ICacheOwner* owner, uint64_t limit, int ttlTicks, int readers);
    // [control] Refused below 1 MB; nothing happens (true) while the cache does not run.
    bool ChangeMemLimit(uint64_t bytes);
    // [control] 1 to 4; applied while the cache runs. Requests queued on a reader that
    // goes away fail (their cells read kBlockFailed), so no block waits forever.
    bool ChangeNumDiskReaders(int n);
    // [control] Ticks of 500 ms.
    void SetTimeToLive(int ticks);
    // [control] Takes and gives back the cache lock with nothing done under it, so that
    // tests and diagnostics can see what the audio thread does when its try-lock fails.
    void LockCache() { m_lock.Lock(); }
    void UnlockCache() { m_lock.Unlock(); }
    // [control] The owner hears no more reports once this returns.
    void DetachOwner();
    // [control] Stops the cache (orders fail from now on), ends the disk readers and the
    // idle thread and joins them, leaving the memory as it is: for process exit with the
    // cache still alive. The destructor frees what is left.
    void StopThreads();
    // [control] The owner given to Init, or null.
    ICacheOwner* GetOwner();

    // [any]
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    // [control] Figures, each read under the cache lock.
    uint64_t GetMemLimit();
    uint64_t GetMemUsed(); // whole bytes + streamed cells in use
    uint64_t GetWholeBytes();
    uint64_t GetStreamedBytes();
    int GetNumClusters();
    int GetFreeCells();
    int GetNumDiskReaders();
    int GetTimeToLive();

    // Cluster arithmetic: the clusters that fit beside `whole` bytes and `extra` bytes.
    static int ClusterTarget(uint64_t limit, uint64_t whole, uint64_t extra);
    // [control] ClusterTarget over the cache's own limit and whole bytes.
    int CalcNumClasters(uint64_t limit, uint64_t extra);
    // [control] Grows to n clusters, or frees wholly free clusters (from the newest) down
    // to n; true when n were reached.
    bool ChangeNumClusters(int n);

    // Whole samples.
    // [control] A zero-guarded block for a wave of `size` bytes, or null (report -3 (1, 0)).
    WholeSmplCashCell* AllocateWhole(uint32_t size);
    // [any] Lock-free. The data (status word ready) while the cache runs; else null with a
    // failed status word.
    const uint8_t* AcquireWhole(WholeSmplCashCell* cell, const std::atomic<uint32_t>** status);
    // [any] Lock-free.
    void ReleaseWhole(WholeSmplCashCell* cell);
    // [control] The opener gives the cell up: deleted now when no user is left, else by
    // the idle thread after the last user's release.
    void FreeWhole(WholeSmplCashCell* cell);
    // [control] Deletes the freed whole cells.
    void DeleteWholes();

    // Streamed samples.
    // [control] Takes and reads the sample's protected blocks (a loading thread, under the
    // sample's pool lock). Cells are taken under the cache lock, read outside it, and
    // published as ready afterwards. False, every cell given back, when one cannot be had
    // or read.
    bool AllocateDS(OpenedSmpl* sample);
    // [audio] Never waits, never allocates. The block's cell with one more order, or null:
    // block out of range, cache not running, the lock busy, no free cell, or the reader's
    // queue full. Protected blocks are ordered without the lock and never refused while
    // the cache runs. *ready (when given) is 1 when the data is in memory, else 0.
    DSSmplCashCell* OrderDS(OpenedSmpl* sample, uint32_t block, int* ready);
    // [audio] Lock-free. The cell's data and status word. A failed read, or a cache that
    // has stopped, returns null and ends the order (the caller neither releases nor
    // refuses it); a failed block is read again by its next order.
    const uint8_t* AcquireDS(DSSmplCashCell* cell, const std::atomic<uint32_t>** status);
    // [audio] Lock-free. Ends one acquired order.
    void ReleaseDS(DSSmplCashCell* cell);
    // [audio] Lock-free. Cancels one order that was not acquired.
    void RefuseDS(DSSmplCashCell* cell);
    // [control] Gives up every cell of the sample.
    void FreeDS(OpenedSmpl* sample);

    // Idle work under the cache lock, which the passes over the clusters give back between
    // clusters; the idle thread runs them.
    // [control] When memory in use reaches 80 % of the limit: each idle normal cell loses
    // a tick and is given up at 0. Cells with orders, users or a read under way, and
    // protected cells, are left alone.
    void AgingPass();
    // [control] Clusters back to the target for the limit (keeping the reserve), failed
    // blocks nobody holds given up, report -3 (2, MB) when far above the limit.
    void LimitPass();
    // [control] Adds a cluster (at most one beyond the limit) when streamed samples are
    // open and fewer than kReserveCells cells are free.
    void KeepReserve();
    // [control] One wake-up of the idle thread after its sleep.
    void Idle();

    // [control] Called by the readers: the sample reference and pending read of a request
    // end here, outside the cache lock.
    static void EndRequest(const DSRequest& request);

private:
    friend class CDSReader;

    static int IdleThreadProc(void* self);
    void IdleLoop();
    void ReportMemory();
    void ReportOrdered();
    void DoCallback(int code, unsigned int a, unsigned int b);

    // Under the cache lock.
    DSSmplCashCell* TakeFreeCell(bool oldestFirst);
    void GiveUpCell(DSSmplCashCell* cell);
    void LinkCluster(DSSmplCashCluster* cluster, bool atTail);
    void UnlinkCluster(DSSmplCashCluster* cluster);
    bool ClusterIdle(const DSSmplCashCluster* cluster) const;
    // Calls visit(cluster) for each cluster, from the newest, taking the cache lock afresh
    // for each one so that the audio thread's try-lock finds it free in between.
    template<class Visit> void VisitClustersApart(Visit visit);
    // Outside the cache lock.
    static DSSmplCashCluster* NewCluster();
    static void DeleteCluster(DSSmplCashCluster* cluster);
    // Frees wholly free clusters down to n; with keepReserve, never below the reserve.
    void ShrinkClusters(int n, bool keepReserve);
    bool GrowClusters(int n, bool atTail);
    // The reader array changes, with the lock taken inside.
    bool SetReaders(int n);
    bool TryLockForAudio();
    // Tries to free everything; true when nothing is left.
    bool Destroy();
    void ForceDestroy();

    bool m_bIdleThread;
    CXLock m_lock;
    CXLock m_ownerLock;
    ICacheOwner* m_owner = nullptr; // under m_ownerLock
    std::atomic<bool> m_running {false};
    bool m_bStarted = false;

    // Under the cache lock.
    uint64_t m_limit = 0;
    uint64_t m_wholeBytes = 0;
    uint64_t m_streamedBytes = 0;
    DSSmplCashCluster* m_clusterHead = nullptr; // newest
    DSSmplCashCluster* m_clusterTail = nullptr;
    uint64_t m_clusterListChanges = 0; // links and unlinks: a walk that let the lock go checks it
    int m_numClusters = 0;
    int m_freeCells = 0;
    WholeSmplCashCell* m_wholeHead = nullptr;
    CDSReader* m_readers[kReadersMax] = {};
    int m_numReaders = 0;

    std::atomic<int> m_ttl {kDefaultTtlTicks};
    std::atomic<bool> m_deleteWholes {false};
    std::atomic<uint32_t> m_ordered {0};

    // The idle thread's own.
    CXThread m_idle;
    CXEvent m_idleWake;
    uint32_t m_lastOrderedReport = 0;
    uint32_t m_lastMemReportMB = 0;
    bool m_agingTurn = true;
};

} // namespace Zorvanta
