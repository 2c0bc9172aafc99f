#include "bankdb/DBPool.h"

#include <new>

#include "bankdb/SDBRecords.h"
#include "base/Assert.h"

namespace Zorvanta {

namespace {

// The thread is named after the bank file, not its folder.
const char* FileName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/')
            name = p + 1;
    }
    return name;
}

} // namespace

// COpenedSDB

COpenedSDB::COpenedSDB(CSmplCash* cache, CLoaderPark& loaders, SampleTotals* totals)
    : m_cache(cache)
    , m_samples(new CSmplPool(this, cache, totals))
    , m_loaders(loaders)
{
}

COpenedSDB::~COpenedSDB()
{
    Lock();
    Unlock();
    for (int i = 0; i < 3; ++i)
        SetCachedItems(i + 1, nullptr, 0);
    StopLoading();
    // The samples go before the reader handles: reads still under way for them use those
    // handles, and the pool waits for them.
    delete m_samples;
    m_samples = nullptr;
    for (CXFile& file : m_readerFiles)
        file.Close();
    m_readerLock.Destroy();
    Close(true);
    m_active.Clear();
    m_finished.Clear();
    m_requests.Clear();
    m_programs.Clear();
    m_loadingLock.Destroy();
    m_queueLock.Destroy();
}

void COpenedSDB::StopLoading()
{
    CLoader* loader = nullptr;
    if (m_queueLock.IsCreated()) {
        // No request borrows a thread, signals or wakes it from here on.
        CXAutoLock queue(&m_queueLock);
        m_loaderClosed = true;
        loader = m_loader;
    }
    m_loaderStopping.store(true, std::memory_order_release);
    if (loader) {
        m_loaders.GiveBack(loader);
        CXAutoLock queue(&m_queueLock);
        m_loader = nullptr;
    }
}

void COpenedSDB::WakeLoader()
{
    CXAutoLock queue(&m_queueLock);
    if (m_loader && !m_loaderClosed)
        m_loader->Wake();
}

bool COpenedSDB::StartLoaderLocked()
{
    if (m_loaderClosed)
        return false;
    if (!m_loader)
        m_loader = m_loaders.Lend(&LoadingPass, this, m_loaderLevel, FileName(GetPath()));
    return m_loader != nullptr;
}

bool COpenedSDB::Init()
{
    if (!IsOpen() || !m_loadingLock.Create() || !m_queueLock.Create() || !m_readerLock.Create())
        return false;
    m_loaderLevel = GetCurrentPriority() - kLoadingPriorityDrop;
    return BuildProgramTable();
}

bool COpenedSDB::BuildProgramTable()
{
    Lock();
    const SDBNOTE* infoNote = GetFirstNote(kSDBNone, kSDBInfo);
    if (!infoNote) {
        Unlock();
        return false;
    }
    CSDBIInfo info(infoNote->id);
    if (!ReadNote(&info)) {
        Unlock();
        return false;
    }
    m_bMacVersion = info.IsBigEndian();

    bool ok = true;
    for (const SDBNOTE* bankNote = GetNoteByType(nullptr, kSDBBank); ok && bankNote;
         bankNote = GetNoteByType(bankNote, kSDBBank)) {
        CSDBIBank bank(bankNote->id);
        if (!ReadNote(&bank))
            continue;
        for (const SDBNOTE* progNote = GetFirstNote(bankNote->id, kSDBProgram); ok && progNote;
             progNote = GetNextNote(progNote, kSDBProgram)) {
            CSDBIProgram program(progNote->id);
            if (!ReadNote(&program))
                continue;
            BankProgElem elem;
            elem.bankNumber = bank.m_info.number;
            elem.programNumber = program.m_info.number;
            for (const SDBNOTE* r = GetFirstNote(progNote->id, kSDBRegion); r; r = GetNextNote(r, kSDBRegion))
                ++elem.regionCount;
            elem.bankId = bankNote->id;
            elem.programId = progNote->id;
            elem.programThird = program.m_info.third;
            ok = m_programs.Insert(m_programs.GetCount(), 1, &elem);
        }
    }
    Unlock();
    return ok;
}

int COpenedSDB::Find(CStructArray<LoadingStg>& list, ILoadingStg* storage)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list[i].storage == storage)
            return i;
    }
    return -1;
}

bool COpenedSDB::Append(CStructArray<LoadingStg>& list, ILoadingStg* storage)
{
    LoadingStg record;
    record.storage = storage;
    return list.Insert(list.GetCount(), 1, &record);
}

