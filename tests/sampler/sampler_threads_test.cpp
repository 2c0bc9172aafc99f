/*
 * Puts a Sampler under calls from several threads at once. Several tests rest on the structure
 * lock: while a StructureChange is held, the audio side renders silence and queues its messages,
 * and the next block after the release plays them at their frame offsets. Holder forces that
 * state, while other tests run an audio thread against instrument changes, resets and loaded
 * states, then stop it and check that no voice is left. The remaining tests build, destroy and
 * notify engines concurrently, share humanisation tables, or start the bank manager's stub and
 * wait for it.
 */
#include "EngineKit.h"

#include "base/StreamBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Zorvanta;
using kvtest::SamplerRig;

namespace {

kvtest::FakeEngineBank Bank()
{
    return kvtest::ToneBank(kvtest::ToneWave(200.0, 44100));
}

// Holds the structure lock on a thread of its own until told to let go.
class Holder {
public:
    // Returns once the thread has the lock, so a test's next call already meets a busy structure.
    // A Holder needs one Release before it goes out of scope, because destroying a std::thread
    // that can still be joined ends the program.
    explicit Holder(Sampler& s)
        : mThread([this, &s] {
            Sampler::StructureChange change(s);
            std::unique_lock<std::mutex> lock(mMutex);
            mHolding = true;
            mCv.notify_all();
            // Waiting gives up mMutex but not the structure lock, which change keeps until this
            // function ends; Release joins the thread, so the structure is free when it returns.
            mCv.wait(lock, [this] { return mRelease; });
        })
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mCv.wait(lock, [this] { return mHolding; });
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mRelease = true;
        }
        mCv.notify_all();
        mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mCv;
    bool mHolding = false;
    bool mRelease = false;
    // Must stay last: members are initialised in the order of declaration, and the thread uses the
    // mutex, the condition variable and both flags at once.
    std::thread mThread;
};

} // namespace

// After the lock is freed, the first block takes the kept note-off and the ten that follow cover
// the release of 1764 frames with 2560, so a voice still there has missed its note-off.
TEST(SamplerHandoverThreads, ANoteOffSentDuringABusyBlockStillEndsTheNote)
{
    SamplerRig rig(Bank());
    rig.Send(0x90, 60, 127);
    EXPECT_GT(kvtest::Peak(rig.RenderLeft(256)), 0.01);

    Holder holder(*rig.sampler);
    rig.Send(0x80, 60, 0, 100);
    EXPECT_EQ(rig.sampler->PendingEvents(), 1);
    // The busy block is silent and keeps its event.
    EXPECT_EQ(kvtest::Peak(rig.RenderLeft(256)), 0.0);
    EXPECT_EQ(rig.sampler->PendingEvents(), 1);
    holder.Release();

    rig.RenderLeft(256);
    EXPECT_EQ(rig.sampler->PendingEvents(), 0);
    for (int i = 0; i < 10; ++i)
        rig.RenderLeft(256);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
    EXPECT_EQ(kvtest::Peak(rig.RenderLeft(256)), 0.0);
}

// A note-on and its note-off in one busy block keep their offsets when replayed: the
// note starts at its frame, sounds until its note-off and then ends.
TEST(SamplerHandoverThreads, ANoteOnAndOffOfOneBusyBlockBothTakeEffectInOrderNextBlock)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(44100, 0.5)));
    Holder holder(*rig.sampler);
    rig.Send(0x90, 60, 127, 10);
    rig.Send(0x80, 60, 0, 100);
    EXPECT_EQ(kvtest::Peak(rig.RenderLeft(256)), 0.0);
    EXPECT_EQ(rig.sampler->PendingEvents(), 2);
    holder.Release();

    std::vector<float> out = rig.RenderLeft(256);
    EXPECT_EQ(rig.sampler->PendingEvents(), 0);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusPeakVoices), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << i; // before its offset
    // Frame 100 is the note-off's own frame, so it still has the full level that the fade is
    // measured against: frame 100 + 882 is halfway down.
    const float held = out[100];
    EXPECT_GT(held, 0.1f);
    for (int i = 0; i < 10; ++i) {
        const auto block = rig.RenderLeft(256);
        out.insert(out.end(), block.begin(), block.end());
    }
    // Released from frame 100 over 1764 frames, then gone.
    EXPECT_NEAR(out[100 + 882], held / 2, 0.03);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
    EXPECT_EQ(kvtest::Peak(rig.RenderLeft(256)), 0.0);
}

