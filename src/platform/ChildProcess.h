#pragma once
// Starting another program as a child process and waiting for it. The program is
// started directly with an argument vector (posix_spawn), never through a shell, so no
// character of an argument is interpreted: spaces, quotes, "$" and ";" arrive as written.
// The child gets this process's environment, default signal handling, an empty signal
// mask and none of this process's open files beyond standard input, output and error.
//
// Thread roles: [control]. Waiting never takes a lock; the caller decides how long.

#include <string>
#include <sys/types.h>
#include <vector>

namespace Zorvanta::platform {

// Starts the program at the absolute path program, with args as its argument vector
// (args[0] is the name the program sees as its own). The child's pid, or -1 with errno
// set when it could not be started.
pid_t SpawnProcess(const char* program, const std::vector<std::string>& args);

// The same for a program that runs on its own: it starts a session of its own (so a
// terminal or session ending here does not end it) with standard input from /dev/null.
// Nothing waits for it; a caller that outlives it reaps it with PollProcess or
// WaitProcess.
pid_t SpawnDetached(const char* program, const std::vector<std::string>& args);

// What became of a child.
enum class ChildState {
    Running,
    Exited, // status holds the exit code, or 128 + the signal that ended it
    Lost, // it cannot be waited for (another party reaped it); status is -1
};

// The same with the child's standard output going to a pipe: *outputFd receives the
// read end (non-blocking, closed on exec), which the caller closes. -1 on failure.
pid_t SpawnProcessWithOutput(const char* program, const std::vector<std::string>& args, int* outputFd);

// The absolute path of an executable file called name in a folder of $PATH; empty when
// there is none. A name with a '/' is not searched for.
std::string FindProgram(const char* name);

// Looks once, without waiting, whether the child has ended; an ended child is reaped.
ChildState PollProcess(pid_t pid, int* status);

// Waits until the child has ended and reaps it; its status as PollProcess gives it.
int WaitProcess(pid_t pid);

} // namespace Zorvanta::platform
