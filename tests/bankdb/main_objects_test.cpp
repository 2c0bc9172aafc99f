/*
 * Checks the life of the process-wide bank objects through their exports, from creation to the
 * exit of a process that never gives them up. The order a sampler keeps is: create the objects,
 * query the factory, set its parameters, start it with Init, and only then ask for storages. Going
 * down, notes and storages are released first, then the factory, and then the objects are
 * destroyed. The count of live factories shows whether a set has really gone. As the objects are
 * shared by the whole process, a test has to leave none behind for the next one.
 */
#include "bankdb/MainObjects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "BankKit.h"
#include "StorageKit.h"
#include "StorageWorld.h"
#include "bankdb/SamplerStg.h"

using namespace Zorvanta;
using namespace kvtest;

namespace {

constexpr unsigned kWVEU = StorageWorld::kInstalledTag;

TEST(MainObjects, CreatingTwiceMakesOneSetAndQueryingAfterDestructionGivesNull)
{
    // Holds only while no earlier test has left its objects alive.
    EXPECT_EQ(QuerySamplerStorageFactory(), nullptr);
    EXPECT_EQ(CreateMainObjects(), 1);
    EXPECT_EQ(CreateMainObjects(), 1);
    ISamplerStorageFactory* a = QuerySamplerStorageFactory();
    ISamplerStorageFactory* b = QuerySamplerStorageFactory();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(CSamplerStgFactory::GetLiveCount(), 1);
    // Each query handed out a reference of its own to the same factory, so each is released.
    a->Release();
    b->Release();
    // One call ends the set although it was created twice: creations are not counted.
    DestroyMainObjects();
    EXPECT_EQ(QuerySamplerStorageFactory(), nullptr);
    EXPECT_EQ(CSamplerStgFactory::GetLiveCount(), 0);
    // With nothing left to destroy, a further call does nothing.
    DestroyMainObjects();
}

TEST(MainObjects, StoragesComeOnlyAfterTheFactoryStartedAndItStartsOnce)
{
    ASSERT_EQ(CreateMainObjects(), 1);
    ISamplerStorageFactory* f = QuerySamplerStorageFactory();
    EXPECT_EQ(f->GetParameter(kStgMemoryLimitMB), kDefaultMemLimitMB);
    EXPECT_EQ(f->GetParameter(kStgFullMemoryMode), 1u);
    EXPECT_EQ(f->GetParameter(kStgTimeToLiveSeconds), 30u);
    EXPECT_EQ(f->GetParameter(kStgDiskReaders), 4u);
    // Before Init there is no storage to be had, only null.
    EXPECT_EQ(f->QuerySamplerStorage(nullptr), nullptr);
    EXPECT_TRUE(f->SetParameter(kStgMemoryLimitMB, 2)) << "stored until the cache runs";
    EXPECT_TRUE(f->Init("DsCache"));
    // A second start is refused and leaves the running factory as it is.
    EXPECT_FALSE(f->Init("DsCache"));
    EXPECT_EQ(f->GetParameter(kStgCacheMemoryMB), 0u);
    // The address of f merely serves as a recognisable user pointer, to be handed back by GetUser.
    ISamplerStorage* s = f->QuerySamplerStorage(&f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetUser(), &f);
    s->Release();
    f->Release();
    DestroyMainObjects();
    EXPECT_EQ(CSamplerStgFactory::GetLiveCount(), 0);
}

TEST(MainObjects, AStorageOutlivingTheObjectsKeepsThemUntilItGoesAndANewSetStartsEmpty)
{
    TempDir dir;
    std::string path = WriteFixture(dir, "bank.zvn", MinimalBank(64, 1234));
    // Held by pointer so that the test can give the objects up in the middle, while the old
    // storage lives on.
    auto world = std::make_unique<StorageWorld>();
    ISamplerStorage* old = world->NewStorage();
    ASSERT_EQ(world->Load(old, path), 1);
    world.reset(); // the last sampler gives the objects up while a note still holds the storage

    EXPECT_EQ(QuerySamplerStorageFactory(), nullptr);
    // The factory can no longer be queried, but the storage still keeps it alive, so its bank can
    // be played below.
    EXPECT_EQ(CSamplerStgFactory::GetLiveCount(), 1);
    PlayMe* note = old->QueryNote(60, 100);
    ASSERT_NE(note, nullptr);
    const std::atomic<uint32_t>* status = nullptr;
    void* handle = note->layers[0].sample->OrderBuffer(0, nullptr);
    const uint8_t* data = note->layers[0].sample->AcquireBuffer(handle, &status);
    ASSERT_NE(data, nullptr);
    // 1234 is 0x04D2, and the low byte comes first in the sample data, so 0xD2 is expected.
    EXPECT_EQ(data[0], 1234 & 0xFF);
    note->layers[0].sample->ReleaseBuffer(handle);

    {
        StorageWorld fresh;
        // The old set and the new one live side by side, and the new one must not count the old
        // one's bank and sample as its own.
        EXPECT_EQ(CSamplerStgFactory::GetLiveCount(), 2);
        EXPECT_EQ(fresh.factory->GetParameter(kStgOpenedBanks), 0u);
        EXPECT_EQ(fresh.factory->GetParameter(kStgOpenedSamples), 0u);
        // The note goes before the storage it came from; after both are gone nothing keeps the old
        // set.
        note->holder->Release();
        old->Release();
        EXPECT_EQ(CSamplerStgFactory::GetLiveCount(), 1) << "the old set went with its last storage";
    }
    EXPECT_EQ(CSamplerStgFactory::GetLiveCount(), 0);
}

// What a sampler does, through the exports and interfaces alone.
TEST(MainObjects, ThroughTheExportsABankIsListedAProgramLoadedAndItsNotesPlayed)
{
    TempDir dir;
    FixBankFile f = TwoBankFile();
    f.samples[0].wave = RampWave(20000, 3); // 40,000 bytes: streamed in two blocks
    std::string path = WriteFixture(dir, "Kavel4_0AC44.zvn", f);

    ASSERT_EQ(CreateMainObjects(), 1);
    ISamplerStorageFactory* factory = QuerySamplerStorageFactory();
    ASSERT_NE(factory, nullptr);
    factory->SetParameter(kStgMemoryLimitMB, 4);
    // With full memory mode off the sample is streamed, so its second block has to come from the
    // disk readers.
    factory->SetParameter(kStgFullMemoryMode, 0);
    ASSERT_TRUE(factory->Init("DsCache"));
    Reports::Get().Clear();
    factory->SetCallback(&Reports::Callback);

    ISamplerStorage* storage = factory->QuerySamplerStorage(nullptr);
    ASSERT_NE(storage, nullptr);
    HeldData info, presets, banks, programs, keys;
    ASSERT_TRUE(storage->OpenDataBase(path.c_str(), kWVEU, info.out()));
    EXPECT_EQ(BankName(info.data), "Electric Test");
    EXPECT_EQ(storage->EnumItems(kEnumPresets, 0, presets.out()), 2);
    EXPECT_EQ(ParseItems(presets.data)[1].name, "Warm");
    EXPECT_EQ(storage->EnumItems(kEnumBanks, 0, banks.out()), 2);
    // The ids lead down the tree: the bank's id lists its programs, and the program's id lists its
    // keys and is what gets loaded.
    const ParsedItem steel = ParseItems(banks.data)[1];
    EXPECT_EQ(steel.name, "Steel");
    EXPECT_EQ(storage->EnumItems(kEnumPrograms, steel.id, programs.out()), 2);
    const ParsedItem open = ParseItems(programs.data)[0];
    EXPECT_EQ(open.name, "Steel Open");
    EXPECT_EQ(storage->EnumItems(kEnumKeys, open.id, keys.out()), 1);
    EXPECT_EQ(ParseItems(keys.data)[0].number, 30u);

    ASSERT_TRUE(storage->LoadProgram(open.id, 0));
    ASSERT_TRUE(Reports::Get().WaitFor(6, storage));
    // Report 7 comes for a step of the load and report 6 at its end; this program takes a single
    // step, so there is one report 7.
    auto steps = Reports::Get().Of(7, storage);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].a, 1u);
    EXPECT_EQ(steps[0].b, 1u);
    const Report done = Reports::Get().Of(6, storage).back();
    EXPECT_EQ(done.a, 1u);
    EXPECT_EQ(done.b, 1u);
    EXPECT_NE(done.thread, std::this_thread::get_id()) << "loaded on the bank's loading thread";
    EXPECT_EQ(storage->GetItemID(kEnumBanks), steel.id);

    PlayMe* note = storage->QueryNote(50, 90);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(note->numLayers, 1u);
    IDiskService* sample = note->layers[0].sample;
    ASSERT_NE(sample, nullptr);
    for (unsigned block : {0u, 1u}) {
        const uint8_t* data = nullptr;
        const std::atomic<uint32_t>* status = nullptr;
        void* handle = nullptr;
        // Tries until the block is ready. Each try first releases the handle of the one before, so
        // no more than one is held. When nothing was acquired the handle is cleared, or the next
        // try would release it. On success the handle stays held for the comparison below.
        ASSERT_TRUE(Eventually([&] {
            if (handle)
                sample->ReleaseBuffer(handle);
            handle = sample->OrderBuffer(block, nullptr);
            data = handle ? sample->AcquireBuffer(handle, &status) : nullptr;
            if (!data)
                handle = nullptr;
            // The acquire load keeps the reads of the block's bytes from moving ahead of the check
            // that it is ready.
            return data && status->load(std::memory_order_acquire) == kBlockReady;
        }));
        EXPECT_EQ(std::memcmp(data, f.samples[0].wave.data() + block * kStreamBlockBytes, 100), 0);
        sample->ReleaseBuffer(handle);
    }
    note->holder->Release();

    storage->Release();
    factory->SetCallback(nullptr);
    factory->Release();
    DestroyMainObjects();
    EXPECT_EQ(CSamplerStgFactory::GetLiveCount(), 0);
}

