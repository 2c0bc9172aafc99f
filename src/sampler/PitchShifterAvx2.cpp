// The generators built again for processors with AVX2 and FMA: the same code, each of
// its functions compiled for that target, the cubic and the mix with fused
// multiply-adds. Only called where BestKernelSet found both, so the rest of the program
// stays runnable on any x86-64.
#include "sampler/PitchShifter.h"

#include "sampler/PitchTables.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace Zorvanta {

namespace {

using config::kFractionBits;
using config::kFractionMask;

#define KV_KERNEL __attribute__((target("avx2,fma")))
#define KV_KERNEL_FMA 1
#define KV_KERNEL_AVX2 1
#include "sampler/Generators.inc"
#undef KV_KERNEL_AVX2
#undef KV_KERNEL_FMA
#undef KV_KERNEL

const GeneratorTable kTables[16] = {MakeTable<Pcm16, 1, false>(), MakeTable<Pcm24, 1, false>(),
    MakeTable<Pcm32, 1, false>(), MakeTable<Float32, 1, false>(), MakeTable<Pcm16, 2, false>(),
    MakeTable<Pcm24, 2, false>(), MakeTable<Pcm32, 2, false>(), MakeTable<Float32, 2, false>(),
    MakeTable<Pcm16, 1, true>(), MakeTable<Pcm24, 1, true>(), MakeTable<Pcm32, 1, true>(),
    MakeTable<Float32, 1, true>(), MakeTable<Pcm16, 2, true>(), MakeTable<Pcm24, 2, true>(),
    MakeTable<Pcm32, 2, true>(), MakeTable<Float32, 2, true>()};

} // namespace

const GeneratorTable* Avx2FmaGenerators(int family) noexcept
{
    return family >= 0 && family < 16 ? &kTables[family] : nullptr;
}

} // namespace Zorvanta
#else
namespace Zorvanta {
const GeneratorTable* Avx2FmaGenerators(int) noexcept { return nullptr; }
} // namespace Zorvanta
#endif
