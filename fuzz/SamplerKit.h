#pragma once
// A sampler as a host makes one, over the process's real bank objects, with its bank
// folder, preferences and data folders inside the scratch folder; the loads it starts are
// counted through the storage reports so that a target knows when a program is in.
#include "FuzzKit.h"

#include "bankdb/MainObjects.h"
#include "base/SoftSynth.h"
#include "sampler/Articulation.h"
#include "sampler/Globals.h"
#include "sampler/IGuitar.h"
#include "sampler/Oscillator.h"
#include "sampler/ISampler.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerExports.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kvfuzz {

inline constexpr const char* kBankFile = "Kavel4_0AC44.zvn";

inline std::atomic<int> gLoadsEnded {0};
// Loads the storages of the factory below accepted: each ends with one report 6, so when
// the two counts meet nothing is loading.
inline std::atomic<int> gLoadsRequested {0};

// Waiters for the counts above: told at each load's end, so a wait ends with the load and
// not at the next look.
struct LoadWatch {
    std::mutex mutex;
    std::condition_variable ended;
};

inline LoadWatch& Watch()
{
    static LoadWatch* watch = new LoadWatch; // loading threads may still report at exit
    return *watch;
}

// Counts the ends of program loads (report 6), tells the waiters of those and of banks
// closed (report 4) and hands every report on to the engines.
inline void WatchReports(int code, Zorvanta::ISamplerStorage* storage, unsigned a, unsigned b)
{
    if (code == 6 || code == 4) {
        LoadWatch& watch = Watch();
        {
            // Under the waiters' mutex, so that none checks and then misses the wake.
            std::lock_guard<std::mutex> lock(watch.mutex);
            if (code == 6)
                gLoadsEnded.fetch_add(1);
        }
        watch.ended.notify_all();
    }
    Zorvanta::SamplerEngine::Callback(code, storage, a, b);
}

// Waits, up to the bound, until done() holds; done() is read under the waiters' mutex.
template<typename Done> bool WaitForLoadWatch(std::chrono::milliseconds bound, Done done)
{
    LoadWatch& watch = Watch();
    std::unique_lock<std::mutex> lock(watch.mutex);
    return watch.ended.wait_for(lock, bound, done);
}

// A storage of the process's factory that counts the loads it accepts; everything else
// is passed through.
class CountingStorage final : public Zorvanta::ISamplerStorage {
public:
    explicit CountingStorage(Zorvanta::ISamplerStorage* real) : mReal(real) {}
    int32_t AddRef() override { return ++mRefs; }
    int32_t Release() override
    {
        const int32_t left = --mRefs;
        if (left == 0) {
            mReal->Release();
            delete this;
        }
        return left;
    }
    bool OpenDataBase(const char* path, unsigned int tag, Zorvanta::IData** info) override
    {
        return mReal->OpenDataBase(path, tag, info);
    }
    void CloseDataBase() override { mReal->CloseDataBase(); }
    bool LoadProgram(unsigned int programId, unsigned int flags) override
    {
        return Counted(mReal->LoadProgram(programId, flags));
    }
    bool LoadProgram(int bankNumber, int programNumber, unsigned int flags) override
    {
        return Counted(mReal->LoadProgram(bankNumber, programNumber, flags));
    }
    int EnumItems(int kind, unsigned int parentId, Zorvanta::IData** items) override
    {
        return mReal->EnumItems(kind, parentId, items);
    }
    unsigned int GetItemID(int kind) override { return mReal->GetItemID(kind); }
    bool GetItemData(unsigned int id, Zorvanta::IData** data) override { return mReal->GetItemData(id, data); }
    bool SetItemData(unsigned int id, unsigned int size, void* data) override
    {
        return mReal->SetItemData(id, size, data);
    }
    Zorvanta::PlayMe* QueryNote(unsigned int key, unsigned int velocity) override
    {
        return mReal->QueryNote(key, velocity);
    }
    void* GetUser() override { return mReal->GetUser(); }

private:
    ~CountingStorage() = default;
    static bool Counted(bool accepted)
    {
        if (accepted)
            gLoadsRequested.fetch_add(1);
        return accepted;
    }
    Zorvanta::ISamplerStorage* mReal;
    std::atomic<int32_t> mRefs {1};
};

