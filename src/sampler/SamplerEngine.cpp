/*
 * Keeps what all samplers of the process share and what each one owns beneath its banks.
 * Construction counts the engine, makes or reuses the shared storage factory, then fills the free
 * list of oscillators; destruction works back through this, and the last engine takes the shared
 * part down. Being built does not enter an engine in the registry: Register has to be called
 * before notices can reach it. One lock covers the count, factory and bank functions, another the
 * registry. Callback takes just the second, which lets tear-down wait for a running notice while
 * holding the first.
 */
#include "sampler/SamplerEngine.h"

#include "base/Assert.h"
#include "base/CriticalSection.h"
#include "base/RealTime.h"
#include "sampler/Oscillator.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>

namespace Zorvanta {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The registry's lock and head. The lock is never destroyed: a storage's loader thread
// may still report while the process exits, after the statics have gone.
CriticalSection& RegistryLock()
{
    static CriticalSection& cs = *new CriticalSection;
    return cs;
}
SamplerEngine* sFirstInstance = nullptr;

// First-engine set-up and last-engine tear-down of the bank objects.
std::mutex& MainObjectsLock()
{
    static std::mutex m;
    return m;
}
SamplerEngine::BankObjects sBankObjects;
// Kept apart from spFactory because create can succeed while query yields no factory; destroy is
// still owed in that case.
bool sObjectsMade = false; // under MainObjectsLock

} // namespace

std::atomic<int> SamplerEngine::sRefCount {0};
ISamplerStorageFactory* SamplerEngine::spFactory = nullptr;
std::atomic<unsigned> SamplerEngine::sMemRealUsed {0};
std::atomic<unsigned> SamplerEngine::sMemLimitSet {0};

// An index is eight bits wide, so whatever it holds is a valid position among the 256 words and
// needs no range check.
SGlobals::SGlobals() noexcept
{
    for (auto& w : words)
        w = static_cast<std::uint16_t>(std::rand() & 0xFFFF);
    for (auto& i : index)
        i.store(static_cast<std::uint8_t>(std::rand() & 0xFF), kRelaxed);
}

void SamplerEngine::SetBankObjects(const BankObjects& functions)
{
    // The last engine calls whichever destroy is set by then, so a swap while engines live would
    // pair one set's create with another set's destroy.
    std::lock_guard<std::mutex> lock(MainObjectsLock());
    sBankObjects = functions;
}

SamplerEngine::SamplerEngine(String path, int outputFormat, int kind, int voices)
    : mGlobals(outputFormat, kind)
    , mPath(path)
{
    mSampleRate = 44100.0f;
    mBlockSize = config::kDefaultBlockFrames;
    {
        std::lock_guard<std::mutex> lock(MainObjectsLock());
        // Counted under the lock the destructor also takes, so another engine leaving now cannot
        // see itself as the last and release the factory this one is about to use.
        sRefCount.fetch_add(1);
        // The first engine makes the objects; a later one tries again when no factory
        // came of it, instead of staying without banks until every engine is gone.
        if (!spFactory && sBankObjects.create && sBankObjects.query) {
            if (sBankObjects.create()) {
                sObjectsMade = true;
                spFactory = sBankObjects.query();
                if (spFactory) {
                    // The name is appended without a separator: "/data/gs/" gives
                    // "/data/gs/DsCache", but "/data/gs" gives "/data/gsDsCache".
                    String cache = path;
                    cache += "DsCache";
                    spFactory->Init(cache);
                    spFactory->SetCallback(&SamplerEngine::Callback);
                }
            }
        }
        mGlobals.SetStorageFactory(spFactory);
    }
    if (voices > 0) {
        mPool = new Oscillator*[static_cast<std::size_t>(voices)];
        for (int i = 0; i < voices; ++i) {
            mPool[i] = new Oscillator(mGlobals.mixer, mGlobals);
            // mPool keeps ownership and the free list merely links the same objects. Appending in
            // order makes mPool[0] the first one taken.
            GiveBackOscillator(mPool[i]);
        }
        mVoiceCount = voices;
    }
}

