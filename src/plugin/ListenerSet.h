#pragma once
// plugin::ListenerSet: the counted listeners of one notification, added and removed by
// control threads and told of events by any thread, the audio thread included.
//
// The listeners sit in a fixed array of kListenersPerSet; one lock guards it. Adding and
// removing take it (an Add past the capacity is refused and traced). Telling the
// listeners allocates nothing on any thread:
//   * on the audio thread the lock is only tried; a busy lock (a control thread adding or
//     removing at that moment) drops this notification and says so, and the caller
//     decides whether to keep it for later. The listeners run while the lock is held, so
//     none is removed (and freed) under them.
//   * on a control thread the lock is taken just long enough to copy the list into a
//     fixed array on the stack (a reference each), and the listeners run after it is
//     given back. A listener may then change knobs or add and remove listeners without
//     any lock of this set being held, so two control threads that notify each other's
//     listeners cannot deadlock here.
//
// Thread roles: Add, Remove and RemoveSame [control]; ForEach and Empty [any].
#include "base/CriticalSection.h"
#include "base/LogFile.h"
#include "base/Object.h"
#include "base/RealTime.h"

#include <cstddef>
#include <utility>

namespace plugin {

// Listeners one notification can have: the editor's pages and the host's records use a few.
inline constexpr size_t kListenersPerSet = 64;

template<class D> class ListenerSet {
public:
    ListenerSet() = default;
    ListenerSet(const ListenerSet&) = delete;
    ListenerSet& operator=(const ListenerSet&) = delete;

    // [control] Appends d, keeping a reference; false for null and when the set is full.
    bool Add(D* d)
    {
        if (!d)
            return false;
        Zorvanta::Ref<D> hold(d);
        {
            Zorvanta::CriticalSectionLock lock(mLock);
            if (mCount < kListenersPerSet) {
                mItems[mCount++] = std::move(hold);
                return true;
            }
        }
        Zorvanta::zv_trace("ListenerSet: full at %zu listeners, one more refused\n", kListenersPerSet);
        return false;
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
            for (size_t i = 0; i < mCount; ++i)
                f(*mItems[i]);
            mLock.Leave();
            return true;
        }
        Zorvanta::Ref<D> copy[kListenersPerSet];
        size_t n = 0;
        {
            Zorvanta::CriticalSectionLock lock(mLock);
            for (; n < mCount; ++n)
                copy[n] = mItems[n];
        }
        for (size_t i = 0; i < n; ++i)
            f(*copy[i]);
        return true;
    }

    // [any] A snapshot.
    bool Empty() const
    {
        Zorvanta::CriticalSectionLock lock(mLock);
        return mCount == 0;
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
            for (size_t i = 0; i < mCount; ++i) {
                if (match(*mItems[i])) {
                    dropped = std::move(mItems[i]);
                    for (size_t j = i + 1; j < mCount; ++j)
                        mItems[j - 1] = std::move(mItems[j]);
                    mItems[--mCount] = nullptr;
                    break;
                }
            }
        }
        return dropped.get() != nullptr;
    }

    mutable Zorvanta::CriticalSection mLock;
    Zorvanta::Ref<D> mItems[kListenersPerSet];
    size_t mCount = 0;
};

} // namespace plugin
