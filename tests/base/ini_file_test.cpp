/*
 * Tests an INI store that reads a file into a list of lines, edits that list in memory and writes
 * back on Close or destruction. Sections hold either key=value pairs or bare lines such as folder
 * paths, and unrelated lines must come through unchanged. Several tests open the same file from
 * two objects, threads or processes, and expect each writer's edits to be merged into what is on
 * disk at closing time. Inner scopes in the tests exist so that the destructor saves before the
 * file is read back.
 */
#include "base/IniFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Zorvanta::IniFile;
using Zorvanta::LinkedString;
using Zorvanta::String;

namespace {

// The odd details are used by the tests: the space after Kavelin, the spaces around the first
// path, the blank line between the two paths, and a "#" line that counts as a key because it has
// an equals sign.
const char* const kSample = "; bank folders\n"
                            "\n"
                            "[General]\n"
                            "Name = Kavelin \n"
                            "# a comment = not a key? it is one\n"
                            "\n"
                            "[AdditionalBankPaths]\n"
                            "  /home/a/Banks/  \n"
                            "\n"
                            "/mnt/b/\n"
                            "[Last]\n"
                            "k=v\n";

class IniFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& content)
    {
        kvtest::WriteFileBytes(path, content);
        return path;
    }
    std::string Read() const { return kvtest::ReadFileBytes(path); }

    // dir must stay declared before path, since members are initialized in declaration order and
    // path is built from dir.
    kvtest::TempDir dir;
    std::string path = dir.file("zvsmple.ini");
};

// Copies the texts into a vector, so that a whole list can be compared in one check.
std::vector<std::string> Texts(const IniFile::Lines& lines)
{
    std::vector<std::string> out;
    for (auto it = lines.First(); it; ++it)
        out.emplace_back(it->text);
    return out;
}

} // namespace

TEST_F(IniFileTest, RoundTripKeepsCommentsAndBlankLinesAndNewKeyLandsInItsSection)
{
    Write(kSample);
    {
        IniFile ini;
        ASSERT_TRUE(ini.Open(path.c_str(), "r+"));
        ini.SetKeyValue("General", "Version", "4");
        String value;
        EXPECT_TRUE(ini.GetKeyValue("General", "Version", value));
        EXPECT_STREQ(value, "4");
    }
    std::string expected = kSample;
    // The new key lands at the end of its section, just before the next header and so after the
    // blank line that closes [General].
    expected.insert(expected.find("[AdditionalBankPaths]"), "Version=4\n");
    EXPECT_EQ(Read(), expected);
}

TEST_F(IniFileTest, UnchangedFileIsNotRewritten)
{
    Write("a\r\n[S]\r\nk=v\r\n");
    // A rewrite that puts a new file in place would change the inode number. The parsed lines have
    // lost their \r, so the intact \r\n endings are a second sign that nothing was written.
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    IniFile ini;
    ASSERT_TRUE(ini.Open(path.c_str(), "r"));
    EXPECT_EQ(Texts(ini.GetLines()), (std::vector<std::string> {"a", "[S]", "k=v"}));
    ini.SetKeyValue("S", "k", "v"); // already so
    ini.SetItem("S", "k=v");
    ini.Close();
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(Read(), "a\r\n[S]\r\nk=v\r\n");
}

TEST_F(IniFileTest, OverlongLinesArriveInPiecesThatBecomeLinesOfTheirOwn)
{
    // Two pieces are expected from the 2000 characters, which holds only while kMaxLineLength is
    // at least 1000 and below 2000. A change of that constant outside this range needs a new
    // length here.
    std::string longLine(2000, 'x');
    std::string exact(IniFile::kMaxLineLength, 'y');
    Write(longLine + "\n" + exact + "\n[S]\n");
    {
        IniFile ini;
        ASSERT_TRUE(ini.Open(path.c_str(), "r+"));
        // An edit is needed to trigger the rewrite, because an unchanged file is left as it is and
        // the split would not show.
        ini.SetKeyValue("S", "k", "1");
    }
    std::string first(IniFile::kMaxLineLength, 'x');
    std::string second(2000 - IniFile::kMaxLineLength, 'x');
    // A line of exactly one piece gains no empty line after it.
    EXPECT_EQ(Read(), first + "\n" + second + "\n" + exact + "\n[S]\nk=1\n");
}

