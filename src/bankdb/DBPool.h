#pragma once
// The pool of opened banks. Several samplers, and several channels of each, may select the
// same installed bank: CDBPool opens each bank file once, keyed by its 16-byte identity
// (whatever path reaches it), and counts its users. An opened bank (COpenedSDB) is the
// bank file plus what playing from it needs: its table of banks and programs, a loading
// thread that steps the storages that asked for a program (borrowed from the pool's park
// by the first request, so a bank opened only to be listed takes none), its opened samples
// with a file handle for each disk reader (opened by that reader's first read, through the
// bank's own descriptor), and cached enumeration results.
//
// Locks, outermost first: the pool lock (the list of banks and their counts; never held
// while a bank file is read, opened or destroyed); a bank's loading lock (held by the
// loading thread for a whole pass of steps, and by the removal of a storage); its queue
// lock (new requests), then the loader park's locks; its bank-file lock; its reader-handle
// lock; its sample-pool lock; the sample cache's lock.
//
// Thread roles: [control] throughout (user-interface and host threads of the samplers, the
// loading threads, the disk readers for their own handles).

#include <cstdint>

#include <atomic>

#include "bankdb/LoaderPark.h"
#include "bankdb/SDB.h"
#include "bankdb/SmplCash.h"
#include "bankdb/SmplPool.h"
#include "base/IData.h"
#include "base/StructArray.h"
#include "base/XFile.h"
#include "base/XThread.h"

namespace Zorvanta {

struct StgLayerInfo;
struct StgSampleEUInfo;

// A storage that builds its program on the bank's loading thread.
class ILoadingStg {
public:
    // [control] On the loading thread, holding the loading lock: one region. 1 while more
    // steps are needed, 0 once the load has ended.
    virtual int LoadingStep() = 0;

protected:
    ~ILoadingStg() = default;
};

// Lists of RegisterLoadingStg.
enum : int {
    kLoadingRemove = 0,
    kLoadingRequest = 1,
    kLoadingFinished = 2,
};

// A paused loading thread is woken when the pause ends, a request comes or the bank
// closes; it looks again after this long at most all the same.
constexpr int kLoadingPausePollMs = 250;
// The loading thread runs this many levels below the thread that opens the bank.
constexpr int kLoadingPriorityDrop = 8;

struct LoadingStg : StructElem {
    ILoadingStg* storage = nullptr;
};

struct BankProgElem : StructElem {
    uint32_t bankNumber = 0;
    uint32_t programNumber = 0;
    uint32_t regionCount = 0;
    uint32_t bankId = kSDBNone;
    uint32_t programId = kSDBNone;
    uint32_t programThird = 0;
};

class COpenedSDB : public CSDB, public ISampleSource {
public:
    // The loading thread is borrowed from loaders; totals, when given, sums this bank's
    // opened samples with others'.
    COpenedSDB(CSmplCash* cache, CLoaderPark& loaders, SampleTotals* totals = nullptr);
    // Stops the loading thread, waits for disk reads of its samples, destroys them, then
    // closes the reader handles and the bank.
    ~COpenedSDB() override;

    // After Open: the locks, the information record ("MAC Version" byte order) and the
    // program table. False when any of them cannot be had.
    bool Init();

    // Request (appends the storage, borrows the loading thread if the bank has none yet
    // and wakes it), Finished (records it as finished) or Remove (from all three lists;
    // waits for a step under way, so a removed storage is never stepped again). True
    // unless an append fails, or no loading thread can be had (or it was stopped) for a
    // request.
    bool RegisterLoadingStg(ILoadingStg* storage, int mode);

    // The program record id of (bank number, program number), or kSDBNone.
    uint32_t GetProgramID(uint32_t bankNumber, uint32_t programNumber);
    // The program table's record of that program, or null. Valid while the bank is open.
    const BankProgElem* FindBankProgElem(uint32_t programId);
    int GetNumPrograms() const { return m_programs.GetCount(); }

    // Cached enumerations of kinds 1 (presets), 2 (banks) and 3 (programs). Get returns the
    // container without adding a reference (null when none) and its item count (0 when
    // none); Set keeps one reference on the new container (null stores count 0) and
    // releases the one cached before. Other kinds: nothing.
    IData* GetCachedItems(int kind, int* count);
    void SetCachedItems(int kind, IData* container, int count);

    // Waits for the loading thread to end its pass and gives it back to the park; no
    // request starts one again. Nothing else changes (process exit, closing).
    void StopLoading();
    // A paused loading thread looks at the pause again at once (the pause has ended).
    void WakeLoader();

