/*
 * Checks how notices fired on an audio thread pass through the engine proxies to listeners, pane
 * hand-offs and the proxy site without allocating or waiting for a lock. Fake engines fire the
 * notices; delegates or probes either set bits in a hand-off, which the next tick on the UI thread
 * collects, or log the calls as text. Nested listeners fire a second notice from another thread
 * while the first is still being delivered, which makes a busy lock certain rather than a matter
 * of timing. Proxies are connected with Init before the notices and released with Init(nullptr) at
 * the end.
 */
#include "AllocCounter.h"
#include "LockCounter.h"

#include "base/RealTime.h"
#include "editor/FakeQel.h"
#include "editor/FakeSampler.h"
#include "editor/ZVGuitar.h"
#include "editor/ZVSampler.h"
#include "editor/ListenerProbes.h"
#include "editor/HandOffPane.h"
#include "editor/Keyboard.h"
#include "editor/ZVQel.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Zorvanta;
using kvtest::FakeQel;
using Log = std::vector<std::string>;

namespace {

// The marks take bits 61 to 63, clear of bits 0 to 36 that the effect listener uses for single
// slots, so one 64-bit word can carry any mix of them.
constexpr uint64_t kAllOffBit = 1ull << 63;
constexpr uint64_t kNoteBit = 1ull << 62;
constexpr uint64_t kAllSlotsBit = 1ull << 61;

// What an editor pane's effect and playback listeners do off the UI thread: mark the work
// in the pane's hand-off.
struct FxToHandOff : Object_<Delegate1<IQel::FxListenerArgs>> {
    explicit FxToHandOff(UiHandOff* h) : handOff(h) {}
    bool equals_to(const AbstractDelegate& other) const override { return &other == this; }
    void operator()(IQel::FxListenerArgs a) override
    {
        // The remainder keeps the shift between 0 and 36, below the mark bits: slot 36 sets bit
        // 36, and slot 37 would share bit 0.
        handOff->Post(a.slot == ZVQel::AllFxSlots().slot ? kAllSlotsBit : 1ull << (a.slot % 37));
    }
    UiHandOff* handOff;
};

struct PlaybackToHandOff : Object_<Delegate1<SPlaybackEvent>> {
    explicit PlaybackToHandOff(UiHandOff* h) : handOff(h) {}
    bool equals_to(const AbstractDelegate& other) const override { return &other == this; }
    void operator()(SPlaybackEvent e) override
    {
        ++heard;
        handOff->Post(e.kind == 255 ? kAllOffBit : kNoteBit);
    }
    UiHandOff* handOff;
    std::atomic<int> heard {0};
};

using kvtest::HandOffPane;

// Runs f on a thread of its own inside an audio-thread scope, counting what it allocates
// and how often it waits for a lock.
struct AudioRun {
    size_t allocations = 0;
    size_t frees = 0;
    size_t locks = 0;
    template <class F>
    void operator()(F&& f)
    {
        // The thread is joined before the call returns, so the plain counters can be read
        // afterwards, and a listener that calls this from inside a delivery still holds its lock
        // for the whole of f.
        std::thread audio([&] {
            AudioThreadScope scope;
            kvtest::ResetAudioThreadAllocations();
            kvtest::ResetAudioThreadBlockingLocks();
            f();
            allocations = kvtest::AudioThreadAllocations();
            frees = kvtest::AudioThreadFrees();
            locks = kvtest::AudioThreadBlockingLocks();
        });
        audio.join();
    }
};

} // namespace