// A header needs a "[" with a "]" somewhere after it, and the name ends at the first such "]". So
// "x[b]y]" gives "b", while "][" is no header. Spaces inside the brackets stay part of the name.
TEST(IniFileScanners, HeaderIsAnyLineWithBracketsAndItemsSplitAtTheFirstEquals)
{
    struct HeaderCase {
        const char* line;
        bool header;
        const char* name;
    } headers[] = {
        {"[Sect]", true, "Sect"},
        {"x[b]y]", true, "b"},
        {"[ a ]", true, " a "},
        {"[]", true, ""},
        {"path=[x]", true, "x"}, // a bracketed value makes the line a header
        {"[", false, ""},
        {"a]", false, ""},
        {"][", false, ""},
        {"plain", false, ""},
    };
    for (const HeaderCase& c : headers) {
        // getSection moves the iterator forward to the next header. With a single line in the list
        // it either stays on that line or runs to the end.
        IniFile::Lines lines;
        lines.Push(new LinkedString(c.line));
        IniFile::Lines::Iterator it = lines.First();
        // The preset text makes the empty name of "[]" distinguishable from a name that was never
        // written.
        String name("unset");
        EXPECT_EQ(IniFile::getSection(it, &name, nullptr), c.header) << c.line;
        if (c.header) {
            EXPECT_STREQ(name, c.name) << c.line;
            EXPECT_EQ(it.Item(), lines.Head());
        } else {
            EXPECT_TRUE(it.AtEnd());
        }
    }

    struct ItemCase {
        const char* line;
        bool item;
        const char* key;
        const char* value;
    } items[] = {
        {"k=v", true, "k", "v"},
        {"  key \t=  some value  ", true, "key", "some value"},
        {"k==v", true, "k", "=v"},
        {"k=", true, "k", ""},
        {"=v", false, "", ""},
        {"   =v", false, "", ""},
        {"no equals", false, "", ""},
    };
    // The split is at the first equals sign and both halves are trimmed, so "k==v" gives the value
    // "=v". A key that is empty after trimming makes the line no item, but an empty value is fine.
    for (const ItemCase& c : items) {
        IniFile::Lines lines;
        lines.Push(new LinkedString(c.line));
        String key, value;
        EXPECT_EQ(IniFile::getSectionItem(lines.First(), key, value), c.item) << c.line;
        if (c.item) {
            EXPECT_STREQ(key, c.key) << c.line;
            EXPECT_STREQ(value, c.value) << c.line;
        }
    }
}

// The line "x=[B]" counts as a header, so the second k belongs to B and gives "2". For the same
// reason A has no key x, and the failed lookup leaves value empty.
TEST_F(IniFileTest, BracketedValueStartsASectionOfThatName)
{
    Write("[A]\nk=1\nx=[B]\nk=2\n");
    IniFile ini;
    ASSERT_TRUE(ini.Open(path.c_str(), "r"));
    String value;
    EXPECT_TRUE(ini.GetKeyValue("B", "k", value));
    EXPECT_STREQ(value, "2");
    EXPECT_FALSE(ini.GetKeyValue("A", "x", value));
    EXPECT_STREQ(value, "");
}

TEST_F(IniFileTest, GetItemsReturnsOnlyTheSectionsTrimmedNonEmptyLines)
{
    Write(kSample);
    IniFile ini;
    ASSERT_TRUE(ini.Open(path.c_str(), "r"));
    IniFile::Lines items;
    // The leftover item shows that GetItems empties the list before filling it, also when the
    // section is missing.
    items.Push(new LinkedString("stale"));
    EXPECT_EQ(ini.GetItems(items, "AdditionalBankPaths"), 2);
    EXPECT_EQ(Texts(items), (std::vector<std::string> {"/home/a/Banks/", "/mnt/b/"}));
    EXPECT_EQ(ini.GetItems(items, "Missing"), 0);
    EXPECT_TRUE(items.IsEmpty());
    EXPECT_EQ(ini.GetItems(items, nullptr), 0);
}

