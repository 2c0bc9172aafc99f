#pragma once
// The fractional delay line of the chorus. When the requested delay differs from the
// current distance between writing and reading, the read position moves faster or slower
// than one sample per frame until they match, so delay changes glide without clicks.
#include "sampler/AlignedMemory.h"
#include "sampler/Config.h"

#include <cstdint>

namespace Zorvanta {

class DelayLine {
public:
    // [control] Allocates and zeroes the line's buffer; a line whose allocation failed
    // passes its input through unscaled.
    DelayLine() noexcept;

    // [audio] One frame: ramps the level, stores x, returns the delayed sample scaled by
    // the level.
    float Run(float x) noexcept
    {
        RampLevel();
        float* buf = mBuffer.Data();
        if (!buf)
            return x;
        buf[mWrite++] = x;
        float v = buf[mRead];
        if (mFraction != 0)
            v += (buf[static_cast<std::uint16_t>(mRead + 1)] - v) * static_cast<float>(mFraction) * (1.0f / 32768.0f);
        Advance();
        return v * mLevel;
    }

    // [audio] What `n` frames of Run do to the positions of a silent line (IsSilent)
    // at a delay that holds over them (Store keeps the input): exactly the same moves,
    // at a cost that grows with the times the distance changes, not with n.
    void SkipPositions(int n) noexcept;
    // [audio] Stores `n` frames of input (every `stride`-th float from `x`) from the
    // write position on and moves it past them; the read position stays, unless both
    // move back with the samples between them (see Compact).
    void Store(const float* x, int stride, int n) noexcept;
    // [audio] Where the next `n` stores go when they fit before the buffer's end, for a
    // caller that writes them itself; null when they do not or there is no buffer.
    float* StoreRun(int n) noexcept
    {
        float* buf = mBuffer.Data();
        return buf && n > 0 && mWrite + n <= config::kDelayLineSize ? buf + mWrite : nullptr;
    }
    // [audio] After `n` frames written at StoreRun(n): what Store (or, `fed`, Feed) of
    // them does to the positions.
    void Stored(int n, bool fed) noexcept
    {
        mWrite = static_cast<std::uint16_t>(mWrite + n);
        if (fed)
            mRead = static_cast<std::uint16_t>(mRead + n);
        Compact();
    }
    // [audio] True when the line outputs nothing for a whole block, whatever its delay
    // does: it has a buffer, its level is 0 and has nothing to ramp.
    bool IsSilent() const noexcept { return HasBuffer() && mLevelCounter == 0 && (mOff || mLevelTarget == 0); }

    // [audio] Level glides one step of 1/127 per frame towards its target, and to 0 while
    // the line is off.
    void RampLevel() noexcept
    {
        if (mOff) {
            if (mLevelCounter != 0)
                mLevel = static_cast<float>(--mLevelCounter) / 127.0f;
        } else if (mLevelCounter < mLevelTarget) {
            mLevel = static_cast<float>(++mLevelCounter) / 127.0f;
        } else if (mLevelCounter > mLevelTarget) {
            mLevel = static_cast<float>(--mLevelCounter) / 127.0f;
        }
    }

    // [audio] True when the line is silent and will stay so for the frames of a block:
    // level 0 with nothing to ramp, and a delay it has already reached (the read
    // position then moves one sample per frame and keeps its fraction).
    bool IsQuiet() const noexcept
    {
        return mLevelCounter == 0 && (mOff || mLevelTarget == 0) && mDistance == mDelay;
    }
    // [audio] What `n` frames of Run do to a quiet line: store the input (every
    // `stride`-th float from `x`), advance both positions by one per frame.
    void Feed(const float* x, int stride, int n) noexcept;

    // [audio] Zeroes every stored sample the read position can still reach (the ones
    // between it and the write position), so the line sounds as a new one would; the
    // settings and the positions stay. At most the line's length.
    void Clear() noexcept;

    // [audio] Settings, taken by the effect unit at block start.
    void SetDelay(std::int32_t samples) noexcept { mDelay = samples; }
    void SetLevelTarget(std::int32_t target) noexcept { mLevelTarget = target; }
    void SetOff(bool off) noexcept { mOff = off ? 1 : 0; }

    std::int32_t Delay() const noexcept { return mDelay; }
    std::int32_t Distance() const noexcept { return mDistance; }
    float Level() const noexcept { return mLevel; }
    bool HasBuffer() const noexcept { return mBuffer.Data() != nullptr; }

private:
    std::int32_t mDistance = config::kDelayLineStartDelay;
    std::int32_t mDelay = config::kDelayLineStartDelay;
    std::uint16_t mRead = static_cast<std::uint16_t>(-config::kDelayLineStartDelay);
    std::uint16_t mWrite = 0;
    AlignedFloats mBuffer;
    float mLevel = 0.0f;
    std::int32_t mLevelCounter = 0;
    std::int32_t mLevelTarget = 0;
    std::int32_t mOff = 0;
    std::int32_t mFraction = 0;
    // The read step for the distance and delay it was computed for: both change far less
    // often than once a frame, so the division is made only when one of them does.
    std::int32_t mStepDistance = -1;
    std::int32_t mStepDelay = -1;
    std::int32_t mStep = 0;

    // Past this write position, a line whose read position is at most kCompactSpan
    // behind moves the samples between them back to the buffer's start.
    static constexpr int kCompactAt = 4096;
    static constexpr int kCompactSpan = 2048;
    // The read position never moves back, so only the samples from it to the write
    // position can still be heard: moved to the start with both positions, they sound
    // the same, and the stores of a silent line (a chorus at level 0 still fed) stay
    // within a few cache-warm kilobytes instead of sweeping the whole line.
    void Compact() noexcept;

    // The read position moves faster or slower than the write position until the
    // distance between them is the delay.
    void Advance() noexcept
    {
        if (mDistance != mStepDistance || mDelay != mStepDelay) {
            mStepDistance = mDistance;
            mStepDelay = mDelay;
            mStep = static_cast<std::int32_t>((static_cast<std::int64_t>(mDistance) * 32768) / mDelay);
        }
        const std::int32_t total = mStep + mFraction;
        mRead = static_cast<std::uint16_t>(mRead + (total >> 15));
        mFraction = total & 32767;
        mDistance = mDistance - (total >> 15) + 1;
    }
};

} // namespace Zorvanta
