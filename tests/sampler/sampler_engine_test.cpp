/*
 * Checks what engines in one process share and what each keeps to itself, with fake bank objects
 * in place of the real ones. The bank factory is created by the first engine, shared by later ones
 * and given up with the last; its notices enter through the static SamplerEngine::Callback and are
 * passed on to the registered engines they concern. Listeners see the outcome as status numbers
 * and GetPar returns the figures. The remaining tests cover loading progress, the shared random
 * tables, the reported identity and the voice pool.
 */
#include "EngineKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Zorvanta;
using kvtest::FakeBankObjects;

namespace {

// Samplers over the fake bank objects, without banks on disk.
struct EngineFixture : ::testing::Test {
    // The creation counts and the failCreate switch are static, so they are shared by the tests.
    // Each test expects its counts to start from zero, which is why the install runs before every
    // one.
    void SetUp() override { FakeBankObjects::Install(); }
    std::unique_ptr<Sampler> Make(int voices = 8)
    {
        return std::make_unique<Sampler>(1, kit.Path("f").c_str(), 0, voices, "Kavel4");
    }
    kvtest::DiscoveryKit kit;
};

using Recorder = kvtest::IdRecorder;

} // namespace

using SamplerEngineTest = EngineFixture;

TEST_F(SamplerEngineTest, TheFirstEngineMakesTheBankObjectsAndTheLastGivesThemUp)
{
    // The first engine creates the factory, initialises it once with the cache path below its own
    // folder and sets the callback. The second engine below must find all that done: creates and
    // callbackSets both stay at 1.
    auto first = Make();
    ASSERT_NE(first->StorageFactory(), nullptr);
    EXPECT_EQ(FakeBankObjects::creates, 1);
    auto* factory = FakeBankObjects::slot;
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->inits, 1);
    EXPECT_EQ(factory->callbackSets, 1);
    EXPECT_NE(factory->callback, nullptr);
    EXPECT_EQ(factory->initPath, kit.Path("f") + "DsCache");

    auto second = Make();
    EXPECT_EQ(second->StorageFactory(), first->StorageFactory());
    EXPECT_EQ(FakeBankObjects::creates, 1);
    EXPECT_EQ(factory->callbackSets, 1);

    factory->AddRef(); // keep it to look at after the last engine
    // With one engine left the callback has to stay in place, since that engine still depends on
    // the notices. Only the second reset may clear it and empty the slot.
    first.reset();
    EXPECT_EQ(FakeBankObjects::destroys, 0);
    EXPECT_NE(factory->callback, nullptr);
    second.reset();
    EXPECT_EQ(FakeBankObjects::destroys, 1);
    EXPECT_EQ(factory->callback, nullptr);
    EXPECT_EQ(FakeBankObjects::slot, nullptr);
    // Zero shows that the reference taken above was the last one, so the engines have released all
    // of theirs.
    EXPECT_EQ(factory->Release(), 0);
}

TEST_F(SamplerEngineTest, AnEngineAfterAFailedCreationTriesAgainInsteadOfStayingWithoutBanks)
{
    FakeBankObjects::failCreate = true;
    auto bankless = Make();
    EXPECT_EQ(bankless->StorageFactory(), nullptr);
    EXPECT_FALSE(bankless->HasChannels());
    EXPECT_EQ(bankless->VoiceCount(), 8);

    FakeBankObjects::failCreate = false;
    auto second = Make();
    EXPECT_NE(second->StorageFactory(), nullptr);
    EXPECT_TRUE(second->HasChannels());
    // The failed attempt counts as a creation too: one for the bankless engine and one for this
    // successful retry.
    EXPECT_EQ(FakeBankObjects::creates, 2);

    // A bankless sampler renders silence and takes MIDI without touching channels.
    float l[64], r[64];
    // The buffers start at 1.0, so a peak of zero proves that the engine wrote silence and did not
    // merely leave them alone.
    std::fill(l, l + 64, 1.0f);
    std::fill(r, r + 64, 1.0f);
    float* outs[2] = {l, r};
    const char on[3] = {char(0x90), 60, 100};
    bankless->ProcessEvent(on, 0);
    bankless->ProcessReplacing(outs, 64);
    EXPECT_EQ(kvtest::Peak(std::vector<float>(l, l + 64)), 0.0);
}

