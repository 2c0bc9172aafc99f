/*
 * Tests sampler storages against small bank files written by the fixture: factory settings,
 * listing, program loading, note lookup and block access. A storage opens a bank, is asked for one
 * program and loads it in the background, so a test waits for the end of the load before it
 * queries notes. Reports collects what the storages announce, by code: 7 for a step of a load, 6
 * for its end, 4 for a changed bank count and -1 for a region left out. A note that is found holds
 * its storage until note->holder is released.
 */
#include "bankdb/SamplerStg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "BankKit.h"
#include "StorageKit.h"
#include "StorageWorld.h"
#include "bankdb/MainObjects.h"

using namespace Zorvanta;
using namespace kvtest;

namespace {

// The count of an interface's references, read by adding and dropping one.
int32_t RefsOf(IRefCounter* object)
{
    // AddRef returns the new count, so one less is the count before this call; the value only
    // means something while no other thread adds or drops references.
    int32_t n = object->AddRef() - 1;
    object->Release();
    return n;
}

// Samples told apart by their root keys.
std::vector<FixSample> SamplesWithRoots(std::initializer_list<uint32_t> roots, uint32_t frames = 64)
{
    std::vector<FixSample> out;
    uint32_t seed = 1;
    for (uint32_t root : roots) {
        FixSample s;
        s.name = "S" + std::to_string(root);
        s.rootKey = root;
        s.wave = RampWave(frames, seed++);
        out.push_back(s);
    }
    return out;
}

// One bank, one program with the given regions.
FixBankFile ProgramBank(std::vector<FixRegion> regions, std::vector<FixSample> samples)
{
    // Only the regions and samples of the minimal bank are replaced; a layer names its sample by
    // index into samples, so the two lists must fit together.
    FixBankFile f = MinimalBank(64);
    f.banks[0].programs[0].regions = std::move(regions);
    f.samples = std::move(samples);
    return f;
}

// Owns the directory, the world with its factory, and one reference to each storage made through
// New. Members are destroyed in reverse order, so world goes before the directory that holds the
// bank files.
class Storage : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (ISamplerStorage* s : storages)
            s->Release();
        storages.clear();
        // The storages go first, then the world's own hold; only after both can the live count be
        // expected to be zero.
        world.GiveUp();
        EXPECT_EQ(CSamplerStgFactory::GetLiveCount(), 0) << "the objects outlived their last holder";
    }
    ISamplerStorage* New()
    {
        ISamplerStorage* s = world.NewStorage(this);
        if (s)
            storages.push_back(s);
        return s;
    }
    std::string Write(const FixBankFile& f, const std::string& name = "bank.zvn")
    {
        return WriteFixture(dir, name, f);
    }

    TempDir dir;
    StorageWorld world;
    std::vector<ISamplerStorage*> storages;
    HeldData items;
};

// Factory

TEST_F(Storage, FactorySettingsFollowTheirTable)
{
    ISamplerStorageFactory* f = world.factory;
    ASSERT_TRUE(world.initialised);
    // Rows run in order against one factory, so a refused row shows the value left by an earlier
    // one: id 9 stays at 30 through 0 and 3601, then takes 3600 and 1, the ends of its range. An
    // empty after means the value read back is not compared.
    const struct {
        int id;
        unsigned value;
        bool accepted;
        std::optional<unsigned> after;
    } cases[] = {
        {0, 0, false, 4u},
        {0, 2, true, 2u},
        {7, 0, true, 0u},
        {7, 5, true, 5u},
        {9, 0, false, 30u},
        {9, 3601, false, 30u},
        {9, 3600, true, 3600u},
        {9, 1, true, 1u},
        {10, 0, false, 4u},
        {10, 5, false, 4u},
        {10, 2, true, 2u},
        {1, 1, false, {}},
        {2, 1, false, {}},
        {3, 1, false, {}},
        {4, 1, false, {}},
        {5, 1, false, 0u},
        {6, 1, false, 0u},
        {11, 1, false, 0u},
        {12, 1, false, 0u},
        {-1, 1, false, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "id " << c.id << " value " << c.value);
        EXPECT_EQ(f->SetParameter(c.id, c.value), c.accepted);
        if (c.after) {
            EXPECT_EQ(f->GetParameter(c.id), *c.after);
        }
    }
    EXPECT_EQ(f->GetParameter(kStgOpenedBanks), 0u);
    EXPECT_EQ(f->GetParameter(kStgOpenedSamples), 0u);
}

