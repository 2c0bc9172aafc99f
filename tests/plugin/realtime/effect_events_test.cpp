/*
 * Runs the effect's event calls on a thread marked as the audio thread while another thread adds
 * and removes listeners or sits inside one. The first test counts allocations over a long stream
 * of events; the second keeps the playback lock busy and follows what is dropped and what stays
 * pending. Of the two listeners, Counter only counts, while Gate holds its caller inside the call,
 * so the overlap is arranged and not left to timing.
 */
#include "AllocCounter.h"
#include "EffectKit.h"

#include "base/RealTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using kvtest::EffectRig;
using kvtest::PluginFolders;
using kvtest::TestApp;
using Zorvanta::Ref;

namespace {

// Counts what it hears without allocating. Equal only to itself, so that removing the
// editor's short-lived counters leaves the long-lived ones in place.
template<class T> struct Counter : Zorvanta::Delegate1<T>, Zorvanta::Object {
    // Both bases declare the reference count calls; forwarding them to Object gives the listener
    // one count, whichever base it is held through.
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    bool equals_to(const Zorvanta::AbstractDelegate& other) const override { return &other == this; }
    void operator()(T) override { count.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> count {0};
};

// Records the kinds of the playback events it hears; an event of kind 99 holds the
// caller inside the listener until released (or a second has passed).
struct Gate : Zorvanta::Delegate1<SPlaybackEvent>, Zorvanta::Object {
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    void operator()(SPlaybackEvent e) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        // May allocate, which does no harm here: the test that uses Gate checks no allocation
        // count.
        kinds.push_back(e.kind);
        if (e.kind != 99)
            return;
        inside = true;
        changed.notify_all();
        // The wait gives up the mutex, so Release and Kinds can get in, but the caller stays
        // inside the listener and keeps whatever lock it came with.
        changed.wait_for(lock, std::chrono::seconds(1), [this] { return released; });
    }
    void WaitInside()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(5), [this] { return inside; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    void Rearm()
    {
        // Needed before a second event of kind 99: with released still true it would pass straight
        // through, and with inside still true WaitInside would return before the holder had
        // arrived.
        std::lock_guard<std::mutex> lock(mutex);
        inside = released = false;
    }
    std::vector<int> Kinds()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return kinds;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool released = false;
    std::vector<int> kinds;
};

} // namespace

TEST(EffectEventsThreads, TheAudioThreadsEventsNeitherWaitNorAllocateWhileListenersComeAndGo)
{
    PluginFolders folders;
    TestApp app;
    app.InitInstance();
    EffectRig rig;
    QelEffect& e = rig.effect;
    Ref<Counter<SPlaybackEvent>> playback(new Counter<SPlaybackEvent>);
    Ref<Counter<const char*>> strokes(new Counter<const char*>);
    Ref<Counter<EQelPars>> pars(new Counter<EQelPars>);
    e.AddPlaybackEventListener(playback);
    e.AddStrokeNameListener(strokes);
    e.AddParChangedDelegate(pars);

    std::atomic<bool> stop {false};
    std::atomic<int> rounds {0};
    std::thread editor([&] {
        for (; !stop.load(); rounds.fetch_add(1)) {
            Ref<Counter<SPlaybackEvent>> p(new Counter<SPlaybackEvent>);
            Ref<Counter<const char*>> s(new Counter<const char*>);
            Ref<Counter<EQelPars>> q(new Counter<EQelPars>);
            e.AddPlaybackEventListener(p);
            e.AddStrokeNameListener(s);
            e.AddParChangedDelegate(q);
            // Each listener is removed before its Ref ends with the round, so listeners come and
            // go while the other thread is sending events.
            e.RemovePlaybackEventListener(p);
            e.RemoveStrokeNameListener(s);
            e.RemoveParChangedDelegate(q);
            std::this_thread::yield();
        }
    });

    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        // Until the editor has come and gone many times while the events flowed.
        for (int i = 0; i < 20000 || rounds.load() < 500; ++i) {
            e.OnEvent(SPlaybackEvent {1, static_cast<uint8_t>(i % 6), static_cast<uint8_t>(i % 20), 100});
            e.OnStroke("Hammer On (2 st)");
            if (i % 100 == 0) {
                e.AllDisplayNotesOff();
                // The chord display the engine writes, and a play-mode switch it asks for.
                e.SetPar(static_cast<EQelPars>(33), i % 70);
                // i is a multiple of 100 here, so the notices alternate between modes 3 and 5 and
                // each one asks for a real change.
                e.OnEngineNotify(0, i % 200 == 0 ? 3 : 5);
            }
            e.FlushDisplayEvents();
        }
    }
    const size_t allocations = kvtest::AudioThreadAllocations();
    stop.store(true);
    editor.join();
    EXPECT_EQ(allocations, 0u);
    // Only more than zero is asked for, because an event that meets a busy lock may be dropped.
    EXPECT_GT(playback->count.load(), 0);
    EXPECT_GT(strokes->count.load(), 0);
    EXPECT_GT(pars->count.load(), 0);
    e.RemovePlaybackEventListener(playback);
    e.RemoveStrokeNameListener(strokes);
    e.RemoveParChangedDelegate(pars);
}

TEST(EffectEventsThreads, ABusyPlaybackLockDropsAnEventButKeepsAllDisplayNotesOffForTheNextOne)
{
    PluginFolders folders;
    TestApp app;
    app.InitInstance();
    EffectRig rig;
    QelEffect& e = rig.effect;
    Ref<Gate> gate(new Gate);
    e.AddPlaybackEventListener(gate);

    // The editor's thread is inside a listener, holding the playback lock.
    std::thread editor([&] { e.OnEvent(SPlaybackEvent {99, 0, 0, 0}); });
    gate->WaitInside();

    std::atomic<bool> done {false};
    std::thread audio([&] {
        Zorvanta::AudioThreadScope scope;
        // The playback lock is held by the editor's thread. The note event is lost, while the
        // request for all notes off stays pending, since neither the event nor the flush can
        // deliver it now.
        e.AllDisplayNotesOff();
        e.OnEvent(SPlaybackEvent {1, 2, 3, 4});
        e.FlushDisplayEvents();
        done.store(true);
    });
    for (int i = 0; i < 2000 && !done.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(done.load()) << "the audio thread waited for the playback lock";
    // Must come before the joins, as the editor's thread is still waiting inside the gate.
    gate->Release();
    editor.join();
    audio.join();

    {
        Zorvanta::AudioThreadScope scope;
        // The first event to get the lock brings the pending 255 ahead of itself; the second
        // brings none. The lost event is absent, so the list has a single 1.
        e.OnEvent(SPlaybackEvent {1, 5, 6, 7});
        e.OnEvent(SPlaybackEvent {0, 5, 6, 0});
    }
    EXPECT_EQ(gate->Kinds(), (std::vector<int> {99, 255, 1, 0}));

    // With no event to come, a later block's flush delivers it.
    gate->Rearm();
    std::thread holder([&] { e.OnEvent(SPlaybackEvent {99, 0, 0, 0}); });
    gate->WaitInside();
    {
        Zorvanta::AudioThreadScope scope;
        e.AllDisplayNotesOff();
    }
    gate->Release();
    holder.join();
    {
        Zorvanta::AudioThreadScope scope;
        e.FlushDisplayEvents();
        // The first flush delivers the pending request and clears it, so this one must add
        // nothing: the list ends with one 255.
        e.FlushDisplayEvents();
    }
    EXPECT_EQ(gate->Kinds(), (std::vector<int> {99, 255, 1, 0, 99, 255}));
    e.RemovePlaybackEventListener(gate);
}
