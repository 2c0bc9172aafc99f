#include "base/NumberText.h"

#include <algorithm>

namespace Zorvanta {

namespace {

// The digits of value, most significant first, after prefix (a sign or nothing).
char* WriteDigits(unsigned long long value, char* buffer, int radix, bool negative)
{
    if (!buffer)
        return buffer;
    char* out = buffer;
    if (radix < 2 || radix > 36) {
        *out = 0;
        return buffer;
    }
    if (negative)
        *out++ = '-';
    char* first = out;
    do {
        const int digit = static_cast<int>(value % static_cast<unsigned>(radix));
        *out++ = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= static_cast<unsigned>(radix);
    } while (value);
    *out = 0;
    std::reverse(first, out);
    return buffer;
}

} // namespace

char* myitoa(int value, char* buffer, int radix)
{
    if (radix == 10 && value < 0)
        return WriteDigits(0ull - static_cast<unsigned long long>(static_cast<long long>(value)), buffer, radix, true);
    return WriteDigits(static_cast<unsigned>(value), buffer, radix, false);
}

char* myultoa(unsigned long value, char* buffer, int radix) { return WriteDigits(value, buffer, radix, false); }

bool gIsValidAddress(const void* pointer, size_t, bool) { return pointer != nullptr; }

} // namespace Zorvanta
