/*
 * Tests a preference store that keeps each domain in one JSON file, with entry paths such as
 * Outer/Inner stored as nested objects. Most tests write through the fixture's Preferences object,
 * then read the values back or parse the file directly. Others change the file from outside that
 * object, from two threads or from forked processes, to show that reads follow the file's current
 * content and that concurrent writers keep each other's keys. Getters take a default, which is
 * what a missing, mistyped or refused entry returns.
 */
#include "base/Preferences.h"

#include "TempDir.h"
#include "XdgFolders.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Zorvanta::Preferences;
using Zorvanta::PreferenceValue;
using Zorvanta::String;

namespace {

constexpr const char* kDomain = "com.zorvanta.Kavelin.4";
constexpr Preferences::User kUser = Preferences::kCurrentUser;

class PreferencesTest : public ::testing::Test {
protected:
    std::string DomainFile() const { return folders.userConfig() + "/" + kDomain + ".json"; }
    // Parses the file with JsonCpp instead of Preferences, so the stored layout is checked
    // independently. A parse failure is recorded along with the file's text, but the test carries
    // on with whatever root holds.
    Json::Value ReadDomainFile() const
    {
        Json::Value root;
        std::string errors;
        std::string content = kvtest::ReadFileBytes(DomainFile());
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        EXPECT_TRUE(reader->parse(content.data(), content.data() + content.size(), &root, &errors))
            << content;
        return root;
    }

    // Must stay declared ahead of prefs: members are built in this order and destroyed in reverse,
    // so the folders are in place for as long as prefs exists.
    kvtest::XdgFolders folders;
    Preferences prefs {kDomain, false};
};

// SetProfileInt takes the value by address because null means removal; this lets a test pass a
// plain number.
bool SetInt(Preferences& prefs, const char* entry, int32_t value)
{
    return prefs.SetProfileInt(entry, kUser, &value);
}

} // namespace

TEST_F(PreferencesTest, NestedWritesShareTheirDictionaryAndKeepEachOther)
{
    ASSERT_TRUE(prefs.IsInitialized());
    // Nothing is stored yet, so this write has to create Outer, and the next one must add to it
    // and not replace it.
    ASSERT_TRUE(SetInt(prefs, "Outer/Inner", 7));
    ASSERT_TRUE(prefs.SetProfileString("Outer/Other", kUser, "text"));
    EXPECT_EQ(prefs.GetProfileInt("Outer/Inner", kUser, -1), 7);
    EXPECT_STREQ(prefs.GetProfileString("Outer/Other", kUser, ""), "text");

    // Stored as nested objects in the domain's own file.
    Json::Value root = ReadDomainFile();
    EXPECT_EQ(root["Outer"]["Inner"].asInt(), 7);
    EXPECT_EQ(root["Outer"]["Other"].asString(), "text");

    // A dictionary is not a value, and a path cannot pass through a value.
    EXPECT_EQ(prefs.GetProfileInt("Outer", kUser, -1), -1);
    ASSERT_TRUE(prefs.SetProfileString("A", kUser, "plain"));
    EXPECT_EQ(prefs.GetProfileInt("A/B", kUser, -1), -1);
    EXPECT_STREQ(prefs.GetProfileString("A/B", kUser, "default"), "default");

    // Writing through a value replaces it with a dictionary.
    ASSERT_TRUE(SetInt(prefs, "A/B", 3));
    EXPECT_EQ(prefs.GetProfileInt("A/B", kUser, -1), 3);
    // A is a dictionary by now, so reading it as text falls back to the default.
    EXPECT_STREQ(prefs.GetProfileString("A", kUser, "gone"), "gone");
}

