/*
 * Checks file access and path handling against real files in a temporary folder and against
 * literal path strings. The File tests follow one handle through open, write, seek, truncate and
 * read, and then the refusals of bad opens and of closed handles. The Path tests cover separator
 * conversion, splitting into folder and name, and the status codes returned for missing files or
 * short buffers.
 */
#include "base/File.h"
#include "base/Path.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using Zorvanta::File;
using Zorvanta::String;

TEST(File, WritesReadsAndReportsLengthWithoutMovingThePosition)
{
    kvtest::TempDir dir;
    std::string path = dir.file("data.bin");
    {
        File out(path.c_str(), File::kAccessWrite, File::kCreateAlways);
        ASSERT_TRUE(out.isOK());
        EXPECT_EQ(out.write("0123456789", 10), 10u);
        EXPECT_EQ(out.length(), 10u);
        // seek returns 0 on success, not the new position. seteof then cuts the file at that
        // position, so the length falls from 10 to 4.
        EXPECT_EQ(out.seek(4, SEEK_SET), 0);
        EXPECT_TRUE(out.seteof());
        EXPECT_EQ(out.length(), 4u);
    }
    File in;
    ASSERT_TRUE(in.open(path.c_str(), File::kAccessRead, File::kOpenExisting));
    // With 4 bytes in the file and the position at 1, the read can only give 3 bytes, "123". Had
    // length moved the position, the read would differ. The zeroed buffer supplies the terminator.
    EXPECT_EQ(in.seek(1, SEEK_SET), 0);
    EXPECT_EQ(in.length(), 4u);
    char buffer[16] = {};
    EXPECT_EQ(in.read(buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "123");
}

TEST(File, OpenFailsForMissingFilesAndForReadWriteAccess)
{
    kvtest::TempDir dir;
    std::string path = dir.file("x");
    kvtest::WriteFileBytes(path, "abc");
    File f;
    EXPECT_FALSE(f.open(dir.file("missing").c_str(), File::kAccessRead, File::kOpenExisting));
    // Read and write access can't be combined, and asking for neither is refused as well.
    EXPECT_FALSE(f.open(path.c_str(), File::kAccessRead | File::kAccessWrite, 0));
    EXPECT_FALSE(f.open(path.c_str(), 0, 0));
    EXPECT_FALSE(f.open(nullptr, File::kAccessRead, 0));
    EXPECT_EQ(kvtest::ReadFileBytes(path), "abc"); // a refused open truncates nothing
}

TEST(File, ClosedFileMovesNothingAndIgnoresSeeks)
{
    File f;
    char buffer[4];
    EXPECT_FALSE(f.isOK());
    EXPECT_EQ(f.read(buffer, 4), 0u);
    EXPECT_EQ(f.write("ab", 2), 0u);
    EXPECT_EQ(f.length(), 0u);
    EXPECT_FALSE(f.seteof());
    // A seek on a closed file gives the same 0 as a successful one, so callers can't detect a
    // closed file from it.
    EXPECT_EQ(f.seek(10, SEEK_SET), 0);
}

TEST(Path, MakeUnifiedPathKeepsALeadingNetworkPair)
{
    // Only a backslash pair at the very start survives. Every other backslash becomes one slash
    // and doubles aren't merged, so \a\\b turns into /a//b.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\\\server\\share\\file", "\\\\server/share/file"},
        {"C:\\dir\\file", "C:/dir/file"},
        {"\\a\\\\b", "/a//b"},
        {"/already/unified", "/already/unified"},
        {"", ""},
    };
    for (const Case& c : cases) {
        String s(c.in);
        Zorvanta::MakeUnifiedPath(s);
        EXPECT_STREQ(s, c.out) << c.in;
    }
}

TEST(Path, ParseFilePathAndFileNameCopyOrReportTheSizeNeeded)
{
    char buffer[64];
    // A return of 0 means the part was copied, a positive value is the buffer size needed, and -1
    // reports a null path. The folder part keeps its closing slash.
    EXPECT_EQ(Zorvanta::UnifiedPathParseFilePath("/abc/defgh/x.zvn", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "/abc/defgh/");
    EXPECT_EQ(Zorvanta::UnifiedPathParseFileName("/abc/defgh/x.zvn", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "x.zvn");

    // Filling the buffer first proves that an empty folder part is really written as an empty
    // string.
    std::strcpy(buffer, "untouched");
    EXPECT_EQ(Zorvanta::UnifiedPathParseFilePath("name.txt", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(Zorvanta::UnifiedPathParseFileName("name.txt", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "name.txt");

    // A 10-character folder part needs 11 bytes.
    std::strcpy(buffer, "ab");
    EXPECT_EQ(Zorvanta::UnifiedPathParseFilePath("/abc/defg/file", buffer, 3), 11);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(Zorvanta::UnifiedPathParseFilePath("/abc/defg/file", nullptr, 0), 11);
    // "file" has 4 characters and needs 5 bytes with its terminator, so a size of 4 is one short.
    EXPECT_EQ(Zorvanta::UnifiedPathParseFileName("/a/file", buffer, 4), 5);
    EXPECT_EQ(Zorvanta::UnifiedPathParseFilePath(nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ(Zorvanta::UnifiedPathParseFileName(nullptr, buffer, sizeof buffer), -1);
}

TEST(Path, NamePartOfPathPrefersTheLastBackslash)
{
    // Once a backslash is present, later slashes don't count as separators: the result is "c/d",
    // not "d".
    EXPECT_STREQ(Zorvanta::NamePartOfPath("a/b\\c/d"), "c/d");
    EXPECT_STREQ(Zorvanta::NamePartOfPath("/usr/lib/x.so"), "x.so");
    EXPECT_STREQ(Zorvanta::NamePartOfPath("plain"), "plain");
    EXPECT_STREQ(Zorvanta::NamePartOfPath("ends/"), "");
}

TEST(Path, FullPathMakeFSRefGivesTheSystemStatus)
{
    kvtest::TempDir dir;
    Zorvanta::FSRef ref;
    // The status is 0 or an errno value such as ENOENT, and on success ref holds the path and
    // whether it is a folder.
    EXPECT_EQ(Zorvanta::FullPathMakeFSRef(dir.path().c_str(), &ref), 0);
    EXPECT_TRUE(ref.folder);
    EXPECT_STREQ(ref.path, dir.path().c_str());
    EXPECT_EQ(Zorvanta::FullPathMakeFSRef(dir.file("missing").c_str(), &ref), ENOENT);
}

TEST(Path, HelpersHandlePathsFarLongerThanOldFixedBuffers)
{
    // Each round adds 21 characters, so the folder part is 1 + 40 * 21 = 841 characters long.
    std::string folder = "/";
    for (int i = 0; i < 40; ++i)
        folder += "deeply-nested-folder/";
    std::string path = folder + "bank_0AC44.zvn";
    EXPECT_STREQ(Zorvanta::UnifiedPathFolderPart(path.c_str()), folder.c_str());
    EXPECT_STREQ(Zorvanta::UnifiedPathFileNamePart(path.c_str()), "bank_0AC44.zvn");
}
