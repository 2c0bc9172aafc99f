/*
 * Runs a sample-rate converter over waves built in memory and checks exact output, frame counts,
 * clamping, refusals and the coefficient tables. Most tests build a source with Wave, pass it to
 * Convert, which sizes and pre-fills the destination, and read single channels back with Channel.
 * The factor is the number of source frames per output frame, so 0.5 doubles the length and 300
 * shrinks it 300 times. The conversion is over when the constructor of the temporary Resampler
 * returns, and its result arrives through the pointer to the written count.
 */
#include "bankmanager/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

using Zorvanta::Resampler;

namespace {

struct Format {
    int bytes; // per sample
    int channels;
    int frameSize() const { return bytes * channels; }
};

constexpr Format kFormats[] = {{2, 1}, {2, 2}, {3, 1}, {3, 2}};
constexpr int kQualities[] = {0, 1, 2, 3, 4, 5, 6, 7};

// Appends the low bytes of v, lowest first, and drops the rest: -2 becomes FE FF in two bytes and
// FE FF FF in three.
void PutSample(std::vector<uint8_t>& w, int bytes, int32_t v)
{
    for (int i = 0; i < bytes; ++i)
        w.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int32_t GetSample(const uint8_t* p, int bytes)
{
    if (bytes == 2)
        return static_cast<int16_t>(p[0] | p[1] << 8);
    // Bit 23 is the sign of a 24-bit sample. Flipping it and then subtracting it extends the sign
    // to 32 bits: 0xFFFFFF becomes 0x7FFFFF - 0x800000 = -1, while 1 stays 1.
    const int32_t v = p[0] | p[1] << 8 | p[2] << 16;
    return (v ^ 0x800000) - 0x800000;
}

// Interleaved frames from one function per channel.
template<class Fn> std::vector<uint8_t> Wave(const Format& f, long frames, Fn fn)
{
    std::vector<uint8_t> w;
    w.reserve(static_cast<size_t>(frames * f.frameSize()));
    for (long i = 0; i < frames; ++i)
        for (int ch = 0; ch < f.channels; ++ch)
            PutSample(w, f.bytes, fn(i, ch));
    return w;
}

std::vector<int32_t> Channel(const std::vector<uint8_t>& w, const Format& f, int ch, long frames)
{
    std::vector<int32_t> out;
    for (long i = 0; i < frames; ++i)
        out.push_back(GetSample(w.data() + i * f.frameSize() + ch * f.bytes, f.bytes));
    return out;
}

struct Converted {
    std::vector<uint8_t> wave;
    long written = 0;
    long capacity = 0;
};

Converted Convert(double factor, const std::vector<uint8_t>& src, const Format& f, int quality, long extra = 0)
{
    const long frames = static_cast<long>(src.size()) / f.frameSize();
    Converted c;
    c.capacity = static_cast<long>(Resampler::GetReciprocalEstimatedSize(frames, factor)) + extra;
    // The fill is not silence, so a frame that later reads 0 was written or cleared by the
    // converter and not merely left over from this allocation.
    c.wave.assign(static_cast<size_t>(c.capacity * f.frameSize()), 0xAB);
    Resampler(factor, src.data(), frames, c.wave.data(), c.capacity, f.frameSize(), quality, &c.written);
    return c;
}

// The positive limit only; the negative one lies a step further out, at -top - 1.
int32_t FullScale(const Format& f)
{
    return f.bytes == 2 ? 32767 : 8388607;
}

} // namespace

TEST(Resampler, LinearAtFactorOneGivesTheInputAndOneSilentFrameAtTheEnd)
{
    const Format f {2, 1};
    // The ramp runs from -15000 to 14700, so the last source frame is far from 0 and cannot be
    // taken for the silent frame after it.
    const auto src = Wave(f, 100, [](long i, int) { return static_cast<int32_t>(i * 300 - 15000); });
    const Converted c = Convert(1.0, src, f, 0);
    ASSERT_EQ(c.written, 101);
    EXPECT_EQ(std::memcmp(c.wave.data(), src.data(), src.size()), 0);
    EXPECT_EQ(GetSample(c.wave.data() + 200, 2), 0); // the frame past the end reads silence
}

TEST(Resampler, UpsamplingTwiceKeepsASilentChannelSilentAndZeroesTheFrameItDoesNotWrite)
{
    const Format f {2, 2};
    constexpr long kFrames = 400;
    const auto src = Wave(f, kFrames, [](long i, int ch) {
        return ch == 0 ? static_cast<int32_t>(20000 * std::sin(i * 0.05)) : 0;
    });
    const Converted c = Convert(0.5, src, f, 7);
    // The filter runs while before the end: 2N frames, one below the estimate of 2N + 1.
    EXPECT_EQ(c.capacity, 2 * kFrames + 1);
    ASSERT_EQ(c.written, 2 * kFrames);
    // Reads up to the capacity and not the written count, so that the one frame the filter leaves
    // out is checked as well: it must have turned from 0xAB to 0.
    const auto left = Channel(c.wave, f, 0, c.capacity);
    const auto right = Channel(c.wave, f, 1, c.capacity);
    for (long n = 0; n < c.capacity; ++n)
        ASSERT_EQ(right[n], 0) << n;
    EXPECT_EQ(left[c.capacity - 1], 0);
    // Every second output frame is a source frame, the others lie between two.
    for (long n = 100; n < 600; n += 2)
        EXPECT_NEAR(left[n], GetSample(src.data() + (n / 2) * 4, 2), 40) << n;
    // Output frame n lies at source position n / 2, so the sine's step of 0.05 becomes 0.025.
    // Frames 100 to 599 keep clear of both ends, where the filter takes in silence.
    for (long n = 101; n < 600; n += 2)
        EXPECT_NEAR(left[n], 20000 * std::sin(n * 0.025), 60) << n;
}

TEST(Resampler, CubicClampsAFullScaleSquareAtTheRangeInsteadOfWrapping)
{
    for (const Format& f : {Format {2, 1}, Format {3, 2}}) {
        const int32_t top = FullScale(f), bottom = -top - 1;
        // The level changes every 20 frames: top for frames 0 to 19, bottom for 20 to 39, and so
        // on.
        const auto src = Wave(f, 400, [&](long i, int) { return (i / 20) % 2 ? bottom : top; });
        const Converted c = Convert(0.37, src, f, 2);
        const auto out = Channel(c.wave, f, 0, c.written - 3);
        int32_t highest = 0, lowest = 0;
        for (long n = 0; n < static_cast<long>(out.size()); ++n) {
            // Source frame under output frame n. For n = 100 it is 37, position 17 of the second
            // half wave, so the sample must be negative. A value that wrapped round would have the
            // opposite sign. Positions 0, 1, 18 and 19 are skipped because the curve is passing
            // from one level to the other there.
            const long frame = static_cast<long>(n * 0.37);
            highest = std::max(highest, out[n]);
            lowest = std::min(lowest, out[n]);
            // Overshoot at each edge must saturate on its own side.
            if (frame % 20 >= 2 && frame % 20 <= 17) {
                ASSERT_EQ(out[n] > 0, (frame / 20) % 2 == 0) << f.bytes << " " << n;
            }
        }
        EXPECT_EQ(highest, top);
        EXPECT_EQ(lowest, bottom);
    }
}

TEST(Resampler, RefusedConversionsReportMinusOneAndLeaveTheDestinationAlone)
{
    struct Case {
        double factor;
        int frameSize;
        int quality;
    };
    // The first three rows have a frame size other than the 2, 3, 4 and 6 bytes of kFormats; the
    // others have a factor that cannot be used. The increment is the factor times 32768, so 1 /
    // 65536 gives 0.5, truncated to 0, and 65536 gives exactly 2^31.
    const Case cases[] = {
        {1.0, 5, 7},
        {1.0, 1, 0},
        {1.0, 8, 2},
        {0.0, 2, 0},
        {1.0 / 65536, 2, 7}, // increment 0: the loop would not advance
        {-1.0, 2, 0},
        {std::numeric_limits<double>::quiet_NaN(), 2, 7},
        {std::numeric_limits<double>::infinity(), 2, 7},
        {65536.0, 2, 0}, // increment past 2^31 - 1
        {40000.0, 2, 7}, // the stretched filter would not advance
    };
    const Format f {2, 1};
    const auto src = Wave(f, 64, [](long i, int) { return static_cast<int32_t>(i); });
    for (const Case& c : cases) {
        std::vector<uint8_t> dst(256, 0xAB);
        // Preset to a value the converter would not report, so that -1 must come from the call.
        long written = 12345;
        Resampler(c.factor, src.data(), 64, dst.data(), 32, c.frameSize, c.quality, &written);
        EXPECT_EQ(written, -1) << c.factor << " " << c.frameSize;
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 0xAB), 256);
        // The estimates take neither frame size nor quality, so only the rows with a bad factor
        // apply. 40000 is left out because its increment, 1310720000, still fits in 31 bits.
        if (c.frameSize == 2 && c.factor != 40000.0) {
            EXPECT_EQ(Resampler::GetReciprocalEstimatedSize(64, c.factor), 0u) << c.factor;
            EXPECT_EQ(Resampler::GetProportionalEstimatedSize(64, c.factor), 0u) << c.factor;
        }
    }
}

