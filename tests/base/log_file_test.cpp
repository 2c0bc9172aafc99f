#include "base/LogFile.h"
#include "base/RealTime.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using Zorvanta::LogFile;

namespace {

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
        log.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(log.fd, 0);
    }

    kvtest::TempDir dir;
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

TEST_F(LogFileTest, PrefixIsTextAndLinesAreCutTo258Characters)
{
    log.prefix = strdup("pre%s%n: ");
    Message(log, "value %d\n", 7);
    std::string longText(400, 'z');
    Message(log, "%s", longText.c_str());
    Message(log, "x");
    {
        Zorvanta::AudioThreadScope audio;
        Message(log, "never on the audio thread");
    }
    log.closeLog();
    EXPECT_EQ(log.fd, -1);
    EXPECT_STREQ(log.prefix, LogFile::szDefTitle);

    std::string text = kvtest::ReadFileBytes(path);
    std::string expected = "pre%s%n: value 7\n" + ("pre%s%n: " + longText).substr(0, 258) + "pre%s%n: x";
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    std::string tail = text.substr(expected.size());
    EXPECT_EQ(tail.rfind("Unloaded at ", 0), 0u) << tail;
    EXPECT_EQ(tail.substr(tail.size() - 2), ".\n");
    EXPECT_EQ(tail.find('\n'), tail.size() - 1); // the date has no line break of its own
}
