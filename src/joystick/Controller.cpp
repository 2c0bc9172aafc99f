/*
 * Keeps the last value of a controller's controls, passes events on to listeners, and keeps the
 * list of attached controllers. An event goes through Put to Store and then to the listener chain
 * under one hold of the state lock; AllNotesOff sends rest events down the same path. In the
 * manager, Attach and Detach change the list and then raise the matching event. Where both manager
 * locks are needed, the event lock is taken first and the list lock is held only while the list is
 * touched.
 */
#include "joystick/Controller.h"

#include "joystick/HidControllerSource.h"
#include "joystick/RoleLock.h"

#include <atomic>

namespace Zuruvove {

using Zorvanta::CriticalSectionLock;
using Zorvanta::Ref;

bool Controller::IsRepeat(const Event& event) const
{
    switch (event.kind()) {
    case Event::kButton: {
        const int index = event.buttonIndex();
        // Indices past the state keep no state, so they compare as released.
        return button(index) == event.pressed();
    }
    case Event::kDirection:
        return mDirection == event.byte();
    case Event::kWhammy:
        return mWhammy == event.signedByte();
    case Event::kTilt:
        return mTilt == event.byte();
    case Event::kTouch:
        return mTouch == event.byte();
    default:
        return false;
    }
}

void Controller::Store(const Event& event)
{
    switch (event.kind()) {
    case Event::kButton:
        if (event.buttonIndex() < Event::kButtons)
            mButtons[event.buttonIndex()] = event.pressed() ? 1 : 0;
        break;
    case Event::kDirection:
        mDirection = event.byte();
        break;
    case Event::kWhammy:
        mWhammy = event.signedByte();
        break;
    case Event::kTilt:
        mTilt = event.byte();
        break;
    case Event::kTouch:
        mTouch = event.byte();
        break;
    default:
        break;
    }
}

void Controller::PutLocked(const Event& event)
{
    // Stored first, so a listener that reads the state sees the new value.
    Store(event);
    mEvent(event);
}

void Controller::Put(const Event& event)
{
    RoleLock lock(mStateLock);
    if (lock.held())
        PutLocked(event);
}

void Controller::AllNotesOff()
{
    // One hold covers the whole sequence, so no Put from another thread can slip in between the
    // rest events.
    RoleLock lock(mStateLock);
    if (!lock.held())
        return;
    if (mDirection != 0)
        PutLocked(Event::Of(Event::kDirection, 0));
    if (mWhammy != 0)
        PutLocked(Event::Of(Event::kWhammy, 0));
    if (mTilt != Event::kRestTilt)
        PutLocked(Event::Of(Event::kTilt, Event::kRestTilt));
    if (mTouch != Event::kNoTouch)
        PutLocked(Event::Of(Event::kTouch, Event::kNoTouch));
    for (int i = 0; i < Event::kButtons; ++i) {
        if (mButtons[i])
            PutLocked(Event::ButtonEvent(i, false));
    }
}

void Controller::AddListener(Listener* listener)
{
    CriticalSectionLock lock(mStateLock);
    mEvent.Add(listener);
}

void Controller::RemoveListener(Listener* listener)
{
    CriticalSectionLock lock(mStateLock);
    mEvent.Remove(listener);
}

// ---- the manager

namespace {
// Game pads from /dev/input unless told otherwise.
std::atomic<ControllerSourceFactory> gSourceFactory {&MakeHidControllerSource};
}

void ControllerManager::SetSourceFactory(ControllerSourceFactory factory)
{
    gSourceFactory.store(factory);
}

ControllerManager::~ControllerManager()
{
    DeInit();
}

void ControllerManager::Init()
{
    if (mSource)
        return;
    if (ControllerSourceFactory factory = gSourceFactory.load())
        mSource = factory();
    if (mSource)
        mSource->Open(*this);
}

void ControllerManager::DeInit()
{
    // The source is closed before the list is emptied, or a late Attach could put a controller
    // back. Listeners are not told of these departures.
    if (mSource) {
        mSource->Close();
        mSource.reset();
    }
    std::vector<JoyInfo> gone;
    {
        CriticalSectionLock lock(mLock);
        gone.swap(mList);
    }
    // Released outside the lock: a controller's destructor may close its device.
}

Ref<Controller> ControllerManager::GetController(int index) const
{
    CriticalSectionLock lock(mLock);
    if (index < 0 || index >= static_cast<int>(mList.size()))
        return {};
    return mList[static_cast<size_t>(index)].controller;
}

int ControllerManager::GetCount() const
{
    CriticalSectionLock lock(mLock);
    return static_cast<int>(mList.size());
}

void ControllerManager::Attach(Ref<Controller> controller, const void* device)
{
    if (!controller)
        return;
    // Held over both the append and the event, so a listener being registered meanwhile gets this
    // controller from its replay or from the event, not from both.
    CriticalSectionLock events(mEventLock);
    {
        CriticalSectionLock lock(mLock);
        mList.push_back({controller, device});
    }
    mAdded(controller);
}

void ControllerManager::Detach(const void* device)
{
    // Declared before the lock and so destroyed after it is released: if these are the last
    // references, the controllers go away outside the event lock.
    std::vector<Ref<Controller>> gone;
    CriticalSectionLock events(mEventLock);
    {
        CriticalSectionLock lock(mLock);
        // The index stays put after an erase because the next record moves into its place: with
        // matches at 0 and 1, both are erased at i = 0.
        for (size_t i = 0; i < mList.size();) {
            if (mList[i].device == device) {
                gone.push_back(mList[i].controller);
                mList.erase(mList.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    for (auto& c : gone)
        mRemoved(c);
}

void ControllerManager::AddControllerAddedListener(Listener* listener)
{
    if (!listener)
        return;
    Ref<Listener> hold(listener);
    CriticalSectionLock events(mEventLock);
    mAdded.Add(listener);
    std::vector<JoyInfo> now;
    {
        CriticalSectionLock lock(mLock);
        // The replay walks a copy because a listener may call back and change the list; the event
        // lock, still held, keeps arrivals from other threads waiting until it ends.
        now = mList;
    }
    for (auto& info : now)
        (*listener)(info.controller);
}

void ControllerManager::RemoveControllerAddedListener(Listener* listener)
{
    CriticalSectionLock lock(mEventLock);
    mAdded.Remove(listener);
}

void ControllerManager::AddControllerRemovedListener(Listener* listener)
{
    CriticalSectionLock lock(mEventLock);
    mRemoved.Add(listener);
}

void ControllerManager::RemoveControllerRemovedListener(Listener* listener)
{
    CriticalSectionLock lock(mEventLock);
    mRemoved.Remove(listener);
}

} // namespace Zuruvove