// Setting 0 pauses, setting 1 or 7 resumes, and reading gives 1 while loading may run. Pauses are
// counted: after two, the first resume still reads 0 and the second reads 1. The early resume must
// not count in advance, or a single later one would be enough.
TEST_F(Storage, TwoPausesNeedTwoResumesAndAResumeWithoutAPauseChangesNothing)
{
    ISamplerStorageFactory* f = world.factory;
    EXPECT_EQ(f->GetParameter(kStgLoadingPause), 1u);
    EXPECT_TRUE(f->SetParameter(kStgLoadingPause, 1));
    EXPECT_EQ(f->GetParameter(kStgLoadingPause), 1u);
    f->SetParameter(kStgLoadingPause, 0);
    f->SetParameter(kStgLoadingPause, 0);
    EXPECT_EQ(f->GetParameter(kStgLoadingPause), 0u);
    f->SetParameter(kStgLoadingPause, 1);
    EXPECT_EQ(f->GetParameter(kStgLoadingPause), 0u);
    f->SetParameter(kStgLoadingPause, 7);
    EXPECT_EQ(f->GetParameter(kStgLoadingPause), 1u);
}

// Opening and listing

TEST_F(Storage, OpeningGivesTheBankDescriptionAndReportsTheBankCountWhenItChanges)
{
    std::string path = Write(TwoBankFile());
    ISamplerStorage* a = New();
    ISamplerStorage* b = New();
    EXPECT_TRUE(a->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, items.out()));
    EXPECT_EQ(BankName(items.data), "Electric Test");
    EXPECT_TRUE(b->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, nullptr));
    EXPECT_EQ(world.factory->GetParameter(kStgOpenedBanks), 1u) << "one opened bank, shared";
    b->CloseDataBase();
    a->CloseDataBase();
    auto reports = Reports::Get().All();
    // Only changes are reported: b opens a bank that is already open and closes it while a still
    // holds it, so neither shows up. Each entry gives the new count, then the old, as {1, 0} and
    // {0, 1}.
    std::vector<std::tuple<ISamplerStorage*, unsigned, unsigned>> fours;
    for (const Report& r : reports) {
        if (r.code == 4)
            fours.emplace_back(r.storage, r.a, r.b);
    }
    EXPECT_EQ(fours, (decltype(fours) {{a, 1, 0}, {a, 0, 1}}));

    // A failed open has to clear what items already held, so the caller cannot mistake the old
    // description for a new one.
    EXPECT_FALSE(a->OpenDataBase(dir.file("missing.zvn").c_str(), StorageWorld::kInstalledTag, items.out()));
    EXPECT_EQ(items.data, nullptr);
    EXPECT_EQ(a->EnumItems(kEnumBanks, 0, items.out()), 0);
    EXPECT_EQ(items.data, nullptr);
}

TEST_F(Storage, EachBankRecordListsItsOwnProgramsAfterTheOtherWasListed)
{
    // Listing bank A's programs first used to hand them out for bank B as well.
    std::string path = Write(TwoBankFile());
    ISamplerStorage* a = New();
    ISamplerStorage* b = New();
    ASSERT_TRUE(a->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, nullptr));
    ASSERT_TRUE(b->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, nullptr));
    // The third field is the record id that other calls take: 3 lists the keys of Nylon Open
    // below, and LoadProgram accepts 12 for Steel Open.
    const std::vector<ParsedItem> nylon {{"Nylon Open", 0, 3, 0}, {"Nylon Mute", 1, 8, 0}};
    const std::vector<ParsedItem> steel {{"Steel Open", 0, 12, 0}, {"Steel Mute", 1, 15, 1}};
    EXPECT_EQ(a->EnumItems(kEnumPrograms, 2, items.out()), 2);
    EXPECT_EQ(ParseItems(items.data), nylon);
    EXPECT_EQ(a->EnumItems(kEnumPrograms, 11, items.out()), 2);
    EXPECT_EQ(ParseItems(items.data), steel);
    EXPECT_EQ(b->EnumItems(kEnumPrograms, 11, items.out()), 2) << "another storage of the same bank";
    EXPECT_EQ(ParseItems(items.data), steel);
    EXPECT_EQ(b->EnumItems(kEnumPrograms, 2, items.out()), 2);
    EXPECT_EQ(ParseItems(items.data), nylon);
    EXPECT_EQ(a->EnumItems(kEnumKeys, 3, items.out()), 2);
    EXPECT_EQ(ParseItems(items.data), (std::vector<ParsedItem> {{"A", 40, 4, 1}, {"B", 51, 6, 1}}));
}