TEST_F(SamplerEngineTest, GlobalMemoryNoticesReachEveryEngineOnlyWhenTheFigureChanged)
{
    auto a = Make();
    auto b = Make();
    Ref<Recorder> ra(new Recorder), rb(new Recorder);
    a->AddParChangedDelegate(ra);
    b->AddParChangedDelegate(rb);

    // Equal figures in the last two arguments mean no change, so neither listener is called.
    SamplerEngine::Callback(1, nullptr, 7, 7);
    SamplerEngine::Callback(8, nullptr, 9, 9);
    EXPECT_TRUE(ra->ids.empty());
    EXPECT_TRUE(rb->ids.empty());

    // The third argument is the figure that GetPar returns afterwards. Kind 1 carries the memory
    // used and raises 259; kind 8 carries the limit and raises 260.
    SamplerEngine::Callback(1, nullptr, 12, 7);
    SamplerEngine::Callback(8, nullptr, 300, 100);
    EXPECT_EQ(a->GetPar(ISampler::kStatusMemoryUsed), 12);
    EXPECT_EQ(b->GetPar(ISampler::kStatusMemoryLimit), 300);
    EXPECT_EQ(ra->ids, (std::vector<int> {259, 260}));
    EXPECT_EQ(rb->ids, (std::vector<int> {259, 260}));
    a->RemoveParChangedDelegate(ra);
    b->RemoveParChangedDelegate(rb);
}

TEST_F(SamplerEngineTest, ANoticeNamingAStorageReachesOnlyTheEngineThatOpenedIt)
{
    auto a = Make();
    auto b = Make();
    Ref<Recorder> ra(new Recorder), rb(new Recorder);
    a->AddParChangedDelegate(ra);
    b->AddParChangedDelegate(rb);
    // The storage is queried in the name of engine a, and that ties it to a: the notice below
    // names this storage and must raise 256 there and nothing in b.
    ISamplerStorage* storage = a->StorageFactory()->QuerySamplerStorage(static_cast<SamplerEngine*>(a.get()));
    SamplerEngine::Callback(7, storage, 1, 4);
    EXPECT_EQ(ra->ids, (std::vector<int> {256}));
    EXPECT_TRUE(rb->ids.empty());

    // Once deregistered an engine hears nothing more.
    SamplerEngine::Deregister(a.get());
    SamplerEngine::Callback(7, storage, 0, 0);
    EXPECT_EQ(ra->ids.size(), 1u);
    // A second removal reports false because the engine is no longer on the list. It is registered
    // again before the test ends, so that its destruction finds the usual state.
    EXPECT_FALSE(SamplerEngine::Deregister(a.get()));
    SamplerEngine::Register(a.get());
    storage->Release();
    a->RemoveParChangedDelegate(ra);
    b->RemoveParChangedDelegate(rb);
}

TEST_F(SamplerEngineTest, LoadingStepsGiveTheProgressInPerMille)
{
    auto a = Make();
    ISamplerStorage* storage = a->StorageFactory()->QuerySamplerStorage(static_cast<SamplerEngine*>(a.get()));
    std::vector<int> seen;
    // The announcing call gives one step of four, 1000 * 1 / 4 = 250. Each call with two zeros
    // then adds one step, which leads over 500 and 750 to 1000.
    a->KickBack(7, storage, 1, 4);
    seen.push_back(a->GetPar(ISampler::kStatusLoadProgress));
    for (int i = 0; i < 3; ++i) {
        a->KickBack(7, storage, 0, 0);
        seen.push_back(a->GetPar(ISampler::kStatusLoadProgress));
    }
    EXPECT_EQ(seen, (std::vector<int> {250, 500, 750, 1000}));
    storage->Release();
}

