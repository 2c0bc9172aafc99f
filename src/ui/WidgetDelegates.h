#pragma once
// Delegate helpers the widgets share:
//   - ListenerPair: the two-listener multicaster of the notify and range-control
//     listeners, with its combine, exclude and remove rules;
//   - LiveCall and LiveCall1: counted delegates on a member function of a pane that do
//     nothing once the pane is gone, and are equal only to themselves (so stopping one
//     pane's timer never stops another's);
//   - PaneTimer: one periodic action of a pane on its root's timer list.
//
// Thread roles: UI thread only.

#include "base/Delegate.h"
#include "ui/LifeTracked.h"

#include <utility>

namespace Zorvanta {

class Pane;

// L is a listener interface (an AbstractDelegate); Derived forwards L's notifications to
// First() then Second(). The pair holds a reference on each side.
template <class L, class Derived>
class ListenerPair : public L, public Object {
public:
    ListenerPair(L* first, L* second) : mFirst(first), mSecond(second) {}

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    // A pair is equal only to itself: two pairs of the same class hold different sides.
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }

    // a when b is null, b when a is null, else a new pair (a, b).
    static Ref<L> combine(L* a, L* b)
    {
        if (!b)
            return Ref<L>(a);
        if (!a)
            return Ref<L>(b);
        return Ref<L>(new Derived(a, b));
    }

    // l without old: l when old is null; null when l is null or equal to old; a pair
    // removes old from its sides.
    static Ref<L> exclude(L* l, L* old)
    {
        if (!old)
            return Ref<L>(l);
        if (!l || Equal(l, old))
            return {};
        if (auto* pair = dynamic_cast<Derived*>(l))
            return pair->remove(old);
        return Ref<L>(l);
    }

    Ref<L> remove(L* old)
    {
        if (Equal(mSecond, old))
            return mFirst;
        Ref<L> second = exclude(mSecond, old);
        if (second.get() != mSecond.get())
            return combine(mFirst, second);
        if (Equal(mFirst, old))
            return mSecond;
        Ref<L> first = exclude(mFirst, old);
        if (first.get() == mFirst.get())
            return Ref<L>(static_cast<Derived*>(this));
        return combine(first, mSecond);
    }

    L* First() const { return mFirst; }
    L* Second() const { return mSecond; }

private:
    static bool Equal(L* a, L* b) { return a && b && (a == b || a->equals_to(*b)); }

    Ref<L> mFirst;
    Ref<L> mSecond;
};

namespace detail {

template <class Base>
class LiveCallBase : public Base, public Object {
public:
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }

protected:
    explicit LiveCallBase(const LifeTracked& owner) : mAlive(owner.AliveToken()) {}
    bool Alive() const { return mAlive->IsAlive(); }

private:
    Ref<AliveFlag> mAlive;
};

} // namespace detail

// Calls object->method() while the object lives.
template <class T>
class LiveCall : public detail::LiveCallBase<Delegate> {
public:
    using Method = void (T::*)();
    LiveCall(T* object, Method method) : LiveCallBase(*object), mObject(object), mMethod(method) {}
    void operator()() override
    {
        if (Alive()) {
            T* object = mObject;
            (object->*mMethod)();
        }
    }

private:
    T* mObject;
    Method mMethod;
};

// Calls object->method(argument) while the object lives.
template <class T, class A>
class LiveCall1 : public detail::LiveCallBase<Delegate1<A>> {
public:
    using Method = void (T::*)(A);
    LiveCall1(T* object, Method method) : detail::LiveCallBase<Delegate1<A>>(*object), mObject(object), mMethod(method)
    {
    }
    void operator()(A argument) override
    {
        if (this->Alive()) {
            T* object = mObject;
            (object->*mMethod)(std::forward<A>(argument));
        }
    }

private:
    T* mObject;
    Method mMethod;
};

template <class T, class M>
    requires std::is_base_of_v<M, T>
Ref<Delegate> MakeLiveCall(T* object, void (M::*method)())
{
    return Ref<Delegate>(new LiveCall<T>(object, static_cast<void (T::*)()>(method)));
}

template <class T, class M, class A>
    requires std::is_base_of_v<M, T>
Ref<Delegate1<A>> MakeLiveCall(T* object, void (M::*method)(A))
{
    return Ref<Delegate1<A>>(new LiveCall1<T, A>(object, static_cast<void (T::*)(A)>(method)));
}

// One periodic action of a pane (the owner, or the pane that reaches the root for it).
// Start replaces a running period, so the root's list never holds the action twice.
class PaneTimer {
public:
    PaneTimer() = default;
    template <class T, class M>
    PaneTimer(T* owner, void (M::*method)()) : mCall(MakeLiveCall(owner, method))
    {
    }
    PaneTimer(const PaneTimer&) = delete;
    PaneTimer& operator=(const PaneTimer&) = delete;

    // Runs the action every interval milliseconds from now, on host's root.
    void Start(Pane& host, unsigned interval);
    void Stop(Pane& host);
    bool Running() const { return mRunning; }

private:
    Ref<Delegate> mCall;
    bool mRunning = false;
};

// Destroys a pane the caller owns (detaching it) and deletes it; nothing for none.
void DestroyAndDelete(Pane* pane);

} // namespace Zorvanta