TEST_F(Storage, PresetAndBankListsAreMadeOncePerBankAndShared)
{
    std::string path = Write(TwoBankFile());
    ISamplerStorage* a = New();
    ISamplerStorage* b = New();
    ASSERT_TRUE(a->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, nullptr));
    ASSERT_TRUE(b->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, nullptr));
    for (int kind : {kEnumPresets, kEnumBanks}) {
        SCOPED_TRACE(kind);
        HeldData first, second;
        EXPECT_EQ(a->EnumItems(kind, 0, first.out()), 2);
        // The parent id plays no part for these kinds: 99 gives the same shared object as 0.
        EXPECT_EQ(b->EnumItems(kind, 99, second.out()), 2);
        EXPECT_EQ(first.data, second.data);
        EXPECT_EQ(RefsOf(first.data), 3) << "the bank's and the two callers'";
    }
    HeldData presets;
    a->EnumItems(kEnumPresets, 0, presets.out());
    EXPECT_EQ(ParseItems(presets.data), (std::vector<ParsedItem> {{"Clean", 5, 19, 0}, {"Warm", 6, 20, 0}}));
    EXPECT_EQ(a->EnumItems(kEnumBanks, 0, nullptr), 2) << "the count alone";
}

TEST_F(Storage, ItemDataCopiesARecordsParameterBytes)
{
    FixBankFile f = TwoBankFile();
    f.presets[0].tree = "preset-tree";
    std::string path = Write(f);
    ISamplerStorage* s = New();
    EXPECT_FALSE(s->GetItemData(19, items.out())) << "no bank open";
    ASSERT_TRUE(s->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, nullptr));
    EXPECT_TRUE(s->GetItemData(19, items.out()));
    EXPECT_EQ(Bytes(items.data), "preset-tree");
    EXPECT_FALSE(s->GetItemData(12345, items.out()));
    // Writing is refused even for record 19, which was just read.
    EXPECT_FALSE(s->SetItemData(19, 0, nullptr));
}

// Program loading

TEST_F(Storage, TheRegionIsChosenByKeyRangeAndVelocityAndTheHighKeyIsRespected)
{
    std::string path
        = Write(ProgramBank({Region("Wide", 0, 10, 1, 63, 1, 0), Region("Narrow", 5, 6, 1, 127, 1, 1),
                                Region("Soft", 20, 30, 1, 63, 1, 2), Region("Hard", 20, 30, 64, 127, 1, 3)},
            SamplesWithRoots({1, 2, 3, 4})));
    ISamplerStorage* s = New();
    ASSERT_EQ(world.Load(s, path), 1);
    // The storage's count before any lookup: a miss must leave it alone and a hit must add exactly
    // one, which the caller gives back through holder.
    const int32_t refs = RefsOf(s);
    // Key 5 lies in two regions. At velocity 10 both fit and the first listed wins, giving root 1;
    // at 100 the wide region drops out and the narrow one gives 2. Velocities 63 and 64 test the
    // edge between soft and hard, and keys or velocities far out of range must simply miss.
    const struct {
        unsigned key, velocity;
        uint32_t root; // 0: none
    } cases[] = {
        {8, 10, 1},
        {8, 100, 0}, // the wide region's velocity misses; the narrow one does not hold key 8
        {5, 100, 2},
        {5, 10, 1},
        {6, 127, 2},
        {25, 63, 3},
        {25, 64, 4},
        {25, 0, 0},
        {15, 64, 0},
        {256, 64, 0},
        {0xFFFFFFFFu, 64, 0},
        {25, 0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " velocity " << c.velocity);
        PlayMe* note = s->QueryNote(c.key, c.velocity);
        if (c.root == 0) {
            EXPECT_EQ(note, nullptr);
            EXPECT_EQ(RefsOf(s), refs);
            continue;
        }
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->numLayers, 1u);
        EXPECT_EQ(note->layers[0].rootKey, c.root);
        EXPECT_EQ(note->holder, s);
        EXPECT_EQ(RefsOf(s), refs + 1);
        note->holder->Release();
    }
}

