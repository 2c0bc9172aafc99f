#pragma once
// Linked only into real-time test programs: interposes the calls that wait for another
// thread without a bound (pthread_mutex_lock, the read and write locks of pthread_rwlock,
// sem_wait, pthread_cond_wait) and counts those made on a counted thread (CountedThread.h:
// inside an AudioThreadScope, or marked as a host's render thread). Try-locks and timed waits are not counted. Under a sanitizer,
// which intercepts the same calls, nothing is counted.
#include "AllocCounter.h"

#include <cstddef>

namespace kvtest {

std::size_t AudioThreadBlockingLocks();
void ResetAudioThreadBlockingLocks();
// False under a sanitizer.
bool CountsBlockingLocks();

struct AudioThreadCounts {
    std::size_t allocations = 0;
    std::size_t frees = 0;
    std::size_t locks = 0;
};
// Runs body on a thread of its own inside an AudioThreadScope, waits for it and answers
// what it allocated, freed and waited for there.
template <class Body>
AudioThreadCounts CountsOnAudioThread(Body&& body)
{
    AudioThreadCounts counts;
    std::thread audio([&] {
        Zorvanta::AudioThreadScope scope;
        ResetAudioThreadAllocations();
        ResetAudioThreadBlockingLocks();
        body();
        counts = {AudioThreadAllocations(), AudioThreadFrees(), AudioThreadBlockingLocks()};
    });
    audio.join();
    return counts;
}

} // namespace kvtest