// The process's storage factory handing out counting storages (one reference on the real
// factory for the caller); the engines get theirs from here.
class CountingStorageFactory final : public Zorvanta::ISamplerStorageFactory {
public:
    int32_t AddRef() override { return mReal->AddRef(); }
    int32_t Release() override { return mReal->Release(); }
    bool Init(const char* path) override { return mReal->Init(path); }
    unsigned int GetParameter(int id) override { return mReal->GetParameter(id); }
    bool SetParameter(int id, unsigned int value) override { return mReal->SetParameter(id, value); }
    Zorvanta::ISamplerStorage* QuerySamplerStorage(void* user) override
    {
        Zorvanta::ISamplerStorage* real = mReal->QuerySamplerStorage(user);
        return real ? new CountingStorage(real) : nullptr;
    }
    void SetCallback(Zorvanta::SamplerStorageCallback callback) override { mReal->SetCallback(callback); }

    Zorvanta::ISamplerStorageFactory* mReal = nullptr;
};

inline Zorvanta::ISamplerStorageFactory* CountingFactory()
{
    static CountingStorageFactory factory;
    Zorvanta::ISamplerStorageFactory* real = QuerySamplerStorageFactory();
    if (!real)
        return nullptr;
    factory.mReal = real;
    return &factory;
}

// The bank folder, with its "/". The first call points the folders and the bank objects.
inline const std::string& BankFolder()
{
    static const std::string folder = [] {
        const std::string root = Scratch();
        for (const char* sub : {"banks", "data", "config", "sysdata", "sysconfig"})
            std::filesystem::create_directories(root + "/" + sub);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("KAVELIN_SYSTEM_DATA_DIR", (root + "/sysdata").c_str(), 1);
        setenv("KAVELIN_SYSTEM_CONFIG_DIR", (root + "/sysconfig").c_str(), 1);
        Zorvanta::SamplerEngine::BankObjects objects;
        objects.create = &CreateMainObjects;
        objects.query = &CountingFactory;
        objects.destroy = &DestroyMainObjects;
        Zorvanta::SamplerEngine::SetBankObjects(objects);
        return root + "/banks/";
    }();
    return folder;
}

class SamplerRun;

// The process's storage factory (one reference for the caller). An idle sampler made on
// the first call keeps the bank objects for the whole run, so that samplers made and
// destroyed per input never take them down with them.
Zorvanta::ISamplerStorageFactory* Factory();

// Waits, up to the bound, until `count` more program loads have ended since `mark`. A
// load of these small banks takes milliseconds; a preset may also ask for none.
inline bool WaitForLoads(int mark, int count, std::chrono::milliseconds bound = std::chrono::milliseconds(300))
{
    return WaitForLoadWatch(bound, [&] { return gLoadsEnded.load() - mark >= count; });
}

// Waits, up to the bound, until every load requested so far has ended; at once when none
// is under way. False when the bound passed first.
inline bool WaitForLoadsIdle(std::chrono::milliseconds bound)
{
    return WaitForLoadWatch(bound, [] { return gLoadsEnded.load() >= gLoadsRequested.load(); });
}

// Waits, up to the bound, until the factory has no bank open: storages handed to the
// reaper are gone with their banks, threads and caches. False when the bound passed first.
inline bool WaitForBanksClosed(Zorvanta::ISamplerStorageFactory& factory, std::chrono::milliseconds bound)
{
    return WaitForLoadWatch(bound, [&] { return factory.GetParameter(Zorvanta::kStgOpenedBanks) == 0; });
}

// One sampler over the bank folder, at 44100 Hz in blocks of 256 frames, offline (streamed
// blocks are waited for), resumed and with its banks listed.
class SamplerRun {
public:
    static constexpr int kBlock = 256;

    SamplerRun()
    {
        const std::string& folder = BankFolder();
        engine = Zorvanta::create_sampler(1, folder.c_str(), false, 16, Zorvanta::kSamplerBankTag);
        if (!engine)
            return;
        if (Zorvanta::ISamplerStorageFactory* factory = QuerySamplerStorageFactory()) {
            factory->SetCallback(&WatchReports);
            factory->Release();
        }
        engine->SetSampleRate(44100.0f);
        engine->SetBlockSize(kBlock);
        engine->SetMaxOutputs(2);
        engine->SetProcessPrecision(ZVSS_PCSN_32);
        engine->SetCurrentProcessLevel(ZVSS_CPL_Offline);
        engine->Resume();
        guitar = engine->GetIGuitar();
        sampler = engine->GetISampler();
    }
    ~SamplerRun()
    {
        if (engine)
            engine->Destroy();
    }
    SamplerRun(const SamplerRun&) = delete;
    SamplerRun& operator=(const SamplerRun&) = delete;

