#include "AllocCounter.h"
#include "LooperKit.h"

#include "base/RealTime.h"
#include "base/StreamBuffer.h"
#include "looper/CLooper.h"
#include "looper/ChordTrack.h"
#include "looper/Looper.h"
#include "looper/PatternTrack.h"

#include <gtest/gtest.h>

using namespace Zorvanta;

namespace {

// Counts notifications without allocating.
class CountingListener : public PatternPlayerNotifier::Listener {
public:
    void playingAt(int) override { ++positions; }
    int positions = 0;
};

} // namespace

// A busy two-bar pattern with random velocities loops for many repetitions, with jumps
// and a far locate, and its player's listeners hear every slice.
TEST(LooperAudioPath, LoopingWrapsJumpsAndNotifiesWithoutAllocating)
{
    lkit::FrontContext front;
    looper::MidiProcessContext context(&front);
    CriticalSection lock;
    CMidiTrack track = tie_track_loop(lkit::Quarters(480, 2));
    LooperParameters params;
    params.setFlags(LooperParameters::kRandomVelocity | LooperParameters::kPitchWheel);
    params.setRandomMin(-10);
    params.setRandomMax(10);
    params.setRandomStrength(70);
    Looper engine(track, lock, context, &params);
    lkit::BarePlayer player;
    CountingListener listener;
    player.AddLooperListener(&listener);
    lkit::VectorQueue queue(8192);

    kvtest::ResetAudioThreadAllocations();
    {
        AudioThreadScope audio;
        long from = 0;
        for (int slice = 0; slice < 2000; ++slice) {
            queue.clear();
            LooperProcessContext out(queue, from);
            engine.processPitchWheel(from, slice % 100);
            engine.process(from, from + 255, out, 0);
            player.process(from, from + 255, queue);
            from += 256;
            if (slice == 1000)
                from = 3600L * 960 * 4; // a locate hours in
            if (slice % 300 == 299)
                from -= 5000; // a loop back
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_EQ(listener.positions, 2000);
}

// The chord track sends changes, fret noises and audition strums, across jumps, with the
// editor's edits made between slices.
TEST(ChordTrackAudioPath, SendingChordsNoisesAndStrumsAllocatesNothing)
{
    lkit::FrontContext front;
    MidiChordTrack track(nullptr);
    track.Initialize(&front);
    track.Enable();
    track.SetAuditionMode(true);
    for (int i = 1; i < 64; ++i)
        track.SetChord(Kord(i % 12, i % 3, -1, 1, 0, 0), i * 480);
    lkit::VectorQueue queue(1024);

    kvtest::ResetAudioThreadAllocations();
    long sent = 0;
    for (int round = 0; round < 4; ++round) {
        {
            AudioThreadScope audio;
            track.processStart(round * 1000);
            for (long from = round * 1000; from < 32000; from += 200) {
                queue.clear();
                track.process(from, from + 199, queue);
                sent += queue.size();
            }
        }
        track.SetChord(Kord(round, 0, -1, 1, 0, 0), 7000 + round); // an edit between runs
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_GT(sent, 4 * 64);
}

// The pattern player loops a tied pattern through wraps, jumps and a locate, consumes its
// input and tells its listeners where it is.
TEST(PatternPlayerAudioPath, PlayingAndConsumingInputAllocatesNothing)
{
    lkit::FrontContext front;
    CLooper player;
    player.set_track(lkit::Quarters(480, 2));
    player.Initialize(&front);
    player.Enable();
    player.usePitchWheel(true);
    player.useVelocity(true);
    CountingListener listener;
    player.AddLooperListener(&listener);
    lkit::VectorQueue queue(4096), input(16);

    kvtest::ResetAudioThreadAllocations();
    {
        AudioThreadScope audio;
        player.processStart(0);
        long from = 0;
        for (int slice = 0; slice < 3000; ++slice) {
            input.clear();
            input.Insert(from, 0xE0, slice % 128, 64);
            input.Insert(from, 0xBF, 127, slice % 128);
            input.Insert(from, 0xC0, 3, 0);
            input.Insert(from, 0x90, 60, 90);
            player.processInput(input);
            queue.clear();
            player.process(from, from + 199, queue);
            from = slice == 1500 ? 3600L * 960 * 3 : from + 200;
        }
        player.processStop(from);
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_GT(listener.positions, 2900);
    player.RemoveLooperListener(&listener);
    player.Terminate();
}

// The song track plays fragments, gaps and legato successors, takes the pitch wheel and
// follows the editor's changes made between runs, allocating nothing on the audio path.
TEST(SongTrackAudioPath, PlayingTheSongAcrossEditsAllocatesNothing)
{
    lkit::FrontContext front;
    LooperParameters params;
    params.setFlags(LooperParameters::kLegato | LooperParameters::kPitchWheel | LooperParameters::kRandomVelocity);
    params.setRandomMin(-5);
    params.setRandomMax(5);
    params.setRandomStrength(100);
    looper::PatternTrack song(&params);
    song.Initialize(&front);
    song.Enable();
    CountingListener listener;
    song.AddLooperListener(&listener);

    // Fragments are made from a stored state, so no pattern files are needed.
    auto addFragments = [&](int count, long spacing) {
        Zorvanta::StreamBuffer buffer;
        Zorvanta::MemoryStream state(buffer);
        state.WriteUInt32(3);
        state.WriteUInt32(static_cast<uint32_t>(count));
        for (int i = 0; i < count; ++i) {
            Zorvanta::StreamBuffer recordBuffer;
            Zorvanta::MemoryStream record(recordBuffer);
            record.WriteFloat64(double(i * spacing) / 960.0);
            record.WriteFloat64(double(spacing - (i % 3 == 0 ? 500 : 0)) / 960.0);
            record.Write(Zorvanta::String("S"));
            record.Write(Zorvanta::String("P"));
            CMidiTrack pattern = lkit::Quarters(480, 1 + i % 3);
            pattern.Save(record);
            record.WriteInt8(1);
            record.WriteInt8(static_cast<int8_t>(i % 20));
            state.WriteUInt32(static_cast<uint32_t>(recordBuffer.GetSize()));
            state.Write(recordBuffer.GetBuffer(), recordBuffer.GetSize());
        }
        ASSERT_TRUE(song.LoadFrom(buffer.GetBuffer(), buffer.GetSize()));
    };
    addFragments(12, 5000);
    lkit::VectorQueue queue(4096), input(8);

    kvtest::ResetAudioThreadAllocations();
    for (int round = 0; round < 3; ++round) {
        {
            AudioThreadScope audio;
            song.processStart(round * 700);
            for (long from = round * 700; from < 70000; from += 256) {
                input.clear();
                input.Insert(from, 0xE0, 0, 60 + round);
                song.processInput(input);
                queue.clear();
                song.process(from, from + 255, queue);
            }
            song.processStop(70000);
        }
        // The editor's turn: move, split and reload between runs.
        song.MoveFragment(5000 + 10, 100, 0);
        song.SplitPattern(10000 + 4000);
        if (round == 1)
            addFragments(16, 4000);
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_GT(listener.positions, 700);
    song.RemoveLooperListener(&listener);
    song.Terminate();
}
