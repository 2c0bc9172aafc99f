#pragma once
// plugin::ListenerSet: the counted listeners of one notification, added and removed by
// control threads and told of events by any thread, the audio thread included.
//
// One lock guards the list. Adding and removing take it. Telling the listeners:
//   * on the audio thread the lock is only tried; a busy lock (a control thread adding or
//     removing at that moment) drops this notification and says so, and the caller
//     decides whether to keep it for later. The listeners run while the lock is held, so
//     none is removed (and freed) under them, and nothing is allocated.
//   * on a control thread the lock is taken just long enough to copy the list, and the
//     listeners run after it is given back. A listener may then change knobs or add and
//     remove listeners without any lock of this set being held, so two control threads
//     that notify each other's listeners cannot deadlock here.
//
// Thread roles: Add, Remove and RemoveSame [control]; ForEach and Empty [any].
#include "base/CriticalSection.h"
#include "base/Object.h"
#include "base/RealTime.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace plugin {

template<class D> class ListenerSet {
public:
    ListenerSet() = default;
    ListenerSet(const ListenerSet&) = delete;
    ListenerSet& operator=(const ListenerSet&) = delete;

    // [control] Appends d, keeping a reference; null is ignored.
    void Add(D* d)
    {
        if (!d)
            return;
        Zorvanta::Ref<D> hold(d);
        Zorvanta::CriticalSectionLock lock(mLock);
        mItems.push_back(hold);
    }

    // [control] Drops the first listener that is d or equals it; true when one was.
    bool Remove(D* d)
    {
        return Drop(d, [d](const D& item) { return &item == d || item.equals_to(*d); });
    }

    // [control] Drops the first listener that is the object d; true when one was.
    bool RemoveSame(D* d)
    {
        return Drop(d, [d](const D& item) { return &item == d; });
    }

    // [any] Calls f(listener) for each listener in order. False when the audio thread
    // found the lock busy and nobody was told.
    template<class F> bool ForEach(F&& f)
    {
        if (Zorvanta::IsAudioThread()) {
            if (!mLock.TryEnter())
                return false;
            for (size_t i = 0; i < mItems.size(); ++i)
                f(*mItems[i]);
            mLock.Leave();
            return true;
        }
        std::vector<Zorvanta::Ref<D>> copy;
        {
            Zorvanta::CriticalSectionLock lock(mLock);
            copy = mItems;
        }
        for (const Zorvanta::Ref<D>& d : copy)
            f(*d);
        return true;
    }

    // [any] A snapshot.
    bool Empty() const
    {
        Zorvanta::CriticalSectionLock lock(mLock);
        return mItems.empty();
    }

private:
    template<class Match> bool Drop(D* d, Match&& match)
    {
        if (!d)
            return false;
        Zorvanta::Ref<D> hold(d);
        Zorvanta::Ref<D> dropped; // released after the lock is given back
        {
            Zorvanta::CriticalSectionLock lock(mLock);
            for (auto it = mItems.begin(); it != mItems.end(); ++it) {
                if (match(**it)) {
                    dropped = std::move(*it);
                    mItems.erase(it);
                    break;
                }
            }
        }
        return dropped.get() != nullptr;
    }

    mutable Zorvanta::CriticalSection mLock;
    std::vector<Zorvanta::Ref<D>> mItems;
};

} // namespace plugin