    // The bank's opened samples.
    CSmplPool* GetSamplePool() { return m_samples; }
    // Opens a sample of this bank from its record (description only).
    OpenedSmpl* OpenSample(
        uint32_t sampleId, const StgLayerInfo* layer, bool whole, const StgSampleEUInfo& info);
    // The storage factory, through the cache (null once it has detached).
    ICacheOwner* GetFactory();

    // ISampleSource
    CXFile* GetBankFile() override { return GetFile(); }
    // Opened by the first call for that reader; null when it cannot be.
    CXFile* GetFileForReader(int reader) override;
    bool IsByteSwapped() override { return m_bMacVersion; }
    bool IsMacVersion() const { return m_bMacVersion; }

    // The pool's bookkeeping, under the pool lock.
    int m_refCount = 0;
    COpenedSDB* m_pNext = nullptr;

private:
    // One run of the loading thread: steps until no storage is loading, the loading pause
    // aside, or until StopLoading.
    static void LoadingPass(void* self);
    // Queue lock held: the bank has its loading thread (borrowed now if need be). False
    // once StopLoading has begun, or when no thread can be had.
    bool StartLoaderLocked();
    bool IsLoaderStopping() const { return m_loaderStopping.load(std::memory_order_acquire); }
    bool IsLoadingPaused();
    // One pass of steps over the active list (loading lock held).
    void StepAll();
    static int Find(CStructArray<LoadingStg>& list, ILoadingStg* storage);
    static bool Append(CStructArray<LoadingStg>& list, ILoadingStg* storage);
    static void Remove(CStructArray<LoadingStg>& list, ILoadingStg* storage);
    bool BuildProgramTable();

    CSmplCash* m_cache;
    CSmplPool* m_samples;
    CXLock m_loadingLock;
    CXLock m_queueLock;
    CLoaderPark& m_loaders;
    // Borrowed, and Signal and Wake called, under the queue lock; given back by StopLoading.
    CLoader* m_loader = nullptr;
    int m_loaderLevel = 0;
    bool m_loaderClosed = false; // queue lock
    std::atomic<bool> m_loaderStopping {false};
    CStructArray<LoadingStg> m_active {16};
    CStructArray<LoadingStg> m_finished {32};
    CStructArray<LoadingStg> m_requests {8};
    CStructArray<BankProgElem> m_programs {32};
    CXLock m_readerLock; // opening the reader handles
    CXFile m_readerFiles[kReadersMax];
    std::atomic<bool> m_readerOpen[kReadersMax] = {};
    IData* m_cached[3] = {};
    int m_cachedCount[3] = {};
    bool m_bMacVersion = false;
};

class CDBPool {
public:
    explicit CDBPool(CSmplCash* cache);
    // Destroys every opened bank, whatever its count.
    ~CDBPool();
    CDBPool(const CDBPool&) = delete;
    CDBPool& operator=(const CDBPool&) = delete;

    // The opened bank with the file's identity (one more reference), or the file opened
    // read-only with that tag, initialised and added with one reference; null when the
    // identity cannot be read or the bank cannot be opened. The file is read and opened
    // without the pool lock; when two threads open the same bank at once, both get the
    // one that entered the pool first.
    COpenedSDB* OpenDataBase(const char* path, uint32_t tag);
    // One reference less; at 0 the bank leaves the pool and is destroyed (after the pool
    // lock is given back). Null, or a bank whose count is already 0, is ignored.
    void CloseDataBase(COpenedSDB* bank);

    int GetNumBanks();
    // Ends every opened bank's loading thread and the parked ones, leaving the banks open
    // (process exit).
    void StopThreads();
    // Wakes every opened bank's loading thread: the loading pause has ended.
    void WakeLoaders();
    // Opened samples, and their wave bytes, over all opened banks. [any] They take no lock,
    // so the loading threads report them inside a step (the loading lock comes after the
    // pool lock).
    int GetNumSamples();
    uint64_t GetMemEmulated();
    CSmplCash* GetCache() const { return m_cache; }

private:
    // The bank with that identity, with one more reference, or null. Pool lock held.
    COpenedSDB* FindLocked(const DBUID& identity);

    CSmplCash* m_cache;
    CXLock m_lock;
    CLoaderPark m_loaders;
    COpenedSDB* m_head = nullptr; // newest first
    int m_count = 0;
    SampleTotals m_totals;
};

} // namespace Zorvanta
