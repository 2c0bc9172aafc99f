#pragma once
// Linked only into real-time test programs: interposes the C library's output calls (the
// printf family, the put and write functions of stdio, write and writev) and counts those
// made on a counted thread (CountedThread.h). Under a sanitizer, which intercepts some of
// the same calls, nothing is counted.
#include <cstddef>

namespace kvtest {

std::size_t AudioThreadOutputCalls();
void ResetAudioThreadOutputCalls();
// False under a sanitizer.
bool CountsOutputCalls();

} // namespace kvtest
