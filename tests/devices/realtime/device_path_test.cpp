/*
 * Counts memory allocations made inside the audio callback while it does its hardest work. One
 * test drives the callback by hand with crowded MIDI, changing block sizes and three buffer
 * layouts; the other lets the file device play a dense song to its end. Both reset the counters
 * after the set-up and check the number of events too, so that an idle engine can't pass.
 */
#include "AllocCounter.h"
#include "DeviceKit.h"

#include "devices/FileDevices.h"

#include "SmfKit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace devkit;

namespace {

// The callback itself marks its thread as the audio thread, so every allocation made
// inside it, on whatever thread the device calls from, is counted.
TEST(DeviceAudioPath, TheCallbackAllocatesNothingThroughDenseMidiLayoutsAndPieces)
{
    Rig rig(48000.0, 128);
    ASSERT_TRUE(rig.io.StartEngine());
    // Sized for the largest block, 1024 frames, and made before the counters are reset.
    std::vector<float> interleaved(2 * 1024), wide(6 * 1024), l(1024), r(1024), z(1024);
    DeviceBuffer stereo[1] = {{interleaved.data(), 2}};
    DeviceBuffer six[1] = {{wide.data(), 6}};
    DeviceBuffer split[3] = {{l.data(), 1}, {r.data(), 1}, {z.data(), 1}};
    kvtest::ResetAudioThreadAllocations();
    int64_t frame = 0;
    const int sizes[] = {128, 1024, 64, 512};
    // Four sizes and three layouts repeat out of step, so all twelve combinations come up within
    // each 12 blocks.
    for (int block = 0; block < 400; ++block) {
        const int frames = sizes[block % 4];
        // Strums, running status, real-time bytes and a full ring.
        for (int i = 0; i < 40; ++i)
            rig.in->Send({0x90, static_cast<uint8_t>(40 + i), 0xF8, 100, static_cast<uint8_t>(41 + i), 90},
                rig.At(frame + i * frames / 40));
        rig.in->Send({0xB0, 64, 127, 0xE0, 0, 64}, rig.At(frame));
        DeviceBuffer* layout = block % 3 == 0 ? stereo : block % 3 == 1 ? six : split;
        rig.out->Cycle(frames, rig.At(frame), layout, block % 3 == 2 ? 3 : 1);
        frame += frames;
    }
    rig.io.StopEngine();
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_GT(rig.engine.Events().size(), 1000u);
}

TEST(DeviceAudioPath, TheFileDeviceRendersWithoutAllocatingInItsCallback)
{
    kvtest::TempDir dir;
    smfkit::Track notes;
    // Each note is ended 20 steps after it starts, so about 20 sound at once. 300 note-ons and 300
    // note-offs make the 600 events expected below.
    for (int i = 0; i < 300; ++i)
        notes.on(i == 0 ? 0 : 24, 0, 40 + i % 40, 100).off(0, 0, 40 + (i + 20) % 40);
    notes.end();
    kvtest::WriteFileBytes(dir.file("dense.mid"), smfkit::Header(0, 1, 96) + notes.chunk());
    FileRig rig(dir.file("dense.mid"), dir.file("out.wav"), 0.1);
    AudioIO& io = rig.io;
    ASSERT_EQ(io.OpenMidiInput(""), 0);
    ASSERT_EQ(io.OpenAudioOutput(""), 0);
    kvtest::ResetAudioThreadAllocations();
    ASSERT_TRUE(io.StartEngine());
    DeviceNotice finished;
    const bool done = WaitForFinished(io, finished);
    // Stopped before done is checked, because a failed ASSERT leaves the test at once.
    io.StopEngine();
    ASSERT_TRUE(done);
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_GE(rig.engine.Events().size(), 600u);
}

} // namespace
