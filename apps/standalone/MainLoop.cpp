/*
 * Waits in poll on the descriptors given to Watch and runs their handlers one after another until
 * one calls Quit. SIGINT and SIGTERM take the same path: the signal handler writes to an eventfd,
 * and that wakes the loop like any other watched descriptor. Watch has to come before Run, which
 * returns at once when there is nothing to wait for.
 */
#include "MainLoop.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace standalone {

void PollLoop::Watch(int fd, std::function<void()> onReady)
{
    if (fd >= 0)
        m_watched.push_back({fd, std::move(onReady)});
}

void PollLoop::Run()
{
    m_quit = false;
    std::vector<pollfd> fds;
    while (!m_quit) {
        // Rebuilt in the order of m_watched, so index i means the same watch in both lists.
        fds.clear();
        for (const Watched& w : m_watched)
            fds.push_back({w.fd, POLLIN, 0});
        if (fds.empty())
            return;
        const int n = poll(fds.data(), fds.size(), -1);
        if (n < 0) {
            // poll is not restarted after a signal handler, even with SA_RESTART; the next round
            // finds the eventfd readable.
            if (errno == EINTR)
                continue;
            std::perror("Kavelin: poll");
            return;
        }
        for (size_t i = 0; i < fds.size() && !m_quit; ++i) {
            if (fds[i].revents & (POLLIN | POLLERR | POLLHUP))
                m_watched[i].onReady();
        }
    }
}

namespace {

std::atomic<int> gSignalFd {-1};
std::atomic<int> gLastSignal {0};

void OnQuitSignal(int signal)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    gLastSignal.store(signal, std::memory_order_relaxed);
    const uint64_t one = 1;
    const int fd = gSignalFd.load(std::memory_order_relaxed);
    if (fd >= 0 && write(fd, &one, sizeof one) < 0) {
        // Nothing can be done here; the loop will not hear of it.
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals()
{
    m_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_fd < 0)
        return;
    // Stored before the handlers are installed, so the first signal already has a descriptor to
    // write to.
    gSignalFd.store(m_fd);
    struct sigaction action {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // The handler is one-shot: a second signal takes the default way.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (m_fd < 0)
        return;
    // The handlers go first and the close comes last, so a later signal finds no closed descriptor
    // to write to.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    gSignalFd.store(-1);
    close(m_fd);
}

int QuitSignals::Acknowledge()
{
    // One read sets the eventfd back to zero, however many signals were written to it.
    uint64_t count = 0;
    if (m_fd >= 0 && read(m_fd, &count, sizeof count) < 0) {
        // Nothing was waiting.
    }
    return gLastSignal.load(std::memory_order_relaxed);
}

} // namespace standalone
