#pragma once
// Linked only into real-time test programs: replaces the global operator new/delete and,
// outside the sanitizers, interposes malloc, calloc, realloc and free. Counts every
// allocation (operator new, malloc, calloc, realloc) and, apart, every free of a block
// (free, and delete through it) made on a counted thread (CountedThread.h: inside an
// AudioThreadScope, or marked as a host's render thread).
#include "base/RealTime.h"

#include <cstddef>
#include <thread>

namespace kvtest {

std::size_t AudioThreadAllocations();
// Frees counted only where the C functions are (CountsCAllocations).
std::size_t AudioThreadFrees();
// Resets both counts.
void ResetAudioThreadAllocations();
// False under a sanitizer, which owns the C allocator: only operator new is counted then.
bool CountsCAllocations();

// Runs body on a thread of its own inside an AudioThreadScope, waits for it and answers
// what it allocated there.
template <class Body>
std::size_t AllocationsOnAudioThread(Body&& body)
{
    std::size_t allocations = 0;
    std::thread audio([&] {
        Zorvanta::AudioThreadScope scope;
        ResetAudioThreadAllocations();
        body();
        allocations = AudioThreadAllocations();
    });
    audio.join();
    return allocations;
}

} // namespace kvtest
