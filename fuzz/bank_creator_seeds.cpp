// Source banks made by the test support's bank writer: a source bank with a full program,
// one with a reduced program over three keys and two samples, an installed bank, and a
// 24-bit stereo source with loops; each behind steering bytes for a few rates and kinds.
#include "FixtureBank.h"
#include "FuzzKit.h"

#include <cmath>
#include <string>

namespace {

std::string Wave(uint32_t frames, int bytes, int channels)
{
    std::string w;
    for (uint32_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            const auto v = static_cast<int32_t>(std::lround(std::sin(i * 0.1 + ch) * (bytes == 2 ? 16000 : 4000000)));
            for (int b = 0; b < bytes; ++b)
                w.push_back(static_cast<char>(v >> (8 * b)));
        }
    return w;
}

std::string WithSteer(uint8_t steer, const kvtest::FixBankFile& bank)
{
    return std::string(1, static_cast<char>(steer)) + kvtest::WriteBank(bank);
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    kvtest::FixBankFile full = kvtest::MinimalBank(1);
    full.tag = kvtest::FourCC("WVDB");
    full.samples[0].wave = Wave(300, 2, 1);
    full.samples[0].loops.push_back({0, 20, 280, 0});
    full.banks[0].programs[0].flag = 1;
    seeds.Add("full_48k_q7", WithSteer(0x71, full));
    seeds.Add("full_44k_copy", WithSteer(0x70, full));

    kvtest::FixBankFile reduced = full;
    reduced.banks[0].programs[0].flag = 0;
    reduced.samples.push_back(reduced.samples[0]);
    reduced.samples[1].rootKey = 45;
    auto& region = reduced.banks[0].programs[0].regions[0];
    region.lowKey = 40;
    region.highKey = 42;
    region.layers.push_back(kvtest::FixLayer {});
    region.layers[1].sample = 1;
    seeds.Add("reduced_96k_q2", WithSteer(0x2B, reduced));

    kvtest::FixBankFile installed = full;
    installed.tag = kvtest::FourCC("WVEU");
    installed.quickLoadIndex = true;
    seeds.Add("installed_192k_q0", WithSteer(0x85, installed));

    kvtest::FixBankFile wide = full;
    wide.samples[0].format = 24;
    wide.samples[0].channels = 2;
    wide.samples[0].wave = Wave(200, 3, 2);
    wide.description = "MAC Version";
    seeds.Add("stereo24_big_endian_88k", WithSteer(0x52, wide));
}
