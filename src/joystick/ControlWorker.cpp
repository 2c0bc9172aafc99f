/*
 * Gathers request bits from other threads and hands them to a handler on one worker thread. Post
 * merges the bits into one word, counts the post and wakes Run, which takes the whole word and
 * then publishes the count it has covered, the value WaitIdle waits for.
 */
#include "joystick/ControlWorker.h"

#include <cerrno>
#include <chrono>

namespace Zuruvove {

ControlWorker::ControlWorker(Handler handler)
    : mHandler(std::move(handler))
{
    sem_init(&mWake, 0, 0);
    mThread = std::thread([this] { Run(); });
}

ControlWorker::~ControlWorker()
{
    Stop();
    sem_destroy(&mWake);
}

void ControlWorker::Post(uint32_t requests)
{
    if (mStopping.load(std::memory_order_acquire))
        return;
    // The bits go in before the count goes up, so a pass that sees the count also finds the bits.
    mRequests.fetch_or(requests, std::memory_order_acq_rel);
    mPosted.fetch_add(1, std::memory_order_acq_rel);
    sem_post(&mWake);
}

void ControlWorker::Stop()
{
    if (mStopping.exchange(true))
        return;
    sem_post(&mWake);
    if (mThread.joinable())
        mThread.join();
}

bool ControlWorker::WaitIdle(int timeoutMs)
{
    const uint64_t target = mPosted.load(std::memory_order_acquire);
    std::unique_lock<std::mutex> lock(mDoneLock);
    return mDoneSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mDone >= target; });
}

void ControlWorker::Run()
{
    for (;;) {
        while (sem_wait(&mWake) != 0 && errno == EINTR) {
        }
        if (mStopping.load(std::memory_order_acquire))
            break;
        // Everything posted so far is covered by this pass.
        const uint64_t posted = mPosted.load(std::memory_order_acquire);
        const uint32_t requests = mRequests.exchange(0, std::memory_order_acq_rel);
        // Posts of 1 and 4 before one pass reach the handler once, as 5; the second wake-up then
        // finds 0 and skips it.
        if (requests)
            mHandler(requests);
        std::lock_guard<std::mutex> lock(mDoneLock);
        if (posted > mDone)
            mDone = posted;
        mDoneSignal.notify_all();
    }
    std::lock_guard<std::mutex> lock(mDoneLock);
    // The largest value meets every WaitIdle target, so waiters return once the thread ends.
    mDone = UINT64_MAX;
    mDoneSignal.notify_all();
}

} // namespace Zuruvove