TEST(EditorEngineNoticesThreads, EffectAndPlaybackNoticesNeitherWaitNorAllocateWhileTheUiThreadChangesListeners)
{
    HandOffPane pane;
    kvtest::TestRootPane root;
    pane.Create(&root, Rect(0, 0, 10, 10));
    ZVProxySite site;
    FakeQel engine;
    ZVQel qel(&site);
    qel.Init(&engine);
    Ref<FxToHandOff> fx(new FxToHandOff(&pane.handOff));
    Ref<PlaybackToHandOff> playback(new PlaybackToHandOff(&pane.handOff));
    qel.AddFxListener(fx);
    qel.AddPlaybackEventListener(playback);

    std::atomic<bool> stop {false};
    std::atomic<int> rounds {0};
    size_t allocations = 0, frees = 0, locks = 0;
    std::thread audio([&] {
        AudioThreadScope scope;
        kvtest::ResetAudioThreadAllocations();
        kvtest::ResetAudioThreadBlockingLocks();
        // Each side waits for the other: this loop makes at least 20000 rounds and goes on until
        // the UI thread has changed the listeners 300 times, and the UI loop ends only on stop.
        // Without the second condition a late UI thread might never compete for the lock.
        for (int i = 0; i < 20000 || rounds.load() < 300; ++i) {
            engine.FireFx({i % 37, 1, 0});
            engine.FirePlayback({1, static_cast<uint8_t>(i % 6), static_cast<uint8_t>(i % 20), 100});
            if (i % 100 == 0)
                engine.FirePlayback(ZVQel::kAllDisplayNotesOff);
        }
        allocations = kvtest::AudioThreadAllocations();
        frees = kvtest::AudioThreadFrees();
        locks = kvtest::AudioThreadBlockingLocks();
        stop.store(true);
    });
    // The UI thread: editor panes come and go while the engine plays.
    for (; !stop.load(); rounds.fetch_add(1)) {
        Ref<FxToHandOff> f(new FxToHandOff(&pane.handOff));
        Ref<PlaybackToHandOff> p(new PlaybackToHandOff(&pane.handOff));
        qel.AddFxListener(f);
        qel.AddPlaybackEventListener(p);
        qel.RemoveFxListener(f);
        qel.RemovePlaybackEventListener(p);
        root.Tick();
        std::this_thread::yield();
    }
    audio.join();
    // Marks posted after the loop's last tick are still waiting; this tick collects them, which
    // the check for nothing pending needs.
    root.Tick();

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    if (kvtest::CountsBlockingLocks()) {
        EXPECT_EQ(locks, 0u);
    }
    EXPECT_NE(pane.bits->all & kAllOffBit, 0u);
    EXPECT_NE(pane.bits->all & kNoteBit, 0u) << playback->heard.load() << " heard";
    EXPECT_EQ(pane.handOff.Pending(), 0u);
    qel.Init(nullptr);
    pane.Destroy();
}

TEST(EditorEngineNoticesThreads, AnEffectNoticeMissedOnABusyLockArrivesAsOneBroadcastWhenTheLockIsLetGo)
{
    kvtest::ProbeLog log;
    ZVProxySite site;
    FakeQel engine;
    ZVQel qel(&site);
    qel.Init(&engine);
    AudioRun run;
    // While the UI thread's listener runs (the effect lock held), the audio thread's
    // notice finds the lock busy.
    struct Nested : kvtest::FxProbe {
        Nested(kvtest::ProbeLog* log, FakeQel* e, AudioRun* r) : FxProbe(log), engine(e), run(r) {}
        void operator()(IQel::FxListenerArgs a) override
        {
            FxProbe::operator()(a);
            // Slot 5 alone triggers the nested notice, so the one for slot 6 cannot start another
            // round.
            if (a.slot == 5)
                (*run)([this] { engine->FireFx({6, 1, 0}); });
        }
        FakeQel* engine;
        AudioRun* run;
    };
    Ref<Nested> nested(new Nested(&log, &engine, &run));
    qel.AddFxListener(nested);
    log.clear();

    engine.FireFx({5, 1, 0});
    // Slot 6 itself never shows up: its notice found the lock taken, and the broadcast with the
    // largest int as its slot stands in for it after slot 5 is done.
    EXPECT_EQ(log, (Log {"fx 5 1 0", "fx 2147483647 0 1"}));
    EXPECT_EQ(run.allocations, 0u);

    // Suspended, a missed notice is not delivered either.
    log.clear();
    qel.SuspendFxNotifications();
    engine.FireFx({5, 1, 0});
    qel.ResumeFxNotifications();
    engine.FireFx({7, 1, 0});
    // Neither slot 5 nor a late broadcast is logged, so resuming does not replay what came during
    // the suspension.
    EXPECT_EQ(log, (Log {"fx 7 1 0"}));
    qel.RemoveFxListener(nested);
    qel.Init(nullptr);
}

TEST(EditorEngineNoticesThreads, ABusyPlaybackLockDropsADisplayEventButKeepsAllDisplayNotesOff)
{
    kvtest::ProbeLog log;
    ZVProxySite site;
    FakeQel engine;
    ZVQel qel(&site);
    qel.Init(&engine);
    AudioRun run;
    struct Nested : kvtest::PlaybackProbe {
        Nested(kvtest::ProbeLog* log, FakeQel* e, AudioRun* r) : PlaybackProbe(log), engine(e), run(r) {}
        void operator()(SPlaybackEvent e) override
        {
            PlaybackProbe::operator()(e);
            if (e.kind == 99) {
                (*run)([this] {
                    engine->FirePlayback(ZVQel::kAllDisplayNotesOff);
                    engine->FirePlayback({1, 2, 3, 4});
                });
            }
        }
        FakeQel* engine;
        AudioRun* run;
    };
    Ref<Nested> nested(new Nested(&log, &engine, &run));
    qel.AddPlaybackEventListener(nested);

    // The UI thread holds the lock (a keyboard event it caused); the all-off comes on
    // release, the display event is gone.
    engine.FirePlayback({99, 0, 0, 0});
    EXPECT_EQ(log, (Log {"playback 99 0 0 0", "playback 255 0 0 0"}));
    EXPECT_EQ(run.allocations, 0u);
    if (kvtest::CountsBlockingLocks()) {
        EXPECT_EQ(run.locks, 0u);
    }

    log.clear();
    // With no delivery under way, a display event gets through from the audio thread, so an
    // earlier drop leaves nothing blocked. The probe logs text on that thread here, and no counts
    // are checked after this run.
    run([&] { engine.FirePlayback({1, 5, 6, 7}); });
    EXPECT_EQ(log, (Log {"playback 1 5 6 7"}));
    qel.RemovePlaybackEventListener(nested);
    qel.Init(nullptr);
}

