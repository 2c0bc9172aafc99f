/*
 * Checks the small portability functions for C strings, memory copies, sample widening and file
 * removal. The string and memory cases centre on null and empty input, and the file cases run
 * inside a temporary folder.
 */
#include "base/PortableHelpers.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

using namespace Zorvanta;

TEST(PortableHelpersStrings, NullAndEmptyAreEqualAndLessThanAnyText)
{
    struct Case {
        const char* a;
        const char* b;
        int nocase;
        int cased;
    };
    // For "B" and "a", ignoring case puts b after a and gives 1, while by byte value 66 comes
    // before 97 and gives -1.
    const Case cases[] = {
        {"abc", "ABC", 0, 1},
        {"abc", "abd", -1, -1},
        {nullptr, "", 0, 0},
        {"", nullptr, 0, 0},
        {"a", "", 1, 1},
        {nullptr, "a", -1, -1},
        {"B", "a", 1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareString(c.a, c.b), c.nocase) << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
        EXPECT_EQ(CompareStringCase(c.a, c.b), c.cased)
            << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
    }
}

TEST(PortableHelpersStrings, CopiesAreTerminatedAndNothingIsCopiedForEmptyInput)
{
    char* s = CreateString("bank");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "bank");
    std::free(s);
    EXPECT_EQ(CreateString(""), nullptr);
    EXPECT_EQ(CreateString(nullptr), nullptr);

    // Starting from non-null and 99 shows that the call really sets both outputs.
    void* out = reinterpret_cast<void*>(1);
    unsigned size = 99;
    ASSERT_TRUE(CreateMem("xyz", 3, &out, &size));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(out, "xyz", 3), 0);
    std::free(out);
    EXPECT_TRUE(CreateMem("xyz", 0, &out, &size));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(CreateMem("xyz", 3, nullptr, &size));
}

TEST(PortableHelpersSamples, Widens24BitSamplesInPlaceIntoTheUpperThreeBytes)
{
    // Three packed samples fill 9 bytes, and the array has the 12 that the widened ones need.
    // Writing sample 0 first would overwrite the 0xAA at byte 3 before it was read.
    unsigned char buf[12] = {0x01, 0x02, 0x03, 0xAA, 0xBB, 0xFF, 0x10, 0x20, 0x30};
    Convert24to32(buf, 3);
    const unsigned char want[12] = {0, 0x01, 0x02, 0x03, 0, 0xAA, 0xBB, 0xFF, 0, 0x10, 0x20, 0x30};
    EXPECT_EQ(std::memcmp(buf, want, sizeof want), 0);
    int32_t second;
    std::memcpy(&second, buf + 4, 4);
    // Read as little-endian, the bytes 00 AA BB FF are 0xFFBBAA00; shifted right by 8 that is
    // 0xFFFFBBAA, or -0x4456.
    EXPECT_EQ(second >> 8, -0x4456) << "the sign travels in the top byte";
}

TEST(PortableHelpersFiles, RemovesFilesAndEmptyFoldersOnly)
{
    kvtest::TempDir dir;
    std::string file = dir.file("f");
    std::string folder = dir.file("d");
    kvtest::WriteFileBytes(file, "x");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    kvtest::WriteFileBytes(folder + "/inside", "y");

    EXPECT_TRUE(DeleteThisFile(file.c_str()));
    EXPECT_FALSE(DeleteThisFile(file.c_str()));
    EXPECT_EQ(DeleteThisDir(folder.c_str()), -1);
    EXPECT_TRUE(DeleteThisFile((folder + "/inside").c_str()));
    EXPECT_EQ(DeleteThisDir(folder.c_str()), 0);
}
