#pragma once
// The storage factory and the storages: the sampler's only way into the bank database.
//
// CSamplerStgFactory is the process-wide factory (bankdb/MainObjects.h creates it). It
// owns the sample cache and the bank pool, keeps the five settings of the table below,
// and reports status through one callback, which it calls under its callback lock so
// that reports from the cache's idle thread, the loading threads and callers' threads
// never overlap.
//
//   id  meaning                                 set                      get
//   0   cache memory limit, MB                  >= 1, applied when the   stored
//                                               cache runs
//   1   memory the cache holds, MB (rounded up) refused                  figure
//   2   wave bytes of all opened samples, MB    refused                  figure
//   3   opened samples                          refused                  figure
//   4   opened banks                            refused                  figure
//   7   full-memory mode (1: whole samples)     any, read by later loads stored
//   8   loading pause counter                   0 pauses, other resumes  1 while loading
//                                               (not below 0)            runs, else 0
//   9   time to live of idle blocks, seconds    1 to 3600                stored
//   10  disk readers                            1 to 4, applied when     stored
//                                               the cache runs
//   other                                       refused                  0
//
// Callback codes (a, b): 1 cache MB now, before; 2 opened wave MB now, before; 3 opened
// samples now, before; 4 opened banks now, before; 5 readers now, before; 6 load ended
// (1 loaded / 0 failed / 0xFFFFFFFF abandoned, regions added or steps left); 7 step
// (done, total); 8 limit MB now, before; 9 blocks ordered since the last report; -1 a
// region was left out (1, 0); -3 short of memory ((1, 0) a whole sample, (2, MB) above
// the limit). Codes 2, 3, 4, 6, 7 and -1 name the storage, the others none; a storage
// destroyed by the reaper (below) names none either, since its sampler may be gone.
//
// Reference counts are atomic throughout: storages are counted from the audio thread
// (note holders), the user-interface threads and the loading threads at once. The
// factory lives as long as anything holds it: the process-wide slot, the samplers'
// references and one reference per storage. Destroying the process-wide objects drops
// the slot's reference; the factory, its pool and its cache go with the last reference,
// so a storage can never outlive them.
//
// A storage's last release runs its destructor on the calling thread, except on the
// audio thread and on the bank's own threads (a loading step, a status report), where
// the storage is handed to the reaper instead (bankdb/StgReaper.h).
//
// Thread roles: every operation is [control] unless marked; QueryNote is [audio];
// AddRef, Release and GetUser are [any].

#include <atomic>
#include <cstdint>

#include "bankdb/DBPool.h"
#include "bankdb/RegionTable.h"
#include "bankdb/SamplerStorage.h"
#include "bankdb/SmplCash.h"
#include "bankdb/StgReaper.h"
#include "base/XThread.h"

namespace Zorvanta {

class CSamplerStg;

// Loading states of a storage.
enum : int32_t {
    kStgIdle = 0,
    kStgLoading = 1,
    kStgLoaded = 2,
    kStgFailed = -1,
    kStgAbandoned = -2,
};

// Factory defaults.
constexpr unsigned kDefaultMemLimitMB = 100;
constexpr unsigned kDefaultFullMemMode = 1;
constexpr unsigned kDefaultTimeToLive = 30;
constexpr unsigned kDefaultReaders = kReadersMax;
constexpr unsigned kMaxTimeToLive = 3600;

// Report values of callback 6.
constexpr unsigned kLoadFailed = 0;
constexpr unsigned kLoadDone = 1;
constexpr unsigned kLoadAbandoned = 0xFFFFFFFFu;

// [any] Marks the calling thread, for the scope, as running the bank's own work (a
// loading step, a status report), where a storage's last release is handed over.
class BankWorkScope {
public:
    BankWorkScope();
    ~BankWorkScope();
    BankWorkScope(const BankWorkScope&) = delete;
    BankWorkScope& operator=(const BankWorkScope&) = delete;

    static bool IsActive();
};

class CSamplerStgFactory final : public ISamplerStorageFactory, public ICacheOwner {
public:
    // Takes the cache and the pool (built over it); one reference for the creator. The
    // reaper outlives every factory.
    CSamplerStgFactory(CSmplCash* cache, CDBPool* pool, CStgReaper* reaper);

    // [any]
    int32_t AddRef() override;
    // [any] Stops at 0; the last reference destroys the factory, then the pool, then the
    // cache.
    int32_t Release() override;
    // Once: starts the cache with the stored limit, time to live and readers, seeds the
    // random generator; a second call returns false. The path is not used.
    bool Init(const char* path) override;
    unsigned int GetParameter(int id) override;
    bool SetParameter(int id, unsigned int value) override;
    // A new storage (one reference) after a successful Init, else null.
    ISamplerStorage* QuerySamplerStorage(void* user) override;
    // Null removes it; waits for a report under way.
    void SetCallback(SamplerStorageCallback callback) override;

    // ICacheOwner, [control]
    void OnCacheStatus(int code, unsigned int a, unsigned int b) override;
    // [any]
    bool IsLoadingEnabled() override;

    // Calls the callback under the callback lock.
    void DoCallback(int code, ISamplerStorage* storage, unsigned int a, unsigned int b);
    // Removes the callback and detaches from the cache: nothing is reported any more.
    void Shutdown();
    // At exit with the objects still alive: reports stop, loading pauses, and the cache's,
    // the banks' threads end; nothing is freed.
    void StopThreads();

