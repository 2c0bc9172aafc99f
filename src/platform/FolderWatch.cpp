/*
 * Runs a watcher thread that sleeps in poll on an inotify descriptor and an eventfd, and merges
 * bursts of events into single callbacks. Start fills in a State completely before it creates the
 * thread; owner and thread each hold a shared pointer to it, so the descriptors close once both
 * have let go. Stop raises the stopping flag, writes to the eventfd to break the wait, and then
 * joins the thread, or detaches it when called on that very thread.
 */
#include "platform/FolderWatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace Zorvanta::platform {

namespace {

// IN_ONLYDIR is an instruction to inotify_add_watch, which then fails for anything but a folder;
// it is not an event.
constexpr uint32_t kWatchMask
    = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_ONLYDIR;

using Clock = std::chrono::steady_clock;

} // namespace

// Shared by the owner and the watcher thread, so that a watch stopped from inside its own
// callback can let the thread finish on its own.
struct FolderWatch::State {
    int inotifyFd = -1;
    int wakeFd = -1;
    Callback callback = nullptr;
    void* context = nullptr;
    std::atomic<bool> stopping {false};
    std::thread thread;

    ~State()
    {
        if (inotifyFd >= 0)
            ::close(inotifyFd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    // Reads every queued event; true when one of them was a change. Sets gone when the
    // watch has ended (the folder was deleted or its file system unmounted).
    bool Drain(bool& gone)
    {
        // Events are read in place, hence the alignment. The size must hold at least one event
        // with the longest possible name, or read would fail.
        alignas(inotify_event) char buffer[4096];
        bool changed = false;
        for (;;) {
            const ssize_t n = ::read(inotifyFd, buffer, sizeof buffer);
            // The descriptor is non-blocking, so an emptied queue ends the loop with an error
            // instead of waiting.
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                return changed;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->mask & IN_IGNORED)
                    gone = true;
                // An overflow means that events were lost, so it has to count as a change.
                if (e->mask & (kWatchMask | IN_Q_OVERFLOW))
                    changed = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

    void Run()
    {
        pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        bool pending = false;
        bool gone = false;
        Clock::time_point first, last;
        while (!stopping.load(std::memory_order_acquire)) {
            int timeout = -1;
            if (pending) {
                // Changes at 0, 60 and 120 ms are reported at 220 ms. If they keep coming every 60
                // ms, the second limit forces a report at 1000 ms.
                const auto due = std::min(last + std::chrono::milliseconds(kQuietMs),
                    first + std::chrono::milliseconds(kLongestDelayMs));
                // Rounding up matters: with 0.4 ms left, truncation would give a timeout of 0 and
                // the loop would spin until the report is due.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
                timeout = left > 0 ? static_cast<int>(left) : 0;
            }
            const int r = ::poll(fds, 2, timeout);
            if (r < 0 && errno != EINTR)
                return;
            if (fds[1].revents || stopping.load(std::memory_order_acquire))
                return;
            if (r > 0 && fds[0].revents) {
                if (Drain(gone)) {
                    last = Clock::now();
                    if (!pending)
                        first = last;
                    pending = true;
                }
                // Nothing more can come from a watch that has ended.
                if (gone || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
                    fds[0].fd = -1;
            }
            // After the watch has ended, a pending change is still reported. From then on poll
            // ignores the negative descriptor, and the thread sleeps until Stop wakes it.
            if (!pending)
                continue;
            const auto now = Clock::now();
            if (now >= last + std::chrono::milliseconds(kQuietMs)
                || now >= first + std::chrono::milliseconds(kLongestDelayMs)) {
                pending = false;
                if (!stopping.load(std::memory_order_acquire))
                    callback(kContentsChanged, context);
            }
        }
    }
};

FolderWatch::FolderWatch() = default;

FolderWatch::~FolderWatch()
{
    Stop();
}

bool FolderWatch::Start(const char* folder, Callback callback, void* context)
{
    Stop();
    if (!folder || !*folder || !callback)
        return false;
    auto state = std::make_shared<State>();
    state->callback = callback;
    state->context = context;
    state->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state->inotifyFd < 0 || ::inotify_add_watch(state->inotifyFd, folder, kWatchMask) < 0)
        return false;
    state->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state->wakeFd < 0)
        return false;
    try {
        state->thread = std::thread([s = state] { s->Run(); });
    } catch (const std::system_error&) {
        // The only remaining reference goes here, and the State destructor closes both
        // descriptors.
        return false;
    }
    m_state = std::move(state);
    return true;
}

void FolderWatch::Stop()
{
    // Moving the pointer out makes IsWatching false at once and a second Stop a no-op.
    std::shared_ptr<State> state = std::move(m_state);
    if (!state)
        return;
    // The flag is raised before the wake-up, so a thread that is busy rather than waiting in poll
    // also finds it at its next check.
    state->stopping.store(true, std::memory_order_release);
    const uint64_t one = 1;
    while (::write(state->wakeFd, &one, sizeof one) < 0 && errno == EINTR) { }
    if (state->thread.get_id() == std::this_thread::get_id())
        state->thread.detach(); // stopped from its own callback: it ends when that returns
    else
        state->thread.join();
}

} // namespace Zorvanta::platform
