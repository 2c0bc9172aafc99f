#include "sampler/DelayLine.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Zorvanta {

static_assert(config::kDelayLineSize == 65536, "the line's 16-bit indices wrap at its size");

DelayLine::DelayLine() noexcept
{
    mBuffer.Allocate(sizeof(float) * config::kDelayLineSize, 64, true);
}

void DelayLine::Feed(const float* x, int stride, int n) noexcept
{
    if (!mBuffer.Data() || n <= 0)
        return;
    Store(x, stride, n);
    mRead = static_cast<std::uint16_t>(mRead + n);
}

void DelayLine::Store(const float* x, int stride, int n) noexcept
{
    float* buf = mBuffer.Data();
    if (!buf || n <= 0)
        return;
    int done = 0;
    while (done < n) {
        const int part = std::min(n - done, config::kDelayLineSize - mWrite);
        float* dst = buf + mWrite;
        const float* src = x + static_cast<std::ptrdiff_t>(done) * stride;
        int i = 0;
#if defined(__SSE2__)
        // One channel of interleaved stereo, the lines' usual input: four at a time (the
        // eight floats a group reads stay before the last frame's).
        if (stride == 2)
            for (; i + 5 <= part; i += 4)
                _mm_storeu_ps(dst + i, _mm_shuffle_ps(_mm_loadu_ps(src + 2 * i), _mm_loadu_ps(src + 2 * i + 4), 0x88));
#endif
        for (; i < part; ++i)
            dst[i] = src[static_cast<std::ptrdiff_t>(i) * stride];
        mWrite = static_cast<std::uint16_t>(mWrite + part);
        done += part;
    }
    Compact();
}

void DelayLine::Compact() noexcept
{
    const int span = static_cast<std::uint16_t>(mWrite - mRead);
    if (mWrite < kCompactAt || span > kCompactSpan)
        return;
    // The write position's own sample goes too, as Clear counts it (it is rewritten
    // before it is read). The span does not wrap: the read position is past its length.
    float* buf = mBuffer.Data();
    std::memmove(buf, buf + mRead, sizeof(float) * static_cast<std::size_t>(span + 1));
    mRead = 0;
    mWrite = static_cast<std::uint16_t>(span);
}

void DelayLine::SkipPositions(int n) noexcept
{
    constexpr std::int32_t kOne = 32768;
    while (n > 0) {
        if (mDistance != mStepDistance || mDelay != mStepDelay) {
            mStepDistance = mDistance;
            mStepDelay = mDelay;
            mStep = static_cast<std::int32_t>((static_cast<std::int64_t>(mDistance) * kOne) / mDelay);
        }
        // Frames whose read step carries exactly one sample leave the distance alone:
        // the fraction moves by the step's excess over one sample in each.
        const std::int32_t excess = mStep - kOne;
        std::int64_t plain = n;
        if (excess > 0)
            plain = (kOne - mFraction - 1) / excess;
        else if (excess < 0)
            plain = mFraction / -excess;
        const int k = static_cast<int>(std::min<std::int64_t>(plain, n));
        mRead = static_cast<std::uint16_t>(mRead + k);
        mFraction += k * excess;
        n -= k;
        if (n == 0)
            return;
        // The frame that carries more or less than one sample changes the distance.
        Advance();
        --n;
    }
}

void DelayLine::Clear() noexcept
{
    float* buf = mBuffer.Data();
    if (!buf)
        return;
    // The interpolation reads one sample past the read position: it is inside the span
    // whenever the delay is at least 2, and the write position's own sample is rewritten
    // before it is read.
    int left = static_cast<std::uint16_t>(mWrite - mRead) + 1;
    int at = mRead;
    while (left > 0) {
        const int part = std::min(left, config::kDelayLineSize - at);
        std::fill(buf + at, buf + at + part, 0.0f);
        left -= part;
        at = (at + part) & (config::kDelayLineSize - 1);
    }
}

} // namespace Zorvanta
