#pragma once
// Zorvanta::SamplerEngine: the part of a sampler that knows nothing of banks, channels or
// presets. It holds the engine globals (rate, block size, mixer, buses, parameter
// blocks), the fixed pool of oscillators, the random tables that humanise playing, and
// the connection of every sampler of the process to the one storage factory of the bank
// database. The sampler front object (Sampler.h) derives from it.
//
// Process-wide bank objects. The first engine makes them (through the bank-object
// functions, which the engine library points at the bank database's exports) and takes
// the storage factory; the last engine gives them up. Making and giving up happen under
// one mutex, so engines built on several threads at once share one factory; an engine
// that finds no factory (the first creation failed) tries again, so one failure does not
// leave every later sampler without banks.
//
// Storage notices arrive on the bank's threads through the static Callback: a notice
// that names a storage goes to the engine that opened it, any other to every registered
// engine. Both deliveries happen under the registry's lock and only to engines still
// registered, so an engine that deregisters (first thing in the sampler's destructor)
// never receives a notice afterwards. KickBack must therefore not build or destroy
// engines, and the registry lock is never held while the factory is called.
//
// The oscillator pool is a FIFO list: an oscillator given back is used again only after
// every one that was free before it. It belongs to whoever holds the sampler's structure
// lock (the audio thread while it renders; Sampler.h).
//
// Thread roles are given per function.
#include "bankdb/SamplerStorage.h"
#include "base/FifoList.h"
#include "base/SoftSynth.h"
#include "base/String.h"
#include "sampler/BankItem.h"
#include "sampler/Globals.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Zorvanta {

class Oscillator;

// The humanisation tables: 256 random words and one index per MIDI channel into them,
// drawn from rand() when built. `lastClock` is the sample clock (low 31 bits) at which
// the indexes last moved on, -1 before the first block, so that engines sharing the
// tables move them once per block. The words never change; the indexes and the clock
// are relaxed atomics, since engines sharing the tables (SetMasterEngine) render on
// audio threads of their own. A step lost between two threads only changes which
// random word comes next.
struct SGlobals {
    SGlobals() noexcept;

    std::uint16_t words[256];
    std::atomic<std::uint8_t> index[16];
    std::atomic<std::int32_t> lastClock {-1};
};

class SamplerEngine : public IZorvantaSamplerEngine {
public:
    // The three functions of the process-wide bank objects (the bank database's
    // CreateMainObjects, QuerySamplerStorageFactory and DestroyMainObjects).
    struct BankObjects {
        int (*create)() = nullptr; // 1 when the objects exist
        ISamplerStorageFactory* (*query)() = nullptr; // one reference for the caller
        void (*destroy)() = nullptr;
    };
    // [control] Which bank objects later engines use; none until set (engines then have
    // no storage factory). Set before the first engine of the process is built.
    static void SetBankObjects(const BankObjects& functions);

    // [control] Rate 44100, block 1024, globals with (outputFormat, kind), own random
    // tables, `voices` oscillators. Takes the storage factory (making the bank objects
    // when this is the first engine, or when no earlier engine got a factory).
    SamplerEngine(String path, int outputFormat, int kind, int voices);
    SamplerEngine(const SamplerEngine&) = delete;
    SamplerEngine& operator=(const SamplerEngine&) = delete;

    // IZorvantaSoftSynth, as far as the core goes; Sampler overrides most.
    void Suspend() override; // [control]
    void Resume() override; // [control]
    void SetSampleRate(float rate) override; // [control] stores it in the engine and the globals
    void SetBlockSize(int frames) override; // [control] mixer buffers for the current buses
    void ProcessEvent(const char* message, int deltaFrames) override; // [audio] nothing here
    const char* ProductName() override; // [any] "Guitar Sampler"
    int ProductVersion() override; // [any] 1
    std::uint32_t ProductID() override; // [any] 'ZVSr'
    const char* OutputName() override; // [any] "GS"
    int MaxDataSize() override; // [any] 65536
    void SetCurrentProcessLevel(ZVSS_CPL level) override; // [any]
    // IZorvantaSamplerEngine
    void* GetSGlobalsData() override; // [any] the own random tables
    void SetMasterEngine(IZorvantaSamplerEngine* master) override; // [control]

