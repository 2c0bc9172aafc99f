// The sampler's output for one fixed performance, pinned by a checksum. The performance
// reaches every generator family (linear and cubic; 16-, 24-, 32-bit and float samples;
// mono and stereo; unity, transposed and with vibrato), bends that move the pitch shelf
// away from unity in the middle of notes, attacks, releases, the sustain pedal, the
// chorus and the tremolo switched on and off and a bus shelf away from 0 dB and back.
// Work on the render path's cost must leave these samples exactly as they are, or, where
// it changes float rounding on purpose, within the stated bound of the earlier render
// (RenderReference.h holds every 127th sample of it; set KAVELIN_PRINT_RENDER_SAMPLES to
// print the table anew from a build).
#include "EngineKit.h"
#include "RenderReference.h"

#include "sampler/SamplerPars.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Zorvanta;

namespace {

constexpr int kBlock = 256;
constexpr int kBlocks = 640;
constexpr int kBarBlocks = 32;
constexpr int kRegions = 8;
constexpr int kRegionKeys = 16;

const kvtest::WaveFormat kFormats[kRegions] = {{16, false, 1}, {16, false, 2}, {24, false, 1}, {24, false, 2},
    {32, false, 1}, {32, false, 2}, {32, true, 1}, {32, true, 2}};

// A decaying two-partial tone with a little deterministic noise on top, so that any change
// in how the samples are interpolated shows in the output.
double Sample(int region, int frame, int channel)
{
    std::uint32_t h = static_cast<std::uint32_t>(frame) * 2654435761u ^ static_cast<std::uint32_t>(region * 97 + channel);
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    const double noise = (static_cast<double>(h & 0xFFFF) / 65535.0 - 0.5) * 0.05;
    const double hz = 110.0 * (1 + region % 4) + 7.0 * channel;
    const double t = frame / 44100.0;
    return std::exp(-1.5 * t) * (0.5 * std::sin(2 * 3.14159265358979 * hz * t) + 0.2 * std::sin(5.3 * hz * t + channel))
        + noise;
}

// Eight regions of sixteen keys, one format each, rooted in their middle; the samples
// stream in blocks of 6000 bytes so the voices cross block junctions.
kvtest::FakeEngineBank AllFormatsBank()
{
    kvtest::FakeEngineBank bank;
    kvtest::FakeProgram program;
    for (int r = 0; r < kRegions; ++r) {
        const kvtest::WaveFormat& f = kFormats[r];
        constexpr int frames = 40000;
        const auto wave = kvtest::MakeWave(f, frames, [r](int i, int c) { return Sample(r, i, c); });
        constexpr std::uint32_t blockBytes = 6000; // whole frames of every format
        bank.disks.push_back(std::make_unique<kvtest::FakeDisk>(wave, blockBytes));
        kvtest::FakeRegion region;
        region.lowKey = r * kRegionKeys;
        region.highKey = r * kRegionKeys + kRegionKeys - 1;
        Zorvanta::_Layer layer = kvtest::MakeLayer(f, frames, bank.disks.back().get(), blockBytes);
        layer.rootKey = static_cast<std::uint32_t>(r * kRegionKeys + kRegionKeys / 2);
        layer.flags = 1;
        layer.pan = static_cast<std::uint32_t>(16 + 12 * r);
        region.layers.push_back(layer);
        program.regions.push_back(region);
    }
    bank.programs.push_back(program);
    return bank;
}

struct Checksum {
    std::uint64_t hash = 14695981039346656037ull;
    double energy = 0.0;

