/*
 * Checks the pitch factor tables and the PitchShifter, which reads a layer's sample block by block
 * and renders it at any pitch. A test builds a wave, a fake disk that serves it in blocks and a
 * layer that points at the disk, then calls Init and renders until fewer frames come back than
 * were asked for. The fake disk counts orders and outstanding blocks and can refuse or fail chosen
 * ones, which shows how the shifter copes and whether it gives everything back. The last test uses
 * the real cache, with a second thread competing for its lock.
 */
#include "../bankdb/CacheKit.h"
#include "FakeDisk.h"
#include "SignalKit.h"
#include "TempDir.h"

#include "sampler/PitchShifter.h"
#include "sampler/PitchTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::FakeDisk;
using kvtest::MeasuredFrequency;
using kvtest::WaveFormat;

namespace {

constexpr std::uint32_t kStreamed = kStreamBlockBytes;

// Quality 0 interpolates between two frames, while 1 and 2 use a four-point cubic. Prefetch is the
// number of blocks kept ordered beyond the current one. A wait mode of 0 means that a block which
// is not ready is never waited for.
PitchShifter::Setup MakeSetup(int quality = 0, int prefetch = 2, std::uint32_t wait = 0)
{
    PitchShifter::Setup s;
    s.engineRate = 44100.0f;
    s.quality = quality;
    s.prefetch = prefetch;
    s.waitMode = wait;
    return s;
}

// Renders in chunks of `chunk` frames until the sample ends or `frames` are done.
std::vector<float> Render(PitchShifter& ps, int frames, int chunk, int channels)
{
    std::vector<float> out(static_cast<std::size_t>(frames) * channels, 0.0f);
    int done = 0;
    while (done < frames) {
        const int ask = std::min(chunk, frames - done);
        const int got = ps.GetSamples(out.data() + static_cast<std::size_t>(done) * channels, ask);
        done += got;
        // A short count is how GetSamples reports the end of the sample, so asking again would be
        // pointless.
        if (got < ask)
            break;
    }
    // Cut to what was delivered, so that callers can read the point where a sample ended from the
    // size.
    out.resize(static_cast<std::size_t>(done) * channels);
    return out;
}

// The peaks stay below 0.9, so no integer format clips. The slow sine is shifted by 0.7 per
// channel, so swapped or mixed channels show up as wrong values.
double Tone(int frame, int channel)
{
    return 0.8 * std::sin(0.0123 * frame + 0.7 * channel) + 0.1 * std::sin(0.31 * frame);
}

} // namespace

TEST(PitchFactors, SemitonesAndStepsAreExactPowersOfTwo)
{
    EXPECT_EQ(midiSemitonesToFactor(0), 1.0f);
    EXPECT_EQ(midiSemitonesToFactor(12), 2.0f);
    EXPECT_EQ(midiSemitonesToFactor(-24), 0.25f);
    EXPECT_EQ(midiBendsToFactor(0), 1.0f);
    EXPECT_EQ(midiBendsToFactor(12 * 8192), 2.0f);
    // The second argument scales the result: an octave up, times one half, is 1.
    EXPECT_EQ(midiBendsToFactor(12 * 8192, 0.5f), 1.0f);
    // An octave is 98,304 units. The values lie on both sides of semitone boundaries and near the
    // upper end of the tables, and the tolerance is relative because the factors themselves run
    // from small fractions to the hundreds.
    for (int b : {1, 4096, -4096, 8191, -8191, 8193, 3 * 8192 + 100, -7 * 8192 - 5000, 95 * 8192 + 8191})
        EXPECT_NEAR(midiBendsToFactor(b), std::exp2(b / 98304.0), std::exp2(b / 98304.0) * 2e-6) << b;
    EXPECT_EQ(sLfoCurve[0], 0);
    EXPECT_EQ(sLfoCurve[4096], 3896);
}

// Key tracking from a high sample key over a low root, plus both bends, can pass 96
// semitones; the factor must stay at the tables' end instead of reading past them.
TEST(PitchFactors, TotalsBeyondTheTablesAreHeldAtTheirEnds)
{
    const float top = midiBendsToFactor(config::kMaxPitchBends);
    const float bottom = midiBendsToFactor(config::kMinPitchBends);
    EXPECT_EQ(bottom, std::exp2(-8.0f));
    // The middle value is 255 semitones. The last is the largest int, which a limit that first
    // added something to the value would let wrap.
    for (int b : {config::kMaxPitchBends + 1, 255 * 100 * 8192 / 100, 0x7FFFFFFF})
        EXPECT_EQ(midiBendsToFactor(b), top) << b;
    // The smallest int is written as a subtraction because its digits alone do not fit an int. It
    // cannot be negated either, so the limit has to work on the signed value.
    for (int b : {config::kMinPitchBends - 1, -255 * 8192, -0x7FFFFFFF - 1})
        EXPECT_EQ(midiBendsToFactor(b), bottom) << b;
    // The semitone table runs from -96 to 95, one step less upwards than downwards.
    EXPECT_EQ(midiSemitonesToFactor(200), midiSemitonesToFactor(95));
    EXPECT_EQ(midiSemitonesToFactor(-200), midiSemitonesToFactor(-96));
}

