#pragma once
// Every 127th sample (left and right interleaved) of the fixed performance the render
// checksum test plays, as the sampler rendered it before its envelope ramps were
// computed per frame from their start.
namespace kvtest {

inline constexpr float kEarlierRender[] = {
#include "RenderReference.inc"
};

} // namespace kvtest
