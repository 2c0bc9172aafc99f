#pragma once
// Deferred calls: a member-function call with copies of its arguments, packed into a
// parameterless delegate so that it can run later on the UI thread (Pane::DeferTask).
//
// A call made for an object of a LifeTracked class (every Pane) holds the object's alive
// flag and does nothing once the object is gone. For other classes the caller keeps the
// object alive until the call has run.
//
// Thread roles: made on any thread and released on another; counting is atomic [any].
// The call runs on the UI thread.

#include "base/Delegate.h"
#include "ui/LifeTracked.h"

#include <atomic>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Zorvanta {

namespace detail {

// The alive flag of a LifeTracked object, none for other classes.
template <class T>
class AliveCheck {
public:
    explicit AliveCheck(T* object)
    {
        if constexpr (std::is_base_of_v<LifeTracked, T>) {
            if (object)
                mFlag = static_cast<const LifeTracked*>(object)->AliveToken();
        }
    }
    bool Alive() const { return !mFlag || mFlag->IsAlive(); }

private:
    Ref<AliveFlag> mFlag;
};

// What every deferred call shares: an atomic count that starts at 0 and deletes the call
// at 0 again, the object, and the delegate family's default equality.
template <class T>
class DeferredCallBase : public Delegate {
public:
    int32_t keepRef() override { return mRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
    int32_t releaseRef() override
    {
        const int32_t n = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    explicit DeferredCallBase(T* object) : mObject(object), mAlive(object) {}
    bool Alive() const { return mObject && mAlive.Alive(); }

    T* mObject;

private:
    std::atomic<int32_t> mRefs{0};
    AliveCheck<T> mAlive;
};

} // namespace detail

template <class T>
class DeferredVoidCallType : public detail::DeferredCallBase<T> {
public:
    using Method = void (T::*)();
    DeferredVoidCallType(T* object, Method method) : detail::DeferredCallBase<T>(object), mMethod(method) {}
    void operator()() override
    {
        if (this->Alive()) {
            T* object = this->mObject; // a local: GCC 12 with ASan and UBSan misreads this->mObject->*
            (object->*mMethod)();
        }
    }

private:
    Method mMethod;
};

template <class A, class T>
class DeferredCallType : public detail::DeferredCallBase<T> {
public:
    using Method = void (T::*)(A);
    using Stored = std::decay_t<A>;
    DeferredCallType(T* object, Method method, Stored argument)
        : detail::DeferredCallBase<T>(object), mMethod(method), mArgument(std::move(argument))
    {
    }
    void operator()() override
    {
        if (this->Alive()) {
            T* object = this->mObject;
            (object->*mMethod)(mArgument);
        }
    }

private:
    Method mMethod;
    Stored mArgument;
};

template <class A, class B, class T>
class DeferredBinaryCallType : public detail::DeferredCallBase<T> {
public:
    using Method = void (T::*)(A, B);
    using StoredA = std::decay_t<A>;
    using StoredB = std::decay_t<B>;
    DeferredBinaryCallType(T* object, Method method, StoredA a, StoredB b)
        : detail::DeferredCallBase<T>(object), mMethod(method), mA(std::move(a)), mB(std::move(b))
    {
    }
    void operator()() override
    {
        if (this->Alive()) {
            T* object = this->mObject;
            (object->*mMethod)(mA, mB);
        }
    }

private:
    Method mMethod;
    StoredA mA;
    StoredB mB;
};

// Makers. Each returns a new call with a count of 0: the receiver takes the first
// reference. The member function may be declared in a base class M of T.

template <class T, class M>
    requires std::is_base_of_v<M, T>
DeferredVoidCallType<T>* DeferredCall(T* object, void (M::*method)())
{
    return new DeferredVoidCallType<T>(object, static_cast<void (T::*)()>(method));
}

template <class T, class M, class A, class X>
    requires std::is_base_of_v<M, T>
DeferredCallType<A, T>* DeferredCall(T* object, void (M::*method)(A), X&& argument)
{
    return new DeferredCallType<A, T>(object, static_cast<void (T::*)(A)>(method), std::forward<X>(argument));
}

template <class T, class M, class A, class B, class X, class Y>
    requires std::is_base_of_v<M, T>
DeferredBinaryCallType<A, B, T>* DeferredCall(T* object, void (M::*method)(A, B), X&& a, Y&& b)
{
    return new DeferredBinaryCallType<A, B, T>(
        object, static_cast<void (T::*)(A, B)>(method), std::forward<X>(a), std::forward<Y>(b));
}

} // namespace Zorvanta
