#pragma once
// Linked only into real-time test programs: replaces the global operator new/delete and
// counts every allocation made while the calling thread is inside an AudioThreadScope.
#include <cstddef>

namespace kvtest {

std::size_t AudioThreadAllocations();
void ResetAudioThreadAllocations();

} // namespace kvtest
