#pragma once
// Call-backs as reference-counted objects. A delegate is a callable with zero, one or two
// arguments; member delegates bind one object and one of its member functions (two made
// separately for the same object and function are equal, so a fresh one removes a
// registered one); a multicast chain calls its delegates in the order added; an event
// owns the head of a chain.
//
// A delegate may add or remove delegates (itself included) while the event is being
// raised. Every delegate that was in the chain when the raise began and has not been
// removed is called; one added during the raise is called in the same raise. Removal
// during a raise only marks the delegate's node removed; the marked nodes are unlinked,
// and their delegates let go of, when the outermost raise ends, so a raise never
// allocates and never reorders. On the audio thread even that waits: whatever a removal
// there leaves behind is unlinked and freed by the next add or remove on the control
// side, so the audio thread never frees memory.
//
// Thread roles: a chain is changed and raised by one thread at a time; the family takes
// no lock. Raising is [any] and allocates and frees nothing, so the audio thread may
// raise. Adding and removing allocate or free one node: [control], except that a delegate
// raised on the audio thread may remove itself or another. A delegate runs on the thread
// that raises the event. The bound object of a member delegate is not counted: an object
// removes its delegates (or drops the events) before it is destroyed.

#include "base/Assert.h"
#include "base/Object.h"
#include "base/RealTime.h"

#include <cstring>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Zorvanta {

// Root of every delegate: the counting interface plus equality.
class AbstractDelegate : public RefCounted {
public:
    // True when this delegate does what other does; by default, when both are of the
    // same class.
    virtual bool equals_to(const AbstractDelegate& other) const { return typeid(*this) == typeid(other); }
};

class Delegate : public AbstractDelegate {
public:
    virtual void operator()() = 0;
};

template <class T>
class Delegate1 : public AbstractDelegate {
public:
    virtual void operator()(T arg) = 0;
};

template <class A, class B, class R = void>
class Delegate2 : public AbstractDelegate {
public:
    virtual R operator()(A a, B b) = 0;
};

namespace detail {

// The list operations shared by the three chain node classes. A node has the members
// a (its delegate), next (the following node) and removed (its delegate left during a
// raise or on the audio thread and waits to be let go of), and, read on the head only,
// the raise depth and whether removed or emptied nodes wait to be unlinked.
struct ChainOps {
    template <class Node>
    static bool isLive(const Node& n)
    {
        return n.a && !n.mRemoved;
    }

    template <class Node, class D>
    static void add(Node& head, D* d)
    {
        if (!d)
            return;
        if (head.mRaiseDepth == 0 && head.mHoles && !IsAudioThread())
            sweep(head);
        // Outside a raise and once swept, the only empty node is the head of an empty
        // chain. During a raise an emptied slot may lie before or behind the delegate
        // being called, so a new delegate always goes into a new last node, where the
        // walk will reach it.
        if (head.mRaiseDepth == 0 && !head.a && !head.next) {
            head.a = d;
            return;
        }
        Node* last = &head;
        while (last->next)
            last = last->next;
        Ref<Node> node(new Node);
        node->a = d;
        last->next = node;
    }

    // Removes the last delegate in call order that is d or equal to it.
    template <class Node, class D>
    static bool remove(Node& head, D* d)
    {
        if (!d)
            return isNull(head);
        Node* found = nullptr;
        for (Node* p = &head; p; p = p->next) {
            if (isLive(*p) && (p->a.get() == d || p->a->equals_to(*d)))
                found = p;
        }
        if (!found)
            return false;
        found->mRemoved = true;
        head.mHoles = true;
        if (head.mRaiseDepth == 0 && !IsAudioThread())
            sweep(head);
        return true;
    }

    template <class Node>
    static bool isNull(const Node& head)
    {
        for (const Node* p = &head; p; p = p->next) {
            if (isLive(*p))
                return false;
        }
        return true;
    }

    // Unlinks the removed and emptied nodes; the head takes its successor's delegate if it
    // lost its own. The chain's references on what goes are dropped only once the list is
    // consistent again, in case a delegate's destructor reaches back into this event.
    template <class Node>
    static void sweep(Node& head)
    {
        head.mHoles = false;
        Ref<Node> gone; // the unlinked nodes, chained through next
        Node* p = &head;
        while (p->next) {
            if (!isLive(*p->next)) {
                Ref<Node> n = p->next;
                p->next = n->next.get();
                n->next = gone;
                gone = n;
            } else {
                p = p->next;
            }
        }
        decltype(head.a) dropped;
        if (head.mRemoved)
            dropped = std::move(head.a);
        head.mRemoved = false;
        if (!head.a && head.next) {
            Ref<Node> n = head.next;
            head.a = std::move(n->a);
            head.next = n->next.get();
            n->next = gone;
            gone = n;
        }
    }

