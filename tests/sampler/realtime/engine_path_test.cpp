#include "AllocCounter.h"
#include "EngineKit.h"

#include "base/RealTime.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace Zorvanta;

namespace {

// A guitar-like program: six regions of two velocity layers over a decaying tone each.
kvtest::FakeEngineBank GuitarBank()
{
    kvtest::FakeEngineBank bank;
    kvtest::FakeProgram program;
    for (int r = 0; r < 6; ++r) {
        kvtest::FakeRegion region;
        region.lowKey = 30 + 12 * r;
        region.highKey = r == 5 ? 127 : 41 + 12 * r;
        if (r == 0)
            region.lowKey = 0;
        const int root = 36 + 12 * r;
        const double hz = 65.4 * std::pow(2.0, r);
        for (int layer = 0; layer < 2; ++layer) {
            const auto wave = kvtest::MakeWave({16, false, 1}, 30000 + 5000 * layer, [=](int i, int) {
                return (0.3 + 0.2 * layer) * std::exp(-i / 9000.0)
                    * std::sin(2 * 3.14159265 * hz * i / 44100.0);
            });
            region.layers.push_back(kvtest::WaveLayer(bank, wave, root));
        }
        program.regions.push_back(region);
    }
    bank.programs.push_back(program);
    return bank;
}

} // namespace

// Chords, strum runs, the sustain pedal, pitch bend and clone and note-attribute
// controllers with every voice of a 64-voice pool in use, over hundreds of blocks: once
// set up, nothing the sampler does on the audio thread allocates.
TEST(SamplerAudioPath, ABusyPerformanceRendersWithoutAllocating)
{
    kvtest::SamplerRig rig(GuitarBank(), 64, 256);
    // All four channels of MIDI channel 1 play the program.
    for (int n = 1; n < 4; ++n) {
        Sampler::StructureChange change(*rig.sampler);
        Channel* ch = rig.sampler->GetChannel(n);
        ch->SelectPreset(rig.sampler->GetChannel(0)->Bank(), 0, 0);
        ch->SetOption(kOptRepmp, true);
    }
    std::vector<float> left(1024), right(1024);
    std::vector<double> dl(256), dr(256);
    float* outs[2] = {left.data(), right.data()};
    double* douts[2] = {dl.data(), dr.data()};
    const int chords[4][6] = {{40, 45, 50, 55, 59, 64}, {43, 47, 50, 55, 59, 67}, {45, 52, 57, 60, 64, 69},
        {38, 45, 50, 57, 62, 66}};

    kvtest::ResetAudioThreadAllocations();
    int peak = 0;
    {
        AudioThreadScope audio;
        for (int block = 0; block < 400; ++block) {
            const int* chord = chords[(block / 16) % 4];
            if (block % 8 == 0) {
                rig.Send(0xB0, 64, (block / 32) % 2 ? 127 : 0);
                for (int s = 0; s < 6; ++s) // a strum: one string after the other
                    rig.Send(0x90, chord[s], 70 + 9 * s, 16 * s + 3);
            }
            if (block % 8 == 4)
                for (int s = 5; s >= 0; --s)
                    rig.Send(0x90, chord[s] + 12, 90, 24 * (5 - s));
            if (block % 8 == 6) {
                for (int s = 0; s < 6; ++s)
                    rig.Send(0x80, chord[s], 0, 8 * s);
                rig.Send(0xB0, 87, 2, 40);
                rig.Send(0xB0, 80, chord[0], 0);
            }
            rig.Send(0xE0, block & 0x7F, 0x40 + (block % 16) - 8, 128);
            rig.Send(0xB0, 1, block % 100, 64);
            if (block % 50 == 49)
                rig.Send(0xB0, 123, 0, 200);
            if (block % 3 == 0)
                rig.sampler->Process64BitReplacing(douts, 256);
            else if (block % 3 == 1)
                rig.sampler->ProcessReplacing(outs, 256);
            else
                rig.sampler->Process(outs, 700); // longer than the block
            peak = std::max(peak, rig.sampler->ActiveVoices());
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_EQ(peak, 64);
}

// Blocks that find the structure busy, with more messages than the queue holds, and the
// block that replays what was kept: nothing on the audio thread allocates.
TEST(SamplerAudioPath, BusyBlocksAndTheReplayOfTheirMessagesAllocateNothing)
{
    kvtest::SamplerRig rig(GuitarBank(), 64, 256);
    std::vector<float> left(256), right(256);
    float* outs[2] = {left.data(), right.data()};
    std::mutex mutex;
    std::condition_variable cv;
    bool holding = false, release = false;
    std::thread holder([&] {
        Sampler::StructureChange change(*rig.sampler);
        std::unique_lock<std::mutex> lock(mutex);
        holding = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return holding; });
    }

    kvtest::ResetAudioThreadAllocations();
    {
        AudioThreadScope audio;
        rig.Send(0xB0, 64, 127);
        for (int block = 0; block < 8; ++block) {
            for (int i = 0; i < 60; ++i) {
                rig.Send(0x90, 40 + i % 30, 100, i);
                rig.Send(0xB0, 1, i % 128, i);
                rig.Send(0x80, 40 + i % 30, 0, i + 4);
            }
            rig.sampler->ProcessReplacing(outs, 256);
        }
        rig.Send(0xB0, 64, 0, 200);
    }
    EXPECT_EQ(rig.sampler->PendingEvents(), Sampler::kPendingEvents);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    cv.notify_all();
    holder.join();
    {
        AudioThreadScope audio;
        for (int block = 0; block < 20; ++block)
            rig.sampler->ProcessReplacing(outs, 256);
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_EQ(rig.sampler->PendingEvents(), 0);
    EXPECT_GT(rig.sampler->PeakVoices(), 0);
    EXPECT_EQ(rig.sampler->ActiveVoices(), 0);
}
