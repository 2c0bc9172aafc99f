#include "sampler/EqFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

using namespace Zorvanta;

namespace {

constexpr double kPi = std::numbers::pi;

// The cookbook designs, written out on their own in double precision with the library's
// sine and cosine, as the reference the filter must match.
struct Design {
    int kind;
    double freq;
    double q;      // Q, or the slope S of the shelves
    double bw;     // octaves
    double gainDb; // peaking and shelves
};

std::array<double, 6> Cookbook(const Design& d, double rate)
{
    const double w = 2 * kPi * d.freq / rate;
    const double cs = std::cos(w), sn = std::sin(w);
    const double A = std::pow(10.0, d.gainDb / 40.0);
    const double alphaQ = sn / (2 * d.q);
    const double alphaBw = sn * std::sinh(std::log(2.0) / 2 * d.bw * w / sn);
    const double alphaS = sn / 2 * std::sqrt((A + 1 / A) * (1 / d.q - 1) + 2);
    switch (d.kind) {
    case EqFilter::kLowPass:
        return {(1 - cs) / 2, 1 - cs, (1 - cs) / 2, 1 + alphaQ, -2 * cs, 1 - alphaQ};
    case EqFilter::kHighPass:
        return {(1 + cs) / 2, -(1 + cs), (1 + cs) / 2, 1 + alphaQ, -2 * cs, 1 - alphaQ};
    case EqFilter::kBandPass:
        return {alphaBw, 0, -alphaBw, 1 + alphaBw, -2 * cs, 1 - alphaBw};
    case EqFilter::kBandReject:
        return {1, -2 * cs, 1, 1 + alphaBw, -2 * cs, 1 - alphaBw};
    case EqFilter::kResonant:
        return {sn / 2, 0, -sn / 2, 1 + alphaQ, -2 * cs, 1 - alphaQ};
    case EqFilter::kPeaking:
        return {1 + alphaBw * A, -2 * cs, 1 - alphaBw * A, 1 + alphaBw / A, -2 * cs, 1 - alphaBw / A};
    case EqFilter::kLowShelf: {
        const double t = 2 * std::sqrt(A) * alphaS;
        return {A * ((A + 1) - (A - 1) * cs + t), 2 * A * ((A - 1) - (A + 1) * cs), A * ((A + 1) - (A - 1) * cs - t),
                (A + 1) + (A - 1) * cs + t, -2 * ((A - 1) + (A + 1) * cs), (A + 1) + (A - 1) * cs - t};
    }
    case EqFilter::kHighShelf: {
        const double t = 2 * std::sqrt(A) * alphaS;
        return {A * ((A + 1) + (A - 1) * cs + t), -2 * A * ((A - 1) + (A + 1) * cs), A * ((A + 1) + (A - 1) * cs - t),
                (A + 1) - (A - 1) * cs + t, 2 * ((A - 1) - (A + 1) * cs), (A + 1) - (A - 1) * cs - t};
    }
    }
    return {1, 0, 0, 1, 0, 0};
}

double ReferenceDb(const Design& d, double rate, double f)
{
    const auto c = Cookbook(d, rate);
    const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / rate);
    const std::complex<double> z2 = z1 * z1;
    const auto h = (c[0] + c[1] * z1 + c[2] * z2) / (c[3] + c[4] * z1 + c[5] * z2);
    return 20 * std::log10(std::abs(h));
}

// Runs a unit sine of `f` through the filter until it settles, then measures the level
// of the answer over a whole number of cycles, in dB, for each channel.
std::vector<double> MeasuredDb(EqFilter& filter, int channels, double rate, double f)
{
    const int settle = static_cast<int>(rate / 5), window = static_cast<int>(rate / 10);
    std::vector<float> buf(static_cast<std::size_t>((settle + window) * channels));
    for (int i = 0; i < settle + window; ++i)
        for (int ch = 0; ch < channels; ++ch)
            buf[i * channels + ch] = static_cast<float>(std::sin(2 * kPi * f * i / rate));
    for (int at = 0; at < settle + window; at += 256)
        filter.Flown(buf.data() + at * channels, std::min(256, settle + window - at));
    std::vector<double> db;
    for (int ch = 0; ch < channels; ++ch) {
        double s = 0, c = 0;
        for (int i = settle; i < settle + window; ++i) {
            s += buf[i * channels + ch] * std::sin(2 * kPi * f * i / rate);
            c += buf[i * channels + ch] * std::cos(2 * kPi * f * i / rate);
        }
        db.push_back(20 * std::log10(2 * std::hypot(s, c) / window));
    }
    return db;
}