TEST_F(Storage, ALayerCarriesItsSampleRegionAndLayerValues)
{
    FixBankFile f = RichBank();
    FixRegion& r = f.banks[0].programs[0].regions[0];
    // These three numbers come back from the region's parameters as stringNumber, rif1 and rif2.
    r.params = RegionStringParams(3, 11, 12);
    FixLayer& l = r.layers[0];
    l.gain = 262144000; // with the sample's -100: ten times, a little less
    l.timeMs = 100000; // too long for 32-bit arithmetic at 44100 Hz
    f.samples[0].fineTune = -7;
    f.samples[0].rootKey = 57;
    std::string path = Write(f);
    ISamplerStorage* s = New();
    ASSERT_TRUE(s->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, nullptr));
    ASSERT_TRUE(s->LoadProgram(3, 12, 0));
    // The program loads in the background, so the note is looked up only once report 6 has come
    // for this storage.
    ASSERT_TRUE(Reports::Get().WaitFor(6, s));
    PlayMe* note = s->QueryNote(60, 50);
    ASSERT_NE(note, nullptr);
    const _Layer& L = note->layers[0];
    EXPECT_EQ(L.sampleRate, 44100u);
    EXPECT_EQ(L.format, 16u);
    EXPECT_EQ(L.channels, 1u);
    EXPECT_EQ(L.frames, 64u);
    EXPECT_EQ(L.rootKey, 57u);
    EXPECT_EQ(L.flags, 0u);
    EXPECT_EQ(L.pan, 20u);
    EXPECT_EQ(L.fineTune, -7);
    // The layer's and the sample's gains are added before the power is taken: 262144000 alone
    // would give a factor of ten, and the -100 brings it just below.
    EXPECT_DOUBLE_EQ(L.gain, std::pow(10.0, (262144000.0 - 100.0) / 262144000.0));
    // 100,000 ms times 44,100 is 4,410,000,000, past the 32-bit limit of 4,294,967,295; only a
    // wider product divided by 1000 gives 4,410,000.
    EXPECT_EQ(L.timeFrames, 4410000u);
    EXPECT_EQ(L.blockBytes, 128u) << "a whole sample's block is its wave";
    ASSERT_NE(L.envelope, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(L.envelope) + 4, 13), "env-of-layer!");
    EXPECT_EQ(L.stringNumber, 3u);
    EXPECT_EQ(L.rif1, 11u);
    EXPECT_EQ(L.rif2, 12u);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(L.sampleParams), L.sampleParamsLength), "sample-params");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(L.regionParams), L.regionParamsLength), r.params);
    ASSERT_EQ(L.loopCount, 2u);
    EXPECT_EQ(L.loops[1].start, 10u);
    EXPECT_EQ(L.loops[1].playCount, 3u);
    EXPECT_EQ(s->GetItemID(kEnumBanks), 2u);
    EXPECT_EQ(s->GetItemID(kEnumPrograms), 3u);
    // Loading selects a bank and a program but no key, so the key id stays unset.
    EXPECT_EQ(s->GetItemID(kEnumKeys), kSDBNone);
    note->holder->Release();
}

TEST_F(Storage, ALayerWithoutAnEnvelopeTakesTheSamplesAndStringValuesDefaultToZero)
{
    FixBankFile f = RichBank();
    // With the layer's envelope gone the sample's has to take its place, and without string
    // parameters in the region the numbers come out as 0.
    f.banks[0].programs[0].regions[0].layers[0].envelope.clear();
    std::string path = Write(f);
    ISamplerStorage* s = New();
    ASSERT_TRUE(s->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, nullptr));
    ASSERT_TRUE(s->LoadProgram(3, 12, 0));
    ASSERT_TRUE(Reports::Get().WaitFor(6, s));
    PlayMe* note = s->QueryNote(60, 50);
    ASSERT_NE(note, nullptr);
    ASSERT_NE(note->layers[0].envelope, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(note->layers[0].envelope) + 4, 13), "env-of-sample");
    EXPECT_EQ(note->layers[0].stringNumber, 0u);
    EXPECT_EQ(note->layers[0].rif1, 0u);
    note->holder->Release();
}

