#pragma once
// ptr_<T>: the owning pointer of lists of owned objects (panes that a panel creates and
// must delete). It is move-only, so a std::vector<ptr_<T>> owns its elements: erasing or
// clearing deletes them, and a copy can never delete twice.
//
// Thread roles: one ptr_ is used by one thread at a time [any].

#include <cstddef>
#include <utility>

namespace Zorvanta {

template <class T>
class ptr_ {
public:
    ptr_() noexcept = default;
    ptr_(std::nullptr_t) noexcept {}
    explicit ptr_(T* p) noexcept : m_p(p) {}
    ptr_(ptr_&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ptr_(const ptr_&) = delete;
    ptr_& operator=(const ptr_&) = delete;
    ~ptr_() { delete m_p; }

    // Takes other's pointee and deletes the one held before.
    ptr_& operator=(ptr_&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_p, nullptr));
        return *this;
    }
    // Holds p and deletes the old pointee, unless it is p itself.
    ptr_& operator=(T* p) noexcept
    {
        reset(p);
        return *this;
    }
    void reset(T* p = nullptr) noexcept
    {
        if (p == m_p)
            return;
        T* old = std::exchange(m_p, p);
        delete old;
    }
    // Gives the pointee up without deleting it.
    T* release() noexcept { return std::exchange(m_p, nullptr); }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    operator T*() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

} // namespace Zorvanta