// A busy spell long enough to fill the queue of kept messages still lets every message
// that ends notes through: the held note ends once the structure is free again.
TEST(SamplerHandoverThreads, MessagesThatEndNotesAreKeptWhenTheBusyQueueIsFull)
{
    struct Message {
        int status, data1, data2;
    };
    struct Case {
        const char* name;
        bool pedal; // the note is held by the sustain pedal after its own note-off
        Message filler; // sent until the queue is full
        std::vector<Message> ends;
    };
    // Kept messages share one queue, of which kPendingForNoteEnds places are closed to ordinary
    // messages.
    constexpr int kOrdinary = Sampler::kPendingEvents - Sampler::kPendingForNoteEnds;
    // Ten more note-offs than the reserved places, for a key other than the held one, and then the
    // one that matters as the very last: kPendingForNoteEnds + 11 altogether.
    std::vector<Message> manyOffs(static_cast<std::size_t>(Sampler::kPendingForNoteEnds) + 10, {0x80, 61, 0});
    manyOffs.push_back({0x80, 60, 0});
    const Case cases[] = {
        {"note-off", false, {0xB0, 7, 100}, {{0x80, 60, 0}}},
        {"note-on of velocity 0", false, {0xB0, 7, 100}, {{0x90, 60, 0}}},
        {"all notes off", false, {0xB0, 7, 100}, {{0xB0, 123, 0}}},
        {"all sound off", false, {0xB0, 7, 100}, {{0xB0, 120, 0}}},
        {"pedal up", true, {0xB0, 7, 100}, {{0xB0, 64, 0}}},
        {"reset all controllers", true, {0xB0, 7, 100}, {{0xB0, 121, 0}}},
        // More note ends than their own places: the oldest note-ons make room.
        {"note-offs past their places", false, {0x90, 61, 100}, manyOffs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(44100, 0.5)));
        if (c.pedal)
            rig.Send(0xB0, 64, 127);
        rig.Send(0x90, 60, 127);
        if (c.pedal)
            rig.Send(0x80, 60, 0);
        rig.RenderLeft(256);
        ASSERT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 1);

        Holder holder(*rig.sampler);
        // Ordinary messages stop being kept at kOrdinary, so kPendingForNoteEnds + 10 of these are
        // dropped.
        for (int i = 0; i < Sampler::kPendingEvents + 10; ++i)
            rig.Send(c.filler.status, c.filler.data1, c.filler.data2);
        EXPECT_EQ(rig.sampler->PendingEvents(), kOrdinary);
        EXPECT_EQ(rig.sampler->DroppedEvents(), Sampler::kPendingEvents + 10 - kOrdinary);
        for (const Message& m : c.ends)
            rig.Send(m.status, m.data1, m.data2);
        const int kept = std::min<int>(Sampler::kPendingEvents, kOrdinary + static_cast<int>(c.ends.size()));
        EXPECT_EQ(rig.sampler->PendingEvents(), kept);
        // Zero while the note ends fit into their places. In the last case kOrdinary +
        // kPendingForNoteEnds + 11 messages compete for kPendingEvents places, so 11 earlier ones
        // are dropped to make room.
        const int madeRoom = kOrdinary + static_cast<int>(c.ends.size()) - kept;
        EXPECT_EQ(rig.sampler->DroppedEvents(), Sampler::kPendingEvents + 10 - kOrdinary + madeRoom);
        rig.RenderLeft(256);
        holder.Release();

        for (int i = 0; i < 12; ++i)
            rig.RenderLeft(256);
        EXPECT_EQ(rig.sampler->PendingEvents(), 0);
        EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
    }
}

// Changing the instrument opens its bank, asks for the channels' programs and reads
// their data while the audio thread can still have the structure: it finds it busy only
// for the swap.
TEST(SamplerHandoverThreads, AnInstrumentChangeReadsItsBanksWhileTheStructureIsFree)
{
    // Nothing selected yet: the programs are not in use already, so every channel opens.
    SamplerRig rig(Bank(), 64, 256, /*select*/ false);
    rig.sampler->Resume();
    std::atomic<int> accesses {0};
    std::atomic<int> busy {0};
    // Called during bank accesses, and asks from another thread whether the structure can be had.
    // The join keeps the access from going on before the answer is in. A clock message left in the
    // queue means busy; the queue is not emptied until RenderLeft, so one busy moment is enough to
    // make the count nonzero.
    rig.Factory()->onBankAccess = [&] {
        ++accesses;
        std::thread audio([&] {
            // A message the sampler ignores, kept only when the structure is busy.
            const char clock[3] = {static_cast<char>(0xF8), 0, 0};
            rig.sampler->ProcessEvent(clock, 0);
            if (rig.sampler->PendingEvents() > 0)
                ++busy;
        });
        audio.join();
    };
    rig.sampler->SetCurrentInstrument(0);
    rig.Factory()->onBankAccess = nullptr;
    EXPECT_GE(accesses.load(), 4); // the preset's bank, then a channel's open, load and data
    EXPECT_EQ(busy.load(), 0);
    rig.RenderLeft(256);
    EXPECT_EQ(rig.sampler->PendingEvents(), 0);
    rig.Send(0x90, 60, 127);
    EXPECT_GT(kvtest::Peak(rig.RenderLeft(256)), 0.01);
}