TEST_F(Storage, WholeAndStreamedSamplesServeTheirBlocks)
{
    // 30,000 frames of 16-bit mono: 60,000 bytes, three blocks when streamed.
    const uint32_t frames = 30000;
    // The first pass holds the whole wave in one block, the second cuts it into stream blocks.
    // Each pass writes its own bank file, because the fixture still holds the first storage and
    // its bank.
    for (unsigned fullMemory : {1u, 0u}) {
        SCOPED_TRACE(fullMemory);
        world.factory->SetParameter(kStgFullMemoryMode, fullMemory);
        FixBankFile f = MinimalBank(64);
        f.samples[0].wave = RampWave(frames, 7);
        std::string path = Write(f, "bank" + std::to_string(fullMemory) + ".zvn");
        ISamplerStorage* s = New();
        ASSERT_EQ(world.Load(s, path), 1);
        PlayMe* note = s->QueryNote(60, 100);
        ASSERT_NE(note, nullptr);
        const _Layer& L = note->layers[0];
        EXPECT_EQ(L.blockBytes, fullMemory ? frames * 2 : kStreamBlockBytes);
        const uint32_t blocks = fullMemory ? 1 : 3;
        for (uint32_t k = 0; k < blocks; ++k) {
            SCOPED_TRACE(k);
            int ready = -1;
            void* handle = L.sample->OrderBuffer(k, &ready);
            ASSERT_NE(handle, nullptr);
            const std::atomic<uint32_t>* status = nullptr;
            const uint8_t* data = nullptr;
            // A streamed block may still be on its way, so this polls. A block acquired but not
            // ready is released and ordered again, which pairs each acquire with a release; the
            // last, successful one is released after the comparison.
            ASSERT_TRUE(Eventually([&] {
                if (data) {
                    L.sample->ReleaseBuffer(handle);
                    handle = L.sample->OrderBuffer(k, &ready);
                }
                data = L.sample->AcquireBuffer(handle, &status);
                // The acquire load keeps the reads in memcmp from moving ahead of the status
                // check.
                return data && status->load(std::memory_order_acquire) == kBlockReady;
            }));
            const uint32_t offset = fullMemory ? 0 : k * kStreamBlockBytes;
            // The last streamed block is short: it holds what is left of the 60,000 bytes after
            // two full blocks.
            const uint32_t n = fullMemory ? frames * 2 : std::min(kStreamBlockBytes, frames * 2 - offset);
            EXPECT_EQ(std::memcmp(data, f.samples[0].wave.data() + offset, n), 0);
            L.sample->ReleaseBuffer(handle);
        }
        note->holder->Release();
    }
}

