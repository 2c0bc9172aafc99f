#include "EngineKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
    explicit Holder(Sampler& s)
        : mThread([this, &s] {
            Sampler::StructureChange change(s);
            std::unique_lock<std::mutex> lock(mMutex);
            mHolding = true;
            mCv.notify_all();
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
    std::thread mThread;
};

} // namespace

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

TEST(SamplerHandoverThreads, StructuralChangesWhileTheAudioThreadPlaysNeitherRaceNorCorrupt)
{
    SamplerRig rig(Bank(), 32, 128);
    std::atomic<bool> stop {false};
    std::thread audio([&] {
        int n = 0;
        while (!stop.load()) {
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
        s->AddParChangedDelegate(rec);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        s->RemoveParChangedDelegate(rec);
        s.reset();
    }
    stop = true;
    notices.join();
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
        EXPECT_EQ(kvtest::FakeBankObjects::slot, nullptr);
    }
    EXPECT_EQ(kvtest::FakeBankObjects::creates, 10);
    EXPECT_EQ(kvtest::FakeBankObjects::destroys, 10);
}
