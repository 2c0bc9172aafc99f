#pragma once
// Reads the WAV files the file device writes, from the format alone: RIFF, the extended
// "fmt " chunk, "fact", then "data" of 32-bit floats, every size in the header checked.
#include "TempDir.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kvtest {

struct FloatWav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    uint32_t factFrames = 0;
    std::vector<float> samples; // interleaved

    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    float At(size_t frame, int channel) const { return samples[frame * static_cast<size_t>(channels) + static_cast<size_t>(channel)]; }
    // The first frame from `from` whose first channel is not 0; Frames() when none is.
    size_t FirstSound(size_t from = 0) const
    {
        for (size_t f = from; f < Frames(); ++f)
            if (At(f, 0) != 0.0f)
                return f;
        return Frames();
    }
};

inline bool ReadFloatWav(const std::string& path, FloatWav& w)
{
    const std::string b = ReadFileBytes(path);
    const auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    if (b.size() < 58 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 || b.compare(38, 4, "fact") != 0
        || b.compare(50, 4, "data") != 0 || u32(4) != b.size() - 8 || u32(54) != b.size() - 58)
        return false;
    w.format = static_cast<uint8_t>(b[20]);
    w.channels = static_cast<uint8_t>(b[22]);
    w.rate = static_cast<int>(u32(24));
    w.bits = static_cast<uint8_t>(b[34]);
    w.factFrames = u32(46);
    w.samples.resize((b.size() - 58) / 4);
    std::memcpy(w.samples.data(), b.data() + 58, w.samples.size() * 4);
    return true;
}

} // namespace kvtest
