/*
 * Plays the engine inside an AudioThreadScope and reads how many heap allocations and frees were
 * counted there. The counters are reset just before a scope opens and read after it closes. One
 * test makes an engine inside the scope to prove that the counting works, without which the other
 * test's zeros would mean nothing. That other test does its loading and buffer setup before the
 * reset, then sends events and renders in turn.
 */
#include "AllocCounter.h"
#include "EngineLibraryKit.h"

#include "base/RealTime.h"

#include <gtest/gtest.h>

#include <vector>

using kvtest::EngineRig;

namespace {

// Six string regions with two velocity layers each, every sample long enough to stream.
kvtest::FixBankFile GuitarBank()
{
    kvtest::FixBankFile f = kvtest::MinimalBank(1);
    f.samples.clear();
    kvtest::FixProgram program;
    const int roots[] = {40, 45, 50, 55, 59, 64};
    for (int r = 0; r < 6; ++r) {
        kvtest::FixRegion region;
        // Neighbouring regions meet without a gap or overlap: root 45 covers 43 to 47 and root 50
        // starts at 48. The end regions stretch to 0 and 127, which also keeps roots[r + 1] inside
        // the array.
        region.lowKey = r == 0 ? 0 : roots[r] - 2;
        region.highKey = r == 5 ? 127 : roots[r + 1] - 3;
        for (int layer = 0; layer < 2; ++layer) {
            kvtest::FixSample s;
            s.rootKey = static_cast<uint32_t>(roots[r]);
            const double hz = 440.0 * std::pow(2.0, (roots[r] - 69) / 12.0);
            s.wave = kvtest::Wave16(30000, [=](uint32_t i) {
                return (0.3 + 0.2 * layer) * std::exp(-i / 12000.0)
                    * std::sin(2 * std::numbers::pi * hz * i / 44100.0);
            });
            f.samples.push_back(s);
            kvtest::FixLayer l;
            l.sample = static_cast<int>(f.samples.size()) - 1;
            region.layers.push_back(l);
        }
        program.regions.push_back(region);
    }
    f.banks[0].programs = {program};
    return f;
}

} // namespace

// The counter sees what the engine library allocates: making a sampler allocates.
TEST(EngineAudioPath, TheCounterSeesAllocationsInsideTheEngineLibrary)
{
    kvtest::XdgFolders xdg;
    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        IZorvantaSamplerEngine* e
            = kvtest::EngineLibrary::Get().createEngineWithParams(xdg.dir.path().c_str(), false, 2, 1);
        ASSERT_NE(e, nullptr);
        e->Destroy();
    }
    EXPECT_GT(kvtest::AudioThreadAllocations(), 0u);
}

// Strums, chords, the sustain pedal, pitch bend and controllers on a 64-voice pool over
// streamed samples of a real bank: once the instrument is loaded, nothing on the audio
// thread allocates.
TEST(EngineAudioPath, ABusyPerformanceOnARealBankAllocatesNothing)
{
    EngineRig rig(GuitarBank(), 256, 2, false, 64);
    ASSERT_NE(rig.engine, nullptr);
    ASSERT_TRUE(rig.WaitUntilPlayable());
    rig.engine->SetCurrentProcessLevel(ZVSS_CPL_Realtime);
    // Sized for the longest call below, 900 frames, and made before the scope so that the vectors'
    // own memory is not counted.
    std::vector<float> l(1024), r(1024);
    std::vector<double> dl(256), dr(256);
    float* outs[2] = {l.data(), r.data()};
    double* douts[2] = {dl.data(), dr.data()};
    const int chords[4][6] = {{40, 45, 50, 55, 59, 64}, {40, 47, 52, 55, 59, 64}, {43, 47, 50, 55, 59, 67},
        {45, 52, 57, 60, 64, 69}};
    kvtest::ResetAudioThreadAllocations();
    int peak = 0;
    {
        Zorvanta::AudioThreadScope audio;
        for (int block = 0; block < 400; ++block) {
            const int* chord = chords[(block / 16) % 4];
            if (block % 6 == 0) {
                // The pedal changes every 24 blocks: up for blocks 0 to 23, down for 24 to 47.
                rig.Send(0xB0, 64, (block / 24) % 2 ? 127 : 0);
                for (int s = 0; s < 6; ++s)
                    rig.Send(0x90, chord[s], 60 + 11 * s, 12 * s + 1);
            }
            if (block % 6 == 3) {
                for (int s = 5; s >= 0; --s)
                    rig.Send(0x90, chord[s] + 12, 127, 20 * (5 - s));
                for (int s = 0; s < 6; ++s)
                    rig.Send(0x80, chord[s], 0, 200);
            }
            // The high byte runs from 0x38 to 0x47, so the bend sweeps to both sides of the
            // centre, 0x40.
            rig.Send(0xE0, block & 0x7F, 0x38 + block % 16, 64);
            rig.Send(0xB0, 1, block % 128, 32);
            rig.Send(0xB0, 11, 100 + block % 28, 96);
            if (block % 100 == 99)
                rig.Send(0xB0, 123, 0, 100);
            // New notes come only on blocks divisible by three, so they start in the 64-bit call
            // and the two float calls carry them on.
            if (block % 3 == 0)
                rig.engine->Process64BitReplacing(douts, 256);
            else if (block % 3 == 1)
                rig.engine->ProcessReplacing(outs, 256);
            else
                rig.engine->Process(outs, 900);
            peak = std::max(peak, rig.sampler->GetPar(ISampler::kStatusVoices));
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    // Shows that the pool really filled, so the zero counts cover playing with no voice left free.
    EXPECT_EQ(peak, 64);
}
