/*
 * Drives the bank creator's worker thread and checks what callers and callbacks may do meanwhile.
 * The tests meet a job at three points: at its end, where the next creation starts from inside the
 * report; in a held step, where configuration calls are refused; and during the creator's
 * destruction. The first two use the creator inside CreatorRig, while the last builds its own so
 * that it can destroy it while the folders remain.
 */
#include "CreatorKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using kvtest::CreatorRig;
using Zorvanta::CDBEUCreate;
using kvtest::WriteFileBytes;

namespace fs = std::filesystem;

TEST(BankCreatorThreads, TheNextRateIsStartedFromInsideTheEndReportOfTheLast)
{
    CreatorRig rig;
    ASSERT_EQ(rig.Analyse(kvtest::SineBank(kvtest::FourCC("WVDB"), 8000)), 0);
    int chained = -1;
    // Set after Analyse has returned, so the analysis cannot start the chain. The first successful
    // end changes chained from -1 to CreateDB's result; with 0 there, the second end starts no
    // third bank.
    rig.onEnd = [&](int result) {
        if (result == 0 && chained < 0) {
            // The creator is idle again before the report of a successful creation.
            chained = rig.creator.CreateDB(192000, 0, 7);
        }
    };
    rig.Reset();
    ASSERT_EQ(rig.creator.CreateDB(48000, 0, 7), 0);
    ASSERT_TRUE(rig.WaitForEnds(2));
    EXPECT_EQ(chained, 0);
    EXPECT_EQ(rig.WaitForEnd(), 0);
    EXPECT_TRUE(fs::exists(rig.target("Kavel4_0BB80.zvn")));
    EXPECT_TRUE(fs::exists(rig.target("Kavel4_2EE00.zvn")));
}

TEST(BankCreatorThreads, WhileABankIsMadeTheControllerSeesItBusyAndIsRefused)
{
    CreatorRig rig;
    ASSERT_EQ(rig.Analyse(kvtest::SineBank()), 0);
    rig.holdAtStep = 2;
    rig.Reset();
    ASSERT_EQ(rig.creator.CreateDB(48000, 0, 7), 0);
    ASSERT_TRUE(rig.WaitUntilHeld());
    unsigned mb = 0;
    EXPECT_EQ(rig.creator.GetState(), CDBEUCreate::kCreating);
    EXPECT_EQ(rig.creator.CreateDB(96000, 0, 7), CDBEUCreate::kBusy);
    EXPECT_EQ(rig.creator.SetSrcFile(rig.source("Kavel4.zvs").c_str()), CDBEUCreate::kBusy);
    EXPECT_EQ(rig.creator.SetDstDir(rig.src().c_str()), CDBEUCreate::kBusy);
    EXPECT_EQ(rig.creator.SetCallback(nullptr, nullptr), CDBEUCreate::kBusy);
    EXPECT_EQ(rig.creator.Prediction(48000, 0, mb), CDBEUCreate::kBusy);
    int rates[6];
    EXPECT_EQ(rig.creator.GetExisting(rates, nullptr), 0); // the unfinished bank is not listed
    EXPECT_EQ(rates[1], 0);
    rig.Release();
    EXPECT_EQ(rig.WaitForEnd(), 0);
    EXPECT_EQ(rig.creator.GetState(), CDBEUCreate::kIdle);
    // Accepted now with the same arguments that were refused above, so the refusal came from the
    // running job and not from the rate.
    EXPECT_EQ(rig.creator.Prediction(48000, 0, mb), 0);
}

TEST(BankCreatorThreads, ACreatorDestroyedWhileMakingABankLeavesNoPartialFile)
{
    CreatorRig rig; // the folders and the source
    WriteFileBytes(rig.source("Kavel4.zvs"), kvtest::WriteBank(kvtest::SineBank()));
    struct Held {
        std::mutex lock;
        std::condition_variable changed;
        bool held = false, released = false;
    } h;
    auto callback = [](int code, long value, void* user) {
        auto* h = static_cast<Held*>(user);
        if (code == CDBEUCreate::kReportStep && value == 2) {
            std::unique_lock<std::mutex> hold(h->lock);
            h->held = true;
            h->changed.notify_all();
            h->changed.wait(hold, [&] { return h->released; });
        }
        return 1;
    };
    auto creator = std::make_unique<CDBEUCreate>();
    ASSERT_EQ(creator->SetSrcFile(rig.source("Kavel4.zvs").c_str()), 0);
    ASSERT_EQ(creator->SetDstDir(rig.dst().c_str()), 0);
    // A creator at work refuses SetCallback with kBusy, so idle must come first. Installing the
    // callback this late also keeps it from holding a step of the analysis.
    while (creator->GetState() != CDBEUCreate::kIdle)
        std::this_thread::yield();
    ASSERT_EQ(creator->SetCallback(callback, &h), 0);
    ASSERT_EQ(creator->CreateDB(48000, 0, 7), 0);
    {
        std::unique_lock<std::mutex> hold(h.lock);
        ASSERT_TRUE(h.changed.wait_for(hold, std::chrono::seconds(10), [&] { return h.held; }));
        // The worker must be let go before the reset below, because from then on this thread is
        // inside the destructor and can no longer set the flag.
        h.released = true;
        h.changed.notify_all();
    }
    creator.reset();
    // Either the worker finished the bank before it saw the stop, or nothing is left.
    for (const auto& e : fs::directory_iterator(rig.dst()))
        EXPECT_EQ(e.path().filename().string(), "Kavel4_0BB80.zvn");
}
