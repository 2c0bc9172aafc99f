#pragma once
// Delegate forms of the editor classes: a delegate interface used as a base class of its
// owner (Inner_delegate), delegates held by value as members (BaseMemberDelegate0 and 1),
// and a counted implementation of a listener interface (Object_).
//
// Inner_delegate and the member forms count nothing: they live exactly as long as their
// owner, which must remove them from every event before it dies.
//
// Thread roles: as the owner's.

#include "base/Delegate.h"

namespace Zorvanta {

class Pane;

// D implemented by the class that derives from this; equal only to itself.
template <class D>
class Inner_delegate : public D {
public:
    int32_t keepRef() override { return 0; }
    int32_t releaseRef() override { return 0; }
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }
};

// Calls object->method(); both are filled in by the owner.
template <class T>
class BaseMemberDelegate0 : public Delegate {
public:
    using Method = void (T::*)();
    int32_t keepRef() override { return 0; }
    int32_t releaseRef() override { return 0; }
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }
    void operator()() override
    {
        if (mObject && mMethod)
            (mObject->*mMethod)();
    }

    T* mObject = nullptr;
    Method mMethod = nullptr;
};

// Calls object->method(argument).
template <class T, class A>
class BaseMemberDelegate1 : public Delegate1<A> {
public:
    using Method = void (T::*)(A);
    int32_t keepRef() override { return 0; }
    int32_t releaseRef() override { return 0; }
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }
    void operator()(A argument) override
    {
        if (mObject && mMethod)
            (mObject->*mMethod)(std::forward<A>(argument));
    }

    T* mObject = nullptr;
    Method mMethod = nullptr;
};

// A listener interface I with a real reference count: deleted when the last holder lets
// go.
template <class I>
class Object_ : public I, public Object {
public:
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
};

// True for a pane that is attached to a parent and has its visible flag set.
bool PaneIsVisible(Pane* pane);

} // namespace Zorvanta
