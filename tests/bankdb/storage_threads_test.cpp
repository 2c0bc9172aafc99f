// Storages shared by the threads a sampler has: the user-interface thread, the bank's
// loading thread and the audio thread.
#include "bankdb/SamplerStg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "BankKit.h"
#include "StorageKit.h"
#include "StorageWorld.h"
#include "base/RealTime.h"

using namespace Zorvanta;
using namespace kvtest;

namespace {

constexpr unsigned kWVEU = StorageWorld::kInstalledTag;

// Region i covers key i alone, so n regions answer the keys 0 to n - 1 with one region each.
FixBankFile ManyRegions(int n)
{
    FixBankFile f = MinimalBank(64);
    f.banks[0].programs[0].regions.clear();
    for (int i = 0; i < n; ++i)
        f.banks[0].programs[0].regions.push_back(Region("R", i, i));
    return f;
}

TEST(StorageThreads, ReferenceCountsStayExactUnderUseFromTheInterfaceLoadingAndAudioThreads)
{
    TempDir dir;
    std::string path = WriteFixture(dir, "bank.zvn", ManyRegions(100));
    StorageWorld world;
    ISamplerStorage* played = world.NewStorage();
    ASSERT_EQ(world.Load(played, path), 1);
    // A second load on the same bank keeps the loading thread stepping, and its reports
    // count the played storage up and down there.
    ISamplerStorage* loading = world.NewStorage();
    Reports::Get().SetHook([played](const Report& r) {
        if (r.code == 7)
            for (int i = 0; i < 50; ++i) {
                played->AddRef();
                played->Release();
            }
    });
    // The same path shares the bank that is already open, which is why the count of opened banks
    // below is 1 for two storages.
    ASSERT_TRUE(loading->OpenDataBase(path.c_str(), kWVEU, nullptr));
    ASSERT_TRUE(loading->LoadProgram(0, 0, 0));

    std::atomic<int> found {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // t is captured by value, because the loop changes it while the thread is already running.
        threads.emplace_back([&, t] {
            AudioThreadScope audio;
            for (int i = 0; i < 20000; ++i) {
                // The keys run over 0 to 99, and each has a region, so no query may miss. A found
                // note brings one reference on its holder: one AddRef and two Releases give that
                // reference back and leave the count where it was.
                PlayMe* note = played->QueryNote(static_cast<unsigned>((i + t) % 100), 100);
                if (note) {
                    note->holder->AddRef(); // a second oscillator of the note
                    note->holder->Release();
                    note->holder->Release();
                    // Relaxed order is enough, as only the total matters and the joins come before
                    // it is read.
                    found.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 20000; ++i) {
            played->AddRef();
            played->Release();
        }
    });
    for (std::thread& t : threads)
        t.join();
    // The hook uses played, so the second load's report is awaited and the hook taken out before
    // played is released.
    ASSERT_TRUE(Reports::Get().WaitFor(6, loading));
    Reports::Get().SetHook(nullptr);

    EXPECT_EQ(found.load(), 40000);
    // AddRef returns the new count, so 2 means that just the reference from NewStorage was left
    // after all the pairs on the audio, interface and loading threads.
    EXPECT_EQ(played->AddRef(), 2);
    EXPECT_EQ(played->Release(), 1);
    EXPECT_EQ(world.factory->GetParameter(kStgOpenedBanks), 1u);
    loading->Release();
    played->Release();
    EXPECT_EQ(world.factory->GetParameter(kStgOpenedBanks), 0u) << "the last release destroyed it here";
}

TEST(StorageThreads, ALastReleaseOnTheAudioThreadIsFinishedByTheReaper)
{
    TempDir dir;
    std::string path = WriteFixture(dir, "bank.zvn", MinimalBank(64));
    StorageWorld world;
    ISamplerStorage* s = world.NewStorage();
    ASSERT_EQ(world.Load(s, path), 1);
    PlayMe* note = s->QueryNote(60, 100);
    ASSERT_NE(note, nullptr);
    s->Release(); // the channel switched banks; the oscillator still plays the note
    std::thread::id audioId;
    std::thread audio([&] {
        AudioThreadScope scope;
        audioId = std::this_thread::get_id();
        // The note held the last reference, so the count reaches 0 on this thread while the
        // closing is left to another one.
        EXPECT_EQ(note->holder->Release(), 0);
    });
    // The join also orders the write of audioId before the comparison below.
    audio.join();
    ASSERT_TRUE(Reports::Get().WaitFor(4, nullptr)) << "the bank closed";
    for (const Report& r : Reports::Get().Of(4, nullptr)) {
        EXPECT_EQ(r.a, 0u);
        EXPECT_NE(r.thread, audioId);
    }
    // s serves only as an address to compare here; the storage behind it has been released.
    EXPECT_TRUE(Reports::Get().Of(4, s).size() == 1)
        << "only the opening names the storage: its sampler may be gone";
}

TEST(StorageThreads, ALastReleaseInsideAReportIsFinishedByTheReaper)
{
    TempDir dir;
    std::string path = WriteFixture(dir, "bank.zvn", ManyRegions(3));
    StorageWorld world;
    ISamplerStorage* s = world.NewStorage();
    std::atomic<bool> released {false};
    // The handler drops the last reference on the loading thread, inside a step.
    Reports::Get().SetHook([s, &released](const Report& r) {
        if (r.code == 7 && r.storage == s && r.a == 2) {
            s->Release();
            released = true;
        }
    });
    ASSERT_TRUE(s->OpenDataBase(path.c_str(), kWVEU, nullptr));
    ASSERT_TRUE(s->LoadProgram(0, 0, 0));
    // From here on the storage may be gone, so the test watches the flag and the factory's count
    // and leaves s alone. Both are polled, because the destruction ends at some moment after the
    // report has returned.
    ASSERT_TRUE(Eventually([&] { return released.load(); }));
    ASSERT_TRUE(Eventually([&] { return world.factory->GetParameter(kStgOpenedBanks) == 0; }));
    // The hook refers to the local flag and has to be removed before that goes out of scope.
    Reports::Get().SetHook(nullptr);
}

TEST(StorageThreads, ReleasesHandedOverJustBeforeTheObjectsGoAreFinishedFirst)
{
    TempDir dir;
    std::string path = WriteFixture(dir, "bank.zvn", MinimalBank(64));
    StorageWorld world;
    std::vector<PlayMe*> notes;
    for (int i = 0; i < 8; ++i) {
        ISamplerStorage* s = world.NewStorage();
        ASSERT_EQ(world.Load(s, path), 1);
        notes.push_back(s->QueryNote(60, 100));
        ASSERT_NE(notes.back(), nullptr);
        // The note now holds the only reference to its storage.
        s->Release();
    }
    std::thread audio([&] {
        AudioThreadScope scope;
        for (PlayMe* note : notes)
            note->holder->Release();
    });
    audio.join();
    // Nothing waits between the join and this call, so some of the eight last releases may still
    // be pending. The live count can only be 0 if they are finished before the shared objects go.
    world.GiveUp();
    EXPECT_EQ(CSamplerStgFactory::GetLiveCount(), 0);
}

TEST(StorageThreads, SamplersMadeOnManyThreadsAtOnceShareOneSetOfObjects)
{
    std::vector<ISamplerStorageFactory*> got(8, nullptr);
    std::atomic<bool> go {false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // All threads spin here until go is set, so that their first calls fall as close
            // together as possible.
            while (!go.load())
                std::this_thread::yield();
            // Each thread writes its own slot of a vector that keeps its size, and the joins come
            // before the reads, so got needs no lock.
            if (CreateMainObjects() == 1)
                got[t] = QuerySamplerStorageFactory();
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(CSamplerStgFactory::GetLiveCount(), 1);
    for (ISamplerStorageFactory* f : got) {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f, got[0]);
        // Each query handed out a reference of its own, which is given back before the objects are
        // destroyed.
        f->Release();
    }
    // One call is enough for the eight creations: they made one set of objects and are not
    // counted.
    DestroyMainObjects();
    EXPECT_EQ(CSamplerStgFactory::GetLiveCount(), 0);
}

} // namespace
