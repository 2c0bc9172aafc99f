#pragma once
// Watches the sizes asked of malloc, calloc and realloc, so tests can show that a damaged
// length never turns into a huge allocation. Not available under the sanitizers, which
// own the allocator.
#include <cstddef>

namespace kvtest {

bool MallocWatchAvailable();
// Forgets the largest request seen so far.
void MallocWatchReset();
// The largest single request since the last reset.
size_t MallocWatchLargest();

} // namespace kvtest