TEST(PitchShifterGenerators, ChoiceFollowsStepFractionAndVibrato)
{
    const WaveFormat f {16, false, 2};
    auto wave = kvtest::MakeWave(f, 4000, Tone);
    FakeDisk disk(wave, kStreamed);
    auto layer = kvtest::MakeLayer(f, 4000, &disk, kStreamed);
    PitchShifter ps;
    ASSERT_EQ(ps.Init(0, 0, &layer, 0, MakeSetup(1)), 1);
    EXPECT_EQ(ps.Table(), &PitchShifter::SC16);
    EXPECT_EQ(ps.Step(), config::kUnityStep);
    // Unity step, no fraction and no vibrato: the frames can be copied without interpolating.
    EXPECT_EQ(ps.ChooseGenerator(), PitchShifter::SC16.copy);
    ps.SetVibratoDepth(40);
    EXPECT_EQ(ps.ChooseGenerator(), PitchShifter::SC16.vibrato);
    ps.SetVibratoDepth(0);
    // 100 units raise the step from 32,768 to about 32,791. Seven frames then leave a fraction
    // near 161, which is what the check after the return to pitch 0 depends on.
    ps.SetPitch(100);
    EXPECT_EQ(ps.ChooseGenerator(), PitchShifter::SC16.transposed);
    std::vector<float> out(2 * 7);
    ASSERT_EQ(ps.GetSamples(out.data(), 7), 7);
    ps.SetPitch(0);
    EXPECT_NE(ps.Fraction(), 0u);
    EXPECT_EQ(ps.ChooseGenerator(), PitchShifter::SC16.transposed)
        << "a fraction left over keeps interpolating";
}

TEST(PitchShifterGenerators, FormatChannelsAndQualityPickTheFamily)
{
    struct Case {
        WaveFormat f;
        int quality;
        const GeneratorTable* want; // null: refused
    };
    // Quality 0 picks the linear family of a format and both 1 and 2 the cubic one. The refused
    // rows are 8-bit, 16-bit float, three channels, and a quality on either side of the range.
    const Case cases[] = {
        {{16, false, 1}, 0, &PitchShifter::ML16},
        {{24, false, 1}, 0, &PitchShifter::ML24},
        {{32, false, 1}, 0, &PitchShifter::ML32},
        {{32, true, 1}, 0, &PitchShifter::MLfp},
        {{16, false, 2}, 0, &PitchShifter::SL16},
        {{24, false, 2}, 0, &PitchShifter::SL24},
        {{32, false, 2}, 0, &PitchShifter::SL32},
        {{32, true, 2}, 0, &PitchShifter::SLfp},
        {{16, false, 1}, 1, &PitchShifter::MC16},
        {{24, false, 1}, 2, &PitchShifter::MC24},
        {{32, false, 1}, 1, &PitchShifter::MC32},
        {{32, true, 1}, 1, &PitchShifter::MCfp},
        {{16, false, 2}, 1, &PitchShifter::SC16},
        {{24, false, 2}, 1, &PitchShifter::SC24},
        {{32, false, 2}, 2, &PitchShifter::SC32},
        {{32, true, 2}, 1, &PitchShifter::SCfp},
        {{8, false, 1}, 0, nullptr},
        {{16, true, 1}, 0, nullptr},
        {{16, false, 3}, 0, nullptr},
        {{16, false, 1}, 3, nullptr},
        {{16, false, 1}, -1, nullptr},
    };
    for (const Case& c : cases) {
        // The refused formats get an ordinary 16-bit mono wave as storage. The layer's format and
        // channel fields are then overwritten, so Init has to refuse on those fields and not for
        // want of data.
        const WaveFormat store = c.f.bits == 8 || (c.f.isFloat && c.f.bits != 32) || c.f.channels > 2
            ? WaveFormat {16, false, 1}
            : c.f;
        auto wave = kvtest::MakeWave(store, 100, Tone);
        FakeDisk disk(wave, static_cast<std::uint32_t>(wave.size()));
        auto layer = kvtest::MakeLayer(store, 100, &disk, static_cast<std::uint32_t>(wave.size()));
        layer.format = c.f.Word();
        layer.channels = static_cast<std::uint32_t>(c.f.channels);
        PitchShifter ps;
        const std::string what = std::to_string(c.f.bits) + (c.f.isFloat ? "f" : "") + " x"
            + std::to_string(c.f.channels) + " q" + std::to_string(c.quality);
        EXPECT_EQ(ps.Init(0, 0, &layer, 0, MakeSetup(c.quality)), c.want ? 1 : 0) << what;
        EXPECT_EQ(ps.Table(), c.want ? c.want : ps.Table()) << what;
        ps.Deinit();
        // Holds for the refused formats as well: a failed Init followed by Deinit must leave no
        // block ordered.
        EXPECT_EQ(disk.Outstanding(), 0) << what;
    }
}

TEST(PitchShifterRender, AnOctaveUpDoublesTheStepAndTheFrequency)
{
    const WaveFormat f {16, false, 1};
    const int frames = 60000; // several streamed blocks
    auto wave = kvtest::MakeWave(
        f, frames, [](int i, int) { return 0.9 * std::sin(2 * std::numbers::pi * 441.0 * i / 44100.0); });
    FakeDisk disk(wave, kStreamed);
    auto layer = kvtest::MakeLayer(f, frames, &disk, kStreamed);
    PitchShifter ps;
    ASSERT_EQ(ps.Init(0, 12 * 8192, &layer, 0, MakeSetup()), 1);
    EXPECT_EQ(ps.Step(), 2 * config::kUnityStep);
    const auto out = Render(ps, 20000, 512, 1);
    ASSERT_EQ(out.size(), 20000u);
    EXPECT_NEAR(MeasuredFrequency(out, 44100.0), 882.0, 0.5);
    // A layer recorded at twice the engine rate plays an octave down at the same setting.
    FakeDisk disk2(wave, kStreamed);
    // The doubled recording rate would double the step and the 12 semitones down halve it again,
    // which gives unity. The first argument of Init is whole semitones, the second fine units.
    auto fast = kvtest::MakeLayer(f, frames, &disk2, kStreamed, 88200);
    PitchShifter ps2;
    ASSERT_EQ(ps2.Init(-12, 0, &fast, 0, MakeSetup()), 1);
    EXPECT_EQ(ps2.Step(), config::kUnityStep);
    EXPECT_NEAR(MeasuredFrequency(Render(ps2, 20000, 512, 1), 44100.0), 441.0, 0.5);
}

