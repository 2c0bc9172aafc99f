#pragma once
// A stand-in bank database for the sampler tests: a storage factory whose storages open
// in-memory banks by path, list their bank records and presets, load programs at once
// (reporting steps and the end through the factory's callback like the real one) and
// answer note lookups from region tables over FakeDisk samples. The bank-object
// functions the engines use are pointed at it, and a rig builds a sampler on it with the
// bank file present where discovery looks (its content is never read by the fakes).
#include "BankFakes.h"
#include "DiscoveryKit.h"
#include "EventListeners.h"
#include "FakeDisk.h"
#include "FixtureBank.h"
#include "SignalKit.h"

#include "base/RealTime.h"
#include "sampler/Sampler.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace kvtest {

struct FakeRegion {
    int lowKey = 0, highKey = 127, lowVelocity = 1, highVelocity = 127;
    std::vector<Zorvanta::_Layer> layers; // sample: a FakeDisk the bank owns
};

struct FakeProgram {
    int number = 0;
    std::string name = "Prog";
    std::string params; // record parameter bytes (program data), may be empty
    std::vector<FakeRegion> regions;
};

struct FakeEngineBank {
    std::string name = "Electric Test";
    int bankNumber = 0;
    std::vector<FakeProgram> programs;
    std::string preset = MinimalSamplerPreset(); // the preset record's parameter bytes
    std::vector<std::unique_ptr<FakeDisk>> disks;
};

class FakeEngineFactory;

class FakeEngineStorage final : public Zorvanta::ISamplerStorage {
public:
    FakeEngineStorage(FakeEngineFactory& factory, void* user);

    int32_t AddRef() override { return ++refs; }
    int32_t Release() override;
    bool OpenDataBase(const char* path, unsigned int tag, Zorvanta::IData** info) override;
    void CloseDataBase() override { m_bank = nullptr; }
    bool LoadProgram(unsigned int, unsigned int) override { return false; }
    bool LoadProgram(int bankNumber, int programNumber, unsigned int flags) override;
    int EnumItems(int kind, unsigned int parentId, Zorvanta::IData** items) override;
    unsigned int GetItemID(int kind) override
    {
        return kind == Zorvanta::kEnumPrograms ? m_programId : 0xFFFFFFFFu;
    }
    bool GetItemData(unsigned int id, Zorvanta::IData** data) override;
    bool SetItemData(unsigned int, unsigned int, void*) override { return false; }
    Zorvanta::PlayMe* QueryNote(unsigned int key, unsigned int velocity) override;
    void* GetUser() override { return m_user; }

    std::atomic<int32_t> refs {1};
    // Set when the last reference went on the audio thread.
    std::atomic<bool> releasedOnAudioThread {false};

    // Destroys the storages whose last reference went on the audio thread.
    static void Reap()
    {
        std::vector<FakeEngineStorage*> list;
        {
            std::lock_guard<std::mutex> lock(sReapLock);
            list.swap(sReaped);
        }
        for (FakeEngineStorage* s : list)
            delete s;
    }
    static int Reaped()
    {
        std::lock_guard<std::mutex> lock(sReapLock);
        return static_cast<int>(sReaped.size());
    }

private:
    static inline std::mutex sReapLock;
    static inline std::vector<FakeEngineStorage*> sReaped;

    ~FakeEngineStorage();

    FakeEngineFactory& m_factory;
    void* m_user;
    FakeEngineBank* m_bank = nullptr;
    bool m_requested = false;
    unsigned m_programId = 0xFFFFFFFFu;
    struct Region {
        int lowKey, highKey, lowVelocity, highVelocity;
        Zorvanta::PlayMe play;
    };
    std::vector<Region> m_regions;
};

class FakeEngineFactory final : public Zorvanta::ISamplerStorageFactory {
public:
    int32_t AddRef() override { return ++refs; }
    int32_t Release() override
    {
        const int32_t left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    bool Init(const char* path) override
    {
        initPath = path ? path : "";
        ++inits;
        return true;
    }
    unsigned int GetParameter(int) override { return 0; }
    bool SetParameter(int id, unsigned int value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (id == Zorvanta::kStgLoadingPause)
            pause += value == 0 ? 1 : -1;
        return true;
    }
    Zorvanta::ISamplerStorage* QuerySamplerStorage(void* user) override
    {
        ++storagesMade;
        return new FakeEngineStorage(*this, user);
    }
    void SetCallback(Zorvanta::SamplerStorageCallback cb) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        callback = cb;
        ++callbackSets;
    }
    void Report(int code, Zorvanta::ISamplerStorage* storage, unsigned a, unsigned b)
    {
        Zorvanta::SamplerStorageCallback cb;
        {
            std::lock_guard<std::mutex> lock(mutex);
            cb = callback;
        }
        if (cb)
            cb(code, storage, a, b);
    }

