/*
 * Lists real folders through Directory and checks which entries come out, with what path and
 * folder bit. Open takes a path whose part after the last slash is ignored, plus an optional
 * filter with a user pointer. GetObject then steps to the next entry the filter accepts and
 * returns false at the end. The fixture's links show that an entry stands for its target when that
 * can be resolved.
 */
#include "base/Directory.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

using Zorvanta::Directory;
using Zorvanta::tagDirObjInfo;

namespace {

// A folder with two bank-like files, a text file, a subfolder, a link to the subfolder and
// a broken link.
class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::WriteFileBytes(dir.file("Kavel4_0AC44.zvn"), "x");
        kvtest::WriteFileBytes(dir.file("Kavel4_0BB80.zvr"), "x");
        kvtest::WriteFileBytes(dir.file("notes.txt"), "x");
        std::filesystem::create_directory(dir.file("sub"));
        ASSERT_EQ(symlink(dir.file("sub").c_str(), dir.file("link-to-sub").c_str()), 0);
        ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("broken.zvn").c_str()), 0);
    }

    // Path -> folder bit of every entry the listing gives.
    std::multimap<std::string, bool> List(const std::string& pattern, Zorvanta::DirFilter filter, void* user)
    {
        // A multimap, because the folder and the link to it can come out under the same path and
        // both must be counted.
        std::multimap<std::string, bool> found;
        Directory d;
        EXPECT_TRUE(d.Open(pattern.c_str(), filter, user));
        tagDirObjInfo info;
        while (d.GetObject(&info))
            found.emplace(std::string(info.path), (info.attributes & tagDirObjInfo::kFolder) != 0);
        // Asking again after the end must keep giving false.
        EXPECT_FALSE(d.GetObject(&info));
        return found;
    }

    kvtest::TempDir dir;
};

bool OnlyFiles(tagDirObjInfo* entry, void* user)
{
    // The user pointer comes back unchanged, and here it counts how often the filter was asked.
    ++*static_cast<int*>(user);
    return (entry->attributes & tagDirObjInfo::kFolder) == 0;
}

bool RejectAll(tagDirObjInfo*, void* user)
{
    ++*static_cast<int*>(user);
    return false;
}

} // namespace

TEST_F(DirectoryTest, PatternAfterTheLastSlashIsIgnoredAndTheFilterDecides)
{
    int offered = 0;
    auto found = List(dir.path() + "/*.zv?", OnlyFiles, &offered);
    EXPECT_EQ(offered, 6); // every entry, not only those matching the pattern
    std::multimap<std::string, bool> expected = {
        {dir.file("Kavel4_0AC44.zvn"), false}, {dir.file("Kavel4_0BB80.zvr"), false},
        {dir.file("notes.txt"), false},
        {dir.file("broken.zvn"), false}, // a link that cannot be followed is a file
    };
    EXPECT_EQ(found, expected);
}

TEST_F(DirectoryTest, LinksStandForTheirTargetsAndNoFilterTakesEverything)
{
    // The temporary folder may itself be reached through a link, so its resolved path is needed
    // for comparison.
    std::string real = std::filesystem::canonical(dir.path()).string();
    auto found = List(dir.path() + "/", nullptr, nullptr);
    EXPECT_EQ(found.size(), 6u);
    // The link gives the target's resolved path, which may equal the folder's own.
    size_t resolved = found.count(real + "/sub");
    // If the two paths are the same, both entries sit under one key and resolved is 2 already.
    // Otherwise the link gives 1 under the resolved path and the folder 1 under the plain one.
    EXPECT_EQ(resolved + (real == dir.path() ? 0 : found.count(dir.file("sub"))), 2u);
    for (const auto& [path, folder] : found)
        EXPECT_EQ(folder, path.ends_with("/sub")) << path;
    EXPECT_EQ(found.count(dir.file("link-to-sub")), 0u);
}

TEST_F(DirectoryTest, FilterRejectingEverythingEndsAtOnce)
{
    int offered = 0;
    Directory d;
    ASSERT_TRUE(d.Open((dir.path() + "/").c_str(), RejectAll, &offered));
    EXPECT_FALSE(d.GetObject(nullptr));
    // One GetObject call ran through all six entries looking for one to accept.
    EXPECT_EQ(offered, 6);
    EXPECT_FALSE(d.GetObject(nullptr));
}

TEST(Directory, OpenFailsForMissingFoldersAndPathsWithoutFolderPart)
{
    kvtest::TempDir dir;
    Directory d;
    EXPECT_FALSE(d.Open((dir.path() + "/missing/*.zv?").c_str(), nullptr, nullptr));
    EXPECT_FALSE(d.Open("*.zv?", nullptr, nullptr));
    EXPECT_FALSE(d.GetObject(nullptr));
    EXPECT_TRUE(d.Open(nullptr, nullptr, nullptr)); // the root folder
    EXPECT_TRUE(d.GetObject(nullptr));
}

TEST(Directory, ListsFoldersWhosePathsExceedTheOldFixedLimits)
{
    kvtest::TempDir dir;
    std::string folder = dir.path();
    // Stops at 600 characters or more, while each single name stays short enough for the file
    // system.
    while (folder.size() < 600)
        folder += "/a-long-folder-name-for-the-banks-of-one-user";
    std::filesystem::create_directories(folder);
    std::string bank = folder + "/Kavel4_0AC44.zvn";
    kvtest::WriteFileBytes(bank, "x");
    Directory d;
    // The backslash has to count as a separator, or the folder part would be cut in the wrong
    // place.
    ASSERT_TRUE(d.Open((folder + "\\*.zv?").c_str(), nullptr, nullptr)); // unified first
    tagDirObjInfo info;
    ASSERT_TRUE(d.GetObject(&info));
    EXPECT_STREQ(info.path, bank.c_str());
    EXPECT_EQ(info.attributes, 0u);
}