void Apply(EqFilter& filter, const Design& d)
{
    filter.SetFrequency(static_cast<float>(d.freq));
    filter.SetQuality(static_cast<float>(d.q));
    filter.SetBandWidth(static_cast<float>(d.bw));
    filter.SetGain(static_cast<float>(std::pow(10.0, d.gainDb / 20.0)));
}

void ExpectMatchesCookbook(EqFilter& filter, const Design& d, double rate, std::initializer_list<double> freqs, int channels)
{
    for (double f : freqs) {
        const double want = ReferenceDb(d, rate, f);
        for (double got : MeasuredDb(filter, channels, rate, f))
            EXPECT_NEAR(got, want, 0.05) << EqFilter::sTypes[d.kind] << " at " << f << " Hz, " << channels << " channel(s)";
    }
}

std::vector<float> Noise(int samples, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(static_cast<std::size_t>(samples));
    for (auto& x : v)
        x = dist(gen);
    return v;
}

} // namespace

TEST(EqFilterResponse, EveryKindMatchesTheCookbookInMonoAndStereo)
{
    constexpr double rate = 48000;
    const Design designs[] = {
        {EqFilter::kLowPass, 1000, 0.707, 1, 0},   {EqFilter::kHighPass, 1000, 2.0, 1, 0},
        {EqFilter::kBandPass, 1000, 1, 1.5, 0},    {EqFilter::kBandReject, 1000, 1, 1.0, 0},
        {EqFilter::kResonant, 1000, 3.0, 1, 0},    {EqFilter::kPeaking, 1000, 1, 2.0, 9.0},
        {EqFilter::kLowShelf, 1000, 0.8, 1, -12.0}, {EqFilter::kHighShelf, 1000, 1.5, 1, 6.0},
    };
    for (const Design& d : designs) {
        for (int channels : {1, 2}) {
            EqFilter filter;
            ASSERT_TRUE(filter.Init(static_cast<int>(rate), channels, d.kind));
            Apply(filter, d);
            ExpectMatchesCookbook(filter, d, rate, {400.0, d.kind == EqFilter::kBandReject ? 1300.0 : 1000.0, 6000.0}, channels);
        }
    }
}

TEST(EqFilterResponse, ShelfAtUnityGainPassesTheSignalUnchangedForAnySlope)
{
    for (int channels : {1, 2}) {
        for (float slope : {0.2f, 1.0f, 2.5f}) {
            EqFilter filter;
            ASSERT_TRUE(filter.Init(44100, channels, slope < 1.0f ? EqFilter::kLowShelf : EqFilter::kHighShelf));
            filter.SetFrequency(2500.0f);
            filter.SetQuality(slope);
            filter.SetGain(1.0f);
            const std::vector<float> in = Noise(2048 * channels, 7);
            std::vector<float> out = in;
            filter.Flown(out.data(), 2048);
            for (std::size_t i = 0; i < in.size(); ++i)
                ASSERT_NEAR(out[i], in[i], 1e-6f) << "slope " << slope << ", sample " << i;
        }
    }
}

TEST(EqFilterResponse, BypassLeavesSamplesAloneAndSwitchingBackFiltersAgain)
{
    EqFilter filter, twin;
    for (EqFilter* f : {&filter, &twin}) {
        ASSERT_TRUE(f->Init(44100, 2, EqFilter::kLowPass));
        f->SetFrequency(500.0f);
    }
    const std::vector<float> in = Noise(512, 3);
    std::vector<float> out = in;
    filter.ByPass(1);
    filter.Flown(out.data(), 256);
    EXPECT_EQ(out, in);
    filter.ByPass(0);
    std::vector<float> expected = in;
    twin.Flown(expected.data(), 256);
    filter.Flown(out.data(), 256);
    EXPECT_EQ(out, expected);
}

