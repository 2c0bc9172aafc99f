/*
 * Checks how LogFile writes, cuts, drops and opens its output, and where zv_trace sends a line.
 * The tests on a fixture put an already open descriptor into the log and compare the bytes of the
 * file, while the openLog tests let the log make its own file in folders that temporary
 * environment settings point at. A descriptor of -1 stands for a log that is not open, and closing
 * a log puts both the descriptor and the prefix back to their defaults.
 */
#include "base/LogFile.h"
#include "base/RealTime.h"

#include "TempDir.h"
#include "XdgFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using Zorvanta::LogFile;

namespace {

// The attribute makes the compiler check the arguments against the format, which is parameter 2
// with its values starting at parameter 3.
void Message(LogFile& log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Message(LogFile& log, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    log.messageV(format, args);
    va_end(args);
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Setting the descriptor directly keeps openLog, with its folder and flag rules, out of
        // these tests.
        log.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(log.fd, 0);
    }

    kvtest::TempDir dir;
    // Must stay below dir, because members are initialised in the order of declaration and this
    // one asks dir for a name.
    std::string path = dir.file("trace.log");
    LogFile log;
};

} // namespace

TEST(LogFile, LinesAreDroppedWhileNoLogIsOpen)
{
    LogFile log;
    EXPECT_EQ(log.fd, -1);
    EXPECT_STREQ(log.prefix, LogFile::szDefTitle);
    Message(log, "dropped %d\n", 1);
    Zorvanta::IOLog("dropped %s\n", "too");
    Zorvanta::IOLog1(true, "and %s\n", "this");
    log.closeLog();
    EXPECT_EQ(log.fd, -1);
}