void COpenedSDB::Remove(CStructArray<LoadingStg>& list, ILoadingStg* storage)
{
    for (int i = Find(list, storage); i >= 0; i = Find(list, storage))
        list.Delete(i, 1);
}

bool COpenedSDB::RegisterLoadingStg(ILoadingStg* storage, int mode)
{
    ZV_SAFE_ASSERT_RETURN(storage != nullptr, false);
    switch (mode) {
    case kLoadingRequest: {
        bool ok;
        {
            CXAutoLock queue(&m_queueLock);
            ok = Append(m_requests, storage);
            if (ok && !StartLoaderLocked()) {
                Remove(m_requests, storage);
                ok = false;
            }
            if (ok)
                m_loader->Signal();
        }
        return ok;
    }
    case kLoadingFinished: {
        CXAutoLock loading(&m_loadingLock);
        CXAutoLock queue(&m_queueLock);
        return Append(m_finished, storage);
    }
    case kLoadingRemove: {
        // The loading lock first: a step under way ends before the storage leaves.
        CXAutoLock loading(&m_loadingLock);
        CXAutoLock queue(&m_queueLock);
        Remove(m_requests, storage);
        Remove(m_active, storage);
        Remove(m_finished, storage);
        return true;
    }
    default:
        return true;
    }
}

bool COpenedSDB::IsLoadingPaused()
{
    ICacheOwner* factory = GetFactory();
    return factory && !factory->IsLoadingEnabled();
}

void COpenedSDB::StepAll()
{
    for (int i = 0; i < m_active.GetCount() && !IsLoaderStopping();) {
        ILoadingStg* storage = m_active[i].storage;
        int more = storage->LoadingStep();
        // The step may have changed the list (a storage destroyed on this thread removes
        // itself): go on from wherever this storage is now.
        int at = Find(m_active, storage);
        if (at < 0)
            continue;
        if (more == 0) {
            CXAutoLock queue(&m_queueLock);
            m_active.Delete(at, 1);
            i = at;
        } else {
            i = at + 1;
        }
    }
}

void COpenedSDB::LoadingPass(void* self)
{
    auto* bank = static_cast<COpenedSDB*>(self);
    for (;;) {
        if (bank->IsLoaderStopping())
            return;
        if (!bank->IsLoadingPaused()) {
            CXAutoLock loading(&bank->m_loadingLock);
            bool waiting;
            {
                CXAutoLock queue(&bank->m_queueLock);
                waiting = !bank->m_requests.IsEmpty();
            }
            if (!waiting)
                bank->StepAll();
        } else {
            // A preset applied while the bank opened pauses loading briefly; its programs
            // start as soon as the pause ends. A wake-up given between the look above and
            // this wait is kept by the loader, so none is lost.
            bank->m_loader->WaitForWake(kLoadingPausePollMs);
        }
        {
            CXAutoLock loading(&bank->m_loadingLock);
            CXAutoLock queue(&bank->m_queueLock);
            for (int i = 0; i < bank->m_requests.GetCount(); ++i) {
                if (!Append(bank->m_active, bank->m_requests[i].storage))
                    break;
            }
            bank->m_requests.Clear();
            if (bank->m_active.IsEmpty())
                return;
        }
    }
}

uint32_t COpenedSDB::GetProgramID(uint32_t bankNumber, uint32_t programNumber)
{
    for (const BankProgElem& e : m_programs) {
        if (e.bankNumber == bankNumber && e.programNumber == programNumber)
            return e.programId;
    }
    return kSDBNone;
}

const BankProgElem* COpenedSDB::FindBankProgElem(uint32_t programId)
{
    for (const BankProgElem& e : m_programs) {
        if (e.programId == programId)
            return &e;
    }
    return nullptr;
}

CXFile* COpenedSDB::GetFileForReader(int reader)
{
    if (reader < 0 || reader >= kReadersMax)
        return nullptr;
    CXFile& file = m_readerFiles[reader];
    if (!m_readerOpen[reader].load(std::memory_order_acquire)) {
        // Most banks never stream a block: their handles are never opened. Through the
        // bank's own descriptor, so that a file renamed over the bank's path meanwhile is
        // not the one read.
        CXAutoLock lock(&m_readerLock);
        if (!file.IsOpen() && !file.OpenSame(*GetFile()))
            return nullptr;
        m_readerOpen[reader].store(true, std::memory_order_release);
    }
    return &file;
}