TEST(Resampler, TheEstimatesFollowTheIncrementTruncatedToFifteenBits)
{
    // 44100 / 48000 * 32768 = 30105.6: increment 30105.
    EXPECT_EQ(Resampler::Increment(44100.0 / 48000.0), 30105);
    // 1445068800 / 30105 is 48000 and a remainder, so the estimate is 48001. The product still
    // fits in 32 bits.
    EXPECT_EQ(Resampler::GetReciprocalEstimatedSize(44100, 44100.0 / 48000.0), 44100u * 32768u / 30105u + 1);
    EXPECT_EQ(Resampler::GetProportionalEstimatedSize(1000, 2.5), (1000u * 81920u >> 15) + 1);
    // The result is above 2^32, which is why this one needs the 64-bit form.
    EXPECT_EQ(Resampler::GetReciprocalEstimatedSize64(3000000000ull, 0.25), 12000000001ull);
}

TEST(Resampler, EveryModeWritesTheCountItsLoopRuleGivesWithoutReadingOutsideShortWaves)
{
    // The source lives in a block of exactly its size, so a read past either end is seen
    // by the address checker; the counts follow each mode's end rule.
    for (const Format& f : kFormats) {
        for (int quality : kQualities) {
            for (long frames : {1L, 2L, 3L, 7L, 70L}) {
                for (double factor : {0.3, 1.0, 2.7, 40.0, 300.0}) {
                    const auto src = Wave(f, frames, [](long i, int ch) { return static_cast<int32_t>(1000 * (i + 1) - ch); });
                    const Converted c = Convert(factor, src, f, quality);
                    const int64_t inc = Resampler::Increment(factor);
                    // Cubic and linear, except linear on 16-bit stereo, also write the frame that
                    // falls exactly on the end. For 70 frames at factor 1 that gives 71 instead of
                    // 70. When the increment does not divide the length, both formulas agree: 7
                    // frames at 2.7 give 3 either way.
                    const bool inclusive = quality == 2 || (quality == 0 && !(f.bytes == 2 && f.channels == 2));
                    const long expected = inclusive ? frames * 32768 / inc + 1 : (frames * 32768 + inc - 1) / inc;
                    ASSERT_EQ(c.written, expected) << f.frameSize() << " q" << quality << " n" << frames << " x" << factor;
                    // What lies beyond the count must have been cleared from 0xAB to 0. In the
                    // inclusive modes the count equals the capacity, so nothing is left to look
                    // at.
                    for (size_t b = c.written * f.frameSize(); b < c.wave.size(); ++b)
                        ASSERT_EQ(c.wave[b], 0) << f.frameSize() << " q" << quality;
                }
            }
        }
    }
}