TEST_F(IniFileTest, SetKeyValueReplacesRemovesOrAddsAsTheValueSays)
{
    Write(kSample);
    {
        IniFile ini;
        ASSERT_TRUE(ini.Open(path.c_str(), "r+"));
        // An existing key is rewritten in place as key=value. An empty value removes a key that
        // exists, adds "key=" if only the key is missing, and does nothing if the section is
        // missing too. A real value creates a missing section at the end of the file, and an empty
        // section name or null key changes nothing.
        ini.SetKeyValue("General", "Name", "Other"); // replaced, spaces gone
        ini.SetKeyValue("Last", "k", ""); // removed
        ini.SetKeyValue("Last", "empty", ""); // added as "empty="
        ini.SetKeyValue("Nowhere", "k", ""); // nothing
        ini.SetKeyValue("New", "n", "1"); // appended with its header
        ini.SetKeyValue("", "k", "v");
        ini.SetKeyValue("General", nullptr, "v");
        String value;
        EXPECT_TRUE(ini.GetKeyValue("Last", "empty", value));
        EXPECT_STREQ(value, "");
        EXPECT_FALSE(ini.GetKeyValue(nullptr, "k", value));
    }
    std::string expected = kSample;
    // "Name = Kavelin " is 15 characters with its trailing space, so the replacement covers the
    // whole old line up to the line break.
    expected.replace(expected.find("Name = Kavelin "), 15, "Name=Other");
    expected.replace(expected.find("k=v\n"), 4, "empty=\n");
    expected += "[New]\nn=1\n";
    EXPECT_EQ(Read(), expected);
}

TEST_F(IniFileTest, SetItemCreatesTheSectionAndNeverAddsALineTwice)
{
    Write("[Other]\nx\n");
    {
        IniFile ini;
        ASSERT_TRUE(ini.Open(path.c_str(), "r+"));
        // The first call creates the section at the end of the file and the second finds the line
        // already there. An empty item still creates its section, but adds no line, which leaves
        // the bare [Empty] header.
        ini.SetItem("AdditionalBankPaths", "/a/");
        ini.SetItem("AdditionalBankPaths", "/a/");
        ini.SetItem("Other", "y");
        ini.SetItem("Empty", "");
    }
    EXPECT_EQ(Read(), "[Other]\nx\ny\n[AdditionalBankPaths]\n/a/\n[Empty]\n");
}

TEST_F(IniFileTest, RemoveItemTakesOnlyTheFirstEqualLineAndAddsAMissingSectionEmpty)
{
    Write("[AdditionalBankPaths]\n/a/\n /a/\n/a/\n[Other]\n/a/\n");
    {
        IniFile ini;
        ASSERT_TRUE(ini.Open(path.c_str(), "r+"));
        // Lines are compared whole, without trimming: " /a/" with its leading space doesn't match,
        // and the later "/a/" stays because one call removes one line. Asking for a removal in a
        // missing section still adds that header, while an empty or null section name has no
        // effect.
        ini.RemoveItem("AdditionalBankPaths", "/a/"); // the first whole-line match only
        ini.RemoveItem("AdditionalBankPaths", "/b/");
        ini.RemoveItem("AdditionalBankPaths", "");
        ini.RemoveItem("Missing", "/a/");
        ini.RemoveItem("", "/a/");
        ini.RemoveItem(nullptr, "/a/");
    }
    EXPECT_EQ(Read(), "[AdditionalBankPaths]\n /a/\n/a/\n[Other]\n/a/\n[Missing]\n");
}

