#pragma once
// The threads the real-time counters (AllocCounter.h, LockCounter.h, OutputCounter.h)
// count on: any thread inside an AudioThreadScope, and a thread that stands for a host's
// render thread. A host does not open our scope around the calls it makes between
// processing calls (automation); marking its thread counts those calls too, so a test
// sees what the code does when it does not know it is on the audio thread.
#include "base/RealTime.h"

namespace kvtest {

namespace detail {
// Constant-initialised in the program itself: safe to read inside malloc.
inline thread_local int tHostRenderThread = 0;
} // namespace detail

// Marks the calling thread as a host's render thread for the scope's lifetime; nests.
class HostRenderThread {
public:
    HostRenderThread() noexcept { ++detail::tHostRenderThread; }
    ~HostRenderThread() { --detail::tHostRenderThread; }
    HostRenderThread(const HostRenderThread&) = delete;
    HostRenderThread& operator=(const HostRenderThread&) = delete;
};

// Whether the calling thread is counted now.
inline bool CountedThread() noexcept
{
    return detail::tHostRenderThread > 0 || Zorvanta::IsAudioThread();
}

} // namespace kvtest
