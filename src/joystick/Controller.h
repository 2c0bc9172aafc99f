#pragma once
// Game controllers of the Joystick mode.
//
// Zuruvove::Controller keeps the current state of a controller's controls and fans every
// change out to its listeners as a controller event (Event.h). The device-backed
// controllers derive from it; the front object also keeps one as its record of the last
// accepted state of every control (its event logger).
//
// Zuruvove::ControllerManager keeps the list of attached controllers and tells its
// listeners when one comes or goes. Devices reach it through an IControllerSource (the
// device layer), which calls Attach and Detach from its own thread: game pads from
// /dev/input (HidControllerSource.h) unless SetSourceFactory says otherwise; without a
// source the list changes only through those two calls.
//
// Thread roles: a controller's state and its listener chain are guarded by its own state
// lock. Put and AllNotesOff run on the thread that produces the input (the device thread,
// a control thread) or, during a reset, on the audio thread, which only tries the lock
// and then does nothing (the front object checks TryLockState first). Listeners run on
// the thread that called Put, with the state lock held. The manager's list is guarded by
// its list lock, its two events by its event lock; listeners are called with the event
// lock held (not the list lock) and may call back into the manager.
#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "base/Object.h"
#include "base/String.h"
#include "joystick/Event.h"

#include <memory>
#include <vector>

namespace Zuruvove {

class Controller : public Zorvanta::RefCounted, public Zorvanta::Object {
public:
    using Listener = Zorvanta::Delegate1<const Event&>;

    Controller() = default;
    ~Controller() override = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }

    // [control] Starts delivering input; the base does nothing.
    virtual void Resume() { }
    // [control] Stops delivering input; the base brings every control to rest.
    virtual void Suspend() { AllNotesOff(); }
    // [any] Brings every control that is not at rest back to rest, in this order, each
    // stored and then passed on as its rest event: direction, whammy, tilt, touch, then
    // every pressed button in index order.
    virtual void AllNotesOff();
    // [control]
    virtual Zorvanta::String GetName() const = 0;
    // [control] The base does nothing.
    virtual void Learn() { }

    // [any] Stores the event's value in the state of its type (a button index above 7
    // stores nothing), then calls every listener with it. Types 0 and above 5 change
    // nothing but are still passed on. On the audio thread nothing happens when another
    // thread holds the state lock.
    void Put(const Event& event);

    // [control] The listener chain.
    void AddListener(Listener* listener);
    void RemoveListener(Listener* listener);

    // [any] Try the state lock (recursive); for callers that must know before acting.
    bool TryLockState() const { return mStateLock.TryEnter(); }
    void UnlockState() const { mStateLock.Leave(); }

    // State readers; the caller serialises them against Put (the front object reads its
    // logger under its queue lock).
    bool button(int index) const { return index >= 0 && index < Event::kButtons && mButtons[index] != 0; }
    int direction() const { return mDirection; }
    int tilt() const { return mTilt; }
    int whammy() const { return mWhammy; }
    int touch() const { return mTouch; }

    // True when the event would not change the state (types 0 and above 5 never are).
    bool IsRepeat(const Event& event) const;

protected:
    // Stores without telling anyone; the caller holds the state lock.
    void Store(const Event& event);

    mutable Zorvanta::CriticalSection mStateLock;

private:
    void PutLocked(const Event& event);

    Zorvanta::Event1<const Event&> mEvent;
    unsigned char mButtons[Event::kButtons] = {};
    int mDirection = 0;
    int mTilt = Event::kRestTilt;
    int mWhammy = 0;
    int mTouch = Event::kNoTouch;
};

// The editor's view of the attached controllers.
class IControllerManager {
public:
    using Listener = Zorvanta::Delegate1<Zorvanta::Ref<Controller>>;

    // [control] Adds the listener and calls it once for every attached controller, in
    // list order, on the calling thread; later arrivals are told on the device thread.
    virtual void AddControllerAddedListener(Listener* listener) = 0;
    virtual void RemoveControllerAddedListener(Listener* listener) = 0;
    // [control] Departures, on the device thread.
    virtual void AddControllerRemovedListener(Listener* listener) = 0;
    virtual void RemoveControllerRemovedListener(Listener* listener) = 0;

protected:
    ~IControllerManager() = default;
};

class ControllerManager;

// The device layer that finds game controllers and reports their arrival and removal.
class IControllerSource {
public:
    virtual ~IControllerSource() = default;
    // [control] Starts watching for game pads (usage page 1, usage 5); arrivals and
    // removals go to manager.Attach and manager.Detach from the source's own thread.
    virtual void Open(ControllerManager& manager) = 0;
    // [control] Stops watching; no call reaches the manager after it returns.
    virtual void Close() = 0;
};

using ControllerSourceFactory = std::unique_ptr<IControllerSource> (*)();

class ControllerManager : public IControllerManager {
public:
    ControllerManager() = default;
    ~ControllerManager();
    ControllerManager(const ControllerManager&) = delete;
    ControllerManager& operator=(const ControllerManager&) = delete;

    // [control] Makes the process's controller source, if a factory is set, and opens it.
    void Init();
    // [control] Closes the source and empties the list.
    void DeInit();

    // [control] The factory Init uses from now on (at first the one over /dev/input);
    // null for none.
    static void SetSourceFactory(ControllerSourceFactory factory);

    // [any but audio] A new reference to the controller at that list index, or null past
    // the end.
    Zorvanta::Ref<Controller> GetController(int index) const;
    int GetCount() const;

    // [device] A controller for a device arrived: appended, then the added event.
    void Attach(Zorvanta::Ref<Controller> controller, const void* device);
    // [device] Every record of that device is erased and the removed event told of its
    // controller.
    void Detach(const void* device);

    void AddControllerAddedListener(Listener* listener) override;
    void RemoveControllerAddedListener(Listener* listener) override;
    void AddControllerRemovedListener(Listener* listener) override;
    void RemoveControllerRemovedListener(Listener* listener) override;

private:
    struct JoyInfo {
        Zorvanta::Ref<Controller> controller;
        const void* device;
    };

    mutable Zorvanta::CriticalSection mLock;
    Zorvanta::CriticalSection mEventLock;
    Zorvanta::Event1<Zorvanta::Ref<Controller>> mAdded;
    Zorvanta::Event1<Zorvanta::Ref<Controller>> mRemoved;
    std::vector<JoyInfo> mList;
    std::unique_ptr<IControllerSource> mSource;
};

} // namespace Zuruvove