TEST_F(PreferencesTest, TheThreeValueTypesNeverReadAsEachOther)
{
    // The explicit length keeps the leading zero byte, at which a plain C string would end. 0xff
    // and 0x80 make the data invalid as UTF-8, so it could not be stored as ordinary text.
    const std::string bytes("\0\x01\xff\x80zz", 6);
    ASSERT_TRUE(SetInt(prefs, "Number", 120));
    ASSERT_TRUE(prefs.SetProfileString("Text", kUser, "120"));
    ASSERT_TRUE(prefs.SetProfileBinary("Bytes", kUser, bytes.data(), bytes.size()));

    char buffer[16];
    for (const char* entry : {"Number", "Text", "Bytes"}) {
        // size is the buffer's capacity going in and the stored length coming out, so it is set
        // again for each entry.
        size_t size = sizeof buffer;
        bool isNumber = std::string(entry) == "Number";
        bool isText = std::string(entry) == "Text";
        // Getters do not convert: the text "120" does not read as a number, nor the number 120 as
        // text.
        EXPECT_EQ(prefs.GetProfileInt(entry, kUser, -1), isNumber ? 120 : -1) << entry;
        EXPECT_STREQ(prefs.GetProfileString(entry, kUser, "-"), isText ? "120" : "-") << entry;
        EXPECT_EQ(prefs.GetProfileBinary(entry, kUser, buffer, &size), !isNumber && !isText) << entry;
        if (!isNumber && !isText) {
            EXPECT_EQ(std::string(buffer, size), bytes);
        }
    }
    // The extreme integers survive the file.
    for (int32_t value : {INT32_MIN, INT32_MAX, 0}) {
        ASSERT_TRUE(SetInt(prefs, "Number", value));
        EXPECT_EQ(prefs.GetProfileInt("Number", kUser, 1), value);
    }
}

