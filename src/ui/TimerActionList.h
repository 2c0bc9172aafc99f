#pragma once
// TimerActionList: the timers and deferred tasks of a root pane. Each action is a
// delegate with an interval in milliseconds (0 runs once); elapsed(ms) advances every
// action and runs the due ones. A root pane ticks its list every 10 ms, counting each
// tick as 10 ms whatever time really passed; an overshoot is not carried over.
//
// An action that is removed before its turn in the current tick is not called, so a
// handler may stop another action (or destroy the object it calls) safely.
//
// Thread roles: add, remove, removeAll and elapsed are [any]. The list is locked only
// while it is examined or changed; due delegates run unlocked on the thread that calls
// elapsed, and may add or remove actions, themselves included. An action added during a
// tick is first considered at the next one.

#include "base/CriticalSection.h"
#include "base/Delegate.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zorvanta {

class TimerActionList {
public:
    TimerActionList() = default;
    // Releases every action unrun.
    ~TimerActionList();
    TimerActionList(const TimerActionList&) = delete;
    TimerActionList& operator=(const TimerActionList&) = delete;

    // Appends an action (taking a reference); a null action is ignored. The same
    // delegate may be added more than once.
    void add(Delegate* action, unsigned interval);
    // Removes the first action whose delegate is action or equals_to it; nothing when
    // none matches.
    void remove(Delegate* action);
    // Removes every such action.
    void removeAll(Delegate* action);
    // Advances every action by ms and runs the due ones in the order added.
    void elapsed(unsigned ms);

    // [any] Actions in the list.
    std::size_t size() const;

private:
    struct TimerAction {
        Ref<Delegate> action;
        long interval;
        long remaining;
        uint64_t serial;
    };
    // The due actions of a tick in progress, until each has run.
    struct Batch {
        std::vector<TimerAction> due;
    };

    // Under the lock: removes the first (or every) match from the list and cancels it
    // in the running ticks.
    void removeMatching(Delegate* action, bool all);

    CriticalSection mLock;
    std::vector<TimerAction> mActions;
    std::vector<Batch*> mRunning;
    uint64_t mNextSerial = 1;
};

} // namespace Zorvanta
