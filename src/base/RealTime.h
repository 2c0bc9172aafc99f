#pragma once
// Marks the threads that run audio so that debug checks and the allocation-counting
// tests can tell when code runs on the audio path.
//
// Thread roles in engine headers are written as:
//   [audio]   only the audio thread calls it; it never allocates, blocks or does I/O
//   [control] a non-real-time thread (UI, loader, host set-up)
//   [any]     either

namespace Zorvanta {

// [any] True while the calling thread is inside an AudioThreadScope.
bool IsAudioThread() noexcept;

// [any] Marks the calling thread as the audio thread for the scope's lifetime; nests.
class AudioThreadScope {
public:
    AudioThreadScope() noexcept;
    ~AudioThreadScope();
    AudioThreadScope(const AudioThreadScope&) = delete;
    AudioThreadScope& operator=(const AudioThreadScope&) = delete;
};

// [any] Sets flush-to-zero and denormals-are-zero for the calling thread (x86 SSE);
// the audio callback calls it once per block entry.
void EnableFlushToZero() noexcept;

} // namespace Zorvanta
