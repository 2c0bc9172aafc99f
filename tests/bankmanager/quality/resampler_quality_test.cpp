// The resampler's conversion quality between every ordered pair of bank rates, at 16 and
// 24 bits and quality 7. Output frame n lies at source position n * increment / 32768,
// so the ideal output is the input signal evaluated there; the filter's reach at both
// ends is left out. The same harness measures the reference resampler at that ratio.
#include "bankmanager/Resampler.h"

#include <gtest/gtest.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr uint32_t kRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
// Under the address checker the converter runs unoptimised: fewer frames, same figures.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kFrames = 6144;
#else
constexpr long kFrames = 16384;
#endif
const double kToneAmplitude = std::pow(10.0, -0.9 / 20.0);
const double kSweepAmplitude = std::pow(10.0, -6.0 / 20.0);

struct Pair {
    uint32_t from, to;
    int bits;
    double Factor() const { return static_cast<double>(from) / to; }
    double MinRate() const { return std::min(from, to); }
};

std::string Name(const testing::TestParamInfo<Pair>& info)
{
    return std::to_string(info.param.from) + "to" + std::to_string(info.param.to) + "at"
        + std::to_string(info.param.bits);
}

// A signal of source time in frames, its value within -1 .. 1.
using Signal = std::function<double(double)>;

// The converted signal and the source position of each output frame.
struct Output {
    std::vector<double> y;
    std::vector<double> at;
    double reach = 0; // source frames the filter needs on either side
};

int32_t Quantise(double v, int bits)
{
    const double full = bits == 16 ? 32767.0 : 8388607.0;
    return static_cast<int32_t>(std::lround(std::clamp(v, -1.0, 1.0) * full));
}

Output Ours(const Signal& x, const Pair& p)
{
    const int bytes = p.bits / 8;
    std::vector<uint8_t> src;
    for (long i = 0; i < kFrames; ++i) {
        const int32_t v = Quantise(x(static_cast<double>(i)), p.bits);
        for (int b = 0; b < bytes; ++b)
            src.push_back(static_cast<uint8_t>(v >> (8 * b)));
    }
    const double factor = p.Factor();
    const long count = Zorvanta::Resampler::GetReciprocalEstimatedSize(kFrames, factor);
    std::vector<uint8_t> dst(static_cast<size_t>(count * bytes));
    long written = 0;
    Zorvanta::Resampler(factor, src.data(), kFrames, dst.data(), count, bytes, 7, &written);
    Output o;
    const double full = p.bits == 16 ? 32768.0 : 8388608.0;
    const double step = Zorvanta::Resampler::Increment(factor) / 32768.0;
    for (long n = 0; n < written; ++n) {
        const uint8_t* s = dst.data() + n * bytes;
        int32_t v = bytes == 2 ? static_cast<int16_t>(s[0] | s[1] << 8) : (s[0] | s[1] << 8 | s[2] << 16);
        if (bytes == 3)
            v = (v ^ 0x800000) - 0x800000;
        o.y.push_back(v / full);
        o.at.push_back(n * step);
    }
    o.reach = 32.0 * std::max(1.0, factor) + 4.0;
    return o;
}

// The reference at the same ratio (increment / 32768), quantised as ours is.
Output Reference(const Signal& x, const Pair& p)
{
    std::vector<double> in;
    for (long i = 0; i < kFrames; ++i)
        in.push_back(Quantise(x(static_cast<double>(i)), p.bits) / (p.bits == 16 ? 32768.0 : 8388608.0));
    const int inc = Zorvanta::Resampler::Increment(p.Factor());
    const size_t count = static_cast<size_t>(static_cast<double>(kFrames) * 32768.0 / inc);
    std::vector<double> out(count);
    size_t done = 0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_oneshot(inc, 32768.0, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done, &io, &q, nullptr);
    Output o;
    for (size_t n = 0; n < done; ++n) {
        o.y.push_back(Quantise(out[n], p.bits) / (p.bits == 16 ? 32768.0 : 8388608.0));
        o.at.push_back(n * (inc / 32768.0));
    }
    o.reach = 200.0 * std::max(1.0, p.Factor());
    return o;
}

using Converter = Output (*)(const Signal&, const Pair&);

// The output frames whose position lies clear of both ends.
template<class Fn> void ForMeasured(const Output& o, Fn fn)
{
    for (size_t n = 0; n < o.y.size(); ++n)
        if (o.at[n] >= o.reach && o.at[n] <= kFrames - 1 - o.reach)
            fn(n);
}

struct ToneFigures {
    double levelDb, thdnDb;
};

// Fits a sin + b cos of the tone's phase at each output position (least squares); the
// level is the fitted amplitude over the input's, THD+N the fit over what remains.
ToneFigures MeasureTone(Converter convert, const Pair& p, double hz)
{
    const double w = 2 * kPi * hz / p.from; // per source frame
    const Output o = convert([&](double t) { return kToneAmplitude * std::sin(w * t); }, p);
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    ForMeasured(o, [&](size_t n) {
        const double s = std::sin(w * o.at[n]), c = std::cos(w * o.at[n]);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += o.y[n] * s;
        yc += o.y[n] * c;
    });
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double fit = 0, rest = 0;
    ForMeasured(o, [&](size_t n) {
        const double f = a * std::sin(w * o.at[n]) + b * std::cos(w * o.at[n]);
        fit += f * f;
        rest += (o.y[n] - f) * (o.y[n] - f);
    });
    return {20 * std::log10(std::hypot(a, b) / kToneAmplitude), 10 * std::log10(fit / rest)};
}