TEST_F(PreferencesTest, BinaryWithTooSmallABufferReportsTheStoredSize)
{
    const char stored[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(prefs.SetProfileBinary("State", kUser, stored, sizeof stored));

    char small[4] = {};
    size_t size = sizeof small;
    EXPECT_FALSE(prefs.GetProfileBinary("State", kUser, small, &size));
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(small[0], 0); // nothing copied

    // A null buffer with size 0 asks for the length alone. The 10 left in size then serves as the
    // capacity for the read into exact.
    size = 0;
    EXPECT_FALSE(prefs.GetProfileBinary("State", kUser, nullptr, &size));
    EXPECT_EQ(size, 10u);

    char exact[10];
    EXPECT_TRUE(prefs.GetProfileBinary("State", kUser, exact, &size));
    EXPECT_EQ(std::string(exact, size), std::string(stored, sizeof stored));

    // A missing entry leaves size alone, which tells it apart from a buffer that is too small,
    // where size becomes the stored length.
    size = 99;
    EXPECT_FALSE(prefs.GetProfileBinary("Missing", kUser, exact, &size));
    EXPECT_EQ(size, 99u);
}

TEST_F(PreferencesTest, NullValuesAndEmptyBytesRemoveTheEntry)
{
    ASSERT_TRUE(SetInt(prefs, "Outer/N", 1));
    ASSERT_TRUE(prefs.SetProfileString("S", kUser, "s"));
    ASSERT_TRUE(prefs.SetProfileBinary("B", kUser, "b", 1));
    ASSERT_TRUE(SetInt(prefs, "Outer/Keep", 2));

    EXPECT_TRUE(prefs.SetProfileInt("Outer/N", kUser, nullptr));
    EXPECT_TRUE(prefs.SetProfileString("S", kUser, nullptr));
    EXPECT_TRUE(prefs.SetProfileBinary("B", kUser, "b", 0));
    // Removing what is not there succeeds and creates nothing.
    EXPECT_TRUE(prefs.SetProfileString("Nowhere/Deep", kUser, nullptr));

    Json::Value root = ReadDomainFile();
    // Outer survives because Keep is still in it; S and B are gone, and the failed lookup of
    // Nowhere/Deep added nothing.
    EXPECT_EQ(root.getMemberNames(), std::vector<std::string> {"Outer"});
    EXPECT_EQ(root["Outer"].getMemberNames(), std::vector<std::string> {"Keep"});
}

TEST_F(PreferencesTest, UnusableEntriesDomainsAndTextsAreRefused)
{
    // Refused are null, the empty string, paths with an empty part at the start, end or middle,
    // and parts named $bytes. Reading such an entry gives the default.
    for (const char* entry :
        {static_cast<const char*>(nullptr), "", "/A", "A/", "A//B", "$bytes", "A/$bytes"}) {
        EXPECT_FALSE(SetInt(prefs, entry, 1)) << (entry ? entry : "null");
        EXPECT_EQ(prefs.GetProfileInt(entry, kUser, -5), -5);
    }
    EXPECT_FALSE(prefs.SetProfileString("Name", kUser, "caf\xe9")); // not UTF-8
    EXPECT_FALSE(prefs.SetProfileString("caf\xe9", kUser, "x"));
    EXPECT_TRUE(prefs.SetProfileString("Name", kUser, "caf\xc3\xa9"));
    EXPECT_STREQ(prefs.GetProfileString("Name", kUser, ""), "caf\xc3\xa9");

    // A domain name becomes a file name; it may not lead out of its folder.
    for (const char* domain : {static_cast<const char*>(nullptr), "", ".", "..", "../escape", "a/b"}) {
        // An object with a refused domain can still be called: its writes fail and its reads
        // return the default.
        Preferences other(domain, false);
        EXPECT_FALSE(other.IsInitialized()) << (domain ? domain : "null");
        EXPECT_FALSE(SetInt(other, "K", 1));
        EXPECT_EQ(other.GetProfileInt("K", kUser, 9), 9);
    }
}

TEST_F(PreferencesTest, AllUsersHaveTheirOwnFileInTheSystemConfigFolder)
{
    Preferences shared(kDomain, true);
    ASSERT_TRUE(shared.IsInitialized());
    EXPECT_EQ(shared.GetUser(), Preferences::kAnyUser);
    int32_t value = 44100;
    ASSERT_TRUE(shared.SetProfileInt("Rate", Preferences::kAnyUser, &value));
    // A read for the current user does not fall through to the shared file, yet the same object
    // finds the value when asked for kAnyUser.
    EXPECT_EQ(prefs.GetProfileInt("Rate", kUser, -1), -1);
    EXPECT_EQ(prefs.GetProfileInt("Rate", Preferences::kAnyUser, -1), 44100);

    struct stat st;
    ASSERT_EQ(stat((folders.systemConfig() + "/" + kDomain + ".json").c_str(), &st), 0);
    ASSERT_EQ(stat(folders.systemConfig().c_str(), &st), 0);
    // The mask leaves just permission bits outside 0755, which are write access for group and
    // others. Mode 0700 passes, while 0775 would leave 020 and fail.
    EXPECT_EQ(st.st_mode & 0777 & ~0755, 0u);
}

TEST_F(PreferencesTest, ReadsSeeChangesMadeBehindTheirBack)
{
    ASSERT_TRUE(SetInt(prefs, "Tempo", 120));
    EXPECT_EQ(prefs.GetProfileInt("Tempo", kUser, -1), 120);
    // Another program rewrites the file in place, to the same length.
    kvtest::WriteFileBytes(DomainFile(), "{\"Tempo\": 140}\n");
    EXPECT_EQ(prefs.GetProfileInt("Tempo", kUser, -1), 140);
    // This rewrite has the same length and follows closely, so the file size and a coarse
    // timestamp may both be unchanged. A cache that relied on those would still answer 140.
    kvtest::WriteFileBytes(DomainFile(), "{\"Tempo\": 150}\n");
    EXPECT_EQ(prefs.GetProfileInt("Tempo", kUser, -1), 150);
}

TEST_F(PreferencesTest, ADamagedFileReadsAsEmptyAndIsKeptAsideByTheNextWrite)
{
    // The folder is made by hand because nothing has been written yet; a result of 0 also shows
    // that constructing prefs did not create it.
    ASSERT_EQ(mkdir(folders.userConfig().c_str(), 0700), 0);
    const std::string damaged = "{\"Tempo\": 12";
    kvtest::WriteFileBytes(DomainFile(), damaged);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(prefs.GetProfileInt("Tempo", kUser, -1), -1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);

    // The write starts from an empty dictionary, as the damaged text cannot be parsed. The old
    // bytes have to end up in the .damaged file and must not simply be overwritten.
    ASSERT_TRUE(SetInt(prefs, "Tempo", 90));
    EXPECT_EQ(prefs.GetProfileInt("Tempo", kUser, -1), 90);
    EXPECT_EQ(ReadDomainFile()["Tempo"].asInt(), 90);
    EXPECT_EQ(kvtest::ReadFileBytes(DomainFile() + ".damaged"), damaged);
}

namespace {

// Writes count keys "Shared/<prefix><i>" and "<prefix><i>" into the test domain.
bool WriteKeys(const std::string& prefix, int count)
{
    Preferences prefs(kDomain, false);
    bool ok = prefs.IsInitialized();
    for (int i = 0; i < count; ++i) {
        ok = SetInt(prefs, ("Shared/" + prefix + std::to_string(i)).c_str(), i) && ok;
        ok = prefs.SetProfileString((prefix + std::to_string(i)).c_str(), kUser, prefix.c_str()) && ok;
    }
    return ok;
}

// Uses a new object, so the check depends on what the writers left in the file and not on state
// held by one of them.
void ExpectKeys(const std::string& prefix, int count)
{
    Preferences prefs(kDomain, false);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(prefs.GetProfileInt(("Shared/" + prefix + std::to_string(i)).c_str(), kUser, -1), i)
            << prefix << i;
        EXPECT_STREQ(prefs.GetProfileString((prefix + std::to_string(i)).c_str(), kUser, ""), prefix.c_str());
    }
}

constexpr int kKeyCount = 25;

} // namespace

