// The front object between threads: the audio thread never waits for the queue, and what
// other threads change reaches the performers at the next block.
#include "JoyKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace joykit;

TEST(ZuruvoveThreads, WithTheQueueHeldElsewhereTheAudioThreadGoesOnAndTheEventsArriveLater)
{
    Mode m;
    std::atomic<bool> held {false};
    std::atomic<bool> release {false};
    std::thread holder([&] {
        m.mode->queueLockForTesting().Enter();
        held = true;
        while (!release)
            std::this_thread::yield();
        m.mode->queueLockForTesting().Leave();
    });
    // Without this wait, Midi and Render could run before the holder owns the lock, and the
    // contended case would not be tested.
    while (!held)
        std::this_thread::yield();
    EXPECT_TRUE(m.Midi(0x90, 127, 100, 10));
    EXPECT_TRUE(m.Midi(0x80, 127, 0, 20));
    m.Render(512);
    // While the lock is held elsewhere, the block goes out as one slice of 512, not cut at offsets
    // 10 and 20.
    EXPECT_EQ(m.strumLog.slices, (std::vector<int> {512}));
    EXPECT_TRUE(m.strumLog.events.empty());
    release = true;
    holder.join();

    m.Render(512);
    EXPECT_EQ(m.StrummerEvents(), (std::vector<Event> {Btn(0, true), Ev(Event::kTilt, 100), Btn(0, false)}));
    // The late messages keep their offsets: the second block is cut at 10 and 20, so 10 + 10 + 492
    // = 512 follows the first block's uncut 512 in the same log.
    EXPECT_EQ(m.strumLog.slices, (std::vector<int> {512, 10, 10, 492}));
}

TEST(ZuruvoveThreads, ParameterChangesFromTheUiThreadReachThePerformersInTheNextBlock)
{
    Mode m;
    std::atomic<bool> done {false};
    std::thread ui([&] {
        for (int i = 0; i < 400; ++i)
            m.mode->parameters().SetPar(43, i % 2 ? 20 : -20);
        // 33 is neither of the alternating values, so finding it last shows that the final change
        // arrived.
        m.mode->parameters().SetPar(43, 33);
        done = true;
    });
    while (!done)
        m.Render(64);
    ui.join();
    // The loop's last block may have begun before the final SetPar; a block started after the join
    // has to see it.
    m.Render(64);
    ASSERT_FALSE(m.strumLog.pars.empty());
    EXPECT_EQ(m.strumLog.pars.back(), (std::pair<int, int> {43, 33}));
    EXPECT_EQ(m.strummer->randomizer().offset, 33);
}

TEST(ZuruvoveThreads, ControllerEditorAndAudioThreadsPlayTogether)
{
    Mode m;
    auto pad = Zorvanta::Ref<FakeController>(new FakeController);
    m.mode->SetController(pad);
    m.mode->parameters().SetPar(Zuruvove::par::kOn, 1);
    std::atomic<int> running {2};
    std::thread device([&] {
        for (int i = 0; i < 300; ++i) {
            pad->Press(i % 5);
            pad->Release(i % 5);
        }
        --running;
    });
    std::thread editor([&] {
        Zuruvove::ChordMap tab;
        for (int i = 0; i < 100; ++i) {
            tab[1] = Kord(i % 12, 0, -1, 1, 0, 0);
            m.mode->SetCurrentChordMap(tab);
            m.mode->SetChord(Kord(i % 12, 0, -1, 1, 0, 0));
            // The last pass has i = 99, which is odd, so the mode ends at 2, the value checked
            // after the join.
            m.mode->parameters().SetPar(Zuruvove::par::kPlayMode, i % 2 ? 2 : 5);
        }
        --running;
    });
    int block = 0;
    // Each thread takes one off running as it ends, so blocks are rendered for as long as either
    // is at work.
    while (running > 0) {
        m.Midi(0x90, 120, 80, 3);
        m.Midi(0x80, 120, 0, 9);
        if (++block % 7 == 0)
            m.Midi(0xB0, 123, 0);
        m.Render(32);
    }
    device.join();
    editor.join();
    m.Render(32);
    m.mode->WaitForControlWork();
    EXPECT_EQ(m.mode->parameters().GetPar(Zuruvove::par::kPlayMode), 2);
    EXPECT_GT(m.strumLog.events.size() + m.soloLog.events.size(), 0u);
    m.mode->SetController(nullptr);
}