// The filter runs groups of frames in vector lanes and the rest frame by frame: whatever
// the block lengths, in either instruction set, each output is the recursion's own to
// float rounding (here against the recursion in double precision on the same
// coefficients; frame by frame alone the float recursion strays up to 2.1e-6 from it on
// these signals, grouped up to 2.7e-6).
TEST(EqFilterResponse, GroupedAndFrameByFrameFramesFollowTheSameRecursion)
{
    std::vector<KernelSet> sets {KernelSet::kSse2};
    if (BestKernelSet() == KernelSet::kAvx2Fma)
        sets.push_back(KernelSet::kAvx2Fma);
    const int lengths[] = {512, 37, 16, 3, 1, 200, 15, 64, 9};
    for (KernelSet set : sets) {
        for (int kind : {EqFilter::kHighShelf, EqFilter::kLowPass, EqFilter::kPeaking}) {
            for (int channels : {1, 2}) {
                EqFilter filter;
                ASSERT_TRUE(filter.Init(44100, channels, kind));
                filter.UseKernels(set);
                filter.SetFrequency(1000.0f);
                filter.SetQuality(1.41f);
                filter.SetBandWidth(1.0f);
                filter.SetGain(0.4f);
                std::vector<float> x = Noise(1200 * channels, 11), y = x;
                double xh[2][2] = {}, yh[2][2] = {}; // [channel][delay - 1]
                double largest = 0.0;
                for (int at = 0, k = 0; at < 1200; at += lengths[k % std::size(lengths)], ++k) {
                    const int n = std::min(lengths[k % std::size(lengths)], 1200 - at);
                    filter.Flown(y.data() + at * channels, n);
                    const BiquadCoefficients& c = filter.RunningCoefficients();
                    for (int i = at; i < at + n; ++i) {
                        for (int ch = 0; ch < channels; ++ch) {
                            const double in = x[static_cast<std::size_t>(i * channels + ch)];
                            const double want = c.b0 * in + c.b1 * xh[ch][0] + c.b2 * xh[ch][1] + c.fb1 * yh[ch][0]
                                + c.fb2 * yh[ch][1];
                            xh[ch][1] = xh[ch][0], xh[ch][0] = in;
                            yh[ch][1] = yh[ch][0], yh[ch][0] = want;
                            largest = std::max(largest, std::abs(y[static_cast<std::size_t>(i * channels + ch)] - want));
                        }
                    }
                }
                EXPECT_LT(largest, 4e-6) << EqFilter::sTypes[kind] << ", " << channels << " channel(s), set "
                                         << static_cast<int>(set);
            }
        }
    }
}