// The AVX2 vibrato computes a group's positions in lanes, reading the curve as a run of
// entries while the phase moves at most one entry a frame and entry by entry beyond, and
// its samples by halves of a group, by pairs (steps up to four frames) or lane by lane:
// every frame must land where the SSE2 one, frame by frame, lands.
TEST(PitchShifterRender, TheAvx2VibratoReadsWhereTheSse2VibratoReads)
{
    if (BestKernelSet() != KernelSet::kAvx2Fma)
        GTEST_SKIP() << "this processor has no AVX2 with FMA";
    const WaveFormat f {16, false, 1};
    const int frames = 3 * static_cast<int>(kStreamed) / f.FrameBytes() + 123;
    const auto wave = kvtest::MakeWave(f, frames, Tone);
    struct Case {
        float hertz; // 5: under one curve entry a frame; 30: several
        int depth;
        int bends;
    };
    // 12 semitones double the step. 24 and a little more put it just above four frames, past the
    // limit for reading by pairs, so the lane-by-lane path is used too.
    for (const Case c : {Case {5.0f, 127, 0}, Case {5.0f, 3, 4 * 8192}, Case {30.0f, 90, -2 * 8192},
             Case {30.0f, 127, 7 * 8192 + 5}, Case {5.0f, 60, 12 * 8192}, Case {30.0f, 127, 24 * 8192 + 77}}) {
        std::vector<float> out[2];
        std::uint32_t fraction[2] = {};
        int offset[2] = {};
        for (int k = 0; k < 2; ++k) {
            FakeDisk disk(wave, kStreamed);
            auto layer = kvtest::MakeLayer(f, frames, &disk, kStreamed);
            PitchShifter::Setup setup = MakeSetup(1);
            setup.vibratoFrequency = c.hertz;
            setup.kernels = k == 0 ? KernelSet::kSse2 : KernelSet::kAvx2Fma;
            PitchShifter ps;
            ASSERT_EQ(ps.Init(0, c.bends, &layer, 0, setup), 1);
            ps.SetVibratoDepth(c.depth);
            // 509 is odd, so calls end in the middle of a group and the leftover frames are
            // compared as well.
            out[k] = Render(ps, frames / 2, 509, 1);
            fraction[k] = ps.Fraction();
            offset[k] = ps.GetCurrentOffset();
        }
        const std::string what = std::to_string(c.hertz) + " Hz, depth " + std::to_string(c.depth);
        ASSERT_EQ(out[0].size(), out[1].size()) << what;
        // The position is integer arithmetic and must agree exactly, unlike the samples below,
        // where a fused multiply-add rounds once and a separate multiply and add twice.
        EXPECT_EQ(fraction[0], fraction[1]) << what;
        EXPECT_EQ(offset[0], offset[1]) << what;
        for (std::size_t i = 0; i < out[0].size(); ++i)
            ASSERT_NEAR(out[0][i], out[1][i], 1e-6f) << what << ", frame " << i;
    }
}

// Every family, streamed and whole, at unity, transposed up and down, and with vibrato.
struct FamilyCase {
    WaveFormat f;
    int quality;
};

class PitchShifterFamilies : public ::testing::TestWithParam<FamilyCase> { };

TEST_P(PitchShifterFamilies, StreamedAndWholeRenderIdenticallyAcrossEveryBlockBoundary)
{
    const auto [f, quality] = GetParam();
    const int blockFrames = static_cast<int>(kStreamed) / f.FrameBytes();
    // Five full blocks and a short sixth, so the run crosses five boundaries and also ends inside
    // a block.
    const int frames = 5 * blockFrames + 777; // > 24,576 bytes in every format
    auto wave = kvtest::MakeWave(f, frames, Tone);
    struct Pitch {
        int bends;
        int vibrato;
    };
    for (const Pitch p : {Pitch {0, 0}, Pitch {5 * 8192 + 1234, 0}, Pitch {-7 * 8192 - 99, 0}, Pitch {0, 100},
             Pitch {-3 * 8192, 60}}) {
        // The same wave twice: once cut into streamed blocks, once as a single block that has no
        // boundary to cross. Any difference between the renderings comes from the joins.
        FakeDisk streamedDisk(wave, kStreamed), wholeDisk(wave, static_cast<std::uint32_t>(wave.size()));
        auto streamed = kvtest::MakeLayer(f, frames, &streamedDisk, kStreamed);
        auto whole = kvtest::MakeLayer(f, frames, &wholeDisk, static_cast<std::uint32_t>(wave.size()));
        PitchShifter a, b;
        ASSERT_EQ(a.Init(0, p.bends, &streamed, 0, MakeSetup(quality)), 1);
        ASSERT_EQ(b.Init(0, p.bends, &whole, 0, MakeSetup(quality)), 1);
        a.SetVibratoDepth(p.vibrato);
        b.SetVibratoDepth(p.vibrato);
        // Four times the length is more than enough for the lowest pitch here, which stretches the
        // sample about one and a half times, so both renderings reach the end. The different chunk
        // sizes also show that the output does not depend on how it is asked for.
        const auto sa = Render(a, 4 * frames, 389, f.channels);
        const auto sb = Render(b, 4 * frames, 1024, f.channels);
        ASSERT_EQ(sa.size(), sb.size()) << p.bends;
        ASSERT_GT(sa.size(), 0u);
        for (std::size_t i = 0; i < sa.size(); ++i)
            ASSERT_EQ(sa[i], sb[i]) << "bends " << p.bends << " vibrato " << p.vibrato << " at "
                                    << i / f.channels;
        // Reaching the end must give back every block without a call to Deinit.
        EXPECT_FALSE(a.IsPlaying());
        EXPECT_EQ(streamedDisk.Outstanding(), 0);
        EXPECT_EQ(streamedDisk.Locked(), 0);
        EXPECT_EQ(wholeDisk.Outstanding(), 0);
        // The blocks are shared with other voices, so rendering must read them without writing to
        // them.
        EXPECT_TRUE(streamedDisk.CellsUntouched(wave));
        if (p.bends == 0 && p.vibrato == 0) {
            // Unity without vibrato gives exactly one output frame per source frame; the other
            // pitches have no such simple count.
            EXPECT_EQ(sa.size(), static_cast<std::size_t>(frames) * f.channels);
        }
    }
}