TEST_F(Storage, ARegionWithFiveLayersLoadsTheFirstFour)
{
    FixRegion region = Region("Five", 0, 127);
    region.layers.clear();
    for (int i = 0; i < 5; ++i) {
        FixLayer l;
        // Layer i uses sample i, whose root key is i + 1, so the root keys show which layers were
        // kept.
        l.sample = i;
        region.layers.push_back(l);
    }
    std::string path = Write(ProgramBank({region}, SamplesWithRoots({1, 2, 3, 4, 5})));
    ISamplerStorage* s = New();
    ASSERT_EQ(world.Load(s, path), 1);
    PlayMe* note = s->QueryNote(60, 100);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(note->numLayers, 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(note->layers[i].rootKey, i + 1);
    // The fifth sample must not even be opened, or the count would be 5.
    EXPECT_EQ(world.factory->GetParameter(kStgOpenedSamples), 4u);
    note->holder->Release();
}

TEST_F(Storage, RegionsWithoutPlayableLayersAreLeftOutAndReported)
{
    FixRegion missingSample = Region("Missing", 50, 59);
    // An index of -1 names no sample, so the layer exists but cannot be played.
    missingSample.layers[0].sample = -1;
    std::string path = Write(ProgramBank(
        {Region("Empty", 40, 49, 1, 127, 0), missingSample, Region("Good", 60, 70)}, SamplesWithRoots({9})));
    ISamplerStorage* s = New();
    ASSERT_EQ(world.Load(s, path), 1);
    EXPECT_EQ(Reports::Get().Of(6, s).back().b, 1u) << "one region added";
    EXPECT_EQ(Reports::Get().Of(-1, s).size(), 2u);
    // Steps count the regions gone through, not those added: all three advance the count though
    // only one region is kept.
    std::vector<std::pair<unsigned, unsigned>> steps;
    for (const Report& r : Reports::Get().Of(7, s))
        steps.emplace_back(r.a, r.b);
    EXPECT_EQ(steps, (std::vector<std::pair<unsigned, unsigned>> {{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(s->QueryNote(45, 100), nullptr);
    EXPECT_EQ(s->QueryNote(55, 100), nullptr);
    PlayMe* note = s->QueryNote(65, 100);
    ASSERT_NE(note, nullptr);
    note->holder->Release();
}

// Regions that exist but give nothing still end as a finished load with 0 added, unlike a program
// with no region at all, which fails.
TEST_F(Storage, AProgramWhoseRegionsAllLackLayersEndsLoadedWithAnEmptyTable)
{
    std::string path
        = Write(ProgramBank({Region("E1", 0, 60, 1, 127, 0), Region("E2", 61, 127, 1, 127, 0)}, {}));
    ISamplerStorage* s = New();
    ASSERT_EQ(world.Load(s, path), 1);
    EXPECT_EQ(Reports::Get().Of(6, s).back().b, 0u);
    EXPECT_EQ(static_cast<CSamplerStg*>(s)->GetState(), kStgLoaded);
    EXPECT_EQ(static_cast<CSamplerStg*>(s)->GetRegions().GetCount(), 0);
    EXPECT_EQ(s->QueryNote(60, 100), nullptr);
}

TEST_F(Storage, TwoRegionsSharingOneRecordIdNoLongerKeepTheLoadSteppingForEver)
{
    // The records tell where each region's header lies, so the second region's id can be
    // overwritten in the finished bytes.
    std::vector<FixRecord> records;
    const std::string bytes = WriteBank(
        ProgramBank({Region("First", 40, 49), Region("Second", 60, 70)}, SamplesWithRoots({9})), &records);
    std::vector<uint32_t> regionHeaders;
    for (const FixRecord& r : records)
        if (r.type == kSDBRegion)
            regionHeaders.push_back(r.headerOffset);
    ASSERT_EQ(regionHeaders.size(), 2u);
    std::string damaged = bytes;
    PokeU32(damaged, regionHeaders[1] + 2, PeekU32(bytes, regionHeaders[0] + 2)); // the record id
    const std::string path = dir.file("shared-id.zvn");
    WriteFileBytes(path, damaged);

    ISamplerStorage* s = New();
    ASSERT_EQ(world.Load(s, path), 1);
    std::vector<std::pair<unsigned, unsigned>> steps;
    for (const Report& r : Reports::Get().Of(7, s))
        steps.emplace_back(r.a, r.b);
    // Two regions must take two steps even though their ids no longer tell them apart.
    EXPECT_EQ(steps, (std::vector<std::pair<unsigned, unsigned>> {{1, 2}, {2, 2}}));
    PlayMe* note = s->QueryNote(45, 100);
    ASSERT_NE(note, nullptr);
    note->holder->Release();
}

TEST_F(Storage, AProgramWithoutRegionsFailsAtItsFirstStep)
{
    std::string path = Write(ProgramBank({}, SamplesWithRoots({1})));
    ISamplerStorage* s = New();
    EXPECT_EQ(world.Load(s, path), 0);
    EXPECT_EQ(static_cast<CSamplerStg*>(s)->GetState(), kStgFailed);
    // After the failed load no program counts as selected, and no step was reported.
    EXPECT_EQ(s->GetItemID(kEnumPrograms), kSDBNone);
    EXPECT_TRUE(Reports::Get().Of(7, s).empty());
}

TEST_F(Storage, ALoadIsRequestedOnceFromANewStorageOfAProgramTheBankHas)
{
    std::string path = Write(TwoBankFile());
    ISamplerStorage* s = New();
    EXPECT_FALSE(s->LoadProgram(0, 0, 0)) << "no bank open";
    ASSERT_TRUE(s->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, nullptr));
    EXPECT_FALSE(s->LoadProgram(-1, 0, 0));
    EXPECT_FALSE(s->LoadProgram(0, -1, 0));
    EXPECT_FALSE(s->LoadProgram(7, 0, 0));
    EXPECT_FALSE(s->LoadProgram(kSDBNone, 0));
    EXPECT_FALSE(s->LoadProgram(4u, 0)) << "a region is no program";
    // The refusals above must not use up the storage's single load.
    EXPECT_TRUE(s->LoadProgram(12u, 0));
    EXPECT_FALSE(s->LoadProgram(1, 0, 0)) << "one load per storage";
    EXPECT_FALSE(s->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, nullptr))
        << "its layers keep the bank's samples";
    ASSERT_TRUE(Reports::Get().WaitFor(6, s));
    // Closing after the load does not let go of the bank: the loaded layers still use its samples,
    // so the opened count stays 1.
    s->CloseDataBase();
    EXPECT_EQ(world.factory->GetParameter(kStgOpenedBanks), 1u);
    PlayMe* note = s->QueryNote(40, 100);
    ASSERT_NE(note, nullptr) << "the loaded program still plays";
    note->holder->Release();
}

TEST_F(Storage, DestroyingAStorageDuringItsLoadReportsTheAbandonedLoadOnceAndStepsNoMore)
{
    std::vector<FixRegion> regions;
    for (int i = 0; i < 8; ++i)
        regions.push_back(Region("R" + std::to_string(i), i * 10, i * 10 + 9));
    std::string path = Write(ProgramBank(regions, SamplesWithRoots({1})));
    // Made through world, not New, because the test drops the last reference itself and TearDown
    // would release it a second time.
    ISamplerStorage* s = world.NewStorage();
    ISamplerStorageFactory* factory = world.factory;
    // The first step pauses loading, so the load is still under way when the storage goes.
    Reports::Get().SetHook([factory, s](const Report& r) {
        // Acts only on this storage's first step, so the other seven regions are still waiting
        // when the load is paused.
        if (r.code == 7 && r.storage == s && r.a == 1)
            factory->SetParameter(kStgLoadingPause, 0);
    });
    ASSERT_TRUE(s->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, nullptr));
    ASSERT_TRUE(s->LoadProgram(0, 0, 0));
    ASSERT_TRUE(Reports::Get().WaitFor(7, s));
    // This ends the storage, and the abandoned load must be reported by the time the call returns,
    // as nothing below waits for it.
    s->Release();
    factory->SetParameter(kStgLoadingPause, 1);
    auto sixes = Reports::Get().Of(6, s);
    ASSERT_EQ(sixes.size(), 1u);
    EXPECT_EQ(sixes[0].a, kLoadAbandoned);
    // Of eight regions one was done, so b counts the 7 left over.
    EXPECT_EQ(sixes[0].b, 7u);
    EXPECT_EQ(Reports::Get().Of(7, s).size(), 1u);
    EXPECT_EQ(factory->GetParameter(kStgOpenedBanks), 0u);
    EXPECT_EQ(factory->GetParameter(kStgOpenedSamples), 0u);
    // Loading is allowed again, so this pause gives a step left behind the time to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Reports::Get().Of(7, s).size(), 1u);
}

TEST_F(Storage, ALoadRequestedWhileLoadingIsPausedStartsOnResume)
{
    std::string path = Write(TwoBankFile());
    world.factory->SetParameter(kStgLoadingPause, 0);
    ISamplerStorage* s = New();
    ASSERT_TRUE(s->OpenDataBase(path.c_str(), StorageWorld::kInstalledTag, nullptr));
    ASSERT_TRUE(s->LoadProgram(1, 0, 0));
    // No step may be reported while paused; the sleep gives a load that started too early time to
    // be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(Reports::Get().Of(7, s).empty());
    world.factory->SetParameter(kStgLoadingPause, 1);
    ASSERT_TRUE(Reports::Get().WaitFor(6, s));
    EXPECT_EQ(Reports::Get().Of(6, s).back().a, kLoadDone);
}

} // namespace
