/*
 * Starts programs with posix_spawn and collects their exit status. The three public start
 * functions go through Spawn, which builds the argument vector and takes its attributes and file
 * actions from a SpawnSetup; failures come back as -1 with errno set. An ended child stays a
 * zombie until PollProcess or WaitProcess reaps it, and both translate the raw status through
 * StatusOf.
 */
#include "platform/ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Zorvanta::platform {

namespace {

// An exit code of 3 gives 3, and a child ended by SIGKILL (9) gives 128 + 9 = 137. A program that
// itself exits with 137 looks the same.
int StatusOf(int raw)
{
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        return 128 + WTERMSIG(raw);
    return -1;
}

class SpawnSetup {
public:
    // outputFd, when not -1, becomes the child's standard output.
    SpawnSetup(bool detached, int outputFd)
    {
        m_ok = posix_spawnattr_init(&m_attr) == 0;
        m_ok = posix_spawn_file_actions_init(&m_actions) == 0 && m_ok;
        if (!m_ok)
            return;
        // The host may block or catch signals on its threads; the child starts clean.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&m_attr, &none);
        posix_spawnattr_setsigdefault(&m_attr, &all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (detached) {
            flags |= POSIX_SPAWN_SETSID;
            m_ok = posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0) == 0;
        }
        posix_spawnattr_setflags(&m_attr, flags);
        // File actions run in the order they were added, so this copy must come before the closing
        // of everything from 3 up, which would take outputFd away. The copy made by dup2 does not
        // inherit close-on-exec.
        if (outputFd >= 0)
            posix_spawn_file_actions_adddup2(&m_actions, outputFd, STDOUT_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        // Audio devices, sockets and bank files of the host stay with the host.
        posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
#endif
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool ok() const
    {
        return m_ok;
    }
    posix_spawnattr_t* attr()
    {
        return &m_attr;
    }
    posix_spawn_file_actions_t* actions()
    {
        return &m_actions;
    }

private:
    posix_spawnattr_t m_attr;
    posix_spawn_file_actions_t m_actions;
    bool m_ok = false;
};

pid_t Spawn(const char* program, const std::vector<std::string>& args, bool detached, int outputFd)
{
    if (!program || program[0] != '/' || args.empty()) {
        errno = EINVAL;
        return -1;
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The vector borrows the strings' buffers, so args must stay unchanged until posix_spawn has
    // returned.
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    SpawnSetup setup(detached, outputFd);
    if (!setup.ok()) {
        errno = ENOMEM;
        return -1;
    }
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program, setup.actions(), setup.attr(), argv.data(), environ);
    // posix_spawn returns its error instead of setting errno, so the code is copied over for the
    // callers.
    if (error != 0) {
        errno = error;
        return -1;
    }
    return pid;
}

} // namespace

pid_t SpawnProcess(const char* program, const std::vector<std::string>& args)
{
    return Spawn(program, args, false, -1);
}

pid_t SpawnDetached(const char* program, const std::vector<std::string>& args)
{
    return Spawn(program, args, true, -1);
}

pid_t SpawnProcessWithOutput(const char* program, const std::vector<std::string>& args, int* outputFd)
{
    if (!outputFd) {
        errno = EINVAL;
        return -1;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = Spawn(program, args, false, fds[1]);
    // Spawn's errno is kept because close may overwrite it. The parent has to drop its write end
    // in either case, or the reader would never see end-of-file after the child exits.
    const int saved = errno;
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        errno = saved;
        return -1;
    }
    // The two pipe ends have separate status flags, so the child's writes still block as a program
    // expects.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    *outputFd = fds[0];
    return pid;
}

std::string FindProgram(const char* name)
{
    if (!name || !*name || std::strchr(name, '/'))
        return std::string();
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        // Empty and relative entries are skipped, which keeps the result absolute, as Spawn
        // demands. "/usr/bin::bin" searches "/usr/bin" alone.
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

ChildState PollProcess(pid_t pid, int* status)
{
    int raw = 0;
    pid_t r;
    do {
        r = waitpid(pid, &raw, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // With WNOHANG, 0 means that the child exists but has not ended; *status is left untouched.
    if (r == 0)
        return ChildState::Running;
    if (r < 0) {
        if (status)
            *status = -1;
        return ChildState::Lost;
    }
    if (status)
        *status = StatusOf(raw);
    return ChildState::Exited;
}

int WaitProcess(pid_t pid)
{
    int raw = 0;
    pid_t r;
    do {
        r = waitpid(pid, &raw, 0);
    } while (r < 0 && errno == EINTR);
    return r == pid ? StatusOf(raw) : -1;
}

} // namespace Zorvanta::platform