TEST_F(LogFileTest, TracesReachStandardErrorOnlyWhenKavelinTraceAsksAndTheTraceLogOtherwise)
{
    struct Case {
        const char* value; // null: unset
        bool onStandardError;
    };
    // An empty value and "0" count as off, just like an unset variable.
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    kvtest::XdgFolders environment;
    environment.Set("KAVELIN_TRACE", ""); // put back afterwards
    // The global log borrows the fixture's descriptor, so it has to go back to -1 before the
    // fixture ends.
    Zorvanta::__zv_glog.fd = log.fd;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("KAVELIN_TRACE", c.value, 1);
        else
            unsetenv("KAVELIN_TRACE");
        // Each case starts with an empty file. The file is not in append mode, so without the seek
        // the next write would land at the old offset and leave zero bytes in front.
        ASSERT_EQ(::ftruncate(log.fd, 0), 0);
        ::lseek(log.fd, 0, SEEK_SET);
        EXPECT_EQ(Zorvanta::TraceToStandardError(), c.onStandardError);
        ::testing::internal::CaptureStderr();
        Zorvanta::zv_trace("SetCurrentProcessLevel: cpl = %d\n", 1);
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string logged = kvtest::ReadFileBytes(path);
        const std::string line = "SetCurrentProcessLevel: cpl = 1\n";
        EXPECT_EQ(err, c.onStandardError ? line : "");
        EXPECT_EQ(logged, c.onStandardError ? "" : line) << "quiet traces go to the open trace log";
    }
    Zorvanta::__zv_glog.fd = -1;
    // Without a trace log a quiet trace is dropped.
    unsetenv("KAVELIN_TRACE");
    ::testing::internal::CaptureStderr();
    Zorvanta::zv_trace("dropped\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogFileTest, PrefixIsTextAndLinesAreCutTo258Characters)
{
    // The percent marks would be read as conversions if the prefix were joined to the format
    // instead of being written as text.
    log.prefix = strdup("pre%s%n: ");
    Message(log, "value %d\n", 7);
    std::string longText(400, 'z');
    Message(log, "%s", longText.c_str());
    Message(log, "x");
    {
        // The inner block ends the audio scope before closeLog, whose closing line has to reach
        // the file.
        Zorvanta::AudioThreadScope audio;
        Message(log, "never on the audio thread");
    }
    log.closeLog();
    EXPECT_EQ(log.fd, -1);
    EXPECT_STREQ(log.prefix, LogFile::szDefTitle);

    std::string text = kvtest::ReadFileBytes(path);
    // The prefix takes 9 characters, so 249 of the 400 letters remain. The cut line gets no line
    // break, and the next prefix follows directly.
    std::string expected = "pre%s%n: value 7\n" + ("pre%s%n: " + longText).substr(0, 258) + "pre%s%n: x";
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    std::string tail = text.substr(expected.size());
    EXPECT_EQ(tail.rfind("Unloaded at ", 0), 0u) << tail;
    EXPECT_EQ(tail.substr(tail.size() - 2), ".\n");
    EXPECT_EQ(tail.find('\n'), tail.size() - 1); // the date has no line break of its own
}

namespace {

void Print(LogFile& log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Print(LogFile& log, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    log.printV(format, args);
    va_end(args);
}

// The runtime folder pointed at a folder of the test's own.
struct RuntimeFolder {
    kvtest::XdgFolders env; // puts the environment back
    kvtest::TempDir dir;
    RuntimeFolder()
    {
        ::chmod(dir.path().c_str(), 0700);
        env.Set("XDG_RUNTIME_DIR", dir.path());
    }
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Contents(const std::string& path)
{
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

} // namespace

TEST(TraceLogOpen, TheRuntimeFolderTakesThePrivateLogAndAPlantedLinkIsRefused)
{
    RuntimeFolder runtime;
    LogFile log;
    ASSERT_TRUE(log.openLog("T: ", "trace.log", LogFile::kFile | LogFile::kRuntimeFolder, nullptr));
    Print(log, "%s %d\n", "value", 7);
    Message(log, "line\n");
    log.closeLog();
    const std::string path = runtime.dir.file("trace.log");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = Contents(path);
    // printV writes without the prefix and messageV with it: 8 characters of "value 7" and its
    // line break, then 6 of the titled line.
    EXPECT_EQ(text.compare(0, 14, "value 7\nT: lin"), 0) << text;

    // Another user's link where the log would go: refused, nothing written through it.
    const std::string victim = runtime.dir.file("victim");
    const std::string planted = runtime.dir.file("planted.log");
    // The target does not exist, so an open that followed the link would create it, which the
    // access check below would notice.
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    LogFile other;
    EXPECT_FALSE(other.openLog(nullptr, "planted.log", LogFile::kFile | LogFile::kRuntimeFolder, nullptr));
    EXPECT_EQ(other.fd, -1);
    EXPECT_NE(::access(victim.c_str(), F_OK), 0);
    EXPECT_FALSE(other.openLog(nullptr, "../escape.log", LogFile::kFile | LogFile::kRuntimeFolder, nullptr));
}

TEST(TraceLogOpen, TheNoLogFlagDoesNothingAndATitleAloneOpensNoFile)
{
    LogFile log;
    // kNoLog wins over kFile, and the title is not taken either.
    EXPECT_FALSE(log.openLog("T", "x.log", LogFile::kNoLog | LogFile::kFile, "/tmp"));
    EXPECT_STREQ(log.prefix, LogFile::szDefTitle);
    // Without kFile the call still succeeds and takes the title, but the descriptor stays at -1.
    EXPECT_TRUE(log.openLog("Title: ", "x.log", 0, "/tmp"));
    EXPECT_STREQ(log.prefix, "Title: ");
    EXPECT_EQ(log.fd, -1);
    log.closeLog();
    // An open runtime folder of someone else is not ours.
    kvtest::TempDir shared;
    ::chmod(shared.path().c_str(), 0777);
    kvtest::XdgFolders env;
    env.Set("TMPDIR", shared.path());
    env.Set("XDG_RUNTIME_DIR", shared.path());
    // Both variables name a folder with mode 0777, so the answer is a subfolder carrying the
    // user's id, created with mode 0700.
    const std::string folder = LogFile::RuntimeFolder();
    EXPECT_EQ(folder, shared.file("kavelin-" + std::to_string(::getuid())));
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
