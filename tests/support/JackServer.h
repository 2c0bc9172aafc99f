#pragma once
// A JACK server of the test's own: jackd with its dummy backend, under a name no one else
// uses, started without real-time scheduling and stopped with the object. Only one test's
// server runs at a time on the machine: jackd keeps one registry of servers and shared
// segments for all of them, and servers started side by side by parallel tests refuse
// clients or exit at start. Tests that need it skip, saying why, when it cannot start.
// Needs KAVELIN_JACKD (the jackd found at configure time) and libjack. One per process.
#include <jack/jack.h>

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kvtest {

class JackServer {
public:
    explicit JackServer(int periodFrames = 256, int rate = 48000)
    {
#ifndef KAVELIN_JACKD
        (void)periodFrames;
        (void)rate;
        why = "jackd is not installed";
#else
        if (!TakeTurn())
            return;
        name = "kavelin-test-" + std::to_string(getpid()) + "-" + std::to_string(periodFrames);
        // A long client timeout: on a loaded machine (sanitizer trees, parallel tests) a
        // late cycle must not get our clients thrown out.
        std::vector<std::string> args = {"jackd", "--no-realtime", "-t", "10000", "-n", name, "-d", "dummy", "-r",
            std::to_string(rate), "-p", std::to_string(periodFrames)};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid, KAVELIN_JACKD, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid = -1;
            why = "jackd could not be started";
            return;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            jack_status_t status {};
            if (jack_client_t* probe
                = jack_client_open("probe", JackOptions(JackNoStartServer | JackServerName), &status, name.c_str())) {
                jack_client_close(probe);
                return;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                why = "jackd exited at start";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        why = "jackd did not answer";
#endif
    }

    ~JackServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) != pid; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        // The server is gone: the next test's may start.
        if (turn >= 0)
            close(turn);
    }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool Up() const { return why.empty(); }

    std::string name;
    std::string why;
    pid_t pid = -1;

private:
    // Waits (bounded) for the machine-wide lock that says whose server runs. The lock goes
    // with the descriptor, so a test that dies lets the next one go; close-on-exec keeps it
    // out of the programs the test starts.
    bool TakeTurn()
    {
        turn = open("/tmp/kavelin-test-jackd.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (turn < 0) {
            why = "the JACK test lock /tmp/kavelin-test-jackd.lock cannot be opened";
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (flock(turn, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() >= until) {
                close(turn);
                turn = -1;
                why = "another test's JACK server stayed up for four minutes";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    int turn = -1;
};

} // namespace kvtest