    void Add(float x)
    {
        // Both zeros hash alike: the sign of a silent sample says nothing about the sound.
        const std::uint32_t bits = x == 0.0f ? 0u : std::bit_cast<std::uint32_t>(x);
        for (int k = 0; k < 4; ++k) {
            hash ^= (bits >> (8 * k)) & 0xFFu;
            hash *= 1099511628211ull;
        }
        energy += static_cast<double>(x) * x;
    }
};

constexpr std::size_t kReferenceStride = 127;

// The whole render with one generator set, left and right interleaved.
std::vector<float> RenderPerformance(KernelSet kernels)
{
    kvtest::SamplerRig rig(AllFormatsBank(), 64, kBlock);
    Sampler& s = *rig.sampler;
    s.Globals().ForceKernels(kernels);
    auto par = [&](int row, int value, bool on = true) {
        s.SetPar(SamplerPars::NumberOf(row), value);
        s.SetState(SamplerPars::NumberOf(row), on);
    };
    par(kRowChLevel, 0, false);
    par(kRowTremDpth, 0, false);
    std::vector<float> left(kBlock), right(kBlock);
    float* outs[2] = {left.data(), right.data()};
    std::vector<float> all;
    all.reserve(static_cast<std::size_t>(kBlocks) * kBlock * 2);
    for (int block = 0; block < kBlocks; ++block) {
        const int bar = block / kBarBlocks;
        const int at = block % kBarBlocks;
        if (at == 0) {
            // Linear generators for the first half, cubic ones for the second.
            par(kRowPchQual, block < kBlocks / 2 ? 0 : 1);
            par(kRowChLevel, 100, bar % 4 == 2 || bar % 4 == 3);
            par(kRowTremDpth, 60, bar % 5 == 4);
            par(kRowEqHigh, bar % 3 == 1 ? 6 : 0);
            rig.Send(0xB0, 64, bar % 2 ? 127 : 0);
            for (int r = 0; r < kRegions; ++r) {
                // At the root (unity), above and below it (transposed).
                const int offset = (r + bar) % 3 == 0 ? 0 : ((r + bar) % 3 == 1 ? 3 : -5);
                rig.Send(0x90, r * kRegionKeys + kRegionKeys / 2 + offset, 60 + 7 * r, 11 * r);
            }
        }
        if (at == 8)
            for (int r = 0; r < kRegions; r += 3)
                rig.Send(0x90, r * kRegionKeys + 2, 100, 40);
        // The wheel brings vibrato in and out again; upward bends take the pitch shelf
        // away from unity while the notes hold.
        if (at >= 4 && at <= 14)
            rig.Send(0xB0, 1, at < 9 ? 20 * (at - 3) : 20 * (14 - at), 17);
        if (at >= 12 && at < 22)
            rig.Send(0xE0, 0, 0x40 + 3 * (at - 11), 100);
        if (at == 22)
            rig.Send(0xE0, 0, 0x40, 0);
        if (at == 24)
            for (int r = 0; r < kRegions; ++r)
                for (int k = 0; k < kRegionKeys; ++k)
                    rig.Send(0x80, r * kRegionKeys + k, 0, 5 * r);
        s.ProcessReplacing(outs, kBlock);
        for (int i = 0; i < kBlock; ++i) {
            all.push_back(left[static_cast<std::size_t>(i)]);
            all.push_back(right[static_cast<std::size_t>(i)]);
        }
    }
    return all;
}

Checksum SumOf(const std::vector<float>& render)
{
    Checksum sum;
    for (float x : render)
        sum.Add(x);
    return sum;
}

} // namespace

std::string Hex(std::uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Each set renders the same samples on every processor that runs it: SSE2 is checked
// everywhere, AVX2 with FMA where the processor has them.
TEST(SamplerRender, AFixedPerformanceRendersExactlyTheSamplesItDidBefore)
{
    const Checksum sum = SumOf(RenderPerformance(KernelSet::kSse2));
    // Not silence: the performance sounds throughout.
    EXPECT_GT(sum.energy, 1000.0);
    char energy[32];
    std::snprintf(energy, sizeof energy, "%.9g", sum.energy);
    EXPECT_EQ(Hex(sum.hash), "fe36ba03ecf7eae7") << "energy " << energy;
}

TEST(SamplerRender, TheAvx2GeneratorsRenderExactlyTheSamplesTheyDidBefore)
{
    if (BestKernelSet() != KernelSet::kAvx2Fma)
        GTEST_SKIP() << "this processor has no AVX2 with FMA";
    const Checksum sum = SumOf(RenderPerformance(KernelSet::kAvx2Fma));
    EXPECT_EQ(Hex(sum.hash), "8b9e9ff1eac6fa25") << "energy " << sum.energy;
}

namespace {

void HoldsTheEarlierRenderWithinRounding(const std::vector<float>& render)
{
    if (std::getenv("KAVELIN_PRINT_RENDER_SAMPLES")) {
        for (std::size_t i = 0; i < render.size(); i += kReferenceStride)
            std::printf("%a,%c", static_cast<double>(render[i]), (i / kReferenceStride) % 6 == 5 ? '\n' : ' ');
        std::printf("\n");
    }
    const std::size_t n = std::size(kvtest::kEarlierRender);
    ASSERT_EQ((render.size() + kReferenceStride - 1) / kReferenceStride, n);
    double largest = 0.0, squares = 0.0, signal = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double was = kvtest::kEarlierRender[k];
        const double d = static_cast<double>(render[k * kReferenceStride]) - was;
        largest = std::max(largest, std::abs(d));
        squares += d * d;
        signal += was * was;
    }
    const double rms = std::sqrt(squares / static_cast<double>(n));
    // The envelope ramps are computed per frame from the ramp's start instead of by a
    // running sum, whose rounding drifted over a long ramp, the AVX2 generators round
    // once per fused multiply-add, and the filters sum each group of frames in another
    // order: the samples differ in their low bits (measured against the earlier render:
    // 4.7e-6 largest, 7.5e-7 rms, either set). The bound stays
    // under one step of 16-bit audio (3.05e-5), so a real change of the sound, which
    // moves samples by far more, still fails here.
    EXPECT_GT(signal, 1.0) << "the earlier render sounds";
    EXPECT_LT(largest, 2e-5);
    EXPECT_LT(rms, 2e-6);
    std::printf("largest difference %.3g, rms %.3g over %zu samples\n", largest, rms, n);
}

} // namespace

TEST(SamplerRender, AFixedPerformanceStaysWithinFloatRoundingOfItsEarlierRender)
{
    for (KernelSet set : {KernelSet::kSse2, KernelSet::kAvx2Fma}) {
        if (set != KernelSet::kSse2 && BestKernelSet() != set)
            continue;
        SCOPED_TRACE(set == KernelSet::kSse2 ? "SSE2" : "AVX2 with FMA");
        HoldsTheEarlierRenderWithinRounding(RenderPerformance(set));
    }
}