    CDBPool* GetPool() const { return m_pool; }
    CSmplCash* GetCache() const { return m_cache; }
    bool GetFullMemMode() const { return m_fullMem.load(std::memory_order_relaxed) != 0; }
    // [any] Hands a storage to the reaper.
    void Defer(IDeferredRelease* storage) { m_reaper->Push(storage); }
    int32_t GetRefCount() const { return m_refs.load(std::memory_order_acquire); }

    // [any] Factories not yet destroyed, in the process.
    static int GetLiveCount();

private:
    ~CSamplerStgFactory();

    std::atomic<int32_t> m_refs {1};
    std::atomic<bool> m_initCalled {false};
    std::atomic<bool> m_initialised {false};
    CSmplCash* m_cache;
    CDBPool* m_pool;
    CStgReaper* m_reaper;
    CXLock m_callbackLock;
    SamplerStorageCallback m_callback = nullptr; // under m_callbackLock
    std::atomic<unsigned> m_memLimitMB {kDefaultMemLimitMB};
    std::atomic<unsigned> m_fullMem {kDefaultFullMemMode};
    std::atomic<unsigned> m_pause {0};
    std::atomic<unsigned> m_timeToLive {kDefaultTimeToLive};
    std::atomic<unsigned> m_readers {kDefaultReaders};
};

class CSamplerStg final : public ISamplerStorage, public ILoadingStg, public IDeferredRelease {
public:
    // One reference for the caller; holds one on the factory for its whole life.
    CSamplerStg(CSamplerStgFactory* factory, void* user);

    // [any]
    int32_t AddRef() override;
    // [any] At 0 the storage is destroyed here, or handed to the reaper on the audio
    // thread and inside the bank's own work.
    int32_t Release() override;

    // Releases the bank it had and opens the one at path through the pool; *info (when
    // given) receives null or the bank's description. Callback 4 when the pool's bank
    // count changed. Refused once a program load was requested: its layers keep samples
    // of that bank, which notes may be playing.
    bool OpenDataBase(const char* path, unsigned int tag, IData** info) override;
    // Leaves the bank's loading lists and closes the bank (callback 4 when the count
    // changed). Ignored once a program load was requested, for the reason above; the bank
    // then closes with the storage.
    void CloseDataBase() override;
    // Requests the load of the program record programId (or of the pair of numbers) of
    // the open bank, from a new storage only; the end is reported by callback 6. The
    // flags are not used.
    bool LoadProgram(unsigned int programId, unsigned int flags) override;
    bool LoadProgram(int bankNumber, int programNumber, unsigned int flags) override;
    // The item count, *items (when given) receiving a container or null. Presets and banks
    // are listed once per opened bank and shared; programs and keys are listed for the
    // parent asked for, every time.
    int EnumItems(int kind, unsigned int parentId, IData** items) override;
    // Kind 2: the bank record of the program loaded or loading, kind 3: that program;
    // 0xFFFFFFFF otherwise.
    unsigned int GetItemID(int kind) override;
    // *data receives null or a copy of the record's parameter bytes; true when the record
    // was read.
    bool GetItemData(unsigned int id, IData** data) override;
    // Not supported.
    bool SetItemData(unsigned int id, unsigned int size, void* data) override;
    // [audio] Lock-free, allocation-free. The layers of the key and velocity with one
    // reference on the storage for the caller (released through PlayMe::holder), or null
    // with the count unchanged.
    PlayMe* QueryNote(unsigned int key, unsigned int velocity) override;
    // [any]
    void* GetUser() override { return m_user; }

    // ILoadingStg: one region per call on the bank's loading thread.
    int LoadingStep() override;
    // IDeferredRelease
    void DestroyDeferred() override;

    // [any]
    int32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    int32_t GetRefCount() const { return m_refs.load(std::memory_order_acquire); }
    // [control] The region table; complete once the state is kStgLoaded.
    const CRegionTable& GetRegions() const { return m_regions; }

private:
    ~CSamplerStg();

    bool RequestLoad(uint32_t programId);
    // The step's work, under the bank lock: 1 added, 0 left out, -1 the load fails.
    int AddRegions(uint32_t regionId, const StgRegionInfo& region);
    int AddLayers(RegionElem& element, const StgRegionInfo& region, const StgLayerInfo& layer);
    void FailLoad();
    void FinishLoad();
    // Ends a load whose storage is being destroyed.
    void AbandonLoad();
    void CloseBank(bool report);
    void Report(int code, unsigned int a, unsigned int b);

    std::atomic<int32_t> m_refs {1};
    std::atomic<int32_t> m_state {kStgIdle};
    CSamplerStgFactory* m_factory;
    CDBPool* m_pool;
    void* m_user;
    COpenedSDB* m_bank = nullptr;
    bool m_deferred = false; // destroyed by the reaper

    // Loading context: written before the request is queued, then the loading thread's.
    bool m_requested = false;
    std::atomic<uint32_t> m_bankId {kSDBNone};
    std::atomic<uint32_t> m_programId {kSDBNone};
    bool m_fullMem = false;
    bool m_firstStep = true;
    uint32_t m_total = 0;
    uint32_t m_done = 0;
    uint32_t m_added = 0;
    int m_samplesBefore = 0;
    unsigned m_waveMBBefore = 0;
    uint32_t m_currentRegion = kSDBNone;

    CRegionTable m_regions;
};

// Megabytes, rounded up.
unsigned int MegabytesOf(uint64_t bytes);

} // namespace Zorvanta