// The output is the interpolation of the wave itself, with silence before its first
// frame and after its last.
TEST_P(PitchShifterFamilies, RenderFollowsTheInterpolationOfTheWave)
{
    const auto [f, quality] = GetParam();
    const int blockFrames = static_cast<int>(kStreamed) / f.FrameBytes();
    const int frames = 2 * blockFrames + 50;
    auto wave = kvtest::MakeWave(f, frames, Tone);
    const double full
        = f.isFloat ? 1.0 : (f.bits == 16 ? 32767.0 : (f.bits == 24 ? 8388607.0 : 2147483647.0));
    // The wave as it is stored, rounded to the format's steps, with zeros outside it. Comparing
    // with the unrounded tone would count the storage rounding as an interpolation error.
    auto x = [&](long i, int c) -> double {
        if (i < 0 || i >= frames)
            return 0.0;
        if (f.isFloat)
            return static_cast<float>(Tone(static_cast<int>(i), c));
        return std::llround(Tone(static_cast<int>(i), c) * full) / full;
    };
    FakeDisk disk(wave, kStreamed);
    auto layer = kvtest::MakeLayer(f, frames, &disk, kStreamed);
    PitchShifter ps;
    ASSERT_EQ(ps.Init(0, 2 * 8192 + 77, &layer, 0, MakeSetup(quality)), 1);
    const std::uint64_t step = ps.Step();
    const auto out = Render(ps, 4 * frames, 500, f.channels);
    // Rounded up, this is the number of read positions that lie before the end of the wave:
    // position 0 counts, and the first one at or past the last frame's end does not.
    const std::size_t expected
        = static_cast<std::size_t>((static_cast<std::uint64_t>(frames) * 32768 + step - 1) / step);
    ASSERT_EQ(out.size(), expected * f.channels);
    std::uint64_t acc = 0;
    for (std::size_t j = 0; j < expected; ++j, acc += step) {
        // The accumulator has 15 fraction bits: 49,152 is frame 1 and a half.
        const long i = static_cast<long>(acc >> 15);
        const double t = static_cast<double>(acc & 32767) / 32768.0;
        for (int c = 0; c < f.channels; ++c) {
            const double xm = x(i - 1, c), x0 = x(i, c), x1 = x(i + 1, c), x2 = x(i + 2, c);
            // Quality 0 is the straight line from x0 to x1. The other branch is the cubic through
            // x0 and x1 whose slopes come from the frames on either side, so it meets x0 at t = 0
            // and x1 at t = 1.
            const double want = quality == 0 ? x0 + (x1 - x0) * t
                                             : x0
                    + t
                        * (0.5 * (x1 - xm)
                            + t
                                * ((xm + 2 * x1 - 0.5 * (5 * x0 + x2))
                                    + t * 0.5 * (x2 + 3 * (x0 - x1) - xm)));
            // The integer linear form rounds its step down: up to one step of the format.
            ASSERT_NEAR(out[j * f.channels + c], want, 2e-5 + (f.isFloat ? 0.0 : 1.0 / full))
                << "frame " << j << " channel " << c;
        }
    }
}

// Four formats, one or two channels and two qualities make sixteen families, each run through both
// tests above.
INSTANTIATE_TEST_SUITE_P(AllFamilies, PitchShifterFamilies,
    ::testing::Values(FamilyCase {{16, false, 1}, 0}, FamilyCase {{24, false, 1}, 0},
        FamilyCase {{32, false, 1}, 0}, FamilyCase {{32, true, 1}, 0}, FamilyCase {{16, false, 2}, 0},
        FamilyCase {{24, false, 2}, 0}, FamilyCase {{32, false, 2}, 0}, FamilyCase {{32, true, 2}, 0},
        FamilyCase {{16, false, 1}, 1}, FamilyCase {{24, false, 1}, 1}, FamilyCase {{32, false, 1}, 1},
        FamilyCase {{32, true, 1}, 1}, FamilyCase {{16, false, 2}, 1}, FamilyCase {{24, false, 2}, 1},
        FamilyCase {{32, false, 2}, 1}, FamilyCase {{32, true, 2}, 1}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) {
        const FamilyCase& c = info.param;
        // GoogleTest needs a unique name of letters and digits for each case. Stereo 32-bit float
        // at quality 1 becomes SCfp, the same name as its generator table.
        return (c.f.channels == 1 ? std::string("M") : std::string("S")) + (c.quality ? "C" : "L")
            + (c.f.isFloat ? std::string("fp") : std::to_string(c.f.bits));
    });

