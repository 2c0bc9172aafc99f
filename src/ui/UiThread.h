#pragma once
// The user-interface thread and the queue through which other threads hand it work.
//
// The UI thread is recorded (in an atomic) when a root pane is attached and with every
// event the window layer delivers. Until then no thread counts as the UI thread. Code on
// any other thread must not touch panes: Pane::InvokeTask and Pane::DeferTask post their
// call to the task queue instead, which each root pane drains on the UI thread at every
// tick, before its timers.
//
// Thread roles as marked.

#include "base/Delegate.h"

#include <cstddef>
#include <thread>

namespace Zorvanta {

namespace UiThread {
// [UI] Records the calling thread as the UI thread.
void Record();
// [any] Records the given thread; a default id forgets the UI thread.
void Set(std::thread::id id);
// [any]
std::thread::id Get();
// [any] True on the recorded UI thread.
bool IsCurrent();
} // namespace UiThread

namespace UiTaskQueue {
// [any] Queues task (taking a reference) to run on the UI thread at the next tick. A null
// task is ignored. When the queue is full the task is released unrun and counted; answers
// whether it was queued.
bool Post(Delegate* task);
// [UI] Runs the tasks queued so far, in the order posted, each released after its call.
// Tasks posted meanwhile wait for the next drain.
void Drain();
// [any] Tasks waiting.
std::size_t Pending();
// [any] Tasks dropped because the queue was full, since the process started.
std::size_t Dropped();
} // namespace UiTaskQueue

} // namespace Zorvanta
