// Writes the demo bank: a small installed bank "Kavel4_0AC44.zvn" with a plucked-string
// tone sampled at six root keys (the open strings of a guitar), each region covering
// the keys up to the next, key-tracked, and the preset that makes it an instrument.
//
// Usage: kavelin-demo-bank <output file>
#include "FixtureBank.h"
#include "TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr double kSeconds = 0.7;

// A plucked string: decaying, slightly stretched partials, a short attack and a fade at
// the end so the sample stops without a click.
std::string Pluck(int key)
{
    const double f = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    const int frames = static_cast<int>(kRate * kSeconds);
    std::vector<double> v(static_cast<size_t>(frames));
    double peak = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = i / kRate;
        double s = 0.0;
        for (int h = 1; h <= 12; ++h) {
            const double fh = h * f * std::sqrt(1.0 + 0.0004 * h * h);
            if (fh > 16000.0)
                break;
            const double amp = (h % 2 ? 1.0 : 0.7) / h;
            s += amp * std::exp(-t * (2.5 + 2.0 * h)) * std::sin(2 * std::numbers::pi * fh * t);
        }
        s *= std::min(1.0, t / 0.002) * std::min(1.0, (kSeconds - t) / 0.03);
        v[static_cast<size_t>(i)] = s;
        peak = std::max(peak, std::abs(s));
    }
    std::string wave;
    wave.reserve(v.size() * 2);
    for (double s : v) {
        const auto x = static_cast<int16_t>(std::lround(s / peak * 0.7 * 32767.0));
        wave.push_back(static_cast<char>(static_cast<uint16_t>(x) & 0xFF));
        wave.push_back(static_cast<char>(static_cast<uint16_t>(x) >> 8));
    }
    return wave;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    kvtest::FixBankFile bank;
    bank.infoName = "Kavelin Demo";
    bank.identity = {0x4B41564Eu, 0x44454D4Fu, 0x00000001u, 0x0AC44u};
    kvtest::FixProgram program;
    program.name = "Plucked";
    const int roots[] = {40, 45, 50, 55, 59, 64};
    for (int i = 0; i < 6; ++i) {
        kvtest::FixSample sample;
        sample.name = "Pluck " + std::to_string(roots[i]);
        sample.rootKey = static_cast<uint32_t>(roots[i]);
        sample.wave = Pluck(roots[i]);
        bank.samples.push_back(sample);
        kvtest::FixRegion region;
        region.name = "Str" + std::to_string(i + 1);
        region.lowKey = i == 0 ? 0 : (roots[i - 1] + roots[i]) / 2 + 1;
        region.highKey = i == 5 ? 127 : (roots[i] + roots[i + 1]) / 2;
        kvtest::FixLayer layer;
        layer.sample = i;
        region.layers.push_back(layer);
        program.regions.push_back(region);
    }
    kvtest::FixBank b;
    b.name = "Demo";
    b.programs.push_back(program);
    bank.banks.push_back(b);
    bank.presets.push_back(kvtest::FixPreset {"Plucked", 0, kvtest::MinimalSamplerPreset()});
    kvtest::WriteFileBytes(argv[1], kvtest::WriteBank(bank));
    return 0;
}