// Poles near the unit circle amplify every rounding the recursion makes and keep it for
// a long time: over seconds of noise and then silence the grouped form (blocks long
// enough for whole groups) must stay with the frame-by-frame form (blocks too short for
// a group) and die away as it does. The group weights are floats: near the circle the
// response grows sensitive to their rounding (a 100 Hz resonance of Q 10, pole radius
// 0.9993: 2e-3 of the peak measured, grouped by four or eight alike), while the pitch
// shelf at its strongest keeps to float rounding of its output.
TEST(EqFilterResponse, GroupedFramesStayWithTheFrameByFrameFormForPolesNearTheUnitCircle)
{
    std::vector<KernelSet> sets {KernelSet::kSse2};
    if (BestKernelSet() == KernelSet::kAvx2Fma)
        sets.push_back(KernelSet::kAvx2Fma);
    struct Case {
        Design d;
        double bound; // largest difference over the largest output
    };
    const Case cases[] = {{{EqFilter::kLowPass, 100.0, 10.0, 1.0, 0.0}, 6e-3}, {{EqFilter::kHighShelf, 1000.0, 1.41, 1.0, 18.0}, 3e-6}};
    constexpr int kNoise = 4 * 44100, kSilence = 6 * 44100;
    for (KernelSet set : sets) {
        for (const Case& k : cases) {
            for (int channels : {1, 2}) {
                EqFilter grouped, single;
                for (EqFilter* f : {&grouped, &single}) {
                    ASSERT_TRUE(f->Init(44100, channels, k.d.kind));
                    f->UseKernels(set);
                    Apply(*f, k.d);
                }
                std::vector<float> a = Noise((kNoise + kSilence) * channels, 31);
                std::fill(a.begin() + kNoise * channels, a.end(), 0.0f);
                std::vector<float> b = a;
                for (int at = 0; at < kNoise + kSilence; at += 512)
                    grouped.Flown(a.data() + at * channels, std::min(512, kNoise + kSilence - at));
                for (int at = 0; at < kNoise + kSilence; at += 15)
                    single.Flown(b.data() + at * channels, std::min(15, kNoise + kSilence - at));
                double peak = 0.0, largest = 0.0, tail = 0.0;
                for (std::size_t i = 0; i < a.size(); ++i) {
                    peak = std::max(peak, std::abs(static_cast<double>(b[i])));
                    largest = std::max(largest, std::abs(static_cast<double>(a[i]) - b[i]));
                }
                for (std::size_t i = a.size() - 512 * channels; i < a.size(); ++i)
                    tail = std::max(tail, std::abs(static_cast<double>(a[i])));
                const std::string what = std::string(EqFilter::sTypes[k.d.kind]) + ", " + std::to_string(channels)
                    + " channel(s), set " + std::to_string(static_cast<int>(set));
                EXPECT_GT(peak, 0.1) << what;
                EXPECT_LT(largest / peak, k.bound) << what;
                EXPECT_LT(tail, 1e-6 * peak) << what;
            }
        }
    }
}

// A voice's last filter adds its results into the channel itself: the same bits as
// filtering in place and then mixing frame times gain times pan into the channel, or,
// with AVX2, that sum with the pan product fused into the add (the level taken into the
// pan gains first): one rounding fewer, never another value.
TEST(EqFilterResponse, FilteringIntoAMixAddsWhatFilteringAndThenMixingAdds)
{
    std::vector<KernelSet> sets {KernelSet::kSse2};
    if (BestKernelSet() == KernelSet::kAvx2Fma)
        sets.push_back(KernelSet::kAvx2Fma);
    const std::vector<float> gains = Noise(300, 21);
    for (KernelSet set : sets) {
        for (int channels : {1, 2}) {
            for (bool perFrame : {false, true}) {
                for (float gain : {1.0f, 0.5f}) { // 1: a shelf at unity, which only mixes
                    EqFilter direct, into;
                    for (EqFilter* f : {&direct, &into}) {
                        ASSERT_TRUE(f->Init(44100, channels, EqFilter::kHighShelf));
                        f->UseKernels(set);
                        f->SetGain(gain);
                    }
                    const std::vector<float> before = Noise(600, 22);
                    std::vector<float> got = before;
                    constexpr float kLevel = 0.7f, kPan[2] = {0.6f, 0.8f};
                    int mismatches = 0;
                    for (int at = 0; at < 300; at += 150) {
                        std::vector<float> frames = Noise(150 * channels, 23 + at);
                        const FilterMix mix {got.data() + 2 * at, perFrame ? gains.data() + at : nullptr, kLevel, kPan[0], kPan[1]};
                        into.FlownInto(frames.data(), 150, mix);
                        direct.Flown(frames.data(), 150);
                        for (int i = 0; i < 150; ++i) {
                            const float g = perFrame ? gains[static_cast<std::size_t>(at + i)] : kLevel;
                            for (int side = 0; side < 2; ++side) {
                                const float y = frames[static_cast<std::size_t>(i * channels + (channels - 1) * side)];
                                const std::size_t k = static_cast<std::size_t>(2 * (at + i) + side);
                                const float plain = before[k] + kPan[side] * (y * g);
                                const float fused = perFrame ? std::fma(y * g, kPan[side], before[k])
                                                             : std::fma(y, kLevel * kPan[side], before[k]);
                                const bool ok = got[k] == plain || (set == KernelSet::kAvx2Fma && got[k] == fused);
                                mismatches += ok ? 0 : 1;
                            }
                        }
                    }
                    EXPECT_EQ(mismatches, 0) << channels << " channel(s), per-frame gains " << perFrame << ", shelf "
                                             << gain << ", set " << static_cast<int>(set);
                }
            }
        }
    }
}