TEST_F(SamplerEngineTest, TheProgressStopsAtAThousandPerMilleWhenMoreStepsArriveThanWereAnnounced)
{
    // The announcing call counts as a step, so a storage that reports its first region
    // with the count and one more step per region reports one step too many.
    auto a = Make();
    ISamplerStorage* storage = a->StorageFactory()->QuerySamplerStorage(static_cast<SamplerEngine*>(a.get()));
    a->KickBack(7, storage, 1, 2);
    // Two steps were announced and six arrive in total, which would come to 3000 without the cap.
    for (int i = 0; i < 5; ++i)
        a->KickBack(7, storage, 0, 0);
    EXPECT_EQ(a->GetPar(ISampler::kStatusLoadProgress), 1000);
    // A count so large that it wraps to a negative number of steps gives no negative
    // progress either.
    auto b = Make();
    // Taken as a signed number this count is -1, and 1000 * 1 / -1 would be -1000.
    b->KickBack(7, storage, 1, 0xFFFFFFFFu);
    EXPECT_EQ(b->GetPar(ISampler::kStatusLoadProgress), 0);
    storage->Release();
}

TEST_F(SamplerEngineTest, AMasterEngineSharesItsHumanisationTables)
{
    // The master is declared first and is therefore destroyed last, so the tables outlive the
    // engine that refers to them.
    auto master = Make();
    auto second = Make();
    EXPECT_NE(second->GetSGlobalsData(), master->GetSGlobalsData());
    second->SetMasterEngine(master.get());
    // Comparing addresses shows that the tables are shared and not copied.
    EXPECT_EQ(&second->Random(), master->GetSGlobalsData());
    EXPECT_EQ(std::memcmp(&second->Random(), master->GetSGlobalsData(), sizeof(SGlobals)), 0);
}

TEST_F(SamplerEngineTest, TheEngineReportsItselfAndItsIntegerRate)
{
    auto a = Make();
    EXPECT_STREQ(a->ProductName(), "Guitar Sampler");
    EXPECT_EQ(a->ProductVersion(), 1);
    EXPECT_EQ(a->ProductID(), 0x5A565372u);
    EXPECT_STREQ(a->OutputName(), "GS");
    EXPECT_EQ(a->MaxDataSize(), 65536);
    a->SetSampleRate(44100.7f);
    // The fraction is cut off, not rounded: 44100.7 becomes 44100.
    EXPECT_EQ(a->GetSampleRate(), 44100);
    EXPECT_EQ(a->GetPar(ISampler::kStatusProcessLevel), 0);
    a->SetCurrentProcessLevel(ZVSS_CPL_Offline);
    EXPECT_EQ(a->GetPar(ISampler::kStatusProcessLevel), 1);
    EXPECT_EQ(a->Globals().EngineFlags() & _Globals::kFlagProcessLevel1, _Globals::kFlagProcessLevel1);
}

TEST_F(SamplerEngineTest, TheVoicePoolHandsOutFirstInFirstOut)
{
    auto a = Make(3);
    Oscillator* o1 = a->TakeOscillator();
    Oscillator* o2 = a->TakeOscillator();
    Oscillator* o3 = a->TakeOscillator();
    EXPECT_EQ(a->TakeOscillator(), nullptr);
    // Voice o2 goes back before o1 and must come out before it, where a stack would hand out o1.
    // Then o3 joins behind o1, so the next two are o1 and o3.
    a->GiveBackOscillator(o2);
    a->GiveBackOscillator(o1);
    EXPECT_EQ(a->TakeOscillator(), o2);
    a->GiveBackOscillator(o3);
    EXPECT_EQ(a->TakeOscillator(), o1);
    EXPECT_EQ(a->TakeOscillator(), o3);
    a->GiveBackOscillator(o1);
    a->GiveBackOscillator(o2);
    a->GiveBackOscillator(o3);
    EXPECT_EQ(a->FreeVoices(), 3);
}