    // The banks by path; every storage of the factory serves them.
    std::map<std::string, FakeEngineBank> banks;
    std::atomic<int32_t> refs {1};
    std::atomic<int> storagesMade {0};
    std::atomic<int> storagesAlive {0};
    std::atomic<int> inits {0};
    std::atomic<int> callbackSets {0};
    std::string initPath;
    std::mutex mutex;
    Zorvanta::SamplerStorageCallback callback = nullptr;
    int pause = 0; // loading-thread pauses not yet ended
    // Program loads asked for, and those asked for while the loading threads were paused.
    int programsRequested = 0;
    int programsRequestedWhilePaused = 0;
    // Called on every bank opening, program request and item read of its storages.
    std::function<void()> onBankAccess;
};

inline FakeEngineStorage::FakeEngineStorage(FakeEngineFactory& factory, void* user)
    : m_factory(factory)
    , m_user(user)
{
    m_factory.AddRef();
    ++m_factory.storagesAlive;
}

inline FakeEngineStorage::~FakeEngineStorage()
{
    --m_factory.storagesAlive;
    m_factory.Release();
}

inline int32_t FakeEngineStorage::Release()
{
    const int32_t left = --refs;
    if (left == 0) {
        // The real storage hands a storage whose last reference goes on the audio thread
        // to its reaper; so does the fake, and the tests reap it (Reap).
        if (Zorvanta::IsAudioThread()) {
            releasedOnAudioThread = true;
            std::lock_guard<std::mutex> lock(sReapLock);
            sReaped.push_back(this);
            return left;
        }
        delete this;
    }
    return left;
}

inline bool FakeEngineStorage::OpenDataBase(const char* path, unsigned int, Zorvanta::IData** info)
{
    if (m_factory.onBankAccess)
        m_factory.onBankAccess();
    if (info)
        *info = nullptr;
    auto it = m_factory.banks.find(path ? path : "");
    if (it == m_factory.banks.end() || m_requested)
        return false;
    m_bank = &it->second;
    if (info)
        *info = new BytesData(BankInfo(m_bank->name.c_str()));
    return true;
}

// Ids: 1 the bank record, 2 the preset, 100 + n program n.
inline int FakeEngineStorage::EnumItems(int kind, unsigned int, Zorvanta::IData** items)
{
    if (items)
        *items = nullptr;
    if (!m_bank || !items)
        return 0;
    std::vector<Zorvanta::CatalogEntry> list;
    if (kind == Zorvanta::kEnumBanks)
        list.push_back(Entry("Bank", m_bank->bankNumber, 1));
    else if (kind == Zorvanta::kEnumPresets)
        list.push_back(Entry("Test", 0, 2));
    else if (kind == Zorvanta::kEnumPrograms)
        for (const FakeProgram& p : m_bank->programs)
            list.push_back(Entry(p.name.c_str(), p.number, 100u + static_cast<uint32_t>(p.number)));
    *items = new BytesData(ItemList(list));
    return static_cast<int>(list.size());
}

inline bool FakeEngineStorage::GetItemData(unsigned int id, Zorvanta::IData** data)
{
    if (m_factory.onBankAccess)
        m_factory.onBankAccess();
    *data = nullptr;
    if (!m_bank)
        return false;
    if (id == 2) {
        *data = new BytesData(m_bank->preset);
        return true;
    }
    for (const FakeProgram& p : m_bank->programs) {
        if (100u + static_cast<unsigned>(p.number) == id) {
            if (!p.params.empty())
                *data = new BytesData(p.params);
            return true;
        }
    }
    return false;
}

inline bool FakeEngineStorage::LoadProgram(int bankNumber, int programNumber, unsigned int)
{
    if (m_factory.onBankAccess)
        m_factory.onBankAccess();
    if (!m_bank || m_requested || bankNumber != m_bank->bankNumber)
        return false;
    for (const FakeProgram& p : m_bank->programs) {
        if (p.number != programNumber)
            continue;
        m_requested = true;
        {
            std::lock_guard<std::mutex> lock(m_factory.mutex);
            ++m_factory.programsRequested;
            if (m_factory.pause > 0)
                ++m_factory.programsRequestedWhilePaused;
        }
        m_programId = 100u + static_cast<unsigned>(p.number);
        for (const FakeRegion& r : p.regions) {
            Region region {r.lowKey, r.highKey, r.lowVelocity, r.highVelocity, {}};
            region.play.numLayers = static_cast<uint32_t>(std::min<size_t>(r.layers.size(), 4));
            region.play.holder = this;
            for (uint32_t i = 0; i < region.play.numLayers; ++i)
                region.play.layers[i] = r.layers[i];
            m_regions.push_back(region);
        }
        const unsigned total = static_cast<unsigned>(p.regions.size());
        for (unsigned i = 0; i < total; ++i)
            m_factory.Report(7, this, i + 1, total);
        m_factory.Report(6, this, 1, total);
        return true;
    }
    return false;
}

inline Zorvanta::PlayMe* FakeEngineStorage::QueryNote(unsigned int key, unsigned int velocity)
{
    for (Region& r : m_regions) {
        if (static_cast<int>(key) >= r.lowKey && static_cast<int>(key) <= r.highKey
            && static_cast<int>(velocity) >= r.lowVelocity && static_cast<int>(velocity) <= r.highVelocity) {
            AddRef();
            return &r.play;
        }
    }
    return nullptr;
}

