#include "ui/TimerActionList.h"

#include <algorithm>

namespace Zorvanta {

namespace {

bool Matches(const Ref<Delegate>& held, Delegate* action)
{
    return held && (held.get() == action || held->equals_to(*action));
}

} // namespace

TimerActionList::~TimerActionList()
{
    std::vector<TimerAction> dropped;
    {
        CriticalSectionLock guard(mLock);
        dropped.swap(mActions);
    }
    // Released unlocked, in case a delegate's destructor reaches back into the list.
}

void TimerActionList::add(Delegate* action, unsigned interval)
{
    if (!action)
        return;
    Ref<Delegate> hold(action);
    CriticalSectionLock guard(mLock);
    const long ms = static_cast<long>(interval);
    mActions.push_back(TimerAction{std::move(hold), ms, ms, mNextSerial++});
}

void TimerActionList::remove(Delegate* action) { removeMatching(action, false); }

void TimerActionList::removeAll(Delegate* action) { removeMatching(action, true); }

void TimerActionList::removeMatching(Delegate* action, bool all)
{
    if (!action)
        return;
    std::vector<Ref<Delegate>> released; // dropped after the lock is left
    CriticalSectionLock guard(mLock);
    std::vector<uint64_t> cancelled;
    for (auto it = mActions.begin(); it != mActions.end();) {
        if (Matches(it->action, action)) {
            cancelled.push_back(it->serial);
            released.push_back(std::move(it->action));
            it = mActions.erase(it);
            if (!all)
                break;
        } else {
            ++it;
        }
    }
    // An action that is due in a tick in progress and not yet called is taken out of
    // that tick too: the one just removed, or, when the list held none, a one-shot
    // action that its tick already took out of the list.
    bool searchDue = all || cancelled.empty();
    for (Batch* batch : mRunning) {
        for (TimerAction& due : batch->due) {
            if (!due.action)
                continue;
            const bool same = std::find(cancelled.begin(), cancelled.end(), due.serial) != cancelled.end();
            if (same || (searchDue && Matches(due.action, action))) {
                released.push_back(std::move(due.action));
                if (!same && !all)
                    searchDue = false;
            }
        }
    }
}

void TimerActionList::elapsed(unsigned ms)
{
    Batch batch;
    {
        CriticalSectionLock guard(mLock);
        for (auto it = mActions.begin(); it != mActions.end();) {
            const long left = it->remaining - static_cast<long>(ms);
            if (left < 1) {
                batch.due.push_back(*it);
                if (it->interval < 1) {
                    it = mActions.erase(it);
                    continue;
                }
                it->remaining = it->interval;
            } else {
                it->remaining = left;
            }
            ++it;
        }
        if (batch.due.empty())
            return;
        mRunning.push_back(&batch);
    }
    // The batch leaves the running list however the tick ends.
    struct Unregister {
        TimerActionList& list;
        Batch& batch;
        ~Unregister()
        {
            CriticalSectionLock guard(list.mLock);
            list.mRunning.erase(std::find(list.mRunning.begin(), list.mRunning.end(), &batch));
        }
    } unregister{*this, batch};
    for (std::size_t i = 0; i < batch.due.size(); ++i) {
        Ref<Delegate> call;
        {
            CriticalSectionLock guard(mLock);
            call = std::move(batch.due[i].action);
        }
        if (call)
            (*call)();
    }
}

std::size_t TimerActionList::size() const
{
    CriticalSectionLock guard(mLock);
    return mActions.size();
}

} // namespace Zorvanta
