/*
 * Resolves paths through links to the entry they finally name and checks that a failure leaves the
 * caller's result as it was. The fixture makes a file, a link to it and a link to that link, so a
 * test can start two steps away from the target. Failures come back as negative codes: -43 for a
 * missing entry, -50 for a null path, -92 for a buffer that is too small and -36 for another
 * error, which errno then explains.
 */
#include "TempDir.h"

#include "base/AliasResolution.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace Zorvanta;

namespace {

struct FileEntryRecords : ::testing::Test {
    kvtest::TempDir dir;
    std::string file;   // an ordinary file
    std::string first;  // a link to a link to file
    void SetUp() override
    {
        // The temporary folder may itself lie behind a link. Expected paths are built on its real
        // path, or they would differ from the resolved ones.
        char real[4096];
        ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
        file = std::string(real) + "/target file ä.zvs";
        std::ofstream(file) << "x";
        const std::string second = std::string(real) + "/second";
        first = std::string(real) + "/first";
        ASSERT_EQ(symlink(file.c_str(), second.c_str()), 0);
        ASSERT_EQ(symlink(second.c_str(), first.c_str()), 0);
    }
};

} // namespace

TEST_F(FileEntryRecords, ResolvingAnAliasFollowsTheChainAndNeverWritesOnAFailure)
{
    const std::string missing = dir.path() + "/none/at/all";
    struct Case {
        const char* name;
        const char* path;
        unsigned long size;
        bool withOut;
        int status;
        // Unchanged except when the buffer is too small; then it is the length needed, counting
        // the terminating zero.
        unsigned long sizeAfter;
        std::string written; // what out holds afterwards ("untouched" when unchanged)
    };
    const Case cases[] = {
        {"an ordinary file", file.c_str(), 4096, true, 0, 4096, file},
        {"a link chain", first.c_str(), 4096, true, 0, 4096, file},
        {"a buffer too small", file.c_str(), 5, true, -92, file.size() + 1, "untouched"},
        {"no buffer, enough size", file.c_str(), 4096, false, 0, 4096, ""},
        {"a missing path", missing.c_str(), 4096, true, -43, 4096, "untouched"},
        {"a null path", nullptr, 4096, true, -50, 4096, "untouched"},
    };
    for (const Case& c : cases) {
        char out[4096];
        std::strcpy(out, "untouched");
        // Starts at 1 because every row, failures included, must set it to 0.
        unsigned char flag = 1;
        unsigned long size = c.size;
        EXPECT_EQ(FullPathResolveAlias(c.path, flag, size, c.withOut ? out : nullptr), c.status) << c.name;
        EXPECT_EQ(flag, 0) << c.name;
        EXPECT_EQ(size, c.sizeAfter) << c.name;
        if (c.withOut) {
            EXPECT_EQ(std::string(out), c.written) << c.name;
        }
    }
}

TEST_F(FileEntryRecords, ARecordIsMadeOnlyForAnExistingEntryAndOtherFailuresKeepErrno)
{
    FSSpec spec;
    EXPECT_EQ(FullPathMakeFSSpec(first.c_str(), &spec), 0);
    EXPECT_EQ(spec.path, file);
    FSSpec untouched {"before"};
    EXPECT_EQ(FullPathMakeFSSpec((file + "/below").c_str(), &untouched), -43); // ENOTDIR
    EXPECT_EQ(untouched.path, "before");
    EXPECT_EQ(FullPathMakeFSSpec(nullptr, &untouched), -50);
    // A loop of links is neither missing nor found.
    const std::string loop = dir.path() + "/loop";
    // The link points to itself, so following it ends in ELOOP.
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    errno = 0;
    EXPECT_EQ(FullPathMakeFSSpec(loop.c_str(), &untouched), -36);
    EXPECT_EQ(errno, ELOOP);
}