// A shelf brought back to unity gain must become an exact identity again once its
// histories have caught up, so that it costs nothing from then on: the grouped form sums
// each input tap with its output tap first, as the frame-by-frame one does.
TEST(EqFilterResponse, AShelfBackAtUnityPassesSamplesUnchangedAgain)
{
    std::vector<KernelSet> sets {KernelSet::kSse2};
    if (BestKernelSet() == KernelSet::kAvx2Fma)
        sets.push_back(KernelSet::kAvx2Fma);
    for (KernelSet set : sets) {
        for (int channels : {1, 2}) {
            EqFilter filter;
            ASSERT_TRUE(filter.Init(44100, channels, EqFilter::kHighShelf));
            filter.UseKernels(set);
            filter.SetFrequency(1000.0f);
            filter.SetGain(3.0f);
            std::vector<float> out = Noise(512 * channels, 12);
            filter.Flown(out.data(), 512);
            filter.SetGain(1.0f);
            for (int block = 0; block < 20; ++block) {
                out = Noise(512 * channels, 13 + block);
                filter.Flown(out.data(), 512);
            }
            EXPECT_TRUE(filter.PassesUnchanged()) << channels << " channel(s), set " << static_cast<int>(set);
            const std::vector<float> in = Noise(512 * channels, 40);
            out = in;
            filter.Flown(out.data(), 512);
            EXPECT_EQ(out, in) << channels << " channel(s), set " << static_cast<int>(set);
        }
    }
}

// The velocity shelves allow up to 18 dB with a slope of 3, where the cookbook's square
// root has no real value: the design must stay stable there, its impulse response dying
// away instead of ringing for ever.
TEST(EqFilterResponse, ShelvesAtTheVelocityRowsExtremesDecay)
{
    struct Case {
        int kind;
        float freq;
    } cases[] = {{EqFilter::kHighShelf, 1000}, {EqFilter::kHighShelf, 8000}, {EqFilter::kLowShelf, 100},
        {EqFilter::kLowShelf, 1000}};
    for (const Case& c : cases) {
        for (int rate : {44100, 96000}) {
            for (double db : {-18.0, -17.0, 17.0, 18.0}) {
                for (float slope : {1.0f, 3.0f}) {
                    EqFilter filter;
                    ASSERT_TRUE(filter.Init(rate, 1, c.kind));
                    filter.SetFrequency(c.freq);
                    filter.SetQuality(slope);
                    filter.SetGain(static_cast<float>(std::pow(10.0, db / 20.0)));
                    std::vector<float> x(static_cast<std::size_t>(2 * rate), 0.0f);
                    x[0] = 1.0f;
                    for (std::size_t at = 0; at < x.size(); at += 512)
                        filter.Flown(x.data() + at, static_cast<int>(std::min<std::size_t>(512, x.size() - at)));
                    float tail = 0.0f;
                    for (std::size_t i = x.size() - 1000; i < x.size(); ++i)
                        tail = std::max(tail, std::fabs(x[i]));
                    EXPECT_LT(tail, 1e-6f) << EqFilter::sTypes[c.kind] << " " << c.freq << " Hz at " << rate << ", "
                                           << db << " dB, slope " << slope;
                }
            }
        }
    }
}

