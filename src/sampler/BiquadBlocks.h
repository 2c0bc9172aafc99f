#pragma once
// The filter's recursion a group of frames at a time (EqFilter's inner loop): each output
// of a group is a fixed combination of the group's inputs and of the two frames before
// it, so the group is computed in vector lanes and only the step from one group to the
// next is serial. Private to the sampler's filters.
#include "sampler/EqFilter.h"

namespace Zorvanta::biquad {

// The weights are EqFilter's GroupTaps.
using Taps = GroupTaps;

// [any] The taps of `c` for groups of `lanes` floats; `mixOrder` (one channel, eight
// lanes only) lays them out in the mix order, which RunAvx2Fma takes for one channel
// with a mix.
void MakeTaps(const BiquadCoefficients& c, int lanes, int channels, Taps& taps, bool mixOrder = false) noexcept;

// [audio] Filter whole groups of n frames from the histories in `state` (laid out as
// EqFilter keeps them: x[n-2], x[n-1], y[n-2], y[n-1], each left then right) and leave
// them there after the last group; return the frames done (n rounded down to a whole
// group). The results replace the frames, or, with `mix`, are added into it (SSE2: each
// product rounded as the mixer's plain loop rounds it; AVX2: the pan product fused into
// the add, the level taken into the pan gains). The SSE2 groups are four floats, the AVX2
// ones eight with fused multiply-adds (only for a processor that runs them), two groups
// a step from one pair of histories. A tap pair of one delay (x1 with y1, x2 with y2) is
// summed before the rest, so a filter whose poles and zeros cancel stays an exact
// identity once its histories agree.
int RunSse2(float* frames, int n, int channels, const Taps& taps, float* state, const FilterMix* mix) noexcept;
int RunAvx2Fma(float* frames, int n, int channels, const Taps& taps, float* state, const FilterMix* mix) noexcept;

// [audio] Frames 0..n of a filter's output (one float a frame, or two interleaved) into
// `mix`, rounded as the mixer's plain loop rounds them, eight floats a step (AVX2, only
// for a processor that runs it); return the frames done, the rest left to that loop.
int MixAvx2(const float* y, int n, int channels, const FilterMix& mix) noexcept;

} // namespace Zorvanta::biquad
