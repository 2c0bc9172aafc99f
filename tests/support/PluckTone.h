#pragma once
// The plucked-string tone of the demo bank: slightly stretched partials, each dying away
// exponentially and the higher ones sooner, as a plucked string's do (a higher string
// sooner too), a short attack and a fade at the end so the sample stops without a click;
// 5 s of 16-bit mono at 44100 Hz, peaking at 0.7 of full scale. After 3 s the low E's
// fundamental has lost about 20 dB and the high E's 30, so a held chord rings on until it
// is let go. The
// demo bank stores it at six root keys and the engine benchmark's reference kernel reads
// the same samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kvtest {

inline constexpr double kPluckRate = 44100.0;
inline constexpr double kPluckSeconds = 5.0;
// The open strings the demo bank samples.
inline constexpr int kPluckRoots[6] = {40, 45, 50, 55, 59, 64};

inline std::vector<std::int16_t> PluckSamples(int key)
{
    const double f = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    const double damping = 1.0 + (key - 40) / 48.0;
    const int frames = static_cast<int>(kPluckRate * kPluckSeconds);
    std::vector<double> v(static_cast<std::size_t>(frames));
    double peak = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = i / kPluckRate;
        double s = 0.0;
        for (int h = 1; h <= 12; ++h) {
            const double fh = h * f * std::sqrt(1.0 + 0.0004 * h * h);
            if (fh > 16000.0)
                break;
            const double amp = (h % 2 ? 1.0 : 0.7) / h;
            s += amp * std::exp(-t * damping * (0.45 + 0.35 * h)) * std::sin(2 * std::numbers::pi * fh * t);
        }
        s *= std::min(1.0, t / 0.002) * std::min(1.0, (kPluckSeconds - t) / 0.03);
        v[static_cast<std::size_t>(i)] = s;
        peak = std::max(peak, std::abs(s));
    }
    std::vector<std::int16_t> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(v[i] / peak * 0.7 * 32767.0));
    return out;
}

// The root whose region holds `key`: each region reaches up to halfway to the next root.
inline int PluckRootFor(int key)
{
    for (int i = 0; i < 5; ++i)
        if (key <= (kPluckRoots[i] + kPluckRoots[i + 1]) / 2)
            return kPluckRoots[i];
    return kPluckRoots[5];
}

} // namespace kvtest
