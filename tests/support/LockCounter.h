#pragma once
// Linked only into real-time test programs: interposes the calls that wait for another
// thread without a bound (pthread_mutex_lock, the read and write locks of pthread_rwlock,
// sem_wait, pthread_cond_wait) and counts those made on a counted thread (CountedThread.h:
// inside an AudioThreadScope, or marked as a host's render thread). Try-locks and timed waits are not counted. Under a sanitizer,
// which intercepts the same calls, nothing is counted.
#include <cstddef>

namespace kvtest {

std::size_t AudioThreadBlockingLocks();
void ResetAudioThreadBlockingLocks();
// False under a sanitizer.
bool CountsBlockingLocks();

} // namespace kvtest
