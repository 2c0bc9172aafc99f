#pragma once
// Banks for the seeds of the bank and state targets, written by the independent bank
// writer of the test support code: the minimal instrument, and one that uses every kind
// of field (velocity layers, loops, envelopes, stereo 24-bit and float samples, a streamed
// wave, region strings, two programs and presets, the quick-load index).
#include "FixtureBank.h"

#include <cmath>
#include <string>

namespace kvfuzz {

inline std::string Wave(uint32_t frames, int bytesPerSample, int channels)
{
    std::string wave;
    for (uint32_t i = 0; i < frames; ++i) {
        const double v = std::sin(i * 0.05) * 0.5;
        for (int c = 0; c < channels; ++c) {
            if (bytesPerSample == 4) {
                const float f = static_cast<float>(v);
                wave.append(reinterpret_cast<const char*>(&f), 4);
            } else {
                const int32_t s = static_cast<int32_t>(v * (bytesPerSample == 3 ? 8388607 : 32767));
                for (int b = 0; b < bytesPerSample; ++b)
                    wave.push_back(static_cast<char>(s >> (8 * b)));
            }
        }
    }
    return wave;
}

inline kvtest::FixBankFile RichBank()
{
    using namespace kvtest;
    FixBankFile f;
    f.quickLoadIndex = true;
    FixSample mono;
    mono.wave = Wave(3000, 2, 1);
    mono.loops.push_back({1, 1000, 2000, 0});
    mono.envelope = std::string("\x10\x00\x00\x00\x01\x02\x03\x04", 8);
    mono.fineTune = -12;
    mono.gain = -26214400;
    FixSample stereo;
    stereo.format = 24;
    stereo.channels = 2;
    stereo.rootKey = 52;
    stereo.wave = Wave(5000, 3, 2); // 30,000 bytes: streamed
    FixSample floats;
    floats.format = 32 | 0x80000000u;
    floats.rootKey = 0;
    floats.wave = Wave(800, 4, 1);
    f.samples = {mono, stereo, floats};

    FixRegion soft;
    soft.lowKey = 0;
    soft.highKey = 63;
    soft.highVelocity = 80;
    soft.params = RegionStringParams(6, 1, 2);
    FixLayer first;
    first.sample = 0;
    first.pan = 10;
    first.envelope = std::string("\x08\x00\x00\x00\x05\x06\x07\x08", 8);
    FixLayer second;
    second.sample = 1;
    second.pan = 127;
    second.gain = 13107200;
    second.timeMs = 30;
    soft.layers = {first, second};
    FixRegion hard = soft;
    hard.lowVelocity = 81;
    hard.highVelocity = 127;
    hard.layers[0].sample = 2;
    hard.layers[0].flags = 0;
    FixRegion high;
    high.lowKey = 64;
    high.highKey = 255;
    high.layers = {first};
    FixProgram program;
    program.regions = {soft, hard, high};
    program.detune = 5;
    FixProgram other = program;
    other.number = 1;
    other.name = "Other";
    other.flag = 1;
    FixBank bank;
    bank.programs = {program, other};
    f.banks = {bank};
    f.presets.push_back(FixPreset {"Test", 0, MinimalSamplerPreset()});
    f.presets.push_back(FixPreset {"Second", 1, MinimalSamplerPreset(0, 1, 1, 2)});
    return f;
}

} // namespace kvfuzz