// A streamed sample for the streaming cases: 16-bit mono, 8 blocks and a bit.
class PitchShifterStreaming : public ::testing::Test {
protected:
    static constexpr WaveFormat kFormat {16, false, 1};
    static constexpr int kBlockFrames = static_cast<int>(kStreamed) / 2;
    // 98,404 frames: eight blocks of 12,288 and a ninth that holds 100.
    static constexpr int kFrames = 8 * kBlockFrames + 100;

    PitchShifterStreaming()
        : wave(kvtest::MakeWave(kFormat, kFrames, Tone))
        , disk(wave, kStreamed)
    {
        layer = kvtest::MakeLayer(kFormat, kFrames, &disk, kStreamed);
    }

    // The order of these members matters: the disk is constructed from the wave, and the layer is
    // filled in with the disk's address.
    std::vector<std::uint8_t> wave;
    FakeDisk disk;
    _Layer layer {};
};

TEST_F(PitchShifterStreaming, KeepsPrefetchBlocksOrderedAheadAndGivesEverythingBack)
{
    PitchShifter ps;
    ASSERT_EQ(ps.Init(0, 0, &layer, 0, MakeSetup(0, 3)), 1);
    // The current block and three ahead: blocks 0 to 3.
    EXPECT_EQ(disk.orders, 4);
    for (unsigned b = 0; b < 4; ++b)
        EXPECT_EQ(disk.OrderCount(b), 1) << b;
    EXPECT_EQ(disk.OrderCount(4), 0);
    // Ten frames into block 1 the window has moved on: block 0 goes back and block 4 is ordered,
    // so four are still out.
    Render(ps, kBlockFrames + 10, 256, 1);
    EXPECT_EQ(disk.OrderCount(0), 0) << "the first block is given back once its tail is carried";
    EXPECT_EQ(disk.OrderCount(4), 1);
    EXPECT_EQ(disk.Outstanding(), 4);
    ps.Deinit();
    EXPECT_EQ(disk.Outstanding(), 0);
    EXPECT_EQ(disk.Locked(), 0);
    EXPECT_EQ(ps.GetCurrentOffset(), 0);
}

TEST_F(PitchShifterStreaming, AStartAtOrPastTheLastFrameFails)
{
    PitchShifter ps;
    EXPECT_EQ(ps.Init(0, 0, &layer, kFrames, MakeSetup()), 0);
    EXPECT_EQ(ps.Init(0, 0, &layer, kFrames + 1000, MakeSetup()), 0);
    EXPECT_EQ(disk.Outstanding(), 0);
    // Four frames before the end is the other side of the limit. All four play, although
    // interpolation would look beyond the last one, where the wave counts as silence.
    ASSERT_EQ(ps.Init(0, 0, &layer, kFrames - 4, MakeSetup()), 1);
    EXPECT_EQ(ps.GetCurrentOffset(), kFrames - 4);
    std::vector<float> out(16);
    EXPECT_EQ(ps.GetSamples(out.data(), 16), 4);
    EXPECT_FLOAT_EQ(out[3], static_cast<float>(std::lround(Tone(kFrames - 1, 0) * 32767.0)) / 32767.0f);
    EXPECT_EQ(disk.Outstanding(), 0);
}

TEST_F(PitchShifterStreaming, AStartThatCannotBeOrderedOrReadFailsAndHoldsNothing)
{
    const std::uint32_t losses = PitchShifter::sDsLosses.load();
    PitchShifter ps;
    // Without block 0 there is nothing to start from, so Init fails and also has to cancel
    // whatever it ordered ahead.
    disk.SetRefuseOrders(0, true);
    EXPECT_EQ(ps.Init(0, 0, &layer, 0, MakeSetup(0, 2)), 0);
    EXPECT_EQ(disk.Outstanding(), 0);
    disk.SetRefuseOrders(0, false);
    disk.SetStatus(0, kBlockFailed);
    EXPECT_EQ(ps.Init(0, 0, &layer, 0, MakeSetup()), 0);
    // Two starts failed but one loss is counted: the block that could not be read counts, the
    // order that was refused does not.
    EXPECT_EQ(PitchShifter::sDsLosses.load(), losses + 1);
    EXPECT_EQ(disk.Outstanding(), 0);
    // A copy, so the fixture's layer keeps its sample while the start with a null one is refused.
    _Layer none = layer;
    none.sample = nullptr;
    EXPECT_EQ(ps.Init(0, 0, &none, 0, MakeSetup()), 0);
    EXPECT_EQ(ps.Init(0, 0, nullptr, 0, MakeSetup()), 0);
}