TEST(PreferencesThreads, WritersOnTwoThreadsLoseNoKeys)
{
    kvtest::XdgFolders folders;
    bool first = false;
    bool second = false;
    // Each thread sets its own flag, and the flags are read after the joins, so they need no lock.
    std::thread a([&] { first = WriteKeys("a", kKeyCount); });
    std::thread b([&] { second = WriteKeys("b", kKeyCount); });
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    ExpectKeys("a", kKeyCount);
    ExpectKeys("b", kKeyCount);
}

// fork is safe under ThreadSanitizer here: the children run no threads of their own.
TEST(PreferencesThreads, WritersInTwoProcessesLoseNoKeys)
{
    kvtest::XdgFolders folders;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (const char* prefix : {"first", "second"}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char c;
            // The child has to close its copy of the write end, or its read would never reach end
            // of file and it would wait forever.
            close(go[1]);
            bool started = read(go[0], &c, 1) == 0; // both start when the pipe closes
            // _exit skips destructors and exit handlers, so the child does not tear down the
            // folders object it inherited from the parent.
            _exit(started && WriteKeys(prefix, kKeyCount) ? 0 : 1);
        }
        children.push_back(child);
    }
    close(go[0]);
    // Once the children have closed their copies, this is the last write end. Closing it makes
    // both reads return 0, which lets the writers start together.
    close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ExpectKeys("first", kKeyCount);
    ExpectKeys("second", kKeyCount);
}

TEST_F(PreferencesTest, AValueWrittenByAnotherProcessIsReadAtOnce)
{
    Preferences& reader = prefs;
    // Reading before any child writes gives the reader a chance to remember that the entry is
    // missing, which the later checks would expose.
    EXPECT_STREQ(reader.GetProfileString("Kavelin", kUser, "none"), "none");
    // The first round creates the entry and the second replaces it with a path of equal length, so
    // the file size gives no hint of the change.
    for (const char* path : {"/opt/a/KavelinEngine.bundle", "/opt/b/KavelinEngine.bundle"}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Preferences writer(kDomain, false);
            _exit(writer.SetProfileString("Kavelin", kUser, path) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_STREQ(reader.GetProfileString("Kavelin", kUser, "none"), path);
    }
}

TEST_F(PreferencesTest, BooleansAreStoredAsOneAndZeroAndEntryPathsSplitAtTheFirstSlash)
{
    // Hides the fixture's member and omits the second argument; finding the value in the user's
    // file below shows that the default is the current user.
    Preferences prefs(kDomain);
    EXPECT_TRUE(prefs.GetProfileBool("Restore", kUser, true));
    const bool yes = true, no = false;
    ASSERT_TRUE(prefs.SetProfileBool("Restore", kUser, &yes));
    // The fallback is the opposite of the stored value, so a missing entry cannot pass for a
    // stored one.
    EXPECT_TRUE(prefs.GetProfileBool("Restore", kUser, false));
    EXPECT_EQ(ReadDomainFile()["Restore"].asInt(), 1);
    ASSERT_TRUE(prefs.SetProfileBool("Restore", kUser, &no));
    EXPECT_FALSE(prefs.GetProfileBool("Restore", kUser, true));
    ASSERT_TRUE(prefs.SetProfileBool("Restore", kUser, nullptr));
    EXPECT_TRUE(prefs.GetProfileBool("Restore", kUser, true)) << "removed";
    // Everything after the first slash comes back whole, so repeated calls walk down a path one
    // part at a time. With no slash left, or for null, the result is empty.
    EXPECT_STREQ(Preferences::GetEntryNextPartString("Outer/Inner/Key").c_str(), "Inner/Key");
    EXPECT_TRUE(Preferences::GetEntryNextPartString("Key").IsEmpty());
    EXPECT_TRUE(Preferences::GetEntryNextPartString(nullptr).IsEmpty());
}