    template <class Node>
    class RaiseScope {
    public:
        explicit RaiseScope(Node& head) noexcept : mHead(head) { ++mHead.mRaiseDepth; }
        ~RaiseScope()
        {
            if (--mHead.mRaiseDepth == 0 && mHead.mHoles && !IsAudioThread())
                sweep(mHead);
        }
        RaiseScope(const RaiseScope&) = delete;
        RaiseScope& operator=(const RaiseScope&) = delete;

    private:
        Node& mHead;
    };

    // Calls every delegate of the chain in order. The node after the one being called is
    // read after the call returns, so delegates appended meanwhile are reached. Each
    // delegate is held while it runs, so one that removes itself stays valid until its
    // call has returned.
    template <class Node, class Call>
    static void raise(Node& head, Call&& call)
    {
        RaiseScope<Node> scope(head);
        Node* p = &head;
        Ref<Node> hold; // nodes after the head; the head belongs to the event
        for (;;) {
            if (isLive(*p)) {
                auto d = p->a;
                call(*d);
            }
            if (!p->next)
                break;
            hold = p->next;
            p = hold;
        }
    }
};

} // namespace detail

// One node of a chain of parameterless delegates; calling the head calls the chain.
class MulticastDelegate : public Delegate, public Object {
public:
    MulticastDelegate() = default;
    MulticastDelegate(const MulticastDelegate&) = delete;
    MulticastDelegate& operator=(const MulticastDelegate&) = delete;

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    // [any] Calls every delegate in order; allocates nothing. An empty chain calls nothing.
    void operator()() override;

    // [control] Appends d (null is ignored); the same delegate may be added twice.
    void add(Delegate* d);
    // [control] Removes the last delegate that is d or equal to d; true when one was.
    bool remove(Delegate* d);
    // [any] True when no node holds a delegate.
    bool null() const;

private:
    friend struct detail::ChainOps;
    Ref<Delegate> a;
    Ref<MulticastDelegate> next;
    bool mRemoved = false;
    int mRaiseDepth = 0;
    bool mHoles = false;
};

// One node of a chain of one-argument delegates.
template <class T>
class MulticastDelegate1 : public Delegate1<T>, public Object {
public:
    MulticastDelegate1() = default;
    MulticastDelegate1(const MulticastDelegate1&) = delete;
    MulticastDelegate1& operator=(const MulticastDelegate1&) = delete;

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    // [any] Calls every delegate in order, each with its own copy of a by-value argument;
    // allocates nothing. Calling an empty chain stops the program.
    void operator()(T arg) override
    {
        const MulticastDelegate1* p = this;
        if (!p->next)
            ZV_ASSERT(p->a);
        detail::ChainOps::raise(*this, [&](Delegate1<T>& d) { d(arg); });
    }

    // [control]
    void add(Ref<Delegate1<T>> d) { detail::ChainOps::add(*this, d.get()); }
    // [control]
    bool remove(Ref<Delegate1<T>> d) { return detail::ChainOps::remove(*this, d.get()); }
    // [any]
    bool null() const { return detail::ChainOps::isNull(*this); }

private:
    friend struct detail::ChainOps;
    Ref<Delegate1<T>> a;
    Ref<MulticastDelegate1> next;
    bool mRemoved = false;
    int mRaiseDepth = 0;
    bool mHoles = false;
};

// One node of a chain of two-argument delegates. With a result type, calling the chain
// answers the result of the last delegate called (earlier results are not combined).
template <class A, class B, class R = void>
class MulticastDelegate2 : public Delegate2<A, B, R>, public Object {
public:
    MulticastDelegate2() = default;
    MulticastDelegate2(const MulticastDelegate2&) = delete;
    MulticastDelegate2& operator=(const MulticastDelegate2&) = delete;

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    // [any] Calls every delegate in order; allocates nothing. An empty chain answers R().
    R operator()(A x, B y) override
    {
        if constexpr (std::is_void_v<R>) {
            detail::ChainOps::raise(*this, [&](Delegate2<A, B, R>& d) { d(x, y); });
        } else {
            R result{};
            detail::ChainOps::raise(*this, [&](Delegate2<A, B, R>& d) { result = d(x, y); });
            return result;
        }
    }

