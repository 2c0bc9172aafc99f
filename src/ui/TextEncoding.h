#pragma once
// Text encodings at the toolkit's edges. Toolkit text is UTF-8 throughout; a file format
// that stores Mac OS Roman converts at the file boundary with these.
//
// Thread roles: pure functions [any].

#include "base/String.h"

#include <cstdint>
#include <string>

namespace Zorvanta {

// Mac OS Roman bytes (a negative length: up to the terminating zero) as UTF-8.
String MacRomanToUtf8(const char* text, int length = -1);
// UTF-8 as Mac OS Roman; characters it cannot hold, and invalid sequences, become '?'.
String Utf8ToMacRoman(const char* text, int length = -1);

// The first length bytes of text (a negative length: all of it) as valid UTF-8: each
// invalid sequence becomes U+FFFD, and a character cut by the length is left out.
std::string CleanUtf8(const char* text, int length);
// The number of characters of valid UTF-8.
int Utf8Length(const std::string& utf8);

} // namespace Zorvanta