SamplerEngine::~SamplerEngine()
{
    ReleaseDeferred();
    // Goes through mPool, not the free list, so oscillators still taken are deleted too.
    for (int i = 0; i < mVoiceCount; ++i)
        delete mPool[i];
    delete[] mPool;
    mFreeHead = mFreeTail = nullptr;
    mBanks.DeleteItems();
    mInstruments.DeleteItems();
    std::lock_guard<std::mutex> lock(MainObjectsLock());
    // fetch_sub returns the count from before, so 1 means no other engine is left.
    if (sRefCount.fetch_sub(1) == 1) {
        if (spFactory) {
            // Waits for a report under way; the registry lock is not held here, so a
            // report waiting for it can finish.
            spFactory->SetCallback(nullptr);
            spFactory->Release();
            spFactory = nullptr;
        }
        if (sObjectsMade && sBankObjects.destroy)
            sBankObjects.destroy();
        sObjectsMade = false;
    }
}

// --- Soft-synth operations of the core ----------------------------------------------

void SamplerEngine::Suspend()
{
    mResumed.store(0, kRelaxed);
}

void SamplerEngine::Resume()
{
    mResumed.store(1, kRelaxed);
}

void SamplerEngine::SetSampleRate(float rate)
{
    mSampleRate = rate;
    mGlobals.SetSampleRate(rate);
}

void SamplerEngine::SetBlockSize(int frames)
{
    ZV_SAFE_ASSERT_RETURN(frames >= 1 && frames <= config::kMaxBlockFrames, );
    // The size is recorded only if the mixer took it, so after a refusal both keep the old one.
    if (mGlobals.mixer.SetBlockSize(frames))
        mBlockSize = frames;
}

void SamplerEngine::ProcessEvent(const char*, int)
{
}

const char* SamplerEngine::ProductName()
{
    return "Guitar Sampler";
}

int SamplerEngine::ProductVersion()
{
    return 1;
}

std::uint32_t SamplerEngine::ProductID()
{
    return 0x5A565372u; // 'ZVSr'
}

const char* SamplerEngine::OutputName()
{
    return "GS";
}

int SamplerEngine::MaxDataSize()
{
    return 65536;
}

void SamplerEngine::SetCurrentProcessLevel(ZVSS_CPL level)
{
    mGlobals.SetProcessLevel(static_cast<int>(level));
}

void* SamplerEngine::GetSGlobalsData()
{
    // Hands out the own tables even when this engine follows a master. If A follows B and B
    // follows C, A shares B's own tables, not those of C.
    return &mOwnRandom;
}

void SamplerEngine::SetMasterEngine(IZorvantaSamplerEngine* master)
{
    ZV_SAFE_ASSERT_RETURN(master != nullptr, );
    // Only the pointer is kept, so the master has to outlive this engine's use of the tables.
    if (void* tables = master->GetSGlobalsData())
        mRandom = static_cast<SGlobals*>(tables);
}

int SamplerEngine::GetSampleRate()
{
    return static_cast<int>(mGlobals.SampleRate());
}

void SamplerEngine::broadcastEvent(int id)
{
    mGlobals.parChanged(id);
}

void SamplerEngine::DeferRelease(ISamplerStorage* storage) noexcept
{
    if (!storage)
        return;
    if (!IsAudioThread()) {
        // A push_back that throws leaves the list as it was, so falling through to the release
        // below gives up the reference exactly once.
        try {
            mDeferred.push_back(storage);
            return;
        } catch (...) {
        }
    }
    storage->Release();
}

void SamplerEngine::ReleaseDeferred()
{
    std::vector<ISamplerStorage*> storages;
    // Emptying the member first means that a storage deferred during these releases joins a fresh
    // list for the next call, and the loop's iterators stay valid.
    storages.swap(mDeferred);
    for (ISamplerStorage* s : storages)
        s->Release();
}

