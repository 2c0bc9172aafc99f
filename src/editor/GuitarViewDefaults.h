#pragma once
// The programs the editor's defaults menu starts: xdg-open for the manual and the
// folders, and the update checker's worker.
//
// Both are started directly with an argument vector (posix_spawn, never a shell), so a
// path with blanks, quotes, "$()" or back-quotes reaches the program as it is. Nothing
// waits for them on the UI thread: the worker talks to a server that may never answer,
// and the editor (and the host with it) must keep drawing. The editor's timer calls
// Poll, which reaps what ended and reports a failure as "FAILED: " followed by the
// command and its argument on standard error. While the worker runs, no second one is
// started. Real children still running when their editor goes are watched on by the next
// editor of the process (a host opens and closes its editor many times).
//
// Thread roles: [ui].
#include "platform/ChildProcess.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace Zorvanta {

// How programs are started and watched; tests put their own in.
class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;
    // The child's pid, or -1 when it could not be started. detached: a program that
    // runs on its own (a session of its own, no terminal input).
    virtual pid_t Start(const std::string& program, const std::vector<std::string>& args, bool detached) = 0;
    // Looks once without waiting; an ended child is reaped.
    virtual platform::ChildState Poll(pid_t pid, int* status) = 0;
    // The program called name on the PATH; empty when there is none.
    virtual std::string Find(const char* name) = 0;
};

// platform::SpawnProcess or SpawnDetached, PollProcess and FindProgram.
class SpawnDesktopLauncher final : public DesktopLauncher {
public:
    pid_t Start(const std::string& program, const std::vector<std::string>& args, bool detached) override;
    platform::ChildState Poll(pid_t pid, int* status) override;
    std::string Find(const char* name) override;
};

class LaunchedPrograms {
public:
    LaunchedPrograms() = default;
    ~LaunchedPrograms();
    LaunchedPrograms(const LaunchedPrograms&) = delete;
    LaunchedPrograms& operator=(const LaunchedPrograms&) = delete;

    // Null: a SpawnDesktopLauncher of its own.
    void SetLauncher(DesktopLauncher* launcher) { mLauncher = launcher; }
    // xdg-open with path as its one argument. False when it could not be started.
    bool Open(const std::string& path);
    // The worker with no arguments; nothing while one still runs (answers true).
    bool RunWorker(const std::string& path);
    // Reaps the children that ended; failures are reported.
    void Poll();
    // Also a worker left by an editor that went.
    bool WorkerRunning() const;
    // Ours and, with the real launcher, those left by editors that went.
    int Running() const;

private:
    struct Child {
        pid_t pid;
        std::string report; // the command and its argument
    };
    DesktopLauncher& launcher();
    pid_t start(const std::string& program, const std::vector<std::string>& args, bool detached, std::string report);

    DesktopLauncher* mLauncher = nullptr;
    SpawnDesktopLauncher mSpawn;
    std::vector<Child> mChildren;
    pid_t mWorker = -1;
};

// The Extras folder for a module folder (the folder that holds the editor's bundle):
// its parent, then "Extras/"; the module folder itself when it has no parent. A trailing
// '/' of the module folder does not count as its parent's separator.
std::string ExtrasFolder(const std::string& moduleFolder);
// folder, a '/' when it does not end with one, then name.
std::string JoinPath(const std::string& folder, const char* name);

} // namespace Zorvanta
