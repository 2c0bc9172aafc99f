#pragma once
// Zorvanta::CircularBuffer<T>: a ring of fixed capacity. The storage is allocated once, by
// the constructor; writes and reads wrap from the end of the storage to its start, and a
// write to a full ring is refused rather than growing it.
//
// Thread roles: construction and destruction [control]; everything else [any] but not
// thread-safe: the owner guards the ring (the Joystick mode's queue lock, for one).
#include <cstddef>
#include <memory>

namespace Zorvanta {

template <class T>
class CircularBuffer {
public:
    // [control] Room for capacity elements (at least one).
    explicit CircularBuffer(size_t capacity)
        : mCapacity(capacity ? capacity : 1)
        , mStorage(new T[mCapacity])
        , mBegin(mStorage.get())
        , mEnd(mBegin + mCapacity)
        , mRead(mBegin)
        , mWrite(mBegin)
    {
    }
    CircularBuffer(const CircularBuffer&) = delete;
    CircularBuffer& operator=(const CircularBuffer&) = delete;

    size_t capacity() const { return mCapacity; }
    size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    bool full() const { return mCount == mCapacity; }

    // Appends a copy; false (nothing written) when the ring is full.
    bool put(const T& value)
    {
        if (full())
            return false;
        *mWrite = value;
        if (++mWrite == mEnd)
            mWrite = mBegin;
        ++mCount;
        return true;
    }

    // Takes the oldest element; false when the ring is empty.
    bool get(T& value)
    {
        if (empty())
            return false;
        value = *mRead;
        if (++mRead == mEnd)
            mRead = mBegin;
        --mCount;
        return true;
    }

    // The i-th oldest element, i below size().
    const T& peek(size_t i) const
    {
        const size_t offset = static_cast<size_t>(mRead - mBegin) + i;
        return mBegin[offset < mCapacity ? offset : offset - mCapacity];
    }

    void clear()
    {
        mRead = mWrite = mBegin;
        mCount = 0;
    }

private:
    size_t mCapacity;
    std::unique_ptr<T[]> mStorage;
    T* mBegin;
    T* mEnd;
    T* mRead;
    T* mWrite;
    size_t mCount = 0;
};

} // namespace Zorvanta
