/*
 * Remembers which thread is the UI thread and holds the tasks other threads leave for it. Post
 * adds to one shared, bounded list under a lock, and Drain takes the whole list at once and runs
 * it with the lock released.
 */
#include "ui/UiThread.h"

#include "ui/Config.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Zorvanta {

namespace {

std::atomic<std::thread::id> gUiThread{};

struct TaskQueue {
    std::mutex lock;
    std::vector<Ref<Delegate>> tasks;
    std::atomic<std::size_t> dropped{0};
};

TaskQueue& Queue()
{
    static TaskQueue queue;
    return queue;
}

} // namespace

void UiThread::Record() { gUiThread.store(std::this_thread::get_id(), std::memory_order_release); }

void UiThread::Set(std::thread::id id) { gUiThread.store(id, std::memory_order_release); }

std::thread::id UiThread::Get() { return gUiThread.load(std::memory_order_acquire); }

bool UiThread::IsCurrent()
{
    const std::thread::id ui = gUiThread.load(std::memory_order_acquire);
    // The default id means none is recorded, and then the answer is false on every thread.
    return ui != std::thread::id() && ui == std::this_thread::get_id();
}

bool UiTaskQueue::Post(Delegate* task)
{
    if (!task)
        return false;
    Ref<Delegate> hold(task);
    TaskQueue& q = Queue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        // Only waiting tasks count towards the capacity, not the batch that Drain has already
        // taken out.
        if (q.tasks.size() < uiconfig::kUiTaskQueueCapacity) {
            q.tasks.push_back(std::move(hold));
            return true;
        }
    }
    q.dropped.fetch_add(1, std::memory_order_relaxed);
    return false; // released here, outside the lock
}

void UiTaskQueue::Drain()
{
    TaskQueue& q = Queue();
    std::vector<Ref<Delegate>> batch;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        // The swap keeps the lock short and lets a running task call Post, which would otherwise
        // lock the same mutex again.
        batch.swap(q.tasks);
    }
    for (Ref<Delegate>& task : batch) {
        (*task)();
        task = nullptr;
    }
}

std::size_t UiTaskQueue::Pending()
{
    TaskQueue& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    return q.tasks.size();
}

std::size_t UiTaskQueue::Dropped() { return Queue().dropped.load(std::memory_order_relaxed); }

} // namespace Zorvanta