TEST_F(PitchShifterStreaming, AnUnreadyBlockWithoutWaitingEndsTheSampleAndCountsOneLoss)
{
    disk.SetStatus(1, 0); // queued with reader 0
    const std::uint32_t losses = PitchShifter::sDsLosses.load();
    PitchShifter ps;
    ASSERT_EQ(ps.Init(0, 0, &layer, 0, MakeSetup()), 1);
    const auto out = Render(ps, 3 * kBlockFrames, 512, 1);
    // The window reaches two frames past the one being played. Frame 12,286 would need frame
    // 12,288, the first of block 1, so 12,286 frames come out.
    EXPECT_EQ(out.size(), static_cast<std::size_t>(kBlockFrames - 2))
        << "ends where the window needs the next block";
    EXPECT_EQ(PitchShifter::sDsLosses.load(), losses + 1);
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_EQ(disk.Outstanding(), 0);
    EXPECT_EQ(disk.Locked(), 0);
}

TEST_F(PitchShifterStreaming, AFailedBlockEndsTheSample)
{
    // With one block of prefetch, block 2 is ordered when block 1 becomes the current one. The
    // failure is met at the next boundary, after 2 * 12,288 - 2 frames.
    disk.SetStatus(2, kBlockFailed);
    const std::uint32_t losses = PitchShifter::sDsLosses.load();
    PitchShifter ps;
    ASSERT_EQ(ps.Init(0, 0, &layer, 0, MakeSetup(0, 1)), 1);
    EXPECT_EQ(Render(ps, 4 * kBlockFrames, 700, 1).size(), static_cast<std::size_t>(2 * kBlockFrames - 2));
    EXPECT_EQ(PitchShifter::sDsLosses.load(), losses + 1);
    EXPECT_EQ(disk.Outstanding(), 0);
}

namespace {
// The wait hooks receive nothing but an int, so their count and the disk they act on live at
// namespace scope. A test has to reset the count before it renders.
int gWaits = 0;
FakeDisk* gArriving = nullptr;
// Counts and returns at once, so a test can go through the whole waiting limit without spending
// that time.
void CountWait(int)
{
    ++gWaits;
}
// The fifth wait makes block 1 ready, as if the disk had delivered it while the renderer slept.
void ArriveAfterFive(int)
{
    if (++gWaits == 5)
        gArriving->SetStatus(1, kBlockReady);
}
} // namespace

// Offline rendering may wait for a slow disk, but a block that never comes (a reader
// stuck on a bad drive) must not hang the host: the wait is bounded, then counted lost.
TEST_F(PitchShifterStreaming, OfflineWaitingIsBoundedThenCountsALoss)
{
    disk.SetStatus(1, 1);
    gWaits = 0;
    const std::uint32_t losses = PitchShifter::sDsLosses.load();
    auto setup = MakeSetup(0, 2, PitchShifter::kWaitProcessLevel1);
    setup.wait = &CountWait;
    PitchShifter ps;
    ASSERT_EQ(ps.Init(0, 0, &layer, 0, setup), 1);
    EXPECT_EQ(Render(ps, 2 * kBlockFrames, 1024, 1).size(), static_cast<std::size_t>(kBlockFrames - 2));
    // One call per waiting step until the limit is used up, then the block is given up and the
    // sample ends as it would in real time.
    EXPECT_EQ(gWaits, config::kDataWaitLimitMs / config::kDataWaitStepMs);
    EXPECT_EQ(PitchShifter::sDsLosses.load(), losses + 1);
    EXPECT_EQ(disk.Outstanding(), 0);
}

TEST_F(PitchShifterStreaming, OfflineWaitingResumesWhenTheBlockArrives)
{
    disk.SetStatus(1, 1);
    gWaits = 0;
    gArriving = &disk;
    const std::uint32_t losses = PitchShifter::sDsLosses.load();
    auto setup = MakeSetup(0, 2, PitchShifter::kWaitProcessLevel1 | PitchShifter::kWaitForceBounce);
    setup.wait = &ArriveAfterFive;
    PitchShifter ps;
    ASSERT_EQ(ps.Init(0, 0, &layer, 0, setup), 1);
    // The rendering goes on through the boundary with no frame missing, and the five waits show
    // that it stopped waiting as soon as the block was ready.
    EXPECT_EQ(Render(ps, 2 * kBlockFrames, 1024, 1).size(), static_cast<std::size_t>(2 * kBlockFrames));
    EXPECT_EQ(gWaits, 5);
    EXPECT_EQ(PitchShifter::sDsLosses.load(), losses);
}

// "FrcBnce" on its own, in real-time use, must not put the audio thread to sleep.
TEST_F(PitchShifterStreaming, ForcedBounceWithoutOfflineRenderingNeverWaits)
{
    disk.SetStatus(1, 1);
    gWaits = 0;
    // The force bit is set without the process-level bit, so the late block must end the sample
    // after zero waits.
    auto setup = MakeSetup(0, 2, PitchShifter::kWaitForceBounce);
    setup.wait = &CountWait;
    PitchShifter ps;
    ASSERT_EQ(ps.Init(0, 0, &layer, 0, setup), 1);
    EXPECT_EQ(Render(ps, 2 * kBlockFrames, 1024, 1).size(), static_cast<std::size_t>(kBlockFrames - 2));
    EXPECT_EQ(gWaits, 0);
}

