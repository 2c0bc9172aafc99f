#include "platform/hid/HidThread.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Zorvanta::platform {

namespace {

// The eventfd's mark in epoll; descriptors carry their generation and number instead.
constexpr uint64_t kWakeMark = ~uint64_t {0};

// One run of the thread: its descriptors, commands and watchers. A new run gets a new
// loop, so a thread that was told to end from inside itself can finish with its own.
struct Loop {
    using Watcher = HidThread::Watcher;

    int epollFd = -1;
    int wakeFd = -1;
    std::atomic<bool> stop {false};
    std::mutex commandLock;
    std::deque<std::function<void()>> commands;
    bool accepting = true; // under commandLock

    // HID thread only.
    struct Entry {
        Watcher* watcher;
        uint32_t generation;
    };
    std::unordered_map<int, Entry> watchers;
    uint32_t nextGeneration = 1;

    ~Loop()
    {
        if (epollFd >= 0)
            ::close(epollFd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void Wake()
    {
        const uint64_t one = 1;
        // Only fails when the counter is about to overflow, and then it is readable anyway.
        [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }

    void RunCommands()
    {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(wakeFd, &count, sizeof count);
        std::deque<std::function<void()>> now;
        {
            std::lock_guard lock(commandLock);
            now.swap(commands);
        }
        while (!now.empty() && !stop.load()) {
            std::function<void()> fn = std::move(now.front());
            now.pop_front();
            fn();
        }
    }

    void Run()
    {
        epoll_event ready[hidconfig::kEpollBatch];
        while (!stop.load()) {
            const int n = ::epoll_wait(epollFd, ready, hidconfig::kEpollBatch, -1);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            for (int i = 0; i < n && !stop.load(); ++i) {
                const uint64_t mark = ready[i].data.u64;
                if (mark == kWakeMark) {
                    RunCommands();
                    continue;
                }
                const int fd = static_cast<int>(mark & 0xFFFFFFFFu);
                const auto generation = static_cast<uint32_t>(mark >> 32);
                auto it = watchers.find(fd);
                // A descriptor unwatched (and perhaps reused) since this wait began.
                if (it == watchers.end() || it->second.generation != generation)
                    continue;
                it->second.watcher->OnReady(fd, ready[i].events);
            }
        }
        watchers.clear();
    }
};

struct Shared {
    std::mutex startLock; // around start and stop
    int users = 0;
    std::thread thread;
    std::shared_ptr<Loop> loop; // under startLock; also read by Post under startLock
    std::atomic<uint64_t> starts {0};
};

Shared& TheShared()
{
    // Never destroyed: managers may be torn down during static destruction.
    static auto* shared = new Shared;
    return *shared;
}

thread_local Loop* tCurrentLoop = nullptr;

std::shared_ptr<Loop> CurrentLoop()
{
    Shared& s = TheShared();
    std::lock_guard lock(s.startLock);
    return s.loop;
}

} // namespace

void HidThread::Acquire()
{
    Shared& s = TheShared();
    std::lock_guard lock(s.startLock);
    if (s.users++ > 0)
        return;
    auto loop = std::make_shared<Loop>();
    loop->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    loop->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event wake {};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeMark;
    if (loop->epollFd < 0 || loop->wakeFd < 0 || ::epoll_ctl(loop->epollFd, EPOLL_CTL_ADD, loop->wakeFd, &wake) != 0) {
        // No thread: commands are refused and managers see no devices.
        return;
    }
    s.loop = loop;
    s.starts.fetch_add(1);
    s.thread = std::thread([loop] {
        tCurrentLoop = loop.get();
        loop->Run();
        tCurrentLoop = nullptr;
    });
}

void HidThread::Release()
{
    Shared& s = TheShared();
    std::shared_ptr<Loop> loop;
    std::thread thread;
    {
        std::lock_guard lock(s.startLock);
        if (s.users == 0 || --s.users > 0)
            return;
        loop = std::move(s.loop);
        thread = std::move(s.thread);
    }
    if (!loop)
        return;
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(loop->commandLock);
        loop->accepting = false;
        dropped.swap(loop->commands);
    }
    loop->stop.store(true);
    loop->Wake();
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    // The dropped commands are destroyed here, which tells waiting callers.
}

int HidThread::Users()
{
    Shared& s = TheShared();
    std::lock_guard lock(s.startLock);
    return s.users;
}

bool HidThread::IsRunning()
{
    return CurrentLoop() != nullptr;
}

uint64_t HidThread::Starts()
{
    return TheShared().starts.load();
}

bool HidThread::IsCurrent()
{
    return tCurrentLoop != nullptr;
}

bool HidThread::Post(std::function<void()> fn)
{
    if (!fn)
        return false;
    if (tCurrentLoop) {
        fn();
        return true;
    }
    std::shared_ptr<Loop> loop = CurrentLoop();
    if (!loop)
        return false;
    {
        std::lock_guard lock(loop->commandLock);
        if (!loop->accepting)
            return false;
        loop->commands.push_back(std::move(fn));
    }
    loop->Wake();
    return true;
}

namespace {

// Tells a waiting Call whether its command ran, also when the command is dropped unrun.
struct Completion {
    std::mutex lock;
    std::condition_variable changed;
    int state = 0; // 0 waiting, 1 ran, 2 dropped
    void Set(int s)
    {
        std::lock_guard guard(lock);
        if (state == 0)
            state = s;
        changed.notify_all();
    }
};

struct CompletionSignal {
    std::shared_ptr<Completion> completion;
    bool ran = false;
    ~CompletionSignal() { completion->Set(ran ? 1 : 2); }
};

} // namespace

bool HidThread::Call(std::function<void()> fn, int timeoutMs)
{
    if (!fn)
        return false;
    if (tCurrentLoop) {
        fn();
        return true;
    }
    auto completion = std::make_shared<Completion>();
    {
        auto signal = std::make_shared<CompletionSignal>();
        signal->completion = completion;
        if (!Post([signal, fn = std::move(fn)] {
                fn();
                signal->ran = true;
            }))
            return false;
    }
    std::unique_lock lock(completion->lock);
    completion->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return completion->state != 0; });
    return completion->state == 1;
}

bool HidThread::Watch(int fd, Watcher* watcher)
{
    Loop* loop = tCurrentLoop;
    if (!loop || fd < 0 || !watcher)
        return false;
    const uint32_t generation = loop->nextGeneration++;
    epoll_event ev {};
    ev.events = EPOLLIN;
    ev.data.u64 = (static_cast<uint64_t>(generation) << 32) | static_cast<uint32_t>(fd);
    if (::epoll_ctl(loop->epollFd, EPOLL_CTL_ADD, fd, &ev) != 0)
        return false;
    loop->watchers[fd] = {watcher, generation};
    return true;
}

void HidThread::Unwatch(int fd)
{
    Loop* loop = tCurrentLoop;
    if (!loop)
        return;
    if (loop->watchers.erase(fd) > 0)
        ::epoll_ctl(loop->epollFd, EPOLL_CTL_DEL, fd, nullptr);
}

} // namespace Zorvanta::platform
