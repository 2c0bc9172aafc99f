#pragma once
// Intrusive reference counting. Object carries the count and deletes itself when the
// last reference goes; RefCounted is the counting interface that holders reach objects
// through; Ref<T> is the holder that owns exactly one reference.
//
// Thread roles: counting is [any] (atomic; any thread may keep and release). One Ref
// object is used by one thread at a time. Releasing the last reference deletes the
// object, which frees memory: the audio thread must not drop the last reference.

#include "base/Base.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace Zorvanta {

class Object : public Base {
public:
    Object() noexcept = default;
    // A copy is a new object: nobody holds it yet.
    Object(const Object&) noexcept : Base() {}
    Object& operator=(const Object&) noexcept { return *this; }
    // Stops the program when references are still counted.
    ~Object() override;

    // [any] Adds one reference; returns the new count.
    int32_t keepRef() noexcept;
    // [any] Drops one reference; returns the new count. At 0 the object deletes itself.
    // Dropping more than were taken stops the program.
    int32_t releaseRef() noexcept;

    // [any] The current count, for diagnostics and tests.
    int32_t refCount() const noexcept { return numRefs.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> numRefs{0};
};

// What a Ref needs of its target. A class that is both reached through this interface
// and counted by Object answers these with its Object part's keepRef and releaseRef.
class RefCounted {
public:
    virtual ~RefCounted() = default;
    virtual int32_t keepRef() = 0;
    virtual int32_t releaseRef() = 0;
};

// Holds one reference on a T (or null). One pointer wide; pass and store by value.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* p) : m_p(p)
    {
        if (m_p)
            m_p->keepRef();
    }
    Ref(const Ref& other) : Ref(other.m_p) {}
    Ref(Ref&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get()))
    {
    }
    ~Ref()
    {
        if (m_p)
            m_p->releaseRef();
    }

    // The new reference is taken before the old one is dropped, so a holder may move to
    // an object that is alive only through the one it holds now.
    Ref& operator=(T* p)
    {
        if (p == m_p)
            return *this;
        if (p)
            p->keepRef();
        T* old = std::exchange(m_p, p);
        if (old)
            old->releaseRef();
        return *this;
    }
    Ref& operator=(const Ref& other) { return *this = other.m_p; }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref& operator=(const Ref<U>& other)
    {
        return *this = static_cast<T*>(other.get());
    }
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_p, std::exchange(other.m_p, nullptr));
            if (old)
                old->releaseRef();
        }
        return *this;
    }
    Ref& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    operator T*() const noexcept { return m_p; }

private:
    T* m_p = nullptr;
};

} // namespace Zorvanta