TEST(Resampler, StereoConvertsEachChannelExactlyAsMonoDoes)
{
    for (int bytes : {2, 3}) {
        const Format mono {bytes, 1}, stereo {bytes, 2};
        const int32_t amp = FullScale(mono) / 2;
        // The channels carry waves of different frequency, so a sample taken from the wrong
        // channel would not match the mono result.
        auto fn = [&](long i, int ch) {
            return static_cast<int32_t>(amp * (ch ? std::sin(i * 0.31) : std::cos(i * 0.017 + 1)));
        };
        const auto both = Wave(stereo, 500, fn);
        for (int quality : kQualities) {
            for (double factor : {0.45, 1.3, 4.35}) {
                const Converted s = Convert(factor, both, stereo, quality);
                for (int ch = 0; ch < 2; ++ch) {
                    const auto one = Wave(mono, 500, [&](long i, int) { return fn(i, ch); });
                    const Converted m = Convert(factor, one, mono, quality);
                    const long n = std::min(m.written, s.written);
                    ASSERT_GE(n, m.written - 1); // the 16-bit stereo linear loop stops one early
                    EXPECT_EQ(Channel(s.wave, stereo, ch, n), Channel(m.wave, mono, 0, n))
                        << bytes << " q" << quality << " x" << factor << " ch" << ch;
                }
            }
        }
    }
}

