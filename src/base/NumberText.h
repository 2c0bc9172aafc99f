#pragma once
// Numbers written as text in a radix of 2 to 36 (lower-case digits), as the old C helpers
// did, and the pointer check that stood in for address validation.
//
// Thread roles: pure functions [any].

#include <cstddef>

namespace Zorvanta {

// Writes value into buffer and answers buffer: room for 34 bytes is always enough for
// myitoa, 65 for myultoa (64 bits in radix 2). Only radix 10 writes a minus sign; other
// radices write an int's 32 bits unsigned. A radix outside 2 to 36 writes an empty text.
char* myitoa(int value, char* buffer, int radix);
char* myultoa(unsigned long value, char* buffer, int radix);

// Whether the pointer is not null; size and writable are not checked further.
bool gIsValidAddress(const void* pointer, size_t size, bool writable);

} // namespace Zorvanta

using Zorvanta::gIsValidAddress;
using Zorvanta::myitoa;
using Zorvanta::myultoa;