    // Selects the first instrument and waits for its programs (up to the bound); false when
    // there is none.
    bool SelectFirst(std::chrono::milliseconds bound = std::chrono::milliseconds(300))
    {
        if (!guitar || guitar->GetNumInstruments() <= 0)
            return false;
        guitar->SetCurrentInstrument(0);
        WaitForLoadsIdle(bound);
        return true;
    }

    // Messages chosen by the steering bytes (a chord when they run out), each followed by
    // a block of `frames` (up to kBlock), then all notes off and one more block.
    void Play(Reader& steering, int blocks, int frames = kBlock)
    {
        static const uint8_t kChord[][3] = {{0x90, 40, 100}, {0x90, 52, 90}, {0x90, 64, 127}, {0xE0, 0, 80},
            {0xB0, 64, 127}, {0x80, 52, 0}, {0x90, 127, 1}, {0xB0, 64, 0}};
        std::vector<float> buffers(8 * kBlock);
        float* outs[8];
        for (int k = 0; k < 8; ++k)
            outs[k] = buffers.data() + k * kBlock;
        for (int b = 0; b < blocks; ++b) {
            uint8_t bytes[3];
            if (steering.Left() >= 3) {
                bytes[0] = static_cast<uint8_t>(0x80 | steering.Byte());
                bytes[1] = steering.Byte() & 0x7F;
                bytes[2] = steering.Byte() & 0x7F;
            } else {
                for (int i = 0; i < 3; ++i)
                    bytes[i] = kChord[b % std::size(kChord)][i];
            }
            const char message[4] = {static_cast<char>(bytes[0]), static_cast<char>(bytes[1]),
                static_cast<char>(bytes[2]), 0};
            engine->ProcessEvent(message, (b * 37) % frames);
            engine->ProcessReplacing(outs, frames);
        }
        const char allOff[4] = {static_cast<char>(0xB0), 123, 0, 0};
        engine->ProcessEvent(allOff, 0);
        engine->ProcessReplacing(outs, frames);
    }

    IZorvantaSamplerEngine* engine = nullptr;
    IGuitar* guitar = nullptr;
    ISampler* sampler = nullptr;
};

inline Zorvanta::ISamplerStorageFactory* Factory()
{
    static SamplerRun* keeper = new SamplerRun; // never destroyed: the objects stay to the end
    (void)keeper;
    return CountingFactory();
}

// The voice path without the sampler around it: engine globals at 44100 Hz, offline, one
// channel articulation, and oscillators that play the layers a storage gives for a note.
class Voices {
public:
    static constexpr int kBlock = 256;
    static constexpr int kNoteLayers = 4; // a note's most layers (PlayMe)

    Voices()
        : mGlobals(0, 1)
        , mArt(0, mGlobals)
    {
        mGlobals.SetSampleRate(44100.0f);
        mGlobals.SetProcessLevel(ZVSS_CPL_Offline);
        mGlobals.Par2Smpl();
        mGlobals.Stat2Smpl();
        mGlobals.Par2Glob();
        mArt.Par2Art();
        mArt.Opt2Art();
        for (auto& osc : mOscillators)
            osc = std::make_unique<Zorvanta::Oscillator>(mGlobals.mixer, mGlobals);
    }

    // Plays every layer of the storage's note for the key and velocity, holds it for
    // `blocks` blocks, releases it and lets it ring out a little.
    void PlayNote(Zorvanta::ISamplerStorage& storage, int key, int velocity, int blocks)
    {
        Zorvanta::PlayMe* note = storage.QueryNote(static_cast<unsigned>(key), static_cast<unsigned>(velocity));
        if (!note)
            return;
        Zorvanta::ExtNote record;
        record.key = key;
        record.sampleKey = key;
        record.velocity = velocity;
        bool playing[kNoteLayers] = {};
        const int layers = static_cast<int>(std::min<uint32_t>(note->numLayers, kNoteLayers));
        for (int i = 0; i < layers; ++i)
            playing[i] = mOscillators[i]->Play(i, note, &record, &mArt) == 1;
        note->holder->Release();
        for (int b = 0; b < blocks + 4; ++b) {
            mGlobals.mixer.BeginBlock(kBlock);
            for (int i = 0; i < layers; ++i) {
                if (!playing[i])
                    continue;
                if (b == blocks)
                    mOscillators[i]->Stop(0);
                playing[i] = mOscillators[i]->Run() == 1;
            }
        }
        for (int i = 0; i < layers; ++i)
            if (playing[i])
                mOscillators[i]->QuickStop();
    }

private:
    Zorvanta::_Globals mGlobals;
    Zorvanta::_Articulation mArt;
    std::unique_ptr<Zorvanta::Oscillator> mOscillators[kNoteLayers];
};

} // namespace kvfuzz