TEST(SamplerHandoverThreads, StructuralChangesWhileTheAudioThreadPlaysNeitherRaceNorCorrupt)
{
    SamplerRig rig(Bank(), 32, 128);
    std::atomic<bool> stop {false};
    std::thread audio([&] {
        int n = 0;
        while (!stop.load()) {
            // The keys run from 48 to 73 in steps of five, shifted by 0 to 2. The shift is smaller
            // than the step, so three rounds in a row use different keys, and the note-offs below
            // use the same n and reach the same keys.
            for (int k = 0; k < 6; ++k)
                rig.Send(0x90, 48 + 5 * k + (n % 3), 100, 4 * k);
            rig.RenderLeft(128);
            for (int k = 0; k < 6; ++k)
                rig.Send(0x80, 48 + 5 * k + (n % 3), 0, 8 * k);
            rig.Send(0xE0, 0, static_cast<char>(n & 0x7F));
            rig.RenderLeft(128);
            ++n;
        }
    });
    for (int i = 0; i < 40; ++i) {
        switch (i % 5) {
        case 0:
            rig.sampler->SetCurrentInstrument(0);
            break;
        case 1:
            rig.sampler->Reset();
            break;
        case 2:
            rig.sampler->SetPar(SamplerPars::NumberOf(kRowTremDpth), i);
            break;
        case 3: {
            Sampler::StructureChange change(*rig.sampler);
            Channel* ch = rig.sampler->GetChannel(0);
            ch->SelectPreset(ch->Bank(), 0, 0);
            break;
        }
        default:
            rig.sampler->SetSampleRate(i % 2 ? 48000.0f : 44100.0f);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    audio.join();
    kvtest::FakeEngineStorage::Reap();
    for (int i = 0; i < 30; ++i)
        rig.RenderLeft(128);
    // Ends what the changes left sounding; 30 blocks of 128 give 3840 frames, twice the 40 ms
    // release at 48000 Hz, the rate set last.
    rig.Send(0xB0, 123, 0);
    for (int i = 0; i < 30; ++i)
        rig.RenderLeft(128);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
    EXPECT_EQ(rig.sampler->FreeVoices(), 32);
}

TEST(SamplerEngineThreads, AnEngineDestroyedWhileNoticesArriveIsNeverTold)
{
    kvtest::FakeBankObjects::Install();
    kvtest::DiscoveryKit kit;
    // An engine that outlives the loop, so the short-lived ones are never the last to go.
    auto keeper = std::make_unique<Sampler>(1, kit.Path("k").c_str(), 0, 0, "Kavel4");
    std::atomic<bool> stop {false};
    std::thread notices([&] {
        unsigned i = 0;
        while (!stop.load()) {
            SamplerEngine::Callback(1, nullptr, i + 1, i);
            SamplerEngine::Callback(8, nullptr, i + 2, i);
            ++i;
        }
    });
    for (int i = 0; i < 30; ++i) {
        auto s = std::make_unique<Sampler>(1, kit.Path("e").c_str(), 0, 2, "Kavel4");
        Ref<kvtest::IdRecorder> rec(new kvtest::IdRecorder);
        // The recorder goes on before the pause and comes off before the engine is destroyed, so
        // notices can arrive while it listens. The test compares nothing; it passes by running
        // through without a crash or a sanitizer report.
        s->AddParChangedDelegate(rec);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        s->RemoveParChangedDelegate(rec);
        s.reset();
    }
    stop = true;
    notices.join();
}

// Engines that share one engine's humanisation tables render on audio threads of their
// own, each moving the shared indexes on as its blocks go by.
TEST(SamplerEngineThreads, EnginesSharingHumanisationTablesRenderOnThreadsOfTheirOwn)
{
    // second borrows master's tables and is declared after it, so it is destroyed first and the
    // tables outlive their user.
    SamplerRig master(Bank());
    SamplerRig second(Bank());
    second.sampler->SetMasterEngine(master.sampler.get());
    ASSERT_EQ(&second.sampler->Random(), master.sampler->GetSGlobalsData());
    auto play = [](SamplerRig& rig) {
        for (int block = 0; block < 200; ++block) {
            if (block % 4 == 0)
                rig.Send(0x90, 50 + block % 20, 100, 16);
            // Ends the note begun two blocks earlier: at block 6, (6 - 2) % 20 = 4 gives key 54,
            // the key struck at block 4.
            if (block % 4 == 2)
                rig.Send(0x80, 50 + (block - 2) % 20, 0, 32);
            rig.RenderLeft(128);
        }
    };
    std::thread a([&] { play(master); });
    std::thread b([&] { play(second); });
    a.join();
    b.join();
    EXPECT_GT(master.sampler->PeakVoices(), 0);
    EXPECT_GT(second.sampler->PeakVoices(), 0);
}

TEST(SamplerEngineThreads, EnginesBuiltOnSeveralThreadsAtOnceAllGetTheFactory)
{
    kvtest::FakeBankObjects::Install();
    kvtest::DiscoveryKit kit;
    for (int round = 0; round < 10; ++round) {
        std::vector<std::unique_ptr<Sampler>> made(4);
        std::vector<std::thread> threads;
        std::atomic<int> ready {0};
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                ++ready;
                // Spins until the four threads are here, so that their constructors start close
                // together and compete for the first creation of the factory.
                while (ready.load() < 4) { }
                made[static_cast<size_t>(t)]
                    = std::make_unique<Sampler>(1, kit.Path("c").c_str(), 0, 1, "Kavel4");
            });
        }
        for (auto& th : threads)
            th.join();
        for (auto& s : made) {
            EXPECT_NE(s->StorageFactory(), nullptr);
            EXPECT_EQ(s->StorageFactory(), made[0]->StorageFactory());
        }
        made.clear();
        // The last engine to go takes the shared factory with it, so each round starts from
        // nothing and the totals below come to one creation and one destruction for each of the
        // ten rounds.
        EXPECT_EQ(kvtest::FakeBankObjects::slot, nullptr);
    }
    EXPECT_EQ(kvtest::FakeBankObjects::creates, 10);
    EXPECT_EQ(kvtest::FakeBankObjects::destroys, 10);
}