// A refused order (the cache lock busy at that instant) costs nothing audible: the voice
// starts with the blocks it has and asks again at every run, well before the block is due.
TEST_F(PitchShifterStreaming, RefusedPrefetchOrdersAreAskedAgainAtEveryRunUntilAccepted)
{
    struct Case {
        unsigned refused;
        int playFirst; // frames rendered while refused
    } cases[] = {
        {1, 0}, // refused as the voice starts
        {2, 0},
        {3, kBlockFrames}, // refused when block 1 became the current one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        disk.SetRefuseOrders(c.refused, true);
        PitchShifter ps;
        ASSERT_EQ(ps.Init(0, 0, &layer, 0, MakeSetup(0, 2)), 1);
        // Chunks of 64 frames mean many separate calls, each of which is a chance to repeat the
        // refused order.
        std::vector<float> out = Render(ps, c.playFirst + 64, 64, 1);
        EXPECT_EQ(out.size(), static_cast<std::size_t>(c.playFirst + 64));
        EXPECT_EQ(disk.OrderCount(c.refused), 0);
        // The disk counts refused attempts here too, so the number can grow while the block's own
        // order count stays at zero.
        const int asked = disk.orders;
        Render(ps, 64, 64, 1);
        EXPECT_GT(disk.orders, asked) << "asked again at the next run";
        disk.SetRefuseOrders(c.refused, false);
        out = Render(ps, 64, 64, 1);
        EXPECT_EQ(disk.OrderCount(c.refused), 1) << "accepted before its block is due";
        const auto rest = Render(ps, kFrames, 1000, 1);
        // Three runs of 64 frames have been played besides playFirst. The rest has to be complete,
        // which shows that the refusals lost nothing.
        EXPECT_EQ(rest.size(), static_cast<std::size_t>(kFrames - c.playFirst - 3 * 64));
        EXPECT_EQ(disk.Outstanding(), 0);
        EXPECT_EQ(disk.Locked(), 0);
    }
}

TEST_F(PitchShifterStreaming, AnOffsetLandsWhereAStartThereWouldRead)
{
    // From frame 300 the jumps land at 310 in the same block, at 12,488 in the next one, and at
    // 37,169 in block 3, which a prefetch of two had not ordered yet.
    for (int jump : {10, kBlockFrames - 100, 3 * kBlockFrames + 5}) {
        PitchShifter moved, started;
        ASSERT_EQ(moved.Init(0, 0, &layer, 0, MakeSetup()), 1);
        const auto head = Render(moved, 300, 300, 1);
        moved.AddPitchOffset(jump);
        EXPECT_EQ(moved.GetCurrentOffset(), 300 + jump);
        ASSERT_EQ(started.Init(0, 0, &layer, 300 + jump, MakeSetup()), 1);
        const auto a = Render(moved, 2 * kBlockFrames, 333, 1);
        const auto b = Render(started, 2 * kBlockFrames, 333, 1);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i], b[i]) << "jump " << jump << " at " << i;
    }
    // Neither shifter of a round plays to its end, so this shows that destroying one gives its
    // blocks back.
    EXPECT_EQ(disk.Outstanding(), 0);
}

TEST_F(PitchShifterStreaming, AnOffsetPastTheEndEndsTheSample)
{
    PitchShifter ps;
    ASSERT_EQ(ps.Init(0, 0, &layer, 0, MakeSetup()), 1);
    // The jump itself ends the sample and returns its blocks; no later call to GetSamples is
    // needed for that.
    ps.AddPitchOffset(kFrames);
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_EQ(disk.Outstanding(), 0);
    std::vector<float> out(8);
    EXPECT_EQ(ps.GetSamples(out.data(), 8), 0);
}

// Voices of one sample share its cache cells. One voice jumping ahead (a per-note offset)
// must not change a single sample of what the others hear, and no cell may change.
TEST_F(PitchShifterStreaming, VoicesSharingASampleAreUndisturbedByAnotherVoicesOffset)
{
    const int bends[3] = {0, 3 * 8192 + 17, -5 * 8192};
    std::vector<std::vector<float>> alone(3);
    // Each pitch is first rendered on its own, as the reference for the run with the jumping
    // voice.
    for (int v = 0; v < 3; ++v) {
        PitchShifter ps;
        ASSERT_EQ(ps.Init(0, bends[v], &layer, 0, MakeSetup(1)), 1);
        alone[v] = Render(ps, 3 * kBlockFrames, 256, 1);
    }
    PitchShifter voices[3], jumper;
    for (int v = 0; v < 3; ++v)
        ASSERT_EQ(voices[v].Init(0, bends[v], &layer, 0, MakeSetup(1)), 1);
    ASSERT_EQ(jumper.Init(0, 0, &layer, 0, MakeSetup(1)), 1);
    std::vector<std::vector<float>> together(3, std::vector<float>(3 * kBlockFrames));
    std::vector<float> scratch(256);
    // 36,864 frames make 144 rounds of 256. The voices take turns within a round, so each jump
    // falls between the other voices' reads of the same blocks.
    for (int block = 0; block * 256 < 3 * kBlockFrames; ++block) {
        for (int v = 0; v < 3; ++v)
            voices[v].GetSamples(together[v].data() + block * 256, 256);
        jumper.GetSamples(scratch.data(), 256);
        // From round 3 on, every seventh round skips ahead by 4096 frames plus the round number,
        // so the jumps land at ever different places within a block.
        if (block % 7 == 3)
            jumper.AddPitchOffset(kBlockFrames / 3 + block);
        // A jumper that passes the end starts again at most 143 * 64 = 9152 frames in, well inside
        // the sample, so the disturbance lasts for the whole run.
        if (!jumper.IsPlaying()) {
            ASSERT_EQ(jumper.Init(0, 0, &layer, block * 64, MakeSetup(1)), 1);
        }
    }
    for (int v = 0; v < 3; ++v)
        for (std::size_t i = 0; i < alone[v].size(); ++i)
            ASSERT_EQ(together[v][i], alone[v][i]) << "voice " << v << " at " << i;
    EXPECT_TRUE(disk.CellsUntouched(wave));
}

