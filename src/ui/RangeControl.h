#pragma once
// The range-control interface shared by sliders and number editors, and the listener
// kind that binders and tooltips attach to any of them.
//
// A change the user makes with the mouse is announced as BeginNotify, one or more
// Notify, EndNotify; a slider's arrow-key step sends Notify alone. Programmatic setters
// (SetValue, SetRange) tell no listener.
//
// Thread roles: UI thread only.

#include "base/Delegate.h"
#include "ui/WidgetDelegates.h"

namespace Zorvanta {

class RangeControlListener;

class RangeControl {
public:
    virtual int GetValue() const = 0;
    virtual void SetValue(int value) = 0;
    virtual void SetRange(int minimum, int maximum) = 0;
    virtual void SetDefaultValue(int value) = 0;
    virtual void AddListener(RangeControlListener* listener) = 0;
    virtual void RemoveListener(RangeControlListener* listener) = 0;

protected:
    ~RangeControl() = default;
};

class RangeControlListener : public AbstractDelegate {
public:
    virtual void BeginNotify(RangeControl* control) = 0;
    virtual void Notify(RangeControl* control) = 0;
    virtual void EndNotify(RangeControl* control) = 0;
};

// Two range-control listeners called one after the other; chains hold any number.
class RangeControlMulticaster : public ListenerPair<RangeControlListener, RangeControlMulticaster> {
public:
    using ListenerPair::ListenerPair;
    void BeginNotify(RangeControl* control) override;
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl* control) override;
};

// The listener reference a range control keeps: null, one listener or a multicaster.
class RangeControlListeners {
public:
    void Add(RangeControlListener* l) { mListener = RangeControlMulticaster::combine(mListener, l); }
    void Remove(RangeControlListener* l) { mListener = RangeControlMulticaster::exclude(mListener, l); }
    RangeControlListener* get() const { return mListener; }
    explicit operator bool() const { return mListener; }
    // Each notification holds the chain, so a listener may remove itself.
    void Begin(RangeControl* c) const
    {
        if (Ref<RangeControlListener> l = mListener)
            l->BeginNotify(c);
    }
    void Notify(RangeControl* c) const
    {
        if (Ref<RangeControlListener> l = mListener)
            l->Notify(c);
    }
    void End(RangeControl* c) const
    {
        if (Ref<RangeControlListener> l = mListener)
            l->EndNotify(c);
    }

private:
    Ref<RangeControlListener> mListener;
};

} // namespace Zorvanta
