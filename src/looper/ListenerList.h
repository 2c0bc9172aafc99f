#pragma once
// looper::ListenerList: a copy-on-write list of observer pointers (not owned) that the
// audio thread may walk while the editor adds and removes entries.
//
// A walk reads the current snapshot without allocating or waiting. A change builds a new
// snapshot on the changing thread, publishes it, and then waits until no walk that may
// still read the old snapshot is under way before freeing it, so an observer that has
// been removed receives nothing once the removal returns. The one exception is a change
// made from inside a walk on the same thread (an observer removing itself while being
// notified): the old snapshot is then kept until a later change or the list's end, and
// a walk already under way on another thread may still reach the removed entry.
//
// Thread roles: forEach, first, empty and size are [any] and allocate nothing; add,
// removeLast and takeAll are [control] (serialised among themselves by a lock of their
// own, never taken by a walk).

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace looper {

namespace detail {
// How many walks of any list the calling thread is inside.
int& ListenerWalkDepth();
} // namespace detail

template <class T>
class ListenerList {
public:
    ListenerList() = default;
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;
    ~ListenerList()
    {
        delete mCurrent.load();
        for (Snapshot* s : mRetired)
            delete s;
    }

    // Appends; duplicates are kept.
    void add(T* listener)
    {
        std::lock_guard<std::mutex> hold(mWriters);
        auto* next = copyCurrent();
        next->items.push_back(listener);
        publish(next);
    }

    // Removes the last entry of listener; false when there is none.
    bool removeLast(T* listener)
    {
        std::lock_guard<std::mutex> hold(mWriters);
        const Snapshot* now = mCurrent.load();
        if (!now)
            return false;
        for (size_t i = now->items.size(); i-- > 0;) {
            if (now->items[i] == listener) {
                auto* next = copyCurrent();
                next->items.erase(next->items.begin() + static_cast<long>(i));
                publish(next);
                return true;
            }
        }
        return false;
    }

    // Removes every entry equal to listener; true when there was one.
    bool removeAll(T* listener)
    {
        std::lock_guard<std::mutex> hold(mWriters);
        auto* next = copyCurrent();
        const size_t before = next->items.size();
        std::erase(next->items, listener);
        if (next->items.size() == before) {
            delete next;
            return false;
        }
        publish(next);
        return true;
    }

    // Empties the list and returns what it held, in order.
    std::vector<T*> takeAll()
    {
        std::lock_guard<std::mutex> hold(mWriters);
        std::vector<T*> former;
        if (const Snapshot* now = mCurrent.load())
            former = now->items;
        publish(nullptr);
        return former;
    }

    // Calls f with each entry in order.
    template <class F>
    void forEach(F&& f) const
    {
        Walk walk(*this);
        if (walk.snapshot) {
            for (T* item : walk.snapshot->items)
                f(item);
        }
    }

    // Calls f with the first entry, if any; true when there was one.
    template <class F>
    bool withFirst(F&& f) const
    {
        Walk walk(*this);
        if (!walk.snapshot || walk.snapshot->items.empty())
            return false;
        f(walk.snapshot->items.front());
        return true;
    }

    size_t size() const
    {
        Walk walk(*this);
        return walk.snapshot ? walk.snapshot->items.size() : 0;
    }
    bool empty() const { return size() == 0; }

private:
    struct Snapshot {
        std::vector<T*> items;
    };

    // Marks a walk for the writers and for the walking thread.
    struct Walk {
        explicit Walk(const ListenerList& list) : readers(list.mReaders)
        {
            readers.fetch_add(1);
            ++detail::ListenerWalkDepth();
            snapshot = list.mCurrent.load();
        }
        ~Walk()
        {
            --detail::ListenerWalkDepth();
            readers.fetch_sub(1);
        }
        std::atomic<int>& readers;
        const Snapshot* snapshot = nullptr;
    };

    Snapshot* copyCurrent() const
    {
        auto* next = new Snapshot;
        if (const Snapshot* now = mCurrent.load())
            next->items = now->items;
        return next;
    }

    // Called with the writers' lock held.
    void publish(Snapshot* next)
    {
        Snapshot* old = mCurrent.exchange(next);
        if (old)
            mRetired.push_back(old);
        if (detail::ListenerWalkDepth() > 0)
            return; // this thread's own walk may still be reading it
        while (mReaders.load() != 0)
            std::this_thread::yield();
        for (Snapshot* s : mRetired)
            delete s;
        mRetired.clear();
    }

    std::atomic<Snapshot*> mCurrent{nullptr};
    mutable std::atomic<int> mReaders{0};
    std::mutex mWriters;
    std::vector<Snapshot*> mRetired;
};

} // namespace looper