// A voice streaming through the real cache while another thread holds the cache lock,
// as the idle thread's passes do: the start and the protected blocks play without the
// lock, the orders after them are refused and asked again at every run, and the rest of
// the sample follows once the lock is free.
TEST(PitchShifterCacheThreads, ABusyCacheLockRefusesOnlyTheBlocksAfterTheProtectedOnes)
{
    constexpr std::uint32_t kBlocks = 6;
    constexpr int kFrameBytes = 4; // 16-bit stereo
    constexpr int kBlockFrames = static_cast<int>(kStreamed) / kFrameBytes;
    constexpr int kFrames = static_cast<int>(kBlocks) * kBlockFrames;
    kvtest::TempDir dir;
    kvtest::WaveFile file(dir.file("waves.bin"), {{kBlocks * kStreamed, 16, 2, 44100}});
    kvtest::FileSource source(file.path);
    kvtest::RecordingOwner owner;
    auto cache = std::make_unique<CSmplCash>(false);
    ASSERT_TRUE(cache->Init(&owner, 8 * 1024 * 1024, 10, 1));
    auto pool = std::make_unique<CSmplPool>(&source, cache.get());
    OpenedSmpl* sample = pool->OpenSample(&source, 1, false, file.descs[0]);
    ASSERT_NE(sample, nullptr);
    // Blocks 0 and 1 are the protected ones. The rest of the test relies on that number: the
    // streamed ones start at block 2.
    ASSERT_EQ(sample->GetProtectedCount(), 2u);
    _Layer layer = kvtest::MakeLayer({16, false, 2}, kFrames, sample, kStreamed);

    // The streamed blocks are read first and held by the test, so that a voice racing
    // through them never finds one still on its way from the disk.
    std::vector<void*> held;
    for (std::uint32_t k = 2; k < kBlocks; ++k) {
        void* h = sample->OrderBuffer(k, nullptr);
        ASSERT_NE(h, nullptr);
        const std::atomic<std::uint32_t>* status = nullptr;
        ASSERT_NE(sample->AcquireBuffer(h, &status), nullptr);
        ASSERT_EQ(kvtest::SettledStatus(status), kBlockReady);
        held.push_back(h);
    }

    const std::uint32_t losses = PitchShifter::sDsLosses.load();
    // Moves forward only: 1 when the voice has played the protected part, 2 when the lock is free,
    // 3 when the voice is done.
    std::atomic<int> phase {0};
    auto awaitPhase = [&](int p) { return kvtest::Eventually([&] { return phase.load() >= p; }); };
    // These three are written by the voice's thread without locking. The test reads them after the
    // join, which makes the writes visible.
    std::vector<float> played;
    int started = 0;
    int refusedRuns = 0;
    // Taken before the thread exists, so Init already meets a busy lock: its order for block 2 is
    // refused while it starts on blocks 0 and 1.
    cache->LockCache();
    std::thread voice([&] {
        PitchShifter ps;
        started = ps.Init(0, 0, &layer, 0, MakeSetup(0, 2));
        if (started) {
            // The protected blocks, up to just short of the first refused one.
            while (played.size() < static_cast<std::size_t>(2 * kBlockFrames - 512) * 2) {
                auto more = Render(ps, 256, 256, 2);
                played.insert(played.end(), more.begin(), more.end());
                ++refusedRuns;
                // A voice that ended early would add nothing more and keep this loop going for
                // ever.
                if (more.empty())
                    break;
            }
            phase = 1;
            if (awaitPhase(2)) {
                auto more = Render(ps, kFrames, 256, 2);
                played.insert(played.end(), more.begin(), more.end());
            }
        }
        // Reached even when the start failed, so the main thread is not left waiting for it.
        phase = 3;
    });
    // An expectation and not an assertion: returning here would leave the lock held and destroy a
    // thread that has not been joined, which ends the whole process.
    EXPECT_TRUE(awaitPhase(1));
    // The lock has to be free before phase 2 is announced, or the voice could meet it still busy
    // as it goes on to block 2.
    cache->UnlockCache();
    phase = 2;
    EXPECT_TRUE(awaitPhase(3));
    voice.join();
    for (void* h : held)
        sample->ReleaseBuffer(h);

    EXPECT_EQ(started, 1);
    // The protected part up to 512 frames before its end is 11,776 frames, or 46 runs of 256, all
    // made while the lock was held.
    EXPECT_GT(refusedRuns, 40);
    // This one must stop the test, since the loop below uses the played size to index the file's
    // bytes.
    ASSERT_EQ(played.size(), static_cast<std::size_t>(kFrames) * 2) << "the whole sample played";
    const std::string& bytes = file.waves[0];
    int mismatches = 0;
    for (std::size_t i = 0; i < played.size(); ++i) {
        std::int16_t v;
        std::memcpy(&v, bytes.data() + 2 * i, 2);
        // At unity the samples are copied and scaled, so they can be compared exactly. Counting
        // the mismatches gives one failure instead of thousands.
        mismatches += played[i] != static_cast<float>(v) * (1.0f / 32767.0f);
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(PitchShifter::sDsLosses.load(), losses);
    // The sample is released before its pool goes, and the pool before the cache it was given.
    // Zero streamed bytes then show that no block stayed behind.
    sample->Release();
    pool.reset();
    EXPECT_EQ(cache->GetStreamedBytes(), 0u);
}