// --- Voices -------------------------------------------------------------------------

Oscillator* SamplerEngine::TakeOscillator() noexcept
{
    Oscillator* osc = mFreeHead;
    if (!osc)
        return nullptr;
    mFreeHead = osc->next;
    // The last free oscillator has left. With a stale tail, GiveBackOscillator would append behind
    // an oscillator in use and the head would stay null.
    if (!mFreeHead)
        mFreeTail = nullptr;
    osc->next = nullptr;
    osc->nextLayer = nullptr;
    return osc;
}

void SamplerEngine::GiveBackOscillator(Oscillator* osc) noexcept
{
    if (!osc)
        return;
    // Cleared before linking, since a null next marks the end of the list. An oscillator must not
    // be given back while already free: as the tail it would link to itself and FreeVoices would
    // not end.
    osc->next = nullptr;
    osc->nextLayer = nullptr;
    if (mFreeTail)
        mFreeTail->next = osc;
    else
        mFreeHead = osc;
    mFreeTail = osc;
}

int SamplerEngine::FreeVoices() const noexcept
{
    int n = 0;
    for (const Oscillator* o = mFreeHead; o; o = o->next)
        ++n;
    return n;
}

void SamplerEngine::AddActive(int n) noexcept
{
    // With 5 active, adding 2 gives 7, and a peak of 6 is raised to 7. If another thread stores 9
    // first, the failed exchange reloads peak as 9 and the loop ends.
    const int now = mActive.fetch_add(n, kRelaxed) + n;
    int peak = mPeak.load(kRelaxed);
    while (now > peak && !mPeak.compare_exchange_weak(peak, now, kRelaxed)) { }
}

// --- Registry and notices -----------------------------------------------------------

void SamplerEngine::Register(SamplerEngine* engine)
{
    if (!engine)
        return;
    CriticalSectionLock lock(RegistryLock());
    // The engine must not be in the list already: clearing its link would cut off the engines
    // behind it.
    engine->mNextEngine = nullptr;
    SamplerEngine** link = &sFirstInstance;
    while (*link)
        link = &(*link)->mNextEngine;
    *link = engine;
}

bool SamplerEngine::Deregister(SamplerEngine* engine)
{
    if (!engine)
        return false;
    CriticalSectionLock lock(RegistryLock());
    // Walking the links instead of the engines makes removing the head the same step as removing
    // any other.
    for (SamplerEngine** link = &sFirstInstance; *link; link = &(*link)->mNextEngine) {
        if (*link == engine) {
            *link = engine->mNextEngine;
            engine->mNextEngine = nullptr;
            return true;
        }
    }
    return false;
}

bool SamplerEngine::IsRegistered(SamplerEngine* engine)
{
    // The caller holds the registry lock. The engine passed in is compared by address and not
    // dereferenced, so the pointer may belong to one already destroyed.
    for (SamplerEngine* e = sFirstInstance; e; e = e->mNextEngine)
        if (e == engine)
            return true;
    return false;
}

void SamplerEngine::Callback(int status, ISamplerStorage* storage, unsigned a, unsigned b)
{
    if (storage) {
        auto* engine = static_cast<SamplerEngine*>(storage->GetUser());
        CriticalSectionLock lock(RegistryLock());
        // The engine that opened the storage may be on its way out: only a registered
        // one is told.
        if (engine && IsRegistered(engine))
            engine->KickBack(status, storage, a, b);
        return;
    }
    if (status == 1 || status == 8) {
        // For these two statuses equal figures mean nothing to report: a 40 with b 32 stores 40
        // and tells the engines, a 40 with b 40 does neither.
        if (a == b)
            return;
        (status == 1 ? sMemRealUsed : sMemLimitSet).store(a, kRelaxed);
    }
    CriticalSectionLock lock(RegistryLock());
    for (SamplerEngine* e = sFirstInstance; e; e = e->mNextEngine)
        e->KickBack(status, nullptr, a, b);
}

} // namespace Zorvanta
