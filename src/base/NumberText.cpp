#include "base/NumberText.h"

#include <charconv>

namespace Zorvanta {

namespace {

// 64 digits hold any value up to 64 bits in radix 2, the sign of an int in radix 10 too.
template <class T> char* WriteDigits(T value, char* buffer, int radix)
{
    if (!buffer)
        return buffer;
    char* end = buffer;
    if (radix >= 2 && radix <= 36)
        end = std::to_chars(buffer, buffer + 64, value, radix).ptr;
    *end = 0;
    return buffer;
}

} // namespace

char* myitoa(int value, char* buffer, int radix)
{
    return radix == 10 ? WriteDigits(value, buffer, radix) : WriteDigits(static_cast<unsigned>(value), buffer, radix);
}

char* myultoa(unsigned long value, char* buffer, int radix) { return WriteDigits(value, buffer, radix); }

bool gIsValidAddress(const void* pointer, size_t, bool) { return pointer != nullptr; }

} // namespace Zorvanta