    // [control]
    void add(Ref<Delegate2<A, B, R>> d) { detail::ChainOps::add(*this, d.get()); }
    // [control]
    bool remove(Ref<Delegate2<A, B, R>> d) { return detail::ChainOps::remove(*this, d.get()); }
    // [any]
    bool null() const { return detail::ChainOps::isNull(*this); }

private:
    friend struct detail::ChainOps;
    Ref<Delegate2<A, B, R>> a;
    Ref<MulticastDelegate2> next;
    bool mRemoved = false;
    int mRaiseDepth = 0;
    bool mHoles = false;
};

// Member delegates. Equal when of the same class with the same object and member function.

template <class K>
class MemberDelegateT : public Delegate, public Object {
public:
    using Function = void (K::*)();
    MemberDelegateT(K* object, Function function) : mObject(object), mFunction(function) {}

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    bool equals_to(const AbstractDelegate& other) const override
    {
        if (typeid(*this) != typeid(other))
            return false;
        const auto& o = static_cast<const MemberDelegateT&>(other);
        return mObject == o.mObject && mFunction == o.mFunction;
    }
    // Touches nothing of the delegate after the target returns: the target may have
    // dropped the last reference on it.
    void operator()() override { (mObject->*mFunction)(); }

private:
    K* mObject;
    Function mFunction;
};

template <class T, class K>
class MemberDelegate1T : public Delegate1<T>, public Object {
public:
    using Function = void (K::*)(T);
    MemberDelegate1T(K* object, Function function) : mObject(object), mFunction(function) {}

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    bool equals_to(const AbstractDelegate& other) const override
    {
        if (typeid(*this) != typeid(other))
            return false;
        const auto& o = static_cast<const MemberDelegate1T&>(other);
        return mObject == o.mObject && mFunction == o.mFunction;
    }
    void operator()(T arg) override { (mObject->*mFunction)(std::forward<T>(arg)); }

private:
    K* mObject;
    Function mFunction;
};

// Holds a member function taking one argument and calls it on a given object.
template <class R, class K, class T>
class MemberFunction1 {
public:
    using Function = R (K::*)(T);
    explicit MemberFunction1(Function function) : mFunction(function) {}
    R operator()(K* object, T arg) const { return (object->*mFunction)(std::forward<T>(arg)); }

private:
    Function mFunction;
};

template <class T, class K>
class XDelegate1T : public Delegate1<T>, public Object {
public:
    using Adaptor = MemberFunction1<void, K, T>;
    XDelegate1T(K* object, Adaptor adaptor) : mAdaptor(adaptor), mObject(object) {}

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    // Equal when the stored adaptor and object are the same bit for bit.
    bool equals_to(const AbstractDelegate& other) const override
    {
        if (typeid(*this) != typeid(other))
            return false;
        const auto& o = static_cast<const XDelegate1T&>(other);
        return std::memcmp(&mAdaptor, &o.mAdaptor, sizeof mAdaptor) == 0 && mObject == o.mObject;
    }
    void operator()(T arg) override { mAdaptor(mObject, std::forward<T>(arg)); }

private:
    Adaptor mAdaptor;
    K* mObject;
};

template <class A, class B, class R, class K>
class __MemberDelegate2 : public Delegate2<A, B, R>, public Object {
public:
    using Function = R (K::*)(A, B);
    __MemberDelegate2(K* object, Function function) : mObject(object), mFunction(function) {}

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    bool equals_to(const AbstractDelegate& other) const override
    {
        if (typeid(*this) != typeid(other))
            return false;
        const auto& o = static_cast<const __MemberDelegate2&>(other);
        return mObject == o.mObject && mFunction == o.mFunction;
    }
    R operator()(A x, B y) override { return (mObject->*mFunction)(std::forward<A>(x), std::forward<B>(y)); }

private:
    K* mObject;
    Function mFunction;
};

// Makers. Each returns a holder with the first reference on a new delegate, or an empty
// holder when the object or the member function is null. The member function may be
// declared in a base class M of the object's class K; the delegate is made over K.

