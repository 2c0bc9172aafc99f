/*
 * Converts text between Mac OS Roman and UTF-8, repairs damaged UTF-8 and counts its characters.
 * Both functions that read UTF-8 with checking walk it with Decode, which reports a character, an
 * invalid sequence or a character cut off by the end, along with the bytes to skip. They drop a
 * cut-off tail and put a substitute in place of invalid bytes. Append is the matching encoder.
 */
#include "ui/TextEncoding.h"

#include <cstring>

namespace Zorvanta {

namespace {

// Unicode of the Mac OS Roman bytes 0x80 to 0xFF (0xDB is the euro sign, as since Mac OS 8.5).
const uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

constexpr uint32_t kReplacement = 0xFFFD;

// Encodes one code point in one to four bytes: 0x20AC takes the third branch and gives E2 82 AC.
// It checks nothing, so cp must already be a valid code point.
void Append(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

enum class Step { kChar, kInvalid, kCut };

// Decodes one character at p (n bytes left): its code point and byte count; kCut when
// the bytes end inside a character that would otherwise be valid so far.
Step Decode(const unsigned char* p, size_t n, uint32_t& cp, size_t& used)
{
    const unsigned char b = p[0];
    used = 1;
    if (b < 0x80) {
        cp = b;
        return Step::kChar;
    }
    size_t len;
    uint32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        // Covers stray continuation bytes, C0 and C1, which could only begin overlong forms, and
        // F5 upward, which would exceed 0x10FFFF.
        return Step::kInvalid;
    }
    for (size_t i = 1; i < len; ++i) {
        // used is still 1 here, but the callers stop at kCut and do not advance by it.
        if (i >= n)
            return Step::kCut;
        if ((p[i] & 0xC0) != 0x80) {
            // Skips only the bytes before the offending one, which is then decoded afresh: E2 82
            // 41 gives one invalid step of two bytes, then the letter A.
            used = i;
            return Step::kInvalid;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    used = len;
    // E0 80 80 decodes to 0, below the minimum of 0x800, so it is rejected; the two bytes left
    // over are then invalid one by one, three steps in all.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        used = 1; // overlong forms and surrogates are invalid from their first byte
        return Step::kInvalid;
    }
    return Step::kChar;
}

size_t LengthOf(const char* text, int length)
{
    // Null text counts as empty whatever the length; a negative length means the text ends at its
    // zero.
    if (!text)
        return 0;
    return length < 0 ? std::strlen(text) : size_t(length);
}

} // namespace

String MacRomanToUtf8(const char* text, int length)
{
    const size_t n = LengthOf(text, length);
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // b is unsigned, so bytes from 0x80 up index the table from 0 to 127 instead of going
        // negative.
        Append(out, b < 0x80 ? b : kMacRomanHigh[b - 0x80]);
    }
    return String(out.c_str(), static_cast<int>(out.size()));
}

String Utf8ToMacRoman(const char* text, int length)
{
    const size_t n = LengthOf(text, length);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    for (size_t i = 0; i < n;) {
        uint32_t cp = 0;
        size_t used = 0;
        const Step step = Decode(p + i, n - i, cp, used);
        if (step == Step::kCut)
            break;
        i += used;
        if (step == Step::kInvalid) {
            // One question mark stands for each invalid step, not for each byte; a valid character
            // outside the table gives one too.
            out += '?';
            continue;
        }
        if (cp < 0x80) {
            out += char(cp);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 128; ++k) {
            // The table is searched backwards, from code point to byte: the euro sign 0x20AC sits
            // at index 0x5B and gives 0xDB.
            if (kMacRomanHigh[k] == cp) {
                mapped = char(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return String(out.c_str(), static_cast<int>(out.size()));
}

std::string CleanUtf8(const char* text, int length)
{
    const size_t n = LengthOf(text, length);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n && p[i] != 0;) { // a text ends at its zero, whatever the length
        uint32_t cp = 0;
        size_t used = 0;
        const Step step = Decode(p + i, n - i, cp, used);
        if (step == Step::kCut)
            break;
        // Valid characters are encoded again to the same bytes; an invalid step becomes U+FFFD,
        // three bytes long, so the output can outgrow the input.
        Append(out, step == Step::kChar ? cp : kReplacement);
        i += used;
    }
    return out;
}

int Utf8Length(const std::string& utf8)
{
    int count = 0;
    for (unsigned char c : utf8) {
        // Counts the bytes that are not continuation bytes, so valid UTF-8 gives one per
        // character: E2 82 AC counts as 1.
        if ((c & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

} // namespace Zorvanta