// One NaN or infinity must not poison a filter for good: the block it reaches is lost,
// the next one comes out as from a filter that starts afresh.
TEST(EqFilterResponse, ANonFiniteSampleIsForgottenAfterItsBlock)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()};
    for (int kind = EqFilter::kLowPass; kind <= EqFilter::kHighShelf; ++kind) {
        for (int channels : {1, 2}) {
            for (float b : bad) {
                EqFilter filter, fresh;
                for (EqFilter* f : {&filter, &fresh}) {
                    ASSERT_TRUE(f->Init(44100, channels, kind));
                    f->SetFrequency(1500.0f);
                    f->SetQuality(1.2f);
                    f->SetGain(2.0f);
                }
                std::vector<float> poisoned = Noise(128 * channels, 5);
                poisoned[40 * channels] = b;
                filter.Flown(poisoned.data(), 128);
                std::vector<float> out = Noise(256 * channels, 6), want = out;
                filter.Flown(out.data(), 256);
                fresh.Flown(want.data(), 256);
                EXPECT_EQ(out, want) << EqFilter::sTypes[kind] << ", " << channels << " channel(s), " << b;
            }
        }
    }
}

TEST(EqFilterInit, AcceptsOnlyRatesKindsAndChannelCountsItCanRun)
{
    struct Case {
        int rate, channels, kind;
        bool ok;
    };
    const Case cases[] = {{7999, 2, 7, false}, {192001, 2, 7, false}, {8000, 2, 7, true}, {192000, 2, 8, true},
                          {44100, 3, 1, false}, {44100, 1, 0, false},  {44100, 2, 9, false}, {44100, 0, 5, true}};
    for (const Case& c : cases) {
        EqFilter filter;
        EXPECT_EQ(filter.Init(c.rate, c.channels, c.kind), c.ok) << c.rate << " Hz, " << c.channels << " ch, kind " << c.kind;
    }

    EqFilter refused;
    ASSERT_TRUE(refused.Init(44100, 2, EqFilter::kHighPass));
    EXPECT_FALSE(refused.Init(44100, 2, 0));
    std::vector<float> in = Noise(64, 1), out = in;
    refused.Flown(out.data(), 32);
    EXPECT_EQ(out, in) << "a refused kind leaves the filter passing samples through";
}

TEST(EqFilterInit, FrequenciesStopAtFifteenThirtySecondsOfTheRate)
{
    EqFilter filter;
    EXPECT_EQ(filter.MaxFrequency(), 20671.0f);
    ASSERT_TRUE(filter.Init(44100, 2, EqFilter::kPeaking));
    EXPECT_EQ(filter.Frequency(), 1000.0);
    filter.SetFrequency(22000.0f);
    EXPECT_EQ(filter.Frequency(), 20671.0);
    EXPECT_EQ(filter.GetOpenFreq(), 20671.0f);
    ASSERT_TRUE(filter.Init(44100, 2, EqFilter::kLowShelf));
    EXPECT_EQ(filter.GetOpenFreq(), 1.0f);
}

TEST(EqFilterParams, RecordAppliesOnlyWhatTheKindAccepts)
{
    EQFPARAM rec;
    rec.Init();
    EXPECT_EQ(rec.Read(EQFPARAM::kVeloMax), 100.0);
    rec.SetInt(EQFPARAM::kFrequency, 3000);
    rec.SetDouble(EQFPARAM::kQuality, 0.5);
    rec.SetDouble(EQFPARAM::kBandwidth, 3.0);
    rec.SetDouble(EQFPARAM::kGain, 4.0);
    EqFilter filter;
    ASSERT_TRUE(filter.Init(44100, 2, EqFilter::kLowShelf));
    EXPECT_TRUE(filter.SetParams(&rec, 63));
    EXPECT_EQ(filter.Frequency(), 3000.0);
    EXPECT_EQ(filter.Quality(), 0.5);
    EXPECT_EQ(filter.ShelfA(), 2.0);
    EXPECT_EQ(filter.Bandwidth(), 1.0) << "shelves take no bandwidth";
    EXPECT_FALSE(filter.SetParams(nullptr, 63));
    EXPECT_TRUE(filter.SetParams(&rec, EqFilter::kParBandwidth)) << "nothing to apply is not a failure";
}

