#pragma once
// A control-side thread for the work the audio thread must not do itself (I/O, opening
// and closing devices): a request is a set of bits posted from any thread without waiting
// (an atomic or and a semaphore post), and the thread runs the owner's handler with the
// bits gathered since its last pass.
//
// Thread roles: Post [any], never waits or allocates; construction, Stop and WaitIdle
// [control]; the handler runs on the worker's own thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <semaphore.h>
#include <thread>

namespace Zuruvove {

class ControlWorker {
public:
    using Handler = std::function<void(uint32_t requests)>;

    explicit ControlWorker(Handler handler);
    ~ControlWorker();
    ControlWorker(const ControlWorker&) = delete;
    ControlWorker& operator=(const ControlWorker&) = delete;

    // [any] Asks for a pass with these bits.
    void Post(uint32_t requests);
    // [control] Waits until every request posted before the call has been handled, or
    // until the timeout; true when idle.
    bool WaitIdle(int timeoutMs = 5000);
    // [control] Ends the thread after its current pass; later posts are dropped.
    void Stop();

private:
    void Run();

    Handler mHandler;
    sem_t mWake;
    std::atomic<uint32_t> mRequests {0};
    std::atomic<uint64_t> mPosted {0};
    std::atomic<bool> mStopping {false};
    std::mutex mDoneLock;
    std::condition_variable mDoneSignal;
    uint64_t mDone = 0;
    std::thread mThread;
};

} // namespace Zuruvove