TEST_F(IniFileTest, ARemovalSurvivesCloseWhileAnotherWriterChangedTheFile)
{
    Write("[AdditionalBankPaths]\n/old/\n/kept/\n");
    IniFile a, b;
    ASSERT_TRUE(a.Open(path.c_str(), "r+"));
    ASSERT_TRUE(b.Open(path.c_str(), "r+"));
    a.RemoveItem("AdditionalBankPaths", "/old/");
    b.SetItem("AdditionalBankPaths", "/new/");
    // b saves first, so the file on disk differs from what a read. On closing, a must apply its
    // removal to the current content; writing back its own lines would lose "/new/".
    b.Close();
    a.Close();
    EXPECT_EQ(Read(), "[AdditionalBankPaths]\n/kept/\n/new/\n");
}

TEST_F(IniFileTest, KeysAndSectionsAreListedInFileOrder)
{
    Write(kSample);
    IniFile ini;
    ASSERT_TRUE(ini.Open(path.c_str(), "r"));
    IniFile::Lines list;
    list.Push(new LinkedString("stale"));
    EXPECT_EQ(ini.GetKeys(list, "General"), 2);
    // "# a comment" is listed because a key is whatever stands before the first equals sign; no
    // comment syntax is recognized here. The path lines of the next section have no equals sign
    // and yield no keys.
    EXPECT_EQ(Texts(list), (std::vector<std::string> {"Name", "# a comment"}));
    EXPECT_EQ(ini.GetKeys(list, "AdditionalBankPaths"), 0);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(ini.GetKeys(list, "Missing"), 0);
    EXPECT_EQ(ini.GetKeys(list, nullptr), 0);
    EXPECT_EQ(ini.GetSections(list), 3);
    EXPECT_EQ(Texts(list), (std::vector<std::string> {"General", "AdditionalBankPaths", "Last"}));
    // Opening a missing file with "a+" succeeds and starts with no lines, so both listings must
    // cope with an empty list.
    IniFile empty;
    ASSERT_TRUE(empty.Open(dir.file("empty.ini").c_str(), "a+"));
    EXPECT_EQ(empty.GetSections(list), 0);
    EXPECT_EQ(empty.GetKeys(list, "General"), 0);
}

TEST_F(IniFileTest, OpenFailsForMissingFileWithReadModesAndCreatesWithAppend)
{
    IniFile ini;
    EXPECT_FALSE(ini.Open(path.c_str(), "r"));
    EXPECT_FALSE(ini.Open(path.c_str(), "r+"));
    EXPECT_FALSE(ini.IsOpen());
    String value;
    // A lookup after a failed open simply reports that the key wasn't found.
    EXPECT_FALSE(ini.GetKeyValue("S", "k", value));
    ASSERT_TRUE(ini.Open(path.c_str(), "a+"));
    ini.SetKeyValue("S", "k", "v");
    ini.Close();
    EXPECT_EQ(Read(), "[S]\nk=v\n");
    // A null path reopens the file named in an earlier Open, even though Close came in between.
    ASSERT_TRUE(ini.Open(nullptr, "r")); // the stored path
    EXPECT_TRUE(ini.GetKeyValue("S", "k", value));
}

TEST_F(IniFileTest, WriteModeNeverTruncatesWhatAnotherWriterLeft)
{
    Write("[AdditionalBankPaths]\n/first/\n");
    {
        IniFile ini;
        // "w+" starts with an empty list in memory but leaves the disk file alone. Closing then
        // merges the new item into the old content, so "/first/" survives.
        ASSERT_TRUE(ini.Open(path.c_str(), "w+"));
        EXPECT_TRUE(ini.GetLines().IsEmpty());
        EXPECT_EQ(Read(), "[AdditionalBankPaths]\n/first/\n");
        ini.SetItem("AdditionalBankPaths", "/second/");
    }
    EXPECT_EQ(Read(), "[AdditionalBankPaths]\n/first/\n/second/\n");
}

