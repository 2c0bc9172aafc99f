#pragma once
// The instruction sets the sampler's inner loops are built for: SSE2, which every x86-64
// runs (the plain loops elsewhere), and AVX2 with fused multiply-adds. Their outputs
// differ by float rounding only; each set gives the same bits on every processor that
// runs it.
#include <cstdint>

namespace Zorvanta {

enum class KernelSet : std::uint8_t { kSse2, kAvx2Fma };

// [any] The fastest set this processor runs; asked of the processor once per process.
KernelSet BestKernelSet() noexcept;

} // namespace Zorvanta
