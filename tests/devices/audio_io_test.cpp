/*
 * Drives AudioIO and NoticeQueue with a fake engine and fake devices. A MIDI message goes in at
 * the input with a time stamp, Cycle plays the part of the device's callback, and the tests then
 * read the output buffers and the engine's counters. Device changes come in as notices and take
 * effect when HandleNotices is called. The threaded tests at the end run posting, rendering and
 * reconfiguring at once.
 */
#include "DeviceKit.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace devkit;

namespace {

// Two non-interleaved buffers, as JACK hands them over.
struct Stereo {
    // The samples start at 7, so silence in the result proves that the callback wrote it. The
    // buffer entries point into this object's own vectors; a copy would still point at the
    // source's samples.
    explicit Stereo(int frames)
        : left(static_cast<size_t>(frames), 7.0f)
        , right(static_cast<size_t>(frames), 7.0f)
    {
        buffers[0] = {left.data(), 1};
        buffers[1] = {right.data(), 1};
    }
    std::vector<float> left, right;
    DeviceBuffer buffers[2];
};

// Returns the frames whose sample is not zero. A frame left unwritten still holds the 7 from
// Stereo and shows up too, so an exact match also proves the rest was silence.
std::vector<int> Spikes(const std::vector<float>& samples)
{
    std::vector<int> at;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            at.push_back(static_cast<int>(i));
    return at;
}

TEST(AudioIO, WritesSilenceAndDropsMidiWhileTheEngineIsStopped)
{
    Rig rig;
    ASSERT_EQ(rig.openStatus, 0);
    rig.in->Send({0x90, 60, 100}, rig.At(10));
    Stereo out(256);
    rig.out->Cycle(256, 0, out.buffers, 2);
    EXPECT_EQ(out.left, std::vector<float>(256, 0.0f));
    EXPECT_EQ(out.right, std::vector<float>(256, 0.0f));
    EXPECT_EQ(rig.engine.pieces.load(), 0);

    ASSERT_TRUE(rig.io.StartEngine());
    EXPECT_EQ(rig.engine.rate.load(), 48000.0);
    EXPECT_EQ(rig.engine.block.load(), 256);
    EXPECT_TRUE(rig.engine.realTime.load());
    rig.out->Cycle(256, rig.At(256), out.buffers, 2);
    rig.io.StopEngine();
    EXPECT_TRUE(rig.engine.Events().empty()); // the note sent while stopped never queued
    EXPECT_EQ(rig.engine.suspends.load(), 1);
    EXPECT_EQ(rig.engine.wrongCalls.load(), 0);
}

TEST(AudioIO, PlaysEachMessageAtItsShareOfTheBlockAndKeepsLaterOnesForTheNext)
{
    Rig rig;
    ASSERT_TRUE(rig.io.StartEngine());
    const uint64_t start = rig.At(1000);
    rig.in->Send({0x90, 60, 127}, start - 5000); // before the block: its first frame
    // Frame 1100 at 48 kHz falls at 22916666.67 ns, so a whole nanosecond count can land just
    // short of it. The extra 1 puts the message in frame 100 of the block rather than 99.
    rig.in->Send({0x90, 62, 127}, rig.At(1000 + 100) + 1);
    // Frame 1286 lies past the block's last frame, 1255, so the message has to wait and come out
    // at 1286 - 1256 = 30.
    rig.in->Send({0x90, 64, 127}, rig.At(1000 + 256 + 30) + 1); // in the next block
    Stereo a(256), b(256);
    rig.out->Cycle(256, start, a.buffers, 2);
    EXPECT_EQ(Spikes(a.left), (std::vector<int> {0, 100}));
    EXPECT_EQ(Spikes(a.right), (std::vector<int> {0, 100}));
    EXPECT_EQ(a.right[100], -1.0f);
    rig.out->Cycle(256, rig.At(1256), b.buffers, 2);
    EXPECT_EQ(Spikes(b.left), (std::vector<int> {30}));
    rig.io.StopEngine();
}

// A device that calls back with more frames than the engine's block (it grew before the
// main thread heard of it) is rendered in pieces of at most the block, never reallocated.
TEST(AudioIO, RendersACallbackLongerThanTheBlockInPiecesWithTheMidiOfEach)
{
    Rig rig(48000.0, 128);
    ASSERT_TRUE(rig.io.StartEngine());
    // Pieces begin at 0, 128, 256 and 384, so each message falls into a different one. The
    // remainder just gives a key below 128: 10, 0, 0 and 11.
    for (int frame : {10, 200, 300, 511})
        rig.in->Send({0x90, static_cast<uint8_t>(frame % 100), 100}, rig.At(frame) + 1);
    Stereo out(512);
    rig.out->Cycle(512, 0, out.buffers, 2);
    rig.io.StopEngine();
    EXPECT_EQ(rig.engine.pieces.load(), 4);
    EXPECT_EQ(rig.engine.oversized.load(), 0);
    EXPECT_EQ(rig.engine.misplaced.load(), 0);
    EXPECT_EQ(Spikes(out.left), (std::vector<int> {10, 200, 300, 511}));
    const auto events = rig.engine.Events();
    ASSERT_EQ(events.size(), 4u);
    // A delta counts from the start of its piece, not of the callback: 200 lies 72 frames into the
    // second piece, and 511 is frame 127, the last, of the fourth.
    EXPECT_EQ(events[1].delta, 200 - 128);
    EXPECT_EQ(events[3].delta, 511 - 384);
}

TEST(AudioIO, DeviceNoticesRestartTheEngineWithTheNewBlockOrRate)
{
    Rig rig;
    ASSERT_TRUE(rig.io.StartEngine());
    std::vector<DeviceNotice::Kind> seen;
    const auto observe = [&](const DeviceNotice& n) { seen.push_back(n.kind); };

    rig.io.Notices().Post(DeviceNotice::BufferSize, 256); // unchanged: nothing to do
    rig.io.HandleNotices(observe);
    EXPECT_EQ(rig.engine.resumes.load(), 1);

    rig.io.Notices().Post(DeviceNotice::BufferSize, 1024);
    rig.io.HandleNotices(observe);
    EXPECT_EQ(rig.engine.suspends.load(), 1);
    EXPECT_EQ(rig.engine.resumes.load(), 2);
    EXPECT_EQ(rig.engine.block.load(), 1024);
    EXPECT_EQ(rig.io.BlockFrames(), 1024);
    Stereo out(1024);
    rig.out->Cycle(1024, 0, out.buffers, 2);
    EXPECT_EQ(rig.engine.pieces.load(), 1);

    rig.io.Notices().Post(DeviceNotice::SampleRate, 44100);
    rig.io.HandleNotices(observe);
    EXPECT_EQ(rig.engine.rate.load(), 44100.0);
    EXPECT_TRUE(rig.io.EngineRunning());

    rig.io.Notices().Post(DeviceNotice::Shutdown, 0, "gone");
    rig.io.HandleNotices(observe);
    EXPECT_FALSE(rig.io.EngineRunning());
    EXPECT_FALSE(rig.io.AudioAvailable());
    EXPECT_FALSE(rig.engine.resumed.load());
    EXPECT_FALSE(rig.io.StartEngine());
    // The observer hears of each notice, including the first, which changed nothing.
    EXPECT_EQ(seen, (std::vector<DeviceNotice::Kind> {DeviceNotice::BufferSize, DeviceNotice::BufferSize,
                        DeviceNotice::SampleRate, DeviceNotice::Shutdown}));
    EXPECT_EQ(rig.engine.wrongCalls.load(), 0);
}

TEST(AudioIO, AnAbsentOutputFailsToOpenAndLeavesTheEngineStopped)
{
    Rig rig;
    // The failed open also gives up the output the rig already had, so the engine cannot start
    // until another open succeeds.
    EXPECT_EQ(rig.io.OpenAudioOutput("Not There"), device_status::kDeviceAbsent);
    EXPECT_FALSE(rig.io.AudioAvailable());
    EXPECT_FALSE(rig.io.StartEngine());
    EXPECT_EQ(rig.engine.resumes.load(), 0);
    EXPECT_EQ(rig.io.OpenAudioOutput("Fake Out"), 0);
    EXPECT_TRUE(rig.io.StartEngine());
}

TEST(NoticeQueue, KeepsTheOrderCutsLongTextsAndDropsWhenFull)
{
    NoticeQueue queue;
    const std::string longText(1000, 'x');
    EXPECT_TRUE(queue.Post(DeviceNotice::Error, 1, longText.c_str()));
    // Together with the error above this fills the queue exactly, so the next post is refused and
    // counted as dropped.
    for (uint32_t i = 1; i < config::kNoticeQueueSize; ++i)
        EXPECT_TRUE(queue.Post(DeviceNotice::BufferSize, i));
    EXPECT_FALSE(queue.Post(DeviceNotice::BufferSize, 99));
    EXPECT_EQ(queue.Dropped(), 1u);
    DeviceNotice n;
    ASSERT_TRUE(queue.Pop(n));
    EXPECT_EQ(std::string(n.text), longText.substr(0, config::kNoticeTextBytes - 1));
    for (uint32_t i = 1; i < config::kNoticeQueueSize; ++i) {
        ASSERT_TRUE(queue.Pop(n));
        EXPECT_EQ(n.value, static_cast<int64_t>(i));
    }
    EXPECT_FALSE(queue.Pop(n));
}

// Device threads post while the main thread pops: every notice of each poster arrives,
// in that poster's order.
TEST(NoticeQueueThreads, NoticesOfEachPosterArriveInOrder)
{
    NoticeQueue queue;
    constexpr int kPosters = 4, kEach = 5000;
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([&, p] {
            // The value carries both poster and position: 3004999 is message 4999 of poster 3,
            // which works while kEach stays at or below 1000000. A full queue refuses the post, so
            // the poster tries again until there is room.
            for (int i = 0; i < kEach; ++i)
                while (!queue.Post(DeviceNotice::BufferSize, p * 1000000 + i))
                    std::this_thread::yield();
        });
    std::vector<int> next(kPosters, 0);
    int received = 0;
    bool ordered = true;
    DeviceNotice n;
    while (received < kPosters * kEach) {
        if (!queue.Pop(n)) {
            std::this_thread::yield();
            continue;
        }
        const int p = static_cast<int>(n.value / 1000000);
        // The result is kept in a flag because an ASSERT failing here would return with joinable
        // threads, which terminates the program.
        ordered = ordered && n.value % 1000000 == next[p];
        ++next[p];
        ++received;
    }
    for (auto& t : posters)
        t.join();
    EXPECT_TRUE(ordered);
}

// The device thread calls back without pause while the main thread starts, stops and
// reconfigures the engine and a MIDI thread sends: the engine is never called while
// suspended, never with more frames than its block.
TEST(AudioIOThreads, TheEngineIsNeverRenderedWhileSuspendedOrBeyondItsBlock)
{
    Rig rig(48000.0, 256);
    std::atomic<bool> stop {false};
    std::thread device([&] {
        std::vector<float> l(1024), r(1024);
        DeviceBuffer buffers[2] = {{l.data(), 1}, {r.data(), 1}};
        int64_t frame = 0;
        // The engine's block varies between 64 and 512 below, so these callbacks can be shorter or
        // longer than it. The buffers hold 1024 frames, the longest size here.
        const int sizes[] = {256, 512, 1024, 100};
        for (int i = 0; !stop.load(); ++i) {
            const int frames = sizes[i % 4];
            rig.out->Cycle(frames, rig.At(frame), buffers, 2);
            frame += frames;
        }
    });
    std::thread midi([&] {
        for (uint8_t key = 0; !stop.load(); ++key) {
            rig.in->Send({0x90, static_cast<uint8_t>(key & 0x7F), 100}, MonotonicNs());
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    const int blocks[] = {128, 512, 64, 256};
    for (int i = 0; i < 200; ++i) {
        rig.io.StartEngine();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (i % 3 == 0) {
            // In every third round the blocks come as 128, 256, 64, 512 in turn, so each differs
            // from the one before and calls for a restart. The engine is left running, and the
            // next StartEngine meets it in that state.
            rig.io.Notices().Post(DeviceNotice::BufferSize, blocks[i % 4]);
            rig.io.HandleNotices({});
        } else {
            rig.io.StopEngine();
        }
    }
    // Both threads use the rig and the flag by reference, so they must be joined before either
    // goes out of scope.
    stop = true;
    device.join();
    midi.join();
    rig.io.StopEngine();
    EXPECT_EQ(rig.engine.wrongCalls.load(), 0);
    EXPECT_EQ(rig.engine.oversized.load(), 0);
    EXPECT_GT(rig.engine.pieces.load(), 0);
}

} // namespace