// The bank-object functions over one fake factory per process slot.
struct FakeBankObjects {
    static inline FakeEngineFactory* slot = nullptr;
    static inline std::atomic<int> creates {0};
    static inline std::atomic<int> destroys {0};
    static inline std::atomic<bool> failCreate {false};
    // Banks every new factory starts with.
    static inline std::function<void(FakeEngineFactory&)> seed;
    static inline std::mutex mutex;

    static int Create()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++creates;
        if (failCreate)
            return 0;
        if (!slot) {
            slot = new FakeEngineFactory;
            if (seed)
                seed(*slot);
        }
        return 1;
    }
    static Zorvanta::ISamplerStorageFactory* Query()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (slot)
            slot->AddRef();
        return slot;
    }
    static void Destroy()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++destroys;
        if (slot)
            slot->Release();
        slot = nullptr;
    }
    static void Install()
    {
        creates = 0;
        destroys = 0;
        failCreate = false;
        Zorvanta::SamplerEngine::BankObjects functions;
        functions.create = &Create;
        functions.query = &Query;
        functions.destroy = &Destroy;
        Zorvanta::SamplerEngine::SetBankObjects(functions);
    }
};

// A 16-bit mono wave: `cycles` per ... a sine of hz at 44100 Hz, decaying when `decay`
// is above 0 (per second), `frames` long.
inline std::vector<std::uint8_t> ToneWave(double hz, int frames, double amplitude = 0.5)
{
    return MakeWave({16, false, 1}, frames,
        [=](int i, int) { return amplitude * std::sin(2 * std::numbers::pi * hz * i / 44100.0); });
}
inline std::vector<std::uint8_t> ConstantWave(int frames, double value)
{
    return MakeWave({16, false, 1}, frames, [=](int, int) { return value; });
}

// A layer over a wave the bank keeps, held whole in memory.
inline Zorvanta::_Layer WaveLayer(
    FakeEngineBank& bank, const std::vector<std::uint8_t>& wave, int rootKey = 60, std::uint32_t flags = 1)
{
    bank.disks.push_back(std::make_unique<FakeDisk>(wave, static_cast<std::uint32_t>(wave.size())));
    Zorvanta::_Layer l = MakeLayer({16, false, 1}, static_cast<int>(wave.size() / 2), bank.disks.back().get(),
        static_cast<std::uint32_t>(wave.size()));
    l.rootKey = static_cast<std::uint32_t>(rootKey);
    l.flags = flags;
    return l;
}

// One region over keys 0..127 with one layer of `wave`.
inline FakeEngineBank ToneBank(const std::vector<std::uint8_t>& wave)
{
    FakeEngineBank bank;
    FakeProgram program;
    FakeRegion region;
    region.layers.push_back(WaveLayer(bank, wave));
    program.regions.push_back(region);
    bank.programs.push_back(program);
    return bank;
}

// A sampler over the fake database with one bank file in its folder, set to 44100 Hz
// and `block` frames, resumed, and with the bank's instrument selected.
class SamplerRig {
public:
    static constexpr const char* kBankFile = "Kavel4_0AC44.zvn";

    explicit SamplerRig(
        FakeEngineBank bank, int voices = 64, int block = 256, bool select = true, int outputFormat = 0)
    {
        FakeBankObjects::Install();
        folder = kit.Path("banks") + "/";
        DiscoveryKit::Touch(folder + kBankFile);
        auto shared = std::make_shared<FakeEngineBank>(std::move(bank));
        const std::string path = folder + kBankFile;
        // Several rigs at once share the process's factory.
        if (FakeBankObjects::slot)
            FakeBankObjects::slot->banks.emplace(path, std::move(*shared));
        else
            FakeBankObjects::seed
                = [shared, path](FakeEngineFactory& f) { f.banks.emplace(path, std::move(*shared)); };
        sampler = std::make_unique<Zorvanta::Sampler>(1, folder.c_str(), outputFormat, voices, "Kavel4");
        sampler->SetSampleRate(44100.0f);
        sampler->SetBlockSize(block);
        if (select) {
            sampler->Resume();
            sampler->SetCurrentInstrument(0);
        }
    }
    ~SamplerRig()
    {
        sampler.reset();
        FakeEngineStorage::Reap();
        FakeBankObjects::seed = nullptr;
    }

    FakeEngineFactory* Factory() const { return FakeBankObjects::slot; }

    void Send(int status, int data1, int data2, int frame = 0)
    {
        const char msg[4]
            = {static_cast<char>(status), static_cast<char>(data1), static_cast<char>(data2), 0};
        sampler->ProcessEvent(msg, frame);
    }
    // Renders `frames` into one stereo pair (bus 0), replacing; returns left, right.
    std::vector<float> RenderLeft(int frames, std::vector<float>* right = nullptr)
    {
        std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
        float* outs[8] = {l.data(), r.data()};
        sampler->ProcessReplacing(outs, frames);
        if (right)
            *right = r;
        return l;
    }

    DiscoveryKit kit;
    std::string folder;
    std::unique_ptr<Zorvanta::Sampler> sampler;
};

} // namespace kvtest
