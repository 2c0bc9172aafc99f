#pragma once
// The one thread per process on which game-controller input runs: device arrival and
// removal, input reports and device timers. It waits in epoll on the descriptors it was
// given (device nodes, an inotify watch, timers) and on an eventfd that carries commands
// from other threads and the stop.
//
// The thread runs while it has users: the first Acquire starts it, the last Release stops
// and joins it. The stop is sticky (a flag the thread reads before and after every wait,
// plus the eventfd that wakes it), so a thread stopped before it ever waited still ends.
//
// Thread roles are given per function: [hid] the HID thread itself; [control] any thread
// but the audio thread (these may block briefly on a lock or, for Call, on the HID thread).
#include "platform/hid/HidConfig.h"

#include <cstdint>
#include <functional>

namespace Zorvanta::platform {

class HidThread {
public:
    // Told on the HID thread when its descriptor is ready.
    class Watcher {
    public:
        // [hid] The epoll event bits (EPOLLIN, EPOLLHUP, EPOLLERR).
        virtual void OnReady(int fd, uint32_t events) = 0;

    protected:
        ~Watcher() = default;
    };

    // [control] Raises the user count; the first user starts the thread.
    static void Acquire();
    // [control] Lowers it; the last user stops the thread and joins it. Commands still
    // waiting are dropped. Called on the HID thread itself, the thread ends once the
    // work under way returns.
    static void Release();

    // [any] For diagnostics and tests.
    static int Users();
    static bool IsRunning();
    // [any] How many threads have been started so far: a second user of a running thread
    // does not change it.
    static uint64_t Starts();
    // [any] True on the HID thread.
    static bool IsCurrent();

    // [control] Runs fn on the HID thread, after what was posted before it; on the HID
    // thread it runs at once. False, and fn dropped, when no thread runs.
    static bool Post(std::function<void()> fn);
    // [control] Runs fn on the HID thread and waits until it has run, at most timeoutMs.
    // False when it did not run (no thread, stopped meanwhile, or the wait timed out).
    static bool Call(std::function<void()> fn, int timeoutMs = hidconfig::kCallTimeoutMs);

    // [hid] Watches fd until Unwatch; its events go to watcher. False when epoll refuses.
    static bool Watch(int fd, Watcher* watcher);
    // [hid] Stops watching fd (before it is closed). Events of fd already taken from this
    // wait are not delivered.
    static void Unwatch(int fd);
};

} // namespace Zorvanta::platform