    // [control] Frees the pool, empties the lists, gives up the bank objects when this
    // is the last engine. The sampler deregisters before this runs.
    virtual ~SamplerEngine();
    // [any] The integer part of the globals' rate.
    virtual int GetSampleRate();
    // [any] (the storage's threads, never the audio thread) A storage notice for this
    // engine (see Callback).
    virtual void KickBack(int status, ISamplerStorage* storage, unsigned a, unsigned b) = 0;

    // [any] (the storage's threads, never the audio thread) The status callback the first
    // engine gives the factory.
    static void Callback(int status, ISamplerStorage* storage, unsigned a, unsigned b);
    // [control] Registry of engines, under its lock. Deregister is false when the engine
    // was not there (or is null).
    static void Register(SamplerEngine* engine);
    static bool Deregister(SamplerEngine* engine);
    // [any] The last memory figures the factory reported (status values 259, 260).
    static unsigned MemoryUsed() { return sMemRealUsed.load(std::memory_order_relaxed); }
    static unsigned MemoryLimit() { return sMemLimitSet.load(std::memory_order_relaxed); }
    // [any] Engines alive in the process.
    static int LiveEngines() { return sRefCount.load(std::memory_order_relaxed); }

    // [any] Fires the parameter-changed event with id.
    void broadcastEvent(int id);

    // Voice pool, [audio] or [control] under the structure lock. Take gives the head of
    // the free list (null when empty), GiveBack appends at the tail.
    Oscillator* TakeOscillator() noexcept;
    void GiveBackOscillator(Oscillator* osc) noexcept;
    int VoiceCount() const noexcept { return mVoiceCount; }
    int FreeVoices() const noexcept;

    // [any] Sounding and peak voice counts (status values 257, 258).
    int ActiveVoices() const noexcept { return mActive.load(std::memory_order_relaxed); }
    int PeakVoices() const noexcept { return mPeak.load(std::memory_order_relaxed); }
    void AddActive(int n) noexcept;
    void RemoveActive(int n) noexcept { mActive.fetch_sub(n, std::memory_order_relaxed); }

    // [any] The random tables in use: the own ones, or the master's.
    SGlobals& Random() noexcept { return *mRandom; }
    ISamplerStorageFactory* StorageFactory() const noexcept { return mGlobals.StorageFactory(); }
    _Globals& Globals() noexcept { return mGlobals; }
    const String& Path() const noexcept { return mPath; }
    bool IsResumed() const noexcept { return mResumed.load(std::memory_order_relaxed) != 0; }

    // [control] Storages let go of while the structure lock is held are released later,
    // by ReleaseDeferred, so that no storage is destroyed (which may wait for its bank's
    // loading thread) while the audio thread waits for the lock. Null is ignored. Should
    // the list not grow (no memory), or should the call come on the audio thread (where
    // the list may not grow), the reference is let go of at once instead: a last one
    // there goes to the bank database's reaper.
    void DeferRelease(ISamplerStorage* storage) noexcept;
    // [control] Without the structure lock.
    void ReleaseDeferred();

    // [any] Channel parameters or the rate changed: the MIDI channel lists are rebuilt
    // before the next event.
    void RequestRefresh() noexcept { mRefreshPending.store(1, std::memory_order_relaxed); }

    // The bank entries of every opened bank, and the instruments (presets). [control]
    FifoList<BankItem> mBanks;
    FifoList<BankItem> mInstruments;

protected:
    _Globals mGlobals;
    SGlobals mOwnRandom;
    SGlobals* mRandom = &mOwnRandom;
    int mVoiceCount = 0;
    std::atomic<int> mActive {0};
    std::atomic<int> mPeak {0};
    std::atomic<int> mResumed {0};
    std::atomic<int> mRefreshPending {1};

private:
    static bool IsRegistered(SamplerEngine* engine);

    String mPath;
    std::vector<ISamplerStorage*> mDeferred;
    Oscillator* mFreeHead = nullptr;
    Oscillator* mFreeTail = nullptr;
    Oscillator** mPool = nullptr; // every oscillator, to free them all
    SamplerEngine* mNextEngine = nullptr;

    static std::atomic<int> sRefCount;
    static ISamplerStorageFactory* spFactory;
    static std::atomic<unsigned> sMemRealUsed;
    static std::atomic<unsigned> sMemLimitSet;
};

} // namespace Zorvanta
