/*
 * Checks small base helpers on fixed examples: number to text conversion, CRC32, byte swapping and
 * path separators. The tests share no state, and most walk a table of inputs with expected
 * results. ChunkRecorder is an output stream that keeps what it is given and can run full, which
 * shows how writeArray splits its data and where it stops.
 */
#include "base/CRC32.h"
#include "base/NumberText.h"
#include "base/Path.h"
#include "base/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Zorvanta;

TEST(NumberText, WritesDecimalWithASignAndOtherRadicesUnsigned)
{
    struct Case {
        int value;
        int radix;
        const char* text;
    };
    // Radix 10 alone gives a sign; in radix 16, -1 is written as its 32-bit pattern. Radices
    // outside 2 to 36, such as 1 and 37, give an empty text. The lowest int is written as
    // -2147483647 - 1 because 2147483648 doesn't fit an int.
    for (const Case& c : {Case {0, 10, "0"}, Case {1234, 10, "1234"}, Case {-42, 10, "-42"},
             Case {-2147483647 - 1, 10, "-2147483648"}, Case {255, 16, "ff"}, Case {-1, 16, "ffffffff"},
             Case {5, 2, "101"}, Case {35, 36, "z"}, Case {7, 1, ""}, Case {7, 37, ""}}) {
        char buffer[40];
        EXPECT_STREQ(myitoa(c.value, buffer, c.radix), c.text) << c.value << " radix " << c.radix;
    }
    char buffer[40];
    EXPECT_STREQ(myultoa(4294967295ul, buffer, 10), "4294967295");
    EXPECT_TRUE(gIsValidAddress(buffer, 1, true));
    EXPECT_FALSE(gIsValidAddress(nullptr, 1, false));
}

TEST(Crc32, GivesTheCheckValueInPiecesAndStartsOverAfterFinal)
{
    CRC32 crc;
    crc.Update("1234", 4);
    crc.Update("56789", 5);
    unsigned char out[4];
    crc.Final(out);
    // Final stores the lowest byte first. The top byte is widened to uint32_t before the shift,
    // since 0xCB << 24 would not fit a signed int.
    EXPECT_EQ(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24, 0xCBF43926u);
    crc.Update("123456789", 9);
    EXPECT_EQ(crc.Value(), 0xCBF43926u) << "Final set the register again";
    CRC32 empty;
    EXPECT_EQ(empty.Value(), 0u);
}

TEST(ByteOrder, SwapsReverseEachElementInPlace)
{
    // 24 bytes divide evenly by 2, 3, 4 and 8, so every element size covers the whole array.
    unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    struct Case {
        void (*swap)(void*, size_t);
        size_t size;
    };
    for (const Case& c : {Case {&OSSwapArrayInt16, 2}, Case {&OSSwapArrayInt24, 3}, Case {&OSSwapArrayInt32, 4},
             Case {&OSSwapArrayInt64, 8}}) {
        unsigned char copy[24];
        std::memcpy(copy, bytes, sizeof copy);
        c.swap(copy, 24 / c.size);
        for (size_t i = 0; i < 24; ++i) {
            const size_t element = i / c.size, within = i % c.size;
            // For size 3 and i = 3 the element is 1 and within is 0, so the byte must come from 3
            // + 3 - 1 - 0 = 5, the last byte of that element.
            EXPECT_EQ(copy[i], bytes[element * c.size + c.size - 1 - within]) << c.size;
        }
    }
}

namespace {

// Collects writes, refusing after a given number of bytes.
struct ChunkRecorder : OutputStream {
    using OutputStream::Write;
    std::string bytes;
    std::vector<size_t> chunks;
    size_t limit = SIZE_MAX;
    size_t Write(const void* data, size_t count) override
    {
        // Records the size that was asked for, even when less is taken below.
        chunks.push_back(count);
        const size_t taken = std::min(count, limit - bytes.size());
        bytes.append(static_cast<const char*>(data), taken);
        return taken;
    }
};

} // namespace

TEST(ByteOrder, WriteArraySwapsEachElementInChunksOfAtMost1024Bytes)
{
    std::vector<uint32_t> values(600);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0x01020300u + static_cast<uint32_t>(i & 0xFF);
    ChunkRecorder out;
    // 600 elements of 4 bytes are 2400 bytes, which split into 1024, 1024 and 352.
    EXPECT_EQ(writeArray(out, values.data(), values.size(), 4), 600u);
    EXPECT_EQ(out.chunks, (std::vector<size_t> {1024, 1024, 352}));
    ASSERT_EQ(out.bytes.size(), 2400u);
    EXPECT_EQ(static_cast<unsigned char>(out.bytes[0]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(out.bytes[3]), 0x00);
    EXPECT_EQ(values[0], 0x01020300u) << "the caller's data stays as it was";

    ChunkRecorder full;
    full.limit = 1500;
    // The first chunk of 1024 fits and the second gets only 476 of its bytes in; 1500 / 4 gives
    // 375 whole elements.
    EXPECT_EQ(writeArray(full, values.data(), values.size(), 4), 375u) << "stops at the first short write";
    EXPECT_EQ(writeArray(full, nullptr, 3, 4), 0u);
    EXPECT_EQ(writeArray(full, values.data(), 0, 4), 0u);
}

TEST(Paths, UnifiedAndWindowsFormsSwapTheSeparators)
{
    struct Case {
        const char* in;
        const char* unified;
        const char* windows;
    };
    // The two leading backslashes of a server path stay in the unified form, and only later ones
    // become slashes.
    for (const Case& c : {Case {"a\\b\\c", "a/b/c", "a\\b\\c"}, Case {"\\\\server\\share", "\\\\server/share", "\\\\server\\share"},
             Case {"/usr/lib", "/usr/lib", "\\usr\\lib"}, Case {"", "", ""}}) {
        std::string unified = c.in, windows = c.in;
        MakeUnifiedPath(unified.data());
        MakeWinPath(windows.data());
        EXPECT_EQ(unified, c.unified) << c.in;
        EXPECT_EQ(windows, c.windows) << c.in;
        String s(c.in);
        MakeWinPath(s);
        EXPECT_STREQ(s.c_str(), c.windows);
    }
    // The cast picks the overload for character pointers; a null pointer must be accepted and
    // ignored.
    MakeUnifiedPath(static_cast<char*>(nullptr));
}
