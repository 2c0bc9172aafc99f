/*
 * Starts a detached child, looks at its session and its input, and follows it until a signal ends
 * it.
 */
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <string>
#include <unistd.h>

using namespace Zorvanta::platform;

TEST(ChildProcess, ADetachedChildHasASessionOfItsOwnAndNoInputOfOurs)
{
    const pid_t pid = SpawnDetached("/bin/sleep", {"sleep", "30"});
    ASSERT_GT(pid, 0);
    // A session id equal to the process id means the child leads a session of its own.
    EXPECT_EQ(getsid(pid), pid);
    EXPECT_NE(getsid(pid), getsid(0));
    char target[PATH_MAX] = {};
    const std::string fd0 = "/proc/" + std::to_string(pid) + "/fd/0";
    ASSERT_GT(readlink(fd0.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/dev/null");
    int status = 0;
    EXPECT_EQ(PollProcess(pid, &status), ChildState::Running);
    kill(pid, SIGTERM);
    // Death by a signal is reported as 128 plus its number, here 128 + 15 = 143.
    EXPECT_EQ(WaitProcess(pid), 128 + SIGTERM);

    // A relative path is refused, and a program that cannot be started gives -1 too, not a child
    // that fails later.
    EXPECT_EQ(SpawnDetached("relative/program", {"x"}), -1);
    EXPECT_EQ(SpawnDetached("/nonexistent/program", {"x"}), -1);
}
