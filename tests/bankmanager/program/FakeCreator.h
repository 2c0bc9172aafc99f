/*
 * Imitates the bank creator without making any bank files. SetSrcFile, and CreateDB for a rate
 * other than the source's, set the state and queue a job; the worker takes the jobs in order and
 * sends their reports through the callback, with the state back at 0 before the end report. One
 * mutex guards the queue, the hold and stop flags and the list of existing banks, and one
 * condition variable serves all the waits, so changes wake everyone.
 */
#pragma once
// A stand-in for the bank creator: jobs run one at a time on a worker thread of its own and
// report as the real creator does (start, steps, end; idle again before the end of a
// successful job, so the next one may start from inside the report).
#include "bankmanager/program/DozEzi.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

class FakeCreator final : public Zorvanta::IBankCreator {
public:
    FakeCreator() : mWorker([this] { Run(); }) {}
    // Sets mReleased too, since a job held in Step would otherwise block the join for good. Jobs
    // still queued are run before the worker leaves, so the callback and its user must stay valid
    // until this returns.
    ~FakeCreator() override
    {
        {
            std::lock_guard<std::mutex> hold(mLock);
            mStop = true;
            mReleased = true;
        }
        mWake.notify_all();
        mWorker.join();
    }

    // The test's knobs and records.
    int existing[6] = {};
    bool badSource = false;
    bool listFails = false;
    unsigned sourceRate = 0; // the rate whose bank is the source itself
    bool holdAtStep = false; // creations wait in their first step until Release
    int failWith = 0; // a creation's end result (0: made)
    std::vector<unsigned> created;
    std::vector<unsigned> removed;
    std::vector<bool> createdOnWorker;
    std::string src, dst;

    void Release()
    {
        std::lock_guard<std::mutex> hold(mLock);
        mReleased = true;
        mWake.notify_all();
    }
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mWake.wait_for(hold, std::chrono::seconds(10), [&] { return mHeld; });
    }
    bool WaitIdle()
    {
        std::unique_lock<std::mutex> hold(mLock);
        // A job leaves the queue before it runs, so an empty queue alone does not mean the work is
        // done; mBusy covers the rest.
        return mWake.wait_for(hold, std::chrono::seconds(10), [&] { return mJobs.empty() && !mBusy; });
    }

    int SetCallback(Callback callback, void* user) override
    {
        mCallback = callback;
        mUser = user;
        return 0;
    }
    int SetSrcFile(const char* path) override
    {
        src = path ? path : "";
        if (badSource)
            return 7;
        mState = 1;
        Queue([this] {
            Report(1, 2);
            Report(0, 1);
            Report(0, 2);
            mState = 0;
            Report(2, 0);
        });
        return 0;
    }
    int SetDstDir(const char* path) override
    {
        dst = path ? path : "";
        return 0;
    }
    int GetExisting(int* rates, unsigned*) override
    {
        if (listFails)
            return 7;
        std::lock_guard<std::mutex> hold(mLock);
        for (int i = 0; i < 6; ++i)
            rates[i] = existing[i];
        return 0;
    }
    int Prediction(unsigned rate, int, unsigned& megabytes) override
    {
        // 48000 gives 48 and 44100 gives 44, so the size tells which rate was asked for.
        megabytes = rate / 1000;
        return 0;
    }
    int CreateDB(unsigned rate, int, int) override
    {
        {
            std::lock_guard<std::mutex> hold(mLock);
            // True when the call comes from inside a report, since reports run on the worker.
            createdOnWorker.push_back(std::this_thread::get_id() == mWorker.get_id());
        }
        if (rate == sourceRate)
            return 0; // nothing made, still idle
        mState = 2;
        Queue([this, rate] {
            // A report answered with 0 cancels the job: the later steps are skipped, the state
            // goes back to 0 and the end carries 2, with nothing added to existing or created.
            if (Report(1, 3) == 0 || !Step() || Report(0, 1) == 0 || Report(0, 2) == 0) {
                mState = 0;
                Report(2, 2);
                return;
            }
            if (failWith != 0) {
                mState = 0;
                Report(2, failWith);
                return;
            }
            {
                // The bank is listed before the end report, so a handler that calls GetExisting
                // finds it. The lock ends with this block because a handler may call CreateDB,
                // which takes the same non-recursive mutex.
                std::lock_guard<std::mutex> hold(mLock);
                existing[Index(rate)] = 1;
                created.push_back(rate);
            }
            mState = 0;
            Report(2, 0);
        });
        return 0;
    }
    int RemoveDB(unsigned rate, int) override
    {
        std::lock_guard<std::mutex> hold(mLock);
        existing[Index(rate)] = 0;
        removed.push_back(rate);
        return 0;
    }
    int GetState() const override { return mState; }
    bool IsSourceBank(unsigned rate) override { return rate == sourceRate; }

private:
    static int Index(unsigned rate)
    {
        for (int i = 0; i < 6; ++i)
            if (Zorvanta::DozEzi::sSR[i] == rate)
                return i;
        return 0;
    }
    int Report(int code, long value) { return mCallback ? mCallback(code, value, mUser) : 1; }
    // The first step of a held creation waits for Release; true to go on.
    bool Step()
    {
        if (!holdAtStep)
            return true;
        std::unique_lock<std::mutex> hold(mLock);
        mHeld = true;
        mWake.notify_all();
        // mReleased is not set back, so after one Release later held creations pass straight
        // through.
        mWake.wait(hold, [&] { return mReleased; });
        return true;
    }
    void Queue(std::function<void()> job)
    {
        std::lock_guard<std::mutex> hold(mLock);
        mJobs.push_back(std::move(job));
        mWake.notify_all();
    }
    void Run()
    {
        std::unique_lock<std::mutex> hold(mLock);
        for (;;) {
            mWake.wait(hold, [&] { return mStop || !mJobs.empty(); });
            if (mJobs.empty())
                return;
            std::function<void()> job = std::move(mJobs.front());
            mJobs.pop_front();
            mBusy = true;
            // Unlocked while the job runs, since Step and the list update inside it lock mLock
            // themselves.
            hold.unlock();
            job();
            hold.lock();
            mBusy = false;
            mWake.notify_all();
        }
    }

    Callback mCallback = nullptr;
    void* mUser = nullptr;
    std::atomic<int> mState {0};
    std::mutex mLock;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mJobs;
    bool mBusy = false;
    bool mStop = false;
    bool mHeld = false;
    bool mReleased = false;
    // Declared last so that the lock, the queue and the flags exist before Run starts using them
    // on the new thread.
    std::thread mWorker;
};

} // namespace kvtest
