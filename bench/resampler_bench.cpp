// Frames per second of the bank manager's resampler (qualities 7, 2 and 0, 16- and 24-bit
// stereo) beside the reference resampler's very high and high qualities, on the same
// input and at the same ratio (increment / 32768).
#include "bankmanager/Resampler.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Conversion {
    uint32_t from, to;
};
constexpr Conversion kConversions[] = {{44100, 48000}, {44100, 96000}, {44100, 192000}, {192000, 44100}};

// One second of a stereo chord at the source rate, as 16- or 24-bit frames and as doubles.
std::vector<double> Signal(uint32_t rate)
{
    std::vector<double> x;
    // The three partials add up to 0.6 at most, so Frames can scale them to full range without
    // clipping. The steps are radians per frame, so the pitch in hertz rises with the rate.
    for (uint32_t i = 0; i < rate; ++i)
        for (int ch = 0; ch < 2; ++ch)
            x.push_back(0.3 * std::sin(i * (0.031 + ch * 0.002)) + 0.2 * std::sin(i * 0.17) + 0.1 * std::sin(i * 0.9));
    return x;
}

// Packs samples with the low byte first and no padding. At 2 bytes, -0.5 becomes -16383.5, which
// lround takes away from zero to -16384, stored as 00 C0.
std::vector<uint8_t> Frames(const std::vector<double>& x, int bytes)
{
    const double full = bytes == 2 ? 32767.0 : 8388607.0;
    std::vector<uint8_t> w;
    for (double v : x) {
        const auto s = static_cast<int32_t>(std::lround(v * full));
        for (int b = 0; b < bytes; ++b)
            w.push_back(static_cast<uint8_t>(s >> (8 * b)));
    }
    return w;
}

void Ours(benchmark::State& state, Conversion c, int bytes, int quality)
{
    const std::vector<uint8_t> src = Frames(Signal(c.from), bytes);
    const long frames = c.from;
    const double factor = static_cast<double>(c.from) / c.to;
    // The resampler itself says how many output frames to allow for, and the buffer holds that
    // many stereo frames of two samples each.
    const long count = Zorvanta::Resampler::GetReciprocalEstimatedSize(frames, factor);
    std::vector<uint8_t> dst(static_cast<size_t>(count * bytes * 2));
    long written = 0;
    for (auto _ : state) {
        // The constructor does the whole conversion and the temporary is dropped at once. Each
        // pass converts the same input, so the last value of written can stand for all of them in
        // the item count.
        Zorvanta::Resampler(factor, src.data(), frames, dst.data(), count, bytes * 2, quality, &written);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * written);
}

void Reference(benchmark::State& state, Conversion c, int bits, unsigned long recipe)
{
    const std::vector<double> x = Signal(c.from);
    const int inc = Zorvanta::Resampler::Increment(static_cast<double>(c.from) / c.to);
    // The cast drops any fraction of a frame, and the extra one leaves room for it.
    const size_t count = static_cast<size_t>(static_cast<double>(c.from) * 32768.0 / inc) + 1;
    const soxr_datatype_t type = bits == 16 ? SOXR_INT16_I : SOXR_INT32_I;
    const std::vector<uint8_t> in16 = Frames(x, 2);
    std::vector<int32_t> in32;
    // The 24-bit case goes to soxr as 32-bit integers. The scale is 8388607 * 256, the 24-bit full
    // scale moved up by one byte.
    for (double v : x)
        in32.push_back(static_cast<int32_t>(std::lround(v * 2147483392.0)));
    const void* in = bits == 16 ? static_cast<const void*>(in16.data()) : static_cast<const void*>(in32.data());
    std::vector<int32_t> out(count * 2);
    const soxr_io_spec_t io = soxr_io_spec(type, type);
    const soxr_quality_spec_t q = soxr_quality_spec(recipe, 0);
    size_t done = 0;
    for (auto _ : state) {
        // Only the ratio of the two rates matters here, so the increment and 32768 serve as input
        // and output rate. A one-shot call also sets up and frees its converter, so that cost is
        // part of the time.
        soxr_oneshot(inc, 32768.0, 2, in, c.from, nullptr, out.data(), count, &done, &io, &q, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(done));
}

// Runs during static initialisation, so the benchmarks are registered before main starts: 4
// conversions by 2 depths by 5 converters, 40 in all, with names such as
// Resampler/q7/44100to48000/16bit.
const bool gRegistered = [] {
    for (const Conversion& c : kConversions) {
        const std::string ratio = std::to_string(c.from) + "to" + std::to_string(c.to);
        for (int bits : {16, 24}) {
            const std::string tail = ratio + "/" + std::to_string(bits) + "bit";
            for (int quality : {7, 2, 0})
                benchmark::RegisterBenchmark(("Resampler/q" + std::to_string(quality) + "/" + tail).c_str(), Ours, c,
                    bits / 8, quality)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Soxr/VHQ/" + tail).c_str(), Reference, c, bits, SOXR_VHQ)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Soxr/HQ/" + tail).c_str(), Reference, c, bits, SOXR_HQ)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
