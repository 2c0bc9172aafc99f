/*
 * Runs the sampler's access to banks: a factory holds the settings and shared objects, and each
 * storage opens a bank and loads at most one program from it. A load request fills the storage's
 * context and queues it with the bank, whose loading thread then calls LoadingStep for one region
 * at a time. The atomic state links the threads: it publishes the finished region table to
 * QueryNote and settles whether a load finishes or is abandoned by the destructor. Context fields
 * are plain, so they must be written before the request is queued.
 */
#include "bankdb/SamplerStg.h"

#include <cstdlib>
#include <ctime>
#include <new>

#include "bankdb/SDBRecords.h"
#include "bankdb/SmplPool.h"
#include "bankdb/StgItems.h"
#include "base/Assert.h"
#include "base/RealTime.h"

namespace Zorvanta {

namespace {

constexpr uint64_t kMegabyte = 0x100000;

// Depth of nested BankWorkScope objects on this thread. It is a count rather than a flag because a
// loading step makes status reports, and the inner scope's end must not clear the mark of the
// outer one.
thread_local int t_bankWork = 0;
std::atomic<int> g_liveFactories {0};

// Holds the bank lock for a scope.
class BankLock {
public:
    explicit BankLock(CSDB* bank)
        : m_bank(bank)
    {
        m_bank->Lock();
    }
    ~BankLock() { m_bank->Unlock(); }
    BankLock(const BankLock&) = delete;
    BankLock& operator=(const BankLock&) = delete;

private:
    CSDB* m_bank;
};

} // namespace

// Adding one byte less than a megabyte before dividing rounds up: 0 gives 0, 1 byte gives 1,
// 0x100000 gives 1 and 0x100001 gives 2.
unsigned int MegabytesOf(uint64_t bytes)
{
    return static_cast<unsigned int>((bytes + kMegabyte - 1) / kMegabyte);
}

// BankWorkScope

BankWorkScope::BankWorkScope()
{
    ++t_bankWork;
}

BankWorkScope::~BankWorkScope()
{
    --t_bankWork;
}

bool BankWorkScope::IsActive()
{
    return t_bankWork > 0;
}

// CSamplerStgFactory

CSamplerStgFactory::CSamplerStgFactory(CSmplCash* cache, CDBPool* pool, CStgReaper* reaper)
    : m_cache(cache)
    , m_pool(pool)
    , m_reaper(reaper)
{
    m_callbackLock.Create();
    g_liveFactories.fetch_add(1, std::memory_order_acq_rel);
}

// Shutdown comes first because it detaches this object from the cache and still takes the callback
// lock. The pool is deleted before the cache it was built over, and the lock goes once nothing can
// report.
CSamplerStgFactory::~CSamplerStgFactory()
{
    Shutdown();
    delete m_pool;
    delete m_cache;
    m_callbackLock.Destroy();
    g_liveFactories.fetch_sub(1, std::memory_order_acq_rel);
}

int CSamplerStgFactory::GetLiveCount()
{
    return g_liveFactories.load(std::memory_order_acquire);
}

int32_t CSamplerStgFactory::AddRef()
{
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CSamplerStgFactory::Release()
{
    // A compare-exchange loop instead of a plain decrement, so that a surplus release returns 0
    // and cannot push the count negative or delete twice. After the loop n holds the count before
    // this release, so 1 means it was the last.
    int32_t n = m_refs.load(std::memory_order_relaxed);
    do {
        if (n <= 0)
            return 0;
    } while (!m_refs.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (n == 1)
        delete this;
    return n - 1;
}

bool CSamplerStgFactory::Init(const char* path)
{
    (void)path;
    bool expected = false;
    // Exactly one caller gets past this point. A failed first attempt also uses up the call, so
    // Init cannot be retried.
    if (!m_initCalled.compare_exchange_strong(expected, true))
        return false;
    bool ok = m_cache && m_pool
        && m_cache->Init(this, uint64_t(m_memLimitMB.load()) * kMegabyte,
            static_cast<int>(m_timeToLive.load() * kTicksPerSecond), static_cast<int>(m_readers.load()));
    // Pairs with the acquire load in QuerySamplerStorage: a thread that sees true also sees the
    // started cache.
    m_initialised.store(ok, std::memory_order_release);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return ok;
}

unsigned int CSamplerStgFactory::GetParameter(int id)
{
    switch (id) {
    case kStgMemoryLimitMB:
        return m_memLimitMB.load();
    case kStgCacheMemoryMB:
        return MegabytesOf(m_cache->GetMemUsed());
    case kStgOpenedWaveMB:
        return MegabytesOf(m_pool->GetMemEmulated());
    case kStgOpenedSamples:
        return static_cast<unsigned int>(m_pool->GetNumSamples());
    case kStgOpenedBanks:
        return static_cast<unsigned int>(m_pool->GetNumBanks());
    case kStgFullMemoryMode:
        return m_fullMem.load();
    case kStgLoadingPause:
        // The counter counts pauses but the parameter reads as "loading runs", so a counter of 0
        // is returned as 1.
        return m_pause.load() == 0 ? 1 : 0;
    case kStgTimeToLiveSeconds:
        return m_timeToLive.load();
    case kStgDiskReaders:
        return m_readers.load();
    default:
        return 0;
    }
}

bool CSamplerStgFactory::SetParameter(int id, unsigned int value)
{
    switch (id) {
    case kStgMemoryLimitMB:
        if (value < 1)
            return false;
        // Stored as well as passed on, so that a limit set before Init is the one Init starts the
        // cache with.
        m_memLimitMB.store(value);
        return m_cache->ChangeMemLimit(uint64_t(value) * kMegabyte);
    case kStgFullMemoryMode:
        m_fullMem.store(value);
        return true;
    case kStgLoadingPause:
        if (value == 0) {
            // Pauses nest: after two pauses the first resume leaves the counter at 1 and loading
            // stays stopped until the second.
            m_pause.fetch_add(1);
        } else {
            unsigned n = m_pause.load();
            // A failed exchange reloads n. When the loop ends by success, n is the value that was
            // replaced; when it ends at 0, there was nothing to resume. So n == 1 below singles
            // out the call that took the counter to 0.
            while (n > 0 && !m_pause.compare_exchange_weak(n, n - 1)) { }
            // The last resume: paused loading threads go on now, not at their next look.
            if (n == 1 && m_pool)
                m_pool->WakeLoaders();
        }
        return true;
    case kStgTimeToLiveSeconds:
        // The upper bound also keeps the tick product in range for the cast to int.
        if (value < 1 || value > kMaxTimeToLive)
            return false;
        m_timeToLive.store(value);
        m_cache->SetTimeToLive(static_cast<int>(value * kTicksPerSecond));
        return true;
    case kStgDiskReaders:
        if (value < 1 || value > static_cast<unsigned>(kReadersMax))
            return false;
        m_readers.store(value);
        return m_cache->ChangeNumDiskReaders(static_cast<int>(value));
    default:
        return false;
    }
}

ISamplerStorage* CSamplerStgFactory::QuerySamplerStorage(void* user)
{
    if (!m_initialised.load(std::memory_order_acquire))
        return nullptr;
    // Null when memory runs out. The constructor takes a reference on the factory, which keeps the
    // pool and the cache alive for the storage.
    return new (std::nothrow) CSamplerStg(this, user);
}

void CSamplerStgFactory::SetCallback(SamplerStorageCallback callback)
{
    CXAutoLock lock(&m_callbackLock);
    m_callback = callback;
}

void CSamplerStgFactory::DoCallback(int code, ISamplerStorage* storage, unsigned int a, unsigned int b)
{
    // A handler that drops a storage's last reference must not destroy it here: the
    // loading lock or the cache's owner lock may be held.
    BankWorkScope work;
    CXAutoLock lock(&m_callbackLock);
    if (m_callback)
        m_callback(code, storage, a, b);
}

void CSamplerStgFactory::OnCacheStatus(int code, unsigned int a, unsigned int b)
{
    DoCallback(code, nullptr, a, b);
}

bool CSamplerStgFactory::IsLoadingEnabled()
{
    return m_pause.load() == 0;
}

void CSamplerStgFactory::Shutdown()
{
    // Removed before detaching, so that a status raised by the cache meanwhile reaches no handler.
    SetCallback(nullptr);
    if (m_cache)
        m_cache->DetachOwner();
}

void CSamplerStgFactory::StopThreads()
{
    SetCallback(nullptr);
    // This pause is not taken back here: loading threads find loading disabled while they are
    // being stopped.
    m_pause.fetch_add(1);
    if (m_pool)
        m_pool->StopThreads();
    if (m_cache)
        m_cache->StopThreads();
}

// CSamplerStg

CSamplerStg::CSamplerStg(CSamplerStgFactory* factory, void* user)
    : m_factory(factory)
    , m_pool(factory->GetPool())
    , m_user(user)
{
    m_factory->AddRef();
}

CSamplerStg::~CSamplerStg()
{
    // The exchange makes a running load give up at its next state check. If a step notices,
    // AbandonLoad reports the end and sets kStgFailed, so the state is no longer kStgAbandoned
    // below and the report is not made twice. If no step noticed, the destructor reports. A prior
    // state of loaded or failed means the end was already reported.
    const int32_t prior = m_state.exchange(kStgAbandoned, std::memory_order_acq_rel);
    if (m_bank && m_requested)
        m_bank->RegisterLoadingStg(this, kLoadingRemove);
    // No step runs from here on. A step that saw the abandoned state has reported it.
    if (m_requested && (prior == kStgIdle || prior == kStgLoading)
        && m_state.load(std::memory_order_acquire) == kStgAbandoned)
        Report(6, kLoadAbandoned, m_total - m_done);

    const int samplesBefore = m_pool->GetNumSamples();
    const unsigned waveBefore = MegabytesOf(m_pool->GetMemEmulated());
    // Releases the samples held by the regions while the bank is still open; the figures taken
    // before and after show whether the pool's totals changed.
    m_regions.Clear();
    const int samplesNow = m_pool->GetNumSamples();
    const unsigned waveNow = MegabytesOf(m_pool->GetMemEmulated());
    if (samplesNow != samplesBefore)
        Report(3, static_cast<unsigned>(samplesNow), static_cast<unsigned>(samplesBefore));
    if (waveNow != waveBefore)
        Report(2, waveNow, waveBefore);
    CloseBank(true);
    // Last, because the pool and the callback used above belong to the factory, and this may
    // destroy it.
    m_factory->Release();
}

int32_t CSamplerStg::AddRef()
{
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CSamplerStg::Release()
{
    int32_t n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) {
        if (IsAudioThread() || BankWorkScope::IsActive()) {
            // Set before the hand-over, since the reaper may destroy the storage as soon as it has
            // it. For the same reason nothing after this touches a member; n is a local.
            m_deferred = true;
            m_factory->Defer(this);
        } else {
            delete this;
        }
    }
    return n;
}

void CSamplerStg::DestroyDeferred()
{
    delete this;
}

void CSamplerStg::Report(int code, unsigned int a, unsigned int b)
{
    m_factory->DoCallback(code, m_deferred ? nullptr : this, a, b);
}

void CSamplerStg::CloseBank(bool report)
{
    if (!m_bank)
        return;
    const int before = m_pool->GetNumBanks();
    // A storage that never asked for a load is in none of the bank's loading lists, and
    // no step of it can be under way: it need not wait for the bank's loading pass.
    if (m_requested)
        m_bank->RegisterLoadingStg(this, kLoadingRemove);
    // Comes after leaving the loading lists, so that no step can still be using the bank when it
    // is closed.
    m_pool->CloseDataBase(m_bank);
    m_bank = nullptr;
    const int after = m_pool->GetNumBanks();
    if (report && after != before)
        Report(4, static_cast<unsigned>(after), static_cast<unsigned>(before));
}

bool CSamplerStg::OpenDataBase(const char* path, unsigned int tag, IData** info)
{
    if (info)
        *info = nullptr;
    ZV_SAFE_ASSERT_RETURN(path != nullptr, false);
    if (m_requested)
        return false;
    // Taken before the old bank is closed, and CloseBank is told not to report, so a swap makes
    // one comparison. Replacing the pool's single bank by another goes 1, 0, 1 and reports
    // nothing.
    const int before = m_pool->GetNumBanks();
    CloseBank(false);
    // The previous bank is already closed at this point, so a failed open leaves the storage
    // without a bank.
    m_bank = m_pool->OpenDataBase(path, tag);
    if (m_bank && info)
        BuildBankInfo(*m_bank, info);
    const int after = m_pool->GetNumBanks();
    if (after != before)
        Report(4, static_cast<unsigned>(after), static_cast<unsigned>(before));
    return m_bank != nullptr;
}

void CSamplerStg::CloseDataBase()
{
    if (m_requested)
        return;
    CloseBank(true);
}

bool CSamplerStg::LoadProgram(unsigned int programId, unsigned int flags)
{
    (void)flags;
    if (!m_bank || programId == kSDBNone)
        return false;
    return RequestLoad(programId);
}

bool CSamplerStg::LoadProgram(int bankNumber, int programNumber, unsigned int flags)
{
    (void)flags;
    // Negative numbers are refused before the casts, which would turn them into large unsigned
    // values.
    if (!m_bank || bankNumber < 0 || programNumber < 0)
        return false;
    uint32_t programId
        = m_bank->GetProgramID(static_cast<uint32_t>(bankNumber), static_cast<uint32_t>(programNumber));
    if (programId == kSDBNone)
        return false;
    return RequestLoad(programId);
}

// Works once per storage: m_requested is never reset, so after a failed or finished load a new
// storage is needed for another program.
bool CSamplerStg::RequestLoad(uint32_t programId)
{
    if (m_requested || m_state.load(std::memory_order_acquire) != kStgIdle)
        return false;
    const BankProgElem* program = m_bank->FindBankProgElem(programId);
    if (!program)
        return false;
    // From here to the registration the whole context is filled in, because the loading thread may
    // start its first step as soon as the request is queued.
    m_bankId.store(program->bankId);
    m_programId.store(programId);
    m_fullMem = m_factory->GetFullMemMode();
    m_total = program->regionCount;
    m_done = 0;
    m_added = 0;
    m_firstStep = true;
    m_currentRegion = kSDBNone;
    // Baselines for the reports in FinishLoad. They are totals of the whole pool, so changes made
    // by other storages during the load show up in the difference too.
    m_samplesBefore = m_pool->GetNumSamples();
    m_waveMBBefore = MegabytesOf(m_pool->GetMemEmulated());
    m_requested = true;
    // When queuing fails there is no callback 6; the return value tells the caller. The ids are
    // reset so that GetItemID does not name a program that will not load.
    if (!m_bank->RegisterLoadingStg(this, kLoadingRequest)) {
        m_state.store(kStgFailed, std::memory_order_release);
        m_bankId.store(kSDBNone);
        m_programId.store(kSDBNone);
        return false;
    }
    return true;
}

// Returns 1 while the load goes on and 0 once it has ended. A program with three regions takes
// four calls: three handle a region each, and the fourth finds m_done == m_total and finishes.
int CSamplerStg::LoadingStep()
{
    BankWorkScope work;
    if (m_state.load(std::memory_order_acquire) == kStgAbandoned) {
        AbandonLoad();
        return 0;
    }
    // Reports are made after the bank lock is released: a handler may list the bank.
    enum { kStep, kFail, kFinish, kAbandon } outcome = kStep;
    int result = 0;
    {
        BankLock lock(m_bank);
        const SDBNOTE* region = nullptr;
        if (m_firstStep) {
            m_firstStep = false;
            region = m_bank->GetFirstNote(m_programId.load(), kSDBRegion);
            // The exchange from idle fails if the destructor has already marked the storage
            // abandoned; a plain store would overwrite that mark.
            int32_t idle = kStgIdle;
            if (!region)
                outcome = kFail;
            else if (!m_state.compare_exchange_strong(idle, kStgLoading, std::memory_order_acq_rel))
                outcome = kAbandon;
        } else if (m_done >= m_total) {
            // No more steps than the program's regions: in a damaged file two regions
            // may share a record id, and going on from "the region with the current id"
            // would then walk the same two for ever.
            outcome = kFinish;
        } else {
            // The position is kept as a record id between steps, and the note is looked up again
            // under the lock each time.
            const SDBNOTE* current = m_bank->GetNoteByID(m_currentRegion);
            region = current ? m_bank->GetNextNote(current, kSDBRegion) : nullptr;
            if (!region)
                outcome = kFinish;
        }
        if (outcome == kStep) {
            m_currentRegion = region->id;
            CSDBIRegion record(region->id);
            // An unreadable region record counts as left out, like a region with an unusable
            // layer; only a negative result ends the load.
            result = m_bank->ReadNote(&record) ? AddRegions(region->id, record.m_info) : 0;
            if (result < 0)
                outcome = kFail;
        }
    }
    switch (outcome) {
    case kFail:
        FailLoad();
        return 0;
    case kFinish:
        FinishLoad();
        return 0;
    case kAbandon:
        AbandonLoad();
        return 0;
    case kStep:
        break;
    }
    // A region left out still counts as a step done but not as added, so with 10 regions and 2
    // left out the final step report is (10, 10) and the load report carries 8.
    if (result == 0)
        Report(-1, 1, 0);
    else
        ++m_added;
    ++m_done;
    Report(7, m_done, m_total);
    return 1;
}

// Builds the element layer by layer and keeps it only if every layer tried succeeds. A region
// without layers keeps the initial result 0 and is left out.
int CSamplerStg::AddRegions(uint32_t regionId, const StgRegionInfo& region)
{
    RegionElem element;
    element.lowKey = region.lowKey;
    element.highKey = region.highKey;
    element.lowVelocity = region.lowVelocity;
    element.highVelocity = region.highVelocity;
    element.play.numLayers = 0;
    // Notes hold the storage through this pointer: QueryNote adds the reference, and the player
    // gives it back here.
    element.play.holder = this;

    int result = 0;
    int layers = 0;
    // Layers beyond kMaxLayers are ignored without failing the region; the bound also keeps
    // AddLayers within the element's arrays.
    for (const SDBNOTE* n = m_bank->GetFirstNote(regionId, kSDBLayer); n && layers < kMaxLayers;
         n = m_bank->GetNextNote(n, kSDBLayer), ++layers) {
        CSDBILayer layer(n->id);
        if (!m_bank->ReadNote(&layer)) {
            result = 0;
            break;
        }
        result = AddLayers(element, region, layer.m_info);
        if (result != 1)
            break;
    }
    // Failure to append ends the whole load, unlike a bad record, which costs just this region.
    if (result == 1 && !m_regions.Append(element))
        result = -1;
    // Gives up the samples opened for earlier layers. After a successful append the table's entry
    // needs them, so they are not touched.
    if (result != 1)
        element.Clear();
    return result;
}

// Returns 0 for a sample record that is missing, of another type or unusable, and -1 when the
// sample cannot be opened.
int CSamplerStg::AddLayers(RegionElem& element, const StgRegionInfo& region, const StgLayerInfo& layer)
{
    const SDBNOTE* note = m_bank->GetNoteByID(layer.sampleId);
    if (!note || note->type != kSDBSample)
        return 0;
    CSDBISampleEUInfo sample(layer.sampleId);
    if (!m_bank->ReadNote(&sample))
        return 0;
    // Counted before the layer is complete. That is acceptable because AddRegions discards the
    // whole element on any result other than 1.
    const uint32_t i = element.play.numLayers++;
    _Layer& out = element.play.layers[i];
    // A wave that fits in one stream block is taken whole even when full-memory mode is off; a
    // wave of exactly kStreamBlockBytes still counts as fitting.
    const bool whole = sample.m_info.lWave <= kStreamBlockBytes || m_fullMem;
    if (!FillLayer(out, region, layer, sample.m_info, whole))
        return 0;
    OpenedSmpl* opened = m_bank->OpenSample(layer.sampleId, &layer, whole, sample.m_info);
    if (!opened)
        return -1;
    element.samples[i] = opened;
    out.sample = opened;
    return 1;
}

// Runs on the loading thread after the bank lock is released. If the fourth of 10 regions fails,
// m_done is 3 and the report gives 7 steps left.
void CSamplerStg::FailLoad()
{
    m_state.store(kStgFailed, std::memory_order_release);
    m_regions.Clear();
    m_bankId.store(kSDBNone);
    m_programId.store(kSDBNone);
    Report(6, kLoadFailed, m_total - m_done);
}

// Leaving kStgAbandoned is the signal to the destructor that the end has been reported. The
// regions stay in place, since the destructor clears them itself.
void CSamplerStg::AbandonLoad()
{
    m_state.store(kStgFailed, std::memory_order_release);
    Report(6, kLoadAbandoned, m_total - m_done);
}

void CSamplerStg::FinishLoad()
{
    m_regions.Finish();
    // Published only now: a note lookup never sees a table being sorted or indexed.
    int32_t loading = kStgLoading;
    // Fails if the destructor stored kStgAbandoned during the last step; the load then ends as
    // abandoned and is not published as loaded.
    if (!m_state.compare_exchange_strong(loading, kStgLoaded, std::memory_order_acq_rel)) {
        AbandonLoad();
        return;
    }
    const int samples = m_pool->GetNumSamples();
    const unsigned waveMB = MegabytesOf(m_pool->GetMemEmulated());
    // Changes in the totals are reported before the end of the load, so a handler waiting for
    // callback 6 already has the new figures.
    if (samples != m_samplesBefore)
        Report(3, static_cast<unsigned>(samples), static_cast<unsigned>(m_samplesBefore));
    if (waveMB != m_waveMBBefore)
        Report(2, waveMB, m_waveMBBefore);
    Report(6, kLoadDone, m_added);
    m_bank->RegisterLoadingStg(this, kLoadingFinished);
}

int CSamplerStg::EnumItems(int kind, unsigned int parentId, IData** items)
{
    if (items)
        *items = nullptr;
    if (!m_bank)
        return 0;
    IData* list = nullptr;
    int count;
    if (kind == kEnumPresets || kind == kEnumBanks) {
        // Shared by every storage of this bank: these lists do not depend on a parent.
        BankLock lock(m_bank);
        // Lookup and filling happen under one lock, so two storages of the same bank cannot both
        // find the list absent and build it twice.
        list = m_bank->GetCachedItems(kind, &count);
        if (list) {
            // The bank keeps its own hold on the list, so the caller needs a separate reference to
            // release.
            list->AddRef();
        } else {
            count = BuildItemList(*m_bank, kind, parentId, &list);
            if (count < 0)
                return 0;
            m_bank->SetCachedItems(kind, list, count);
        }
    } else {
        // Programs belong to the bank record asked for, so they are never shared.
        count = BuildItemList(*m_bank, kind, parentId, &list);
        if (count < 0)
            return 0;
    }
    // A caller that passes no items wants just the count, so the reference meant for it is dropped
    // here.
    if (items)
        *items = list;
    else if (list)
        list->Release();
    return count;
}

unsigned int CSamplerStg::GetItemID(int kind)
{
    if (kind == kEnumBanks)
        return m_bankId.load();
    if (kind == kEnumPrograms)
        return m_programId.load();
    return kSDBNone;
}

bool CSamplerStg::GetItemData(unsigned int id, IData** data)
{
    ZV_SAFE_ASSERT_RETURN(data != nullptr, false);
    *data = nullptr;
    if (!m_bank)
        return false;
    return CopyItemData(*m_bank, id, data);
}

bool CSamplerStg::SetItemData(unsigned int id, unsigned int size, void* data)
{
    (void)id;
    (void)size;
    (void)data;
    return false;
}

PlayMe* CSamplerStg::QueryNote(unsigned int key, unsigned int velocity)
{
    // The acquire load pairs with the exchange in FinishLoad: once kStgLoaded is seen, the sorted
    // table is visible in full and is no longer changed by the loading thread. This is what lets
    // the lookup do without a lock.
    if (m_state.load(std::memory_order_acquire) != kStgLoaded)
        return nullptr;
    PlayMe* note = m_regions.Find(key, velocity);
    // Counted only for a hit, so a miss leaves nothing to release. Relaxed order is enough because
    // the caller's own reference already keeps the storage alive during the call.
    if (note)
        m_refs.fetch_add(1, std::memory_order_relaxed);
    return note;
}

} // namespace Zorvanta
