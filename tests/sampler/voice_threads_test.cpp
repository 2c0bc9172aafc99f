#include "VoiceKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace Zorvanta;
using kvtest::FakeDisk;
using kvtest::VoiceBench;
using kvtest::WaveFormat;

// Offline rendering: a disk reader finishes the blocks one after another while the audio
// thread waits for each; what it renders is the whole sample, with nothing lost.
TEST(VoiceStreamingThreads, AnOfflineVoiceWaitsForBlocksTheReaderFinishes)
{
    const WaveFormat f {16, false, 2};
    const int blockFrames = static_cast<int>(kStreamBlockBytes) / f.FrameBytes();
    const int frames = 6 * blockFrames + 99;
    const auto wave = kvtest::MakeWave(f, frames, [](int i, int c) { return 0.5 * std::sin(0.02 * i + c); });
    FakeDisk whole(wave, static_cast<std::uint32_t>(wave.size()));
    FakeDisk streamed(wave, kStreamBlockBytes);
    for (unsigned b = 1; b < streamed.Blocks(); ++b)
        streamed.SetStatus(b, 1); // queued with reader 1
    const auto wholeLayer = kvtest::MakeLayer(f, frames, &whole, static_cast<std::uint32_t>(wave.size()));
    const auto streamedLayer = kvtest::MakeLayer(f, frames, &streamed, kStreamBlockBytes);

    PitchShifter::Setup setup;
    setup.waitMode = PitchShifter::kWaitProcessLevel1;
    PitchShifter reference, voice;
    ASSERT_EQ(reference.Init(0, 3000, &wholeLayer, 0, setup), 1);
    ASSERT_EQ(voice.Init(0, 3000, &streamedLayer, 0, setup), 1);
    const std::uint64_t initialStep = voice.Step();
    const std::uint32_t losses = PitchShifter::sDsLosses.load();

    std::thread reader([&] {
        for (unsigned b = 1; b < streamed.Blocks(); ++b) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            streamed.SetStatus(b, kBlockReady);
        }
    });
    std::vector<float> a(2 * 512), b(2 * 512);
    int total = 0;
    for (;;) {
        const int ga = reference.GetSamples(a.data(), 512);
        const int gb = voice.GetSamples(b.data(), 512);
        ASSERT_EQ(ga, gb);
        for (int i = 0; i < 2 * ga; ++i)
            ASSERT_EQ(a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)]) << total + i / 2;
        total += ga;
        if (ga < 512)
            break;
    }
    reader.join();
    const std::uint64_t step = initialStep;
    EXPECT_EQ(
        static_cast<std::uint64_t>(total), (static_cast<std::uint64_t>(frames) * 32768 + step - 1) / step);
    EXPECT_EQ(PitchShifter::sDsLosses.load(), losses);
}

// The editor changes a channel's articulation while the audio thread starts and plays
// notes on it: every value the voices read is a whole old or new value.
TEST(VoiceStreamingThreads, ArticulationChangesWhileVoicesPlayOnTheChannel)
{
    VoiceBench bench;
    const auto wave = kvtest::SineWave(330.0, 30000);
    PlayMe note = bench.Note(wave, WaveFormat {16, false, 1});
    std::atomic<bool> done {false};
    std::thread editor([&] {
        for (int i = 0; !done.load(); ++i) {
            bench.art.SetPar(kChVelCurve, (i % 201) - 100);
            bench.art.SetPar(kChMinVelo, 1 + i % 100);
            bench.art.SetPar(kChRelease, i % 200);
            bench.art.SetPar(kChHiVlGain, (i % 361) - 180);
            bench.art.SetOption(kOptPBend, i & 1);
            bench.art.SetOption(kOptDmpr, (i >> 1) & 1);
            bench.globals.SetSmplPar(kRowPtBRange, i % 13);
        }
    });
    Oscillator osc(bench.globals.mixer, bench.globals);
    int notes = 0;
    bool finite = true;
    // Rounds until enough notes were started, bounded: how long a release the editor left
    // in place decides how soon a stopped voice frees the oscillator.
    for (int round = 0; round < 300 || (notes <= 10 && round < 20000); ++round) {
        const ExtNote rec = VoiceBench::Record(60, 1 + round % 127);
        bench.art.controls.rawPitchBend.store(round * 10);
        if (!osc.IsPlaying() && osc.Play(0, &note, &rec, &bench.art))
            ++notes;
        if (round % 7 == 6)
            osc.Stop(10);
        bench.globals.mixer.BeginBlock(VoiceBench::kBlock);
        bench.globals.mixer.WipeChannelBuffer();
        osc.Run();
        // What the voice mixed into its channel (the editor thread must be joined, so
        // no ASSERT here).
        for (int i = 0; i < 2 * VoiceBench::kBlock; ++i)
            finite = finite && std::isfinite(bench.globals.mixer.ChannelBuffer()[i]);
    }
    done.store(true);
    editor.join();
    EXPECT_TRUE(finite);
    osc.QuickStop();
    EXPECT_GT(notes, 10);
    EXPECT_EQ(bench.storage.refs, 0);
}
