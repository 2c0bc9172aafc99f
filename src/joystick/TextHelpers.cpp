/*
 * Cuts a text into its non-empty pieces at delimiter characters and counts the set bits of a
 * 32-bit value through a byte table built at compile time.
 */
#include "joystick/TextHelpers.h"

#include <array>
#include <cstring>

namespace Zuruvove {

std::vector<Zorvanta::String> tokenize(const Zorvanta::String& text, const char* delimiters)
{
    std::vector<Zorvanta::String> pieces;
    const char* s = text.c_str();
    const int n = text.GetLength();
    int start = -1;
    for (int i = 0; i <= n; ++i) {
        // The end of the text counts as a delimiter, so the last piece is stored too. The zero
        // test is needed because strchr also finds the terminator.
        const bool delimiter = i == n || (s[i] != '\0' && std::strchr(delimiters, s[i]) != nullptr);
        if (delimiter) {
            if (start >= 0)
                pieces.emplace_back(s + start, i - start);
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return pieces;
}

namespace {
constexpr std::array<uint8_t, 256> MakeByteCounts()
{
    std::array<uint8_t, 256> counts {};
    // Each entry builds on a smaller one already filled: counts[6] = 0 + counts[3] = 2.
    for (int i = 0; i < 256; ++i)
        counts[static_cast<size_t>(i)] = static_cast<uint8_t>((i & 1) + counts[static_cast<size_t>(i >> 1)]);
    return counts;
}
constexpr std::array<uint8_t, 256> kByteCounts = MakeByteCounts();
} // namespace

int _bitCount(uint32_t n)
{
    return kByteCounts[n & 0xFF] + kByteCounts[(n >> 8) & 0xFF] + kByteCounts[(n >> 16) & 0xFF] + kByteCounts[n >> 24];
}

} // namespace Zuruvove