IData* COpenedSDB::GetCachedItems(int kind, int* count)
{
    if (count)
        *count = 0;
    if (kind < 1 || kind > 3)
        return nullptr;
    Lock();
    IData* container = m_cached[kind - 1];
    if (count)
        *count = container ? m_cachedCount[kind - 1] : 0;
    Unlock();
    return container;
}

void COpenedSDB::SetCachedItems(int kind, IData* container, int count)
{
    if (kind < 1 || kind > 3)
        return;
    if (container)
        container->AddRef();
    Lock();
    IData* old = m_cached[kind - 1];
    m_cached[kind - 1] = container;
    m_cachedCount[kind - 1] = container ? count : 0;
    Unlock();
    if (old)
        old->Release();
}

OpenedSmpl* COpenedSDB::OpenSample(
    uint32_t sampleId, const StgLayerInfo* layer, bool whole, const StgSampleEUInfo& info)
{
    return m_samples->OpenSample(this, sampleId, layer, whole, info);
}

ICacheOwner* COpenedSDB::GetFactory()
{
    return m_cache ? m_cache->GetOwner() : nullptr;
}

// CDBPool

CDBPool::CDBPool(CSmplCash* cache)
    : m_cache(cache)
{
    m_lock.Create();
}

CDBPool::~CDBPool()
{
    CXAutoLock lock(&m_lock);
    while (m_head) {
        COpenedSDB* next = m_head->m_pNext;
        delete m_head;
        m_head = next;
    }
    m_count = 0;
}

COpenedSDB* CDBPool::FindLocked(const DBUID& identity)
{
    for (COpenedSDB* bank = m_head; bank; bank = bank->m_pNext) {
        if (bank->GetID() == identity) {
            ++bank->m_refCount;
            return bank;
        }
    }
    return nullptr;
}

COpenedSDB* CDBPool::OpenDataBase(const char* path, uint32_t tag)
{
    ZV_SAFE_ASSERT_RETURN(path != nullptr, nullptr);
    // The file is read without the pool lock, so that opening one bank does not hold up
    // every other open and close (and the samplers waiting on those).
    DBUID identity;
    if (!identity.GetDBUID(path))
        return nullptr;
    {
        CXAutoLock lock(&m_lock);
        if (COpenedSDB* bank = FindLocked(identity))
            return bank;
    }
    auto* bank = new (std::nothrow) COpenedSDB(m_cache, m_loaders, &m_totals);
    if (!bank)
        return nullptr;
    if (!bank->Open(path, tag, false) || !bank->Init()) {
        delete bank;
        return nullptr;
    }
    COpenedSDB* earlier = nullptr;
    {
        CXAutoLock lock(&m_lock);
        // Another thread may have opened the same bank meanwhile: the one already in the
        // pool is kept.
        earlier = FindLocked(bank->GetID());
        if (!earlier) {
            bank->m_refCount = 1;
            bank->m_pNext = m_head;
            m_head = bank;
            ++m_count;
            return bank;
        }
    }
    delete bank;
    return earlier;
}

void CDBPool::CloseDataBase(COpenedSDB* bank)
{
    if (!bank)
        return;
    {
        CXAutoLock lock(&m_lock);
        if (bank->m_refCount <= 0 || --bank->m_refCount > 0)
            return;
        for (COpenedSDB** link = &m_head; *link; link = &(*link)->m_pNext) {
            if (*link == bank) {
                *link = bank->m_pNext;
                --m_count;
                break;
            }
        }
    }
    // Out of the pool, no one else reaches it: its loading thread and reads are waited
    // for without the pool lock.
    delete bank;
}

void CDBPool::StopThreads()
{
    {
        CXAutoLock lock(&m_lock);
        for (COpenedSDB* bank = m_head; bank; bank = bank->m_pNext)
            bank->StopLoading();
    }
    m_loaders.EndParked();
}

void CDBPool::WakeLoaders()
{
    CXAutoLock lock(&m_lock);
    for (COpenedSDB* bank = m_head; bank; bank = bank->m_pNext)
        bank->WakeLoader();
}

int CDBPool::GetNumBanks()
{
    CXAutoLock lock(&m_lock);
    return m_count;
}

int CDBPool::GetNumSamples()
{
    return m_totals.samples.load();
}

uint64_t CDBPool::GetMemEmulated()
{
    return m_totals.waveBytes.load();
}

} // namespace Zorvanta