TEST(Resampler, AFullScaleTwentyFourBitWaveStretchedFarKeepsItsLevel)
{
    // A key copy far above a sample's root: hundreds of taps per wing, whose sum passes
    // 32 bits for 24-bit samples.
    const Format f {3, 1};
    constexpr int32_t kLevel = 8000000;
    const auto src = Wave(f, 60000, [](long, int) { return kLevel; });
    for (double factor : {50.0, 300.0}) {
        for (int quality : {1, 7}) {
            const Converted c = Convert(factor, src, f, quality);
            const auto out = Channel(c.wave, f, 0, c.written);
            const long reach = 34; // output frames: the stretched wings reach 32 of them
            // At factor 300 the 60000 frames give 200 output frames, of which 34 to 165 are
            // checked. Nearer the ends the filter reaches into silence and the level rightly
            // drops.
            for (long n = reach; n < c.written - reach; ++n)
                ASSERT_NEAR(out[n], kLevel, kLevel * 0.01) << factor << " q" << quality << " n" << n;
        }
    }
}

TEST(FilterTables, TheGeneratedKernelsHoldEveryReferenceRow)
{
    // The tables are generated on demand, so this has to come before the first look at them.
    Zorvanta::EnsureFilterTables();
    struct Row {
        int index;
        int value;
    };
    const Row large[] = {{0, 32767}, {1, 32766}, {128, 22869}, {256, 3566}, {284, 51}, {285, -63}, {512, -3349},
        {1024, -2577}, {2048, -650}, {4096, 222}, {6144, -26}, {8101, 0}, {8191, 0}};
    const Row small[] = {{0, 32767}, {1, 32766}, {2, 32764}, {128, 22226}, {256, 3180}, {284, 44}, {285, -54},
        {384, -5257}, {512, -2096}, {768, 1007}, {1024, -322}, {1280, 56}, {1535, -1}};
    for (const Row& r : large)
        EXPECT_EQ(Zorvanta::LargeFilterImp[r.index], r.value) << r.index;
    for (int i = 8101; i < 8192; ++i)
        ASSERT_EQ(Zorvanta::LargeFilterImp[i], 0) << i;
    for (const Row& r : small)
        EXPECT_EQ(Zorvanta::SmallFilterImp[r.index], r.value) << r.index;
    // Each D table holds the step from one coefficient to the next.
    for (int i = 0; i + 1 < 8192; ++i)
        ASSERT_EQ(Zorvanta::LargeFilterImpD[i], Zorvanta::LargeFilterImp[i + 1] - Zorvanta::LargeFilterImp[i]);
    for (int i = 0; i + 1 < 1536; ++i)
        ASSERT_EQ(Zorvanta::SmallFilterImpD[i], Zorvanta::SmallFilterImp[i + 1] - Zorvanta::SmallFilterImp[i]);
    // The last entries have no next coefficient and are taken against 0: the large table ends in
    // 0, giving 0, and the small one in -1, giving 0 - (-1) = 1.
    EXPECT_EQ(Zorvanta::LargeFilterImpD[8191], 0);
    EXPECT_EQ(Zorvanta::SmallFilterImpD[1535], 1);
}