int CountThreads()
{
    int threads = 0;
    // Linux lists one entry here for each thread of the process.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    return threads;
}

// The threads the process has before the objects come: the main one, and any a runtime
// starts along with the first thread of the program (ThreadSanitizer's background thread).
int g_threadsBefore = 0;

// Runs after the objects' own exit handler (handlers run in reverse order): by then none
// of their threads may be left. A joined thread can still be listed for a moment after
// its joiner woke, so the count is given a generous while to settle; one left running
// never goes.
void ExpectOnlyTheThreadsFromBefore()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CountThreads() != g_threadsBefore) {
        // _Exit ends the process at once without running further handlers, and its code 3 fails
        // the death test, which expects 0.
        if (std::chrono::steady_clock::now() > until)
            std::_Exit(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A process that exits with the objects alive and their threads at work.
void ExitWhileLoading(const std::string& path)
{
    // Makes the runtime start any thread of its own now, before the count is taken.
    std::thread([] {}).join();
    g_threadsBefore = CountThreads();
    // Registered before the objects are created, so that it runs after an exit handler they
    // register.
    std::atexit(ExpectOnlyTheThreadsFromBefore);
    CreateMainObjects();
    ISamplerStorageFactory* factory = QuerySamplerStorageFactory();
    factory->SetParameter(kStgMemoryLimitMB, 4);
    factory->SetParameter(kStgFullMemoryMode, 0);
    factory->Init("DsCache");
    factory->SetCallback(&Reports::Callback);
    ISamplerStorage* busy = factory->QuerySamplerStorage(nullptr);
    busy->OpenDataBase(path.c_str(), kWVEU, nullptr);
    ISamplerStorage* loaded = factory->QuerySamplerStorage(nullptr);
    loaded->OpenDataBase(path.c_str(), kWVEU, nullptr);
    loaded->LoadProgram(0, 0, 0);
    // The first storage is loaded to its end, so it has notes to play. The second is only waited
    // for until its first step, so its load can still be running at the exit.
    Reports::Get().WaitFor(6, loaded);
    busy->LoadProgram(0, 0, 0);
    Reports::Get().WaitFor(7, busy);
    // Keep the disk readers busy.
    PlayMe* note = loaded->QueryNote(10, 100);
    if (note) {
        // Orders blocks and refuses them at once without waiting, so that reads may still be under
        // way when the process exits.
        for (unsigned k = 0; k < 8; ++k) {
            void* h = note->layers[0].sample->OrderBuffer(k, nullptr);
            if (h)
                note->layers[0].sample->RefuseBuffer(h);
        }
    }
    // Runs the exit handlers but does not destroy the locals of this function; the storages and
    // the factory are deliberately left unreleased.
    std::exit(0);
}

TEST(MainObjectsDeathTest, ExitingWithTheObjectsAliveAndTheirThreadsAtWorkIsClean)
{
    // In this style the child runs the test binary afresh up to the death test, instead of going
    // on from a fork, so threads of earlier tests are not in its count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    FixBankFile f = MinimalBank(64);
    f.samples[0].wave = RampWave(100000, 5);
    f.banks[0].programs[0].regions.clear();
    // Sixty regions of two keys each, from 0 and 1 up to 118 and 119, give the load many steps.
    // Note 10, played before the exit, falls into the region of i = 5 with keys 10 and 11.
    for (int i = 0; i < 60; ++i)
        f.banks[0].programs[0].regions.push_back(Region("R", i * 2, i * 2 + 1));
    std::string path = WriteFixture(dir, "bank.zvn", f);
    EXPECT_EXIT(ExitWhileLoading(path), ::testing::ExitedWithCode(0), "");
}

} // namespace
