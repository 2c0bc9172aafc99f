// An installed bank file as found in the bank folder. Through a storage of its own: the
// file opened, its presets, banks, programs and keys listed, every listed item's data
// read, the first program loaded, every key and velocity looked up and a few notes played
// through the sampler's voices. Then, when the steering asks, through a whole sampler:
// the banks listed, the first instrument selected and loaded, and a few notes rendered.
// One sampler serves every input: made over the empty bank folder, it goes back to the
// snapshot it kept then after each input, so that no channel keeps the input's bank.
#include "SamplerKit.h"

#include "bankdb/SDB.h"
#include "base/ChunkData.h"
#include "sampler/Sampler.h"

#include <cstdio>
#include <vector>

using namespace Zorvanta;

namespace {

// The record ids of an item list ("ZVDF"/"LITM", one "ITEM" list per item with "IIID").
std::vector<uint32_t> ItemIds(IData* list)
{
    std::vector<uint32_t> ids;
    if (!list)
        return ids;
    static const uint32_t kZVDF = ChunkId("ZVDF");
    InputChunkData in(list);
    if (in.GetStatus() == ChunkData::kOk && in.SetListIds(1, &kZVDF) && in.Open(0)) {
        for (bool first = true; in.FindOpenList(ChunkId("ITEM"), first) && ids.size() < 64; first = false) {
            uint32_t id = 0;
            if (in.FindGetItem(ChunkId("IIID"), id))
                ids.push_back(id);
            in.Close();
        }
    }
    list->Release();
    return ids;
}

std::vector<uint32_t> List(ISamplerStorage& storage, int kind, uint32_t parent)
{
    IData* items = nullptr;
    storage.EnumItems(kind, parent, &items);
    return ItemIds(items);
}

void ReadData(ISamplerStorage& storage, const std::vector<uint32_t>& ids)
{
    for (uint32_t id : ids) {
        IData* data = nullptr;
        storage.GetItemData(id, &data);
        if (data)
            data->Release();
    }
}

// The storage when it opened the file (the caller releases it), else null.
ISamplerStorage* ThroughStorage(const std::string& path)
{
    ISamplerStorageFactory* factory = kvfuzz::Factory();
    if (!factory)
        return nullptr;
    ISamplerStorage* storage = factory->QuerySamplerStorage(nullptr);
    factory->Release();
    if (!storage)
        return nullptr;
    IData* info = nullptr;
    const bool opened = storage->OpenDataBase(path.c_str(), ChunkId("WVEU"), &info);
    if (opened) {
        if (info)
            info->Release();
        ReadData(*storage, List(*storage, kEnumPresets, kSDBNone));
        const std::vector<uint32_t> banks = List(*storage, kEnumBanks, kSDBNone);
        ReadData(*storage, banks);
        uint32_t firstProgram = kSDBNone;
        for (uint32_t bank : banks) {
            const std::vector<uint32_t> programs = List(*storage, kEnumPrograms, bank);
            ReadData(*storage, programs);
            for (uint32_t program : programs) {
                if (firstProgram == kSDBNone)
                    firstProgram = program;
                ReadData(*storage, List(*storage, kEnumKeys, program));
            }
        }
        const int mark = kvfuzz::gLoadsEnded.load();
        if (firstProgram != kSDBNone && storage->LoadProgram(firstProgram, 0)) {
            kvfuzz::WaitForLoads(mark, 1);
            for (unsigned key = 0; key < 260; key += 3) {
                for (unsigned velocity : {0u, 1u, 64u, 127u, 200u}) {
                    if (PlayMe* play = storage->QueryNote(key, velocity))
                        play->holder->Release();
                }
            }
            static kvfuzz::Voices voices;
            for (int key : {0, 40, 64, 127})
                for (int velocity : {1, 100, 127})
                    voices.PlayNote(*storage, key, velocity, 3);
        }
    }
    if (!opened) {
        storage->Release();
        return nullptr;
    }
    return storage;
}

// The run's sampler and what it held when it was new (made before the first input's
// file is in the folder). Never destroyed: its storages outlive the last input.
struct SamplerWorld {
    SamplerWorld()
    {
        if (ISamplerStorageFactory* factory = kvfuzz::Factory())
            factory->Release();
        run = new kvfuzz::SamplerRun;
        if (run->engine) {
            fresh = new Sampler::Snapshot;
            static_cast<Sampler&>(*run->engine).KeepSnapshot(*fresh);
        }
    }
    kvfuzz::SamplerRun* run;
    Sampler::Snapshot* fresh = nullptr;
};

SamplerWorld& World()
{
    static SamplerWorld world;
    return world;
}

void ThroughSampler(std::string_view steering)
{
    SamplerWorld& world = World();
    if (!world.fresh)
        return;
    kvfuzz::SamplerRun& run = *world.run;
    run.guitar->ForceEnumInstruments(); // the folder holds a new file
    // Most inputs are damaged banks that start no load: a short wait, not the usual.
    if (run.SelectFirst(std::chrono::milliseconds(30))) {
        kvfuzz::Reader notes(reinterpret_cast<const uint8_t*>(steering.data()) + 1, steering.size() - 1);
        run.Play(notes, 12);
    }
    static_cast<Sampler&>(*run.engine).RestoreSnapshot(*world.fresh);
    // The folder as it was for the snapshot, listed again: the input's bank list is let
    // go of within the input, as everything else it made.
    std::remove((kvfuzz::BankFolder() + kvfuzz::kBankFile).c_str());
    run.guitar->ForceEnumInstruments();
}

} // namespace

// Present only when libFuzzer drives the target.
extern "C" __attribute__((weak)) size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// Under libFuzzer, the entropic schedule keeps only its usual hundred rarest features
// once the most frequent of them has been seen 32 times, not 255: every run here reaches
// some 14,000 features (the rendering's), and searching a longer rare-feature list for
// each of them cost more than the input itself in a short run, for no more coverage.
// Put first on the command line, so that a flag given there still wins.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (!LLVMFuzzerMutate || *argc < 1)
        return 0;
    static std::vector<char*> args;
    static char flag[] = "-entropic_feature_frequency_threshold=32";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, flag);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World();
    kvfuzz::Reader input(data, size);
    // The first byte steers the notes; the rest is the file.
    const std::string_view steering = input.Short();
    const std::string_view file = input.Rest();
    const std::string path = kvfuzz::BankFolder() + kvfuzz::kBankFile;
    kvfuzz::WriteScratch(std::string("banks/") + kvfuzz::kBankFile, file.data(), file.size());

    ISamplerStorage* const storage = ThroughStorage(path);
    // The sampler's own load waits out its preset's loading pause, so it plays only when
    // the steering asks for it. Its bank list opens the file as the storage did, so a file
    // the storage refused gives it no instrument. The storage stays open meanwhile: the
    // sampler's bank list and channels then take the bank the pool holds (the same bytes,
    // read once) instead of opening the file twice more.
    if (storage && !steering.empty() && (steering[0] & 7) == 7)
        ThroughSampler(steering);
    if (storage)
        storage->Release();
    // Storages whose last holder was a voice are destroyed by the reaper: waited for, so
    // that the input frees what it made before it returns (else every such input is run
    // again to look for leaks).
    static ISamplerStorageFactory* const factory = kvfuzz::Factory(); // kept to the end
    if (factory)
        kvfuzz::WaitForBanksClosed(*factory, std::chrono::milliseconds(200));
    return 0;
}
