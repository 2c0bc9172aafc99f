#include "GuitarKit.h"

#include "base/RealTime.h"
#include "chords/Kord.h"
#include "chords/UserChordMap.h"
#include "guitar/ChordPacket.h"
#include "guitar/QBEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using kvtest::ChordRecorder;
using kvtest::GuitarRig;
using namespace guitar::config;

// Lets a control thread stop inside a knob change, while it holds the engine lock; once
// open, it lets every later change through.
class Gate {
public:
    void Reached()
    {
        std::unique_lock lock(mMutex);
        mReached = true;
        mCv.notify_all();
        mCv.wait(lock, [this] { return mOpen; });
    }
    void WaitReached()
    {
        std::unique_lock lock(mMutex);
        mCv.wait(lock, [this] { return mReached; });
    }
    void Open()
    {
        std::lock_guard lock(mMutex);
        mOpen = true;
        mCv.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mCv;
    bool mReached = false;
    bool mOpen = false;
};

MXMidiPkt ChordPkt(int root)
{
    MXMidiPkt pkt;
    EXPECT_TRUE(chord2Pkt(pkt, Kord(root, 0, -1, 1, 0, 0)));
    return pkt;
}

// While the editor's thread is inside a knob change, the audio thread must neither wait
// nor touch the engines: its calls wait in order for the next step.
TEST(GuitarEngineThreads, AudioCallsDuringAControlKnobChangeRunInOrderAtTheNextStep)
{
    GuitarRig rig;
    ChordRecorder heard;
    rig.engine.AddZuruvoveChordListener(heard.Listener());
    Gate gate;
    rig.effect.insideChange = [&](long) { gate.Reached(); };

    std::thread editor([&] { rig.SetKnob(gk::kWahController, 20); });
    gate.WaitReached();
    {
        Zorvanta::AudioThreadScope audio;
        rig.engine.Start();
        rig.engine.OnInput(ChordPkt(4), false);
        rig.engine.OnInput(ChordPkt(9), false);
        rig.engine.OnTimer();
    }
    EXPECT_FALSE(rig.engine.Engine(0).isPlaying());
    EXPECT_TRUE(heard.chords.empty());
    gate.Open();
    editor.join();

    Zorvanta::AudioThreadScope audio;
    rig.engine.OnTimer();
    EXPECT_TRUE(rig.engine.Engine(0).isPlaying());
    ASSERT_EQ(heard.chords.size(), 2u);
    EXPECT_EQ(heard.chords[0].root(), 4);
    EXPECT_EQ(heard.chords[1].root(), 9);
}

// The editor changes the play mode (and with it the active engines) while the audio
// thread routes packets and runs timer steps; every change is seen whole.
TEST(GuitarEngineThreads, KnobChangesFromTheEditorAreSeenWholeByTheAudioThread)
{
    GuitarRig rig;
    std::atomic<bool> done {false};
    std::thread editor([&] {
        for (int i = 0; i < 2000; ++i) {
            rig.engine.SetPar(gk::kPlayMode, i % 2 ? kModeMidiGuitar : kModeSolo);
            rig.engine.SetPar(gk::kElectricModel, i % 3);
        }
        done = true;
    });
    {
        Zorvanta::AudioThreadScope audio;
        int steps = 0;
        while (!done || steps < 100) {
            rig.engine.OnInput(MXMidiPkt(0x92, 60, 100), false);
            rig.engine.OnInput(MXMidiPkt(0xB0, 123, 0), false);
            rig.engine.OnTimer();
            // A block that reads knobs itself does so inside the engine's audio section.
            if (GuitarEngine::AudioSection block(rig.engine); block)
                (void)rig.engine.GetPar(gk::kPlayMode);
            ++steps;
        }
    }
    editor.join();
    EXPECT_EQ(rig.engine.GetPar(gk::kPlayMode), kModeMidiGuitar); // the last value set
    EXPECT_EQ(rig.engine.GetPar(gk::kElectricModel), 1999 % 3);
}

// Chords and notes posted from other threads arrive at the next block in the order they
// were posted, and a poster never waits for the block.
TEST(GuitarEngineThreads, PacketsPostedFromAnotherThreadArriveAtTheNextBlockInOrder)
{
    GuitarRig rig;
    ChordRecorder heard;
    heard.chords.reserve(200);
    heard.onAudioThread.reserve(200);
    rig.engine.AddZuruvoveChordListener(heard.Listener());
    std::atomic<bool> done {false};
    std::thread editor([&] {
        for (int i = 0; i < 60; ++i) {
            rig.engine.SetChordSafe(Kord(i % 12, i / 12, -1, 1, 0, 0));
            std::this_thread::yield();
        }
        done = true;
    });
    {
        Zorvanta::AudioThreadScope audio;
        while (!done)
            rig.context.BeginRun();
        editor.join();
        rig.context.BeginRun();
    }
    ASSERT_EQ(heard.chords.size(), 60u);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(heard.chords[static_cast<size_t>(i)].root(), i % 12);
        EXPECT_EQ(heard.chords[static_cast<size_t>(i)].type(), i / 12);
    }
}

} // namespace

namespace {

UserChordMap MapNamed(const char* name, int root)
{
    UserChordMap map(name);
    for (int type = 0; type < 40; ++type)
        map.insert(StdChord(root, type, -1, 1), UserChord(root, 2, 2, 1, 0, 0), false);
    return map;
}

// The editor hands over a new map while the audio thread voices a chord from the current
// one: the reader's map is never written under it, and the new map is current afterwards.
TEST(UserChordMapThreads, ANewMapNeverChangesTheMapAReaderHolds)
{
    auto engine = std::make_unique<CQBEngine>();
    engine->SetUserChordMap(MapNamed("first", 1));
    std::atomic<bool> handedOver {false};
    std::thread editor;
    {
        Zorvanta::AudioThreadScope audio;
        CQBEngine::UserChordMapReader reader(*engine);
        ASSERT_NE(reader.get(), nullptr);
        editor = std::thread([&] {
            engine->SetUserChordMap(MapNamed("second", 2));
            engine->SetUserChordMap(MapNamed("third", 3));
            handedOver = true;
        });
        for (int i = 0; i < 2000; ++i) {
            UserChord frets;
            ASSERT_TRUE(reader.get()->find(StdChord(1, i % 40, -1, 1), frets, false));
            ASSERT_EQ(reader.get()->size(), 40);
        }
        EXPECT_STREQ(reader.get()->Name().c_str(), "first");
    }
    editor.join();
    EXPECT_TRUE(handedOver);
    CQBEngine::UserChordMapReader reader(*engine);
    ASSERT_NE(reader.get(), nullptr);
    EXPECT_STREQ(reader.get()->Name().c_str(), "third");
}

} // namespace
