// Text from outside as the toolkit takes it: bytes dropped, pasted or typed cleaned to
// UTF-8, and names of files that store Mac OS Roman converted both ways. Cleaned text
// must be valid UTF-8 (cleaning it again changes nothing) and Mac OS Roman must come
// back from UTF-8 byte for byte.
#include "ui/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace Zorvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);

    const std::string clean = CleanUtf8(text, length);
    if (CleanUtf8(clean.data(), static_cast<int>(clean.size())) != clean || clean.find('\0') != std::string::npos)
        __builtin_trap();
    Utf8Length(clean);

    // A Mac OS Roman text ends at its zero.
    const std::string roman(text, strnlen(text, size));
    const String utf8 = MacRomanToUtf8(roman.data(), static_cast<int>(roman.size()));
    if (CleanUtf8(utf8.c_str(), -1) != utf8.c_str())
        __builtin_trap();
    if (std::string(Utf8ToMacRoman(utf8.c_str()).c_str()) != roman)
        __builtin_trap();

    const String back = Utf8ToMacRoman(text, length);
    MacRomanToUtf8(back.c_str());
    return 0;
}