TEST(SamplerHandoverThreads, StatesAndPresetsLoadedWhileTheAudioThreadPlaysNeitherRaceNorCorrupt)
{
    SamplerRig rig(Bank(), 32, 128);
    rig.sampler->SetPar(SamplerPars::NumberOf(kRowTremDpth), 20);
    StreamBuffer saved;
    {
        MemoryStream out(saved);
        rig.sampler->GetState(&out);
    }
    void* data = nullptr;
    const int size = rig.sampler->getChunk(&data, false);
    ASSERT_GT(size, 0);
    const std::string blob(static_cast<const char*>(data), static_cast<size_t>(size));
    std::atomic<bool> stop {false};
    std::thread audio([&] {
        int n = 0;
        while (!stop.load()) {
            rig.Send(0x90, 48 + n % 24, 100, 4);
            rig.RenderLeft(128);
            // Stops the key begun twelve rounds before, as n + 12 and n - 12 are the same modulo
            // 24, so about twelve notes overlap while the states are being replaced.
            rig.Send(0x80, 48 + (n + 12) % 24, 0, 8);
            ++n;
        }
    });
    for (int i = 0; i < 20; ++i) {
        if (i % 2 == 0) {
            StreamBuffer in(saved.GetBuffer(), saved.GetSize());
            MemoryStream stream(in);
            rig.sampler->SetState(&stream);
        } else {
            // setChunk gets a pointer that can be written through, so each round hands it a copy
            // and blob stays as it was saved.
            std::string copy = blob;
            EXPECT_EQ(rig.sampler->setChunk(copy.data(), size, false), 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    audio.join();
    kvtest::FakeEngineStorage::Reap();
    rig.Send(0xB0, 123, 0);
    for (int i = 0; i < 30; ++i)
        rig.RenderLeft(128);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
    EXPECT_EQ(rig.sampler->FreeVoices(), 32);
    // Both saved forms were taken with TremDpth at 20, so whichever was loaded last must give it
    // back.
    EXPECT_EQ(rig.sampler->GetPar(SamplerPars::NumberOf(kRowTremDpth)), 20);
    EXPECT_EQ(rig.Factory()->pause, 0);
}

namespace {

// Waits until the sampler says a new search of the banks is wanted (its instrument count
// reads 0 once).
bool WaitForRescan(Sampler& s)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        // The 0 is shown once, so the read that finds it also uses it up, and the caller must
        // enumerate next.
        if (s.GetNumInstruments() == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST(SamplerBankManagerThreads, CreatingTheOptimisedBankStartsTheManagerWithTwoArgumentsAndTheNewBankIsFound)
{
    SamplerRig rig(Bank(), 8, 256, /*select*/ false);
    rig.kit.InstallBaseBank();
    rig.kit.InstallManagerStub();
    // The digits in the bank names are the rate in hex: BB80 is 48000 and AC44 is 44100.
    const std::string made = rig.folder + "Kavel4_0BB80.zvn";
    kvtest::FakeEngineBank bank = Bank();
    bank.name = "Electric Made";
    rig.Factory()->banks.emplace(made, std::move(bank));
    const std::string log = rig.kit.Path("argv.log");
    rig.kit.xdg.Set("KAVELIN_STUB_LOG", log);
    rig.kit.xdg.Set("KAVELIN_STUB_CREATE", made);
    rig.kit.xdg.Set("KAVELIN_STUB_SLEEP_MS", "100");
    kvtest::FakeUI ui;
    Sampler& s = *rig.sampler;
    s.SetUIDelegate(&ui);
    s.SetSampleRate(48000.0f);
    s.Resume();
    ASSERT_EQ(ui.Count("buttons"), 1u); // the optimised bank is offered
    ASSERT_EQ(s.GetNumInstruments(), 1);
    ui.Answer(1); // "Create Optimized Bank"
    ASSERT_TRUE(WaitForRescan(s));
    // Each argument is followed by a zero byte in the log, which keeps the two apart. The zero is
    // added as a char because a string literal would end at it.
    EXPECT_EQ(kvtest::ReadFileBytes(log),
        std::string("create48000") + '\0' + rig.kit.SystemBankFolder() + "Kavel4_0AC44.zvn" + '\0');
    s.EnumInstruments();
    ASSERT_EQ(s.GetNumInstruments(), 1);
    SInstrumentInfo info;
    s.GetInstrumentInfo(0, info);
    EXPECT_STREQ(info.name, "Electric Made::Test");
    EXPECT_EQ(ui.Count("buttons"), 1u); // the host's own rate: nothing more to offer
    EXPECT_EQ(s.SetCurrentInstrument(0), 1);
    rig.Send(0x90, 60, 127);
    EXPECT_EQ(s.GetPar(ISampler::kStatusVoices), 1);
    s.SetUIDelegate(nullptr);
}

TEST(SamplerBankManagerThreads, CreateBankInTheNoBankDialogStartsTheManagerForTheHostsRate)
{
    SamplerRig rig(Bank(), 8, 256, /*select*/ false);
    rig.kit.InstallBaseBank();
    rig.kit.InstallManagerStub();
    const std::string log = rig.kit.Path("argv.log");
    rig.kit.xdg.Set("KAVELIN_STUB_LOG", log);
    rig.kit.xdg.Set("KAVELIN_STUB_SLEEP_MS", "100");
    kvtest::FakeUI ui;
    Sampler& s = *rig.sampler;
    s.SetUIDelegate(&ui);
    s.SetSampleRate(50000.0f); // no bank suits this rate
    s.Resume();
    ASSERT_EQ(ui.Count("buttons"), 1u);
    EXPECT_EQ(s.GetNumInstruments(), 0);
    ui.Answer(2); // "Create Bank"
    // The stub's sleep of 100 ms leaves time to see it running.
    EXPECT_TRUE(s.IsBankManagerRunning()); // the answer does not wait for it
    // Waits at most 3000 times 10 ms, thirty seconds; the log is read only after the manager has
    // ended, when it is complete.
    for (int i = 0; i < 3000 && s.IsBankManagerRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(s.IsBankManagerRunning());
    EXPECT_EQ(kvtest::ReadFileBytes(log),
        std::string("create50000") + '\0' + rig.kit.SystemBankFolder() + "Kavel4_0AC44.zvn" + '\0');
    s.SetUIDelegate(nullptr);
}
