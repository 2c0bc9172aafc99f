#pragma once
// Small helpers of the Joystick mode's readers.
//
// Thread roles: tokenize allocates [control]; _bitCount is [any].
#include "base/String.h"

#include <cstdint>
#include <vector>

namespace Zuruvove {

// The non-empty pieces of text between runs of delimiter characters, in order.
std::vector<Zorvanta::String> tokenize(const Zorvanta::String& text, const char* delimiters);

// The number of set bits of a 32-bit value.
int _bitCount(uint32_t n);

} // namespace Zuruvove
