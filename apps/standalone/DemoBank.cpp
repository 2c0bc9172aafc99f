// Writes the demo bank: a small installed bank "Kavel4_0AC44.zvn" with a plucked-string
// tone sampled at six root keys (the open strings of a guitar), each region covering
// the keys up to the next, key-tracked, and the preset that makes it an instrument.
//
// Usage: kavelin-demo-bank <output file>
#include "FixtureBank.h"
#include "PluckTone.h"
#include "TempDir.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string Pluck(int key)
{
    std::string wave;
    for (const std::int16_t x : kvtest::PluckSamples(key)) {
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
    const auto& roots = kvtest::kPluckRoots;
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