// An exponential sweep from f0 to f1 Hz over the source, as a function of source frames.
Signal Sweep(const Pair& p, double f0, double f1, double amplitude)
{
    const double seconds = static_cast<double>(kFrames) / p.from;
    const double l = seconds / std::log(f1 / f0);
    const double rate = p.from;
    return [=](double t) { return amplitude * std::sin(2 * kPi * f0 * l * (std::exp(t / rate / l) - 1)); };
}

// The difference from the ideal sweep, relative to it.
double SweepErrorDb(Converter convert, const Pair& p)
{
    const Signal x = Sweep(p, 20.0, 0.40 * p.MinRate(), kSweepAmplitude);
    const Output o = convert(x, p);
    double err = 0, ref = 0;
    ForMeasured(o, [&](size_t n) {
        const double ideal = x(o.at[n]);
        err += (o.y[n] - ideal) * (o.y[n] - ideal);
        ref += ideal * ideal;
    });
    return 10 * std::log10(err / ref);
}

// What comes out of a signal wholly above the destination's band, relative to its power.
double LeakDb(Converter convert, const Pair& p, const Signal& x, double inputPower)
{
    const Output o = convert(x, p);
    double power = 0;
    size_t count = 0;
    ForMeasured(o, [&](size_t n) {
        power += o.y[n] * o.y[n];
        ++count;
    });
    return 10 * std::log10(power / count / inputPower);
}

// The band that must not alias: 0.55 of the destination rate to 0.95 of the source's
// Nyquist frequency; empty unless the rate falls far enough.
bool AliasBand(const Pair& p, double& low, double& high)
{
    low = 0.55 * p.to;
    high = 0.95 * 0.5 * p.from;
    return p.from > p.to && low < high;
}

struct Worst {
    double level = 0, thdn = 1e9, sweep = -1e9, tone = -1e9, sweepLeak = -1e9;
};

Worst MeasureAll(Converter convert, const Pair& p)
{
    Worst w;
    for (double share : {0.02, 0.05, 0.1, 0.2, 0.3, 0.36, 0.40}) {
        const ToneFigures t = MeasureTone(convert, p, share * p.MinRate());
        if (std::abs(t.levelDb) > std::abs(w.level))
            w.level = t.levelDb;
        if (share <= 0.36)
            w.thdn = std::min(w.thdn, t.thdnDb);
    }
    w.sweep = SweepErrorDb(convert, p);
    double low, high;
    if (AliasBand(p, low, high)) {
        for (int i = 0; i <= 5; ++i) {
            const double wr = 2 * kPi * (low + (high - low) * i / 5) / p.from;
            w.tone = std::max(w.tone, LeakDb(convert, p, [&](double t) { return kToneAmplitude * std::sin(wr * t); },
                                          kToneAmplitude * kToneAmplitude / 2));
        }
        w.sweepLeak = LeakDb(convert, p, Sweep(p, low, high, kSweepAmplitude), kSweepAmplitude * kSweepAmplitude / 2);
    }
    return w;
}

std::vector<Pair> AllPairs()
{
    std::vector<Pair> pairs;
    for (int bits : {16, 24})
        for (uint32_t from : kRates)
            for (uint32_t to : kRates)
                if (from != to)
                    pairs.push_back({from, to, bits});
    return pairs;
}

class ResamplerQuality : public testing::TestWithParam<Pair> {};

} // namespace

TEST_P(ResamplerQuality, TonesSweepsAndTheStopBandMeetTheFigures)
{
    const Pair p = GetParam();
    const Worst w = MeasureAll(&Ours, p);
    EXPECT_LE(std::abs(w.level), 0.02) << "tone level, dB";
    EXPECT_GE(w.thdn, 75.0) << "THD+N, dB";
    EXPECT_LE(w.sweep, -60.0) << "sweep error, dB";
    double low, high;
    if (AliasBand(p, low, high)) {
        EXPECT_LE(w.tone, -75.0) << "aliased tone, dB";
        EXPECT_LE(w.sweepLeak, -78.0) << "aliased sweep, dB";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRatePair, ResamplerQuality, testing::ValuesIn(AllPairs()), Name);

TEST(ResamplerQualityHarness, TheReferenceResamplerPassesEveryFigureWithAWideMargin)
{
    for (const Pair& p : {Pair {44100, 48000, 16}, Pair {192000, 44100, 16}, Pair {96000, 48000, 24}}) {
        const Worst w = MeasureAll(&Reference, p);
        EXPECT_LE(std::abs(w.level), 0.01) << Name({p, 0});
        EXPECT_GE(w.thdn, 85.0) << Name({p, 0});
        EXPECT_LE(w.sweep, -80.0) << Name({p, 0});
        double low, high;
        if (AliasBand(p, low, high)) {
            EXPECT_LE(w.tone, -85.0) << Name({p, 0});
            EXPECT_LE(w.sweepLeak, -85.0) << Name({p, 0});
        }
    }
}