TEST(EqFilterParams, RecordFrequencyIsCappedAndEveryKindStaysStableAtLowRates)
{
    // Regression: a record's frequency used to bypass the cap, so a channel equaliser at
    // 8000 Hz could be designed above the Nyquist frequency and blow up.
    EQFPARAM rec;
    rec.Init();
    rec.SetDouble(EQFPARAM::kFrequency, 7000.0);
    rec.SetDouble(EQFPARAM::kGain, 4.0);
    for (int kind = EqFilter::kLowPass; kind <= EqFilter::kHighShelf; ++kind) {
        EqFilter filter;
        ASSERT_TRUE(filter.Init(8000, 1, kind));
        ASSERT_TRUE(filter.SetParams(&rec, 63));
        EXPECT_EQ(filter.Frequency(), 3750.0) << EqFilter::sTypes[kind];
        // Poles inside the unit circle (z^2 - fb1 z - fb2), and an impulse that dies out.
        const BiquadCoefficients& c = filter.PublishedCoefficients();
        EXPECT_LT(std::fabs(c.fb2), 1.0f) << EqFilter::sTypes[kind];
        EXPECT_LT(std::fabs(c.fb1), 1.0f - c.fb2) << EqFilter::sTypes[kind];
        std::vector<float> impulse(80000, 0.0f);
        impulse[0] = 1.0f;
        filter.Flown(impulse.data(), static_cast<int>(impulse.size()));
        double tail = 0;
        for (std::size_t i = 0; i < impulse.size(); ++i) {
            ASSERT_TRUE(std::isfinite(impulse[i])) << EqFilter::sTypes[kind];
            if (i >= impulse.size() - 1000)
                tail += std::fabs(impulse[i]);
        }
        EXPECT_LT(tail, 1e-6) << EqFilter::sTypes[kind] << " rings on";
    }
}

TEST(EqFilterParams, FrequencyOnlyChangeKeepsTheBandwidthOfBandKinds)
{
    // Regression: a record carrying only a frequency left alpha from the old frequency,
    // so band-pass, notch and peaking filters came out with the wrong bandwidth.
    constexpr double rate = 48000;
    EQFPARAM rec;
    rec.Init();
    rec.SetDouble(EQFPARAM::kFrequency, 4000.0);
    for (int kind : {EqFilter::kBandPass, EqFilter::kBandReject, EqFilter::kPeaking}) {
        EqFilter filter;
        ASSERT_TRUE(filter.Init(static_cast<int>(rate), 2, kind));
        filter.SetGain(4.0f);
        ASSERT_TRUE(filter.SetParams(&rec, EqFilter::kParFrequency));
        const Design d{kind, 4000, 1, 1.0, 20 * std::log10(4.0)};
        ExpectMatchesCookbook(filter, d, rate, {2830.0, 4000.0 * (kind == EqFilter::kBandReject ? 1.1 : 1.0), 5660.0}, 2);
    }
}

TEST(EqFilterThreads, AudioThreadNeverRunsAHalfWrittenCoefficientSet)
{
    // The control thread keeps switching the gain while the audio thread filters; every
    // set the audio thread runs with must be one of the two complete designs.
    EqFilter filter, low, high;
    for (EqFilter* f : {&filter, &low, &high}) {
        ASSERT_TRUE(f->Init(44100, 2, EqFilter::kHighShelf));
        f->SetFrequency(1600.0f);
    }
    low.SetGain(0.25f);
    high.SetGain(4.0f);
    const BiquadCoefficients a = low.PublishedCoefficients(), b = high.PublishedCoefficients();
    filter.SetGain(0.25f);

    std::atomic<bool> stop{false};
    std::thread control([&] {
        for (int i = 0; !stop.load(std::memory_order_relaxed); ++i)
            filter.SetGain(i % 2 ? 0.25f : 4.0f);
    });
    std::vector<float> block(2 * 64, 0.0f);
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        filter.Flown(block.data(), 64);
        const BiquadCoefficients& c = filter.RunningCoefficients();
        if (!(c == a) && !(c == b))
            ++torn;
    }
    stop.store(true);
    control.join();
    EXPECT_EQ(torn, 0);
}
