#pragma once
// Measures of rendered audio for tests: loudness and pitch of a span of samples.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvtest {

// The largest magnitude in [from, to).
inline double Peak(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    double p = 0;
    for (size_t i = from; i < std::min(to, v.size()); ++i)
        p = std::max(p, std::abs(static_cast<double>(v[i])));
    return p;
}

// Frequency from the rising zero crossings in [from, to). A sample of exactly zero counts
// as below the axis when `zeroIsBelow`, else as above it.
inline double RisingCrossingsHz(const std::vector<float>& v, size_t from, size_t to, double rate, bool zeroIsBelow)
{
    long first = -1, last = -1, count = 0;
    for (size_t i = from + 1; i < std::min(to, v.size()); ++i) {
        const bool rises = zeroIsBelow ? v[i - 1] <= 0.0f && v[i] > 0.0f : v[i - 1] < 0.0f && v[i] >= 0.0f;
        if (rises) {
            if (first < 0)
                first = static_cast<long>(i);
            last = static_cast<long>(i);
            ++count;
        }
    }
    return count < 2 ? 0.0 : (count - 1) * rate / static_cast<double>(last - first);
}

// Frequency over a span of a rendered engine output.
inline double CrossingHz(const std::vector<float>& v, size_t from, size_t to, double rate = 44100.0)
{
    return RisingCrossingsHz(v, from, to, rate, true);
}

// Frequency of a rendered tone from `from` on.
inline double MeasuredFrequency(const std::vector<float>& x, double rate, size_t from = 0)
{
    return RisingCrossingsHz(x, from, x.size(), rate, false);
}

} // namespace kvtest