TEST_F(IniFileTest, WritersOpenAtTheSameTimeKeepEachOthersChanges)
{
    Write("[AdditionalBankPaths]\n/old/\n[Keys]\nshared=0\n");
    IniFile a, b;
    ASSERT_TRUE(a.Open(path.c_str(), "r+"));
    ASSERT_TRUE(b.Open(path.c_str(), "r+"));
    a.SetItem("AdditionalBankPaths", "/from-a/");
    a.SetKeyValue("Keys", "a", "1");
    a.SetKeyValue("Keys", "shared", "a");
    b.SetItem("AdditionalBankPaths", "/from-b/");
    b.SetKeyValue("Keys", "b", "2");
    b.SetKeyValue("Keys", "shared", "b");
    // a writes "/from-a/", shared=a and a=1. b then replays its own edits on that result:
    // "/from-b/" and b=2 are added after a's lines, and shared changes from a to b.
    a.Close();
    b.Close(); // the last writer of a key wins that key only
    EXPECT_EQ(Read(), "[AdditionalBankPaths]\n/old/\n/from-a/\n/from-b/\n[Keys]\nshared=b\na=1\nb=2\n");
}

TEST_F(IniFileTest, RewriteKeepsPermissionsAndLinksAndLeavesNoTemporaryFile)
{
    std::string real = dir.file("real.ini");
    kvtest::WriteFileBytes(real, "[S]\n");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // The store is opened through the link, so a rewrite must reach the target. Replacing the path
    // itself would turn the link into a regular file and leave real.ini unchanged.
    ASSERT_EQ(symlink(real.c_str(), path.c_str()), 0);
    {
        IniFile ini;
        ASSERT_TRUE(ini.Open(path.c_str(), "r+"));
        ini.SetKeyValue("S", "k", "v");
    }
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(kvtest::ReadFileBytes(real), "[S]\nk=v\n");
    // A temporary file left beside the target would raise this count above 2.
    auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    EXPECT_EQ(entries, 2); // the link and its file
}

namespace {

// One writer's share of a concurrent run: open, add one key, close, many times.
void AddKeys(const std::string& path, const std::string& who, int count)
{
    // A new object in each round means a full open, merge and save every time, which gives the
    // writers many chances to overlap. A failed open is skipped here and shows up later as a
    // missing key in ExpectAllKeys.
    for (int i = 0; i < count; ++i) {
        IniFile ini;
        if (!ini.Open(path.c_str(), "a+"))
            continue;
        ini.SetKeyValue("Keys", (who + std::to_string(i)).c_str(), "1");
        ini.SetItem("AdditionalBankPaths", ("/" + who + std::to_string(i) + "/").c_str());
    }
}

// Comparing the exact item count catches duplicated lines as well as lost ones, and the loop then
// looks up each writer's keys by name.
void ExpectAllKeys(const std::string& path, const std::vector<std::string>& writers, int count)
{
    IniFile ini;
    ASSERT_TRUE(ini.Open(path.c_str(), "r"));
    IniFile::Lines items;
    EXPECT_EQ(ini.GetItems(items, "AdditionalBankPaths"), static_cast<int>(writers.size()) * count);
    String value;
    for (const std::string& who : writers) {
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(ini.GetKeyValue("Keys", (who + std::to_string(i)).c_str(), value)) << who << i;
    }
}

} // namespace

// Both threads start without a file, so its creation through "a+" is contested too. With 40 rounds
// each, 80 items and 80 keys must remain.
TEST(IniFileThreads, ConcurrentWritersLoseNoLines)
{
    kvtest::TempDir dir;
    std::string path = dir.file("zvsmple.ini");
    constexpr int kCount = 40;
    std::thread first(AddKeys, path, "a", kCount);
    std::thread second(AddKeys, path, "b", kCount);
    first.join();
    second.join();
    ExpectAllKeys(path, {"a", "b"}, kCount);
}

TEST(IniFileProcesses, WritersInTwoProcessesLoseNoLines)
{
    kvtest::TempDir dir;
    std::string path = dir.file("zvsmple.ini");
    constexpr int kCount = 40;
    // The folder and path are set up before the fork, so both processes work on the same file.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AddKeys(path, "child", kCount);
        // _exit ends the child without running destructors or exit handlers, so it neither
        // destroys its copy of dir nor goes on with the remaining tests.
        _exit(0);
    }
    AddKeys(path, "parent", kCount);
    int status = 0;
    // The check must wait for the child to finish, or it could count the items while some are
    // still to be written.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ExpectAllKeys(path, {"child", "parent"}, kCount);
}
