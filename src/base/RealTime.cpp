/*
 * Keeps a per-thread depth that marks audio scopes and sets the calling thread's SSE denormal
 * modes.
 */
#include "base/RealTime.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#include <pmmintrin.h>
#endif

namespace Zorvanta {

namespace {
// A count, not a flag, so leaving an inner scope keeps the outer one.
thread_local int tAudioDepth = 0;
}

bool IsAudioThread() noexcept { return tAudioDepth > 0; }

AudioThreadScope::AudioThreadScope() noexcept { ++tAudioDepth; }
AudioThreadScope::~AudioThreadScope() { --tAudioDepth; }

void EnableFlushToZero() noexcept
{
#if defined(__SSE__) || defined(__x86_64__)
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
}

} // namespace Zorvanta