TEST(EditorEngineNoticesThreads, PostingToAHandOffFromTheAudioThreadAllocatesNothingAndArrivesAtTheNextTick)
{
    HandOffPane pane;
    kvtest::TestRootPane root;
    pane.Create(&root, Rect(0, 0, 10, 10));
    AudioRun run;
    run([&] {
        for (int i = 0; i < 1000; ++i)
            pane.handOff.Post(1ull << (i % 64));
    });
    EXPECT_EQ(run.allocations, 0u);
    EXPECT_TRUE(pane.bits->seen.empty());
    root.Tick();
    EXPECT_EQ(pane.bits->seen.size(), 1u);
    // The 1000 posts over i % 64 set every bit at least 15 times, yet they merge into one arrival
    // with all bits set.
    EXPECT_EQ(pane.bits->all, ~0ull);
    pane.Destroy();
}


TEST(EditorEngineNoticesThreads, EveryOtherProxyListenerCallIsOneSiteCallThatAllocatesNothing)
{
    struct CountingSite : ZVProxySite {
        void OnInstrumentChanged() override { ++calls; }
        void OnQelParameterChanged(EQelPars) override { ++calls; }
        void OnQelAllParametersChanged() override { ++calls; }
        void OnSamplerParameterChanged(int) override { ++calls; }
        void OnSamplerAllParametersChanged() override { ++calls; }
        void OnStroke(const char*) override { ++calls; }
        std::atomic<int> calls {0};
    } site;
    FakeQel engine;
    kvtest::FakeSampler sampler;
    ZVQel qel(&site);
    ZVGuitar guitar(&site);
    ZVSampler samplerProxy(&site);
    qel.Init(&engine);
    guitar.Init(&sampler);
    samplerProxy.Init(&sampler);
    site.calls = 0;
    AudioRun run;
    run([&] {
        for (int i = 0; i < 1000; ++i) {
            engine.FireParChanged(EQelPars(i % 122));
            engine.FireAllParsChanged();
            engine.FireStroke("Slide Up (2 st)");
            sampler.FireParChanged(i % 74);
            sampler.FireAllParsChanged();
            sampler.FireInstrumentChanged();
        }
    });
    EXPECT_EQ(run.allocations, 0u);
    EXPECT_EQ(run.frees, 0u);
    if (kvtest::CountsBlockingLocks()) {
        EXPECT_EQ(run.locks, 0u);
    }
    // Six notices in 1000 rounds give 6000. Two proxies share the one sampler, so a notice
    // reported by both would push the total higher.
    EXPECT_EQ(site.calls.load(), 6000);
    qel.Init(nullptr);
    guitar.Init(nullptr);
    samplerProxy.Init(nullptr);
}

// The on-screen keyboard hears effect notices on the engine's thread: there it only marks
// the repaint, which the UI thread makes at its next tick.
TEST(KeyboardEffectNotices, OnTheAudioThreadOnlyPostAndTheRepaintFollowsOnTheUiThread)
{
    Keyboard keyboard;
    kvtest::TestRootPane root;
    keyboard.CreateWithImage(&root, Rect(0, 0, 800, 80), nullptr, nullptr);
    ZVProxySite site;
    FakeQel engine;
    ZVQel qel(&site);
    qel.Init(&engine);
    keyboard.Connect(&qel);
    root.Tick();
    // Repaints left from creating and connecting are flushed by the tick and forgotten here;
    // otherwise the later check for an empty list would say nothing about the notices.
    root.invalidated.clear();

    AudioRun run;
    run([&] {
        for (int i = 0; i < 2000; ++i)
            engine.FireFx({i % 37, 1, 0});
        engine.FireFx(ZVQel::AllFxSlots());
    });
    EXPECT_EQ(run.allocations, 0u);
    EXPECT_EQ(run.frees, 0u);
    if (kvtest::CountsBlockingLocks()) {
        EXPECT_EQ(run.locks, 0u);
    }
    EXPECT_TRUE(root.invalidated.empty());
    root.Tick();
    EXPECT_FALSE(root.invalidated.empty());

    // The keyboard lets go of the proxy before the proxy lets go of the engine, the reverse of the
    // order in which they were joined.
    keyboard.Disconnect();
    qel.Init(nullptr);
    keyboard.Destroy();
}