template <class K, class M>
    requires std::is_base_of_v<M, K>
Ref<Delegate> MemberDelegate(K* object, void (M::*function)())
{
    if (!object || !function)
        return {};
    return Ref<Delegate>(new MemberDelegateT<K>(object, static_cast<void (K::*)()>(function)));
}

template <class K, class M, class T>
    requires std::is_base_of_v<M, K>
Ref<Delegate1<T>> MemberDelegate(K* object, void (M::*function)(T))
{
    if (!object || !function)
        return {};
    using Adaptor = typename XDelegate1T<T, K>::Adaptor;
    return Ref<Delegate1<T>>(new XDelegate1T<T, K>(object, Adaptor(static_cast<void (K::*)(T)>(function))));
}

template <class K, class M, class T>
    requires std::is_base_of_v<M, K>
Ref<MemberDelegate1T<T, K>> MemberDelegate1(K* object, void (M::*function)(T))
{
    if (!object || !function)
        return {};
    return Ref<MemberDelegate1T<T, K>>(new MemberDelegate1T<T, K>(object, static_cast<void (K::*)(T)>(function)));
}

template <class K, class M, class A, class B, class R>
    requires std::is_base_of_v<M, K>
Ref<Delegate2<A, B, R>> makeDelegate(K* object, R (M::*function)(A, B))
{
    if (!object || !function)
        return {};
    return Ref<Delegate2<A, B, R>>(
        new __MemberDelegate2<A, B, R, K>(object, static_cast<R (K::*)(A, B)>(function)));
}

// Events. Not copyable: an event owns its chain.

// A parameterless event. Its chain is counted, and a raise holds it: an event destroyed
// by one of its own delegates stays valid until that raise ends.
class Event {
public:
    // [control] Allocates the head of the chain.
    Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // [control]
    void Add(Ref<Delegate> d) { mHead->add(d); }
    // [control] Makes a member delegate and adds it.
    template <class K, class M>
        requires std::is_base_of_v<M, K>
    void Add(K* object, void (M::*function)())
    {
        Add(MemberDelegate(object, function));
    }
    // [control] Removes one equal delegate; true when one was removed.
    bool Remove(Ref<Delegate> d) { return mHead->remove(d); }
    // [any]
    bool null() const { return mHead->null(); }
    // [any] Raises the event; allocates nothing.
    void operator()()
    {
        if (!mHead->null())
            (*mHead)();
    }

private:
    Ref<MulticastDelegate> mHead;
};

// A one-argument event. It holds the head of its chain by value: it must outlive every
// raise of it.
template <class T>
class Event1 {
public:
    Event1() = default;
    Event1(const Event1&) = delete;
    Event1& operator=(const Event1&) = delete;

    // [control] Holds d for the duration of the call, so a delegate nobody counted yet
    // ends with the chain's reference only.
    void Add(Delegate1<T>* d)
    {
        Ref<Delegate1<T>> hold(d);
        mHead.add(hold);
    }
    // [control] Removes one equal delegate. A delegate held by nobody else is deleted
    // when this returns.
    void Remove(Delegate1<T>* d)
    {
        Ref<Delegate1<T>> hold(d);
        mHead.remove(hold);
    }
    // [any]
    bool null() const { return mHead.null(); }
    // [any] Raises the event; allocates nothing.
    void operator()(T arg)
    {
        if (!mHead.null())
            mHead(std::forward<T>(arg));
    }

private:
    MulticastDelegate1<T> mHead;
};

// A two-argument event; like Event1, it holds the head of its chain by value. An event
// with a result answers R() (false for bool) when no delegate is registered, else the
// result of the last delegate called.
template <class A, class B, class R = void>
class Event2 {
public:
    Event2() = default;
    Event2(const Event2&) = delete;
    Event2& operator=(const Event2&) = delete;

    // [control]
    void Add(Ref<Delegate2<A, B, R>> d) { mHead.add(d); }
    // [control]
    void Remove(Ref<Delegate2<A, B, R>> d) { mHead.remove(d); }
    // [any]
    bool null() const { return mHead.null(); }
    // [any] Raises the event; allocates nothing.
    R operator()(A x, B y)
    {
        if (mHead.null())
            return R();
        return mHead(std::forward<A>(x), std::forward<B>(y));
    }

private:
    MulticastDelegate2<A, B, R> mHead;
};

} // namespace Zorvanta
