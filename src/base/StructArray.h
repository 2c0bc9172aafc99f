#pragma once
// Zorvanta::CStructArray: a growable array of fixed-size records kept in one heap block
// that grows and shrinks in steps of whole records. The bank code keeps its small tables
// in these (loading requests, program lists, region tables, a worker's functions).
//
// Records move by copying their bytes, so every record type is trivially copyable (checked
// at compile time): plain values and raw pointers only, no virtual functions, no std::
// members, no user-written copy operations or destructor. Ownership travels with the
// bytes: a record releases what it owns in Clear(), and Spoil() makes a record forget what
// it owns after its bytes were copied elsewhere. The array calls both on the record's own
// type; StructElem supplies empty ones for records that own nothing.
//
// Thread roles: [control]. An array belongs to one thread at a time; it allocates.

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/Assert.h"

namespace Zorvanta {

// Base of every record kept in a CStructArray. Records hide these with their own.
struct StructElem {
    // Release what the record owns.
    void Clear() { }
    // Forget what the record owns without releasing it (its bytes now live elsewhere).
    void Spoil() { }
};

// The untyped block: element size, growth step, capacity and count. Never touches the
// records' contents beyond moving their bytes.
class StructArrayStorage {
public:
    StructArrayStorage(int elemSize, int step);
    ~StructArrayStorage();
    StructArrayStorage(const StructArrayStorage&) = delete;
    StructArrayStorage& operator=(const StructArrayStorage&) = delete;

    // Sets the count to n. For n > 0 the capacity becomes n rounded up to a whole number
    // of steps, and the block is reallocated only when that capacity changes; n = 0 frees
    // the block. False (count and block as they were) when memory is short or n < 0;
    // shrinking always succeeds.
    bool Realloc(int n);
    // Grows by n and moves the records from index on up by n; the n records at index are
    // left as they were (stale bytes). False, nothing changed, when the array cannot grow.
    bool OpenGap(int index, int n);
    // Moves the records after the run [index, index + n) down over it and shrinks by n.
    void CloseGap(int index, int n);

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    int GetStep() const { return m_step; }
    int GetElementSize() const { return m_elemSize; }
    unsigned char* GetBlock() const { return m_block; }

private:
    int m_elemSize;
    int m_step;
    int m_capacity = 0;
    int m_count = 0;
    unsigned char* m_block = nullptr;
};

template<typename T> class CStructArray {
    static_assert(std::is_base_of_v<StructElem, T>, "records derive from StructElem");
    static_assert(std::is_trivially_copyable_v<T>,
        "records move by their bytes: keep them to plain values and raw pointers");
    static_assert(alignof(T) <= alignof(std::max_align_t), "the block has malloc's alignment");

public:
    // Empty; the block grows in steps of step records (at least 1).
    explicit CStructArray(int step)
        : m_store(static_cast<int>(sizeof(T)), step)
    {
    }
    // Clears every record, then frees the block.
    ~CStructArray() { Clear(); }
    CStructArray(const CStructArray&) = delete;
    CStructArray& operator=(const CStructArray&) = delete;

    // Sets the count to n without clearing records past n; records added are
    // value-initialised. Use Delete to release records. Rules as StructArrayStorage.
    bool Realloc(int n)
    {
        int old = m_store.GetCount();
        if (!m_store.Realloc(n))
            return false;
        for (int i = old; i < n; ++i)
            new (GetData() + i) T();
        return true;
    }

    // Grows by n at index (0 to the count), copies the n consecutive records at src into
    // the gap and spoils the sources: what they owned now belongs to the array's copies.
    // False, nothing changed, when the array cannot grow or the arguments are out of
    // range.
    bool Insert(int index, int n, T* src)
    {
        ZV_SAFE_ASSERT_RETURN(index >= 0 && index <= GetCount() && n >= 0, false);
        ZV_SAFE_ASSERT_RETURN(src != nullptr || n == 0, false);
        if (!m_store.OpenGap(index, n))
            return false;
        for (int i = 0; i < n; ++i) {
            std::memcpy(
                static_cast<void*>(GetData() + index + i), static_cast<const void*>(src + i), sizeof(T));
            src[i].Spoil();
        }
        return true;
    }

    // Clears the n records from index on (a run inside the array), closes the gap and
    // shrinks by n. False, nothing changed, for a run outside the array.
    bool Delete(int index, int n)
    {
        ZV_SAFE_ASSERT_RETURN(index >= 0 && n >= 0 && n <= GetCount() - index, false);
        for (int i = 0; i < n; ++i)
            GetData()[index + i].Clear();
        m_store.CloseGap(index, n);
        return true;
    }

    // Clears every record and frees the block.
    void Clear()
    {
        Delete(0, GetCount());
        m_store.Realloc(0);
    }

    // Clears dst, copies the bytes of src over it and spoils src.
    static void PutElementTo(T* dst, T* src)
    {
        ZV_SAFE_ASSERT_RETURN(dst != nullptr && src != nullptr, );
        if (dst == src)
            return;
        dst->Clear();
        std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T));
        src->Spoil();
    }

    int GetCount() const { return m_store.GetCount(); }
    int GetCapacity() const { return m_store.GetCapacity(); }
    bool IsEmpty() const { return GetCount() == 0; }

    // Null while the array holds no block.
    T* GetData() const { return reinterpret_cast<T*>(m_store.GetBlock()); }
    T& operator[](int i) const
    {
        ZV_ASSERT(i >= 0 && i < GetCount());
        return GetData()[i];
    }
    T* begin() const { return GetData(); }
    T* end() const { return GetData() + GetCount(); }

private:
    StructArrayStorage m_store;
};

namespace nortwick {
// The logger's and update checker's build shares the same array.
using Zorvanta::CStructArray;
using Zorvanta::StructElem;
} // namespace nortwick

} // namespace Zorvanta
