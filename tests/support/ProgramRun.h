#pragma once
// One run of a program of the build, for tests that watch it from outside: started with an
// argument vector and this process's environment, its standard output and error written
// to files of the test's, waited for with a time limit, signalled, and killed if the test
// ends first.
#include "TempDir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kvtest {

class ProgramRun {
public:
    ProgramRun(const std::string& program, const std::vector<std::string>& args)
    {
        std::vector<std::string> words = {program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramRun()
    {
        if (Running()) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Started() const { return m_pid > 0; }
    bool Running()
    {
        if (m_pid <= 0 || m_ended)
            return false;
        int raw = 0;
        if (wait4(m_pid, &raw, WNOHANG, &m_usage) != m_pid)
            return true;
        End(raw);
        return false;
    }
    void Signal(int signal)
    {
        if (Running())
            kill(m_pid, signal);
    }
    // The exit code (128 + the signal for a program a signal ended), or -1 when it has
    // not ended within seconds (it is killed then) or never started.
    int Wait(int seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (Running()) {
            if (std::chrono::steady_clock::now() > until) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
                m_ended = true;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_ended ? m_status : -1;
    }

    // The peak resident memory of a program that has ended, in kilobytes.
    long PeakResidentKb() const { return m_ended ? m_usage.ru_maxrss : 0; }
    std::string Out() const { return ReadFileBytes(m_out); }
    std::string Err() const { return ReadFileBytes(m_err); }

private:
    void End(int raw)
    {
        m_ended = true;
        m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }

    TempDir m_dir;
    std::string m_out = m_dir.file("stdout");
    std::string m_err = m_dir.file("stderr");
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = -1;
    rusage m_usage {};
};

// A run to its end: the exit code, or -1 after seconds.
inline int RunToEnd(const std::string& program, const std::vector<std::string>& args, std::string* err = nullptr,
    std::string* out = nullptr, int seconds = 120)
{
    ProgramRun run(program, args);
    const int status = run.Wait(seconds);
    if (err)
        *err = run.Err();
    if (out)
        *out = run.Out();
    return status;
}

} // namespace kvtest
