// Starting and stopping the mode, the one port connection of the process, the current
// controller, and the echo of controller events to the port. None of this runs on the
// audio thread: what the audio thread asks for here is done by the mode's control-side
// thread (doWork).
#include "joystick/Zuruvove.h"

#include "base/LogFile.h"
#include "base/RealTime.h"
#include "joystick/EchoTransport.h"

namespace Zuruvove {

using Zorvanta::CriticalSectionLock;
using Zorvanta::Ref;

// Shared by all instances and changed only under sMidiHandleLock. The handle is -1 while the port
// is closed. The flag is atomic because echoing reads it without the lock.
std::atomic<int> Zuruvove::sMidiHandle {-1};
std::atomic<int> Zuruvove::sMidiOpeningCount {0};
std::atomic<bool> Zuruvove::sMidiOpened {false};

Zorvanta::CriticalSection& Zuruvove::sMidiHandleLock()
{
    // Never destroyed: instances may outlive the end of static destruction.
    static auto* lock = new Zorvanta::CriticalSection;
    return *lock;
}

// ---- activity

void Zuruvove::resume()
{
    CriticalSectionLock activity(mActivityLock);
    // A second resume stops here, so one instance never counts itself twice as a holder of the
    // port.
    if (mActive.load() || !mParameters.GetPar(par::kOn))
        return;
    if (mDriverAllowed && !mDriverHeld.load()) {
        CriticalSectionLock lock(sMidiHandleLock());
        // fetch_add gives the count before the addition, so only the first holder opens the port.
        // With two instances the count goes 0, 1, 2; the first suspend brings it back to 1 and
        // leaves the port open, the second to 0 and closes it.
        if (sMidiOpeningCount.fetch_add(1) == 0) {
            int handle = -1;
            const int result = Zorvanta::_openMidiDevice(handle);
            Zorvanta::zv_trace("Tarnel::openMidiDevice: %d, handle %d\n", result, handle);
            if (result != 0) {
                // A failed opening takes its count back, so the next resume sees 0 and tries
                // again.
                sMidiOpeningCount.fetch_sub(1);
            } else {
                sMidiHandle.store(handle);
                sMidiOpened.store(true);
            }
        }
        mDriverHeld.store(sMidiOpened.load());
        mOpenFailed.store(!mDriverHeld.load());
    }
    mParameters.getPatLib_WithRefresh(false);
    // selectController takes the activity lock again on this thread, so that lock must be
    // re-entrant. As mActive is still false, the controller is only attached there and is resumed
    // once, below.
    if (!GetController())
        selectController(mManager.GetController(0));
    mActive.store(true);
    CriticalSectionLock lock(mControllerLock);
    if (mController)
        mController->Resume();
}

void Zuruvove::suspend()
{
    CriticalSectionLock activity(mActivityLock);
    if (!mActive.load())
        return;
    mActive.store(false);
    {
        CriticalSectionLock lock(mControllerLock);
        if (mController)
            mController->Suspend();
    }
    if (mDriverHeld.load()) {
        closeMidiDevice();
        mDriverHeld.store(false);
    }
}

void Zuruvove::syncActive()
{
    // Reads the parameter as it is now, so several requests merged into one still end in the
    // latest state.
    if (mParameters.GetPar(par::kOn))
        resume();
    else
        suspend();
}

bool Zuruvove::closeMidiDevice()
{
    CriticalSectionLock lock(sMidiHandleLock());
    // The flag is tested first, so the count is lowered only while a port is open; the last holder
    // sees 1 and closes it.
    if (sMidiOpened.load() && sMidiOpeningCount.fetch_sub(1) == 1) {
        int handle = sMidiHandle.load();
        Zorvanta::_closeMidiDevice(handle);
        sMidiHandle.store(-1);
        sMidiOpened.store(false);
    }
    return true;
}

void Zuruvove::Resume()
{
    resume();
}

void Zuruvove::Suspend()
{
    suspend();
}

bool Zuruvove::IsTarnelAbsent() const
{
    return mDriverAllowed && mOpenFailed.load();
}

// ---- controllers

Ref<Controller> Zuruvove::GetController() const
{
    CriticalSectionLock lock(mControllerLock);
    return mController;
}

void Zuruvove::selectController(Ref<Controller> controller)
{
    CriticalSectionLock activity(mActivityLock);
    // The listener moves from the old controller to the new one, so only the current one reports
    // here. A null controller leaves the mode without one.
    if (Ref<Controller> old = GetController()) {
        if (mActive.load())
            old->Suspend();
        old->RemoveListener(mControllerListener.get());
    }
    {
        CriticalSectionLock lock(mControllerLock);
        mController = controller;
    }
    if (controller) {
        controller->AddListener(mControllerListener.get());
        if (mActive.load())
            controller->Resume();
    }
}

void Zuruvove::SetController(Ref<Controller> controller)
{
    selectController(controller);
}

void Zuruvove::OnControllerAdded(Ref<Controller> controller)
{
    // Held across the test and the selection, so two arrivals cannot both find the place empty.
    CriticalSectionLock activity(mActivityLock);
    if (!GetController())
        selectController(controller);
}

void Zuruvove::OnControllerRemoved(Ref<Controller> controller)
{
    CriticalSectionLock activity(mActivityLock);
    if (GetController().get() == controller.get())
        selectController(mManager.GetController(0));
}

// ---- the echo

bool Zuruvove::echoing() const
{
    return mDriverAllowed && mDriverHeld.load() && sMidiOpened.load();
}

void Zuruvove::onControllerEvent(const Event& event)
{
    if (!echoing()) {
        put(event, 0);
        return;
    }
    if (Zorvanta::IsAudioThread()) {
        // Sending is I/O: the control-side thread does it.
        if (mEchoRing.push(event))
            mWorker.Post(kWorkEcho);
        return;
    }
    CriticalSectionLock lock(mEchoLock);
    echoEvent(event);
}

// Two straight lines meet at 64 when the tilt equals the level, falling to 1 at low and rising to
// 127 at high. With low 20, level 60 and high 100, tilt 40 gives 64 - 20 * 63 / 40 = 33 and tilt
// 80 gives 95. An empty side gives 64, which also avoids dividing by zero.
int Zuruvove::EchoVelocity(int t) const
{
    const int high = mParameters.GetPar(par::kTiltHigh);
    const int level = mParameters.GetPar(par::kTiltLevel);
    const int low = mParameters.GetPar(par::kTiltLow);
    int v = 64;
    if (t < level) {
        if (level <= low)
            v = 64;
        else if (t < low)
            v = 1;
        else
            v = 64 - (level - t) * 63 / (level - low);
    } else if (t > level) {
        if (level >= high)
            v = 64;
        else if (t > high)
            v = 127;
        else
            v = 64 + (t - level) * 63 / (high - level);
    }
    if (mParameters.GetPar(par::kTiltReverse))
        v = 128 - v;
    return v;
}

void Zuruvove::sendEcho(int status, int data1, int data2)
{
    const unsigned message = static_cast<unsigned>(status & 0xFF) | static_cast<unsigned>(data1 & 0x7F) << 8
        | static_cast<unsigned>(data2 & 0x7F) << 16;
    CriticalSectionLock lock(sMidiHandleLock());
    // Tested again under the lock, since the port may have closed after echoing was asked; holding
    // it keeps the handle valid during the send.
    if (mDriverHeld.load() && sMidiOpened.load())
        Zorvanta::midiOutMessage(sMidiHandle.load(), mPort, message);
}

void Zuruvove::echoEvent(const Event& event)
{
    const int v = event.byte();
    switch (event.kind()) {
    case Event::kButton: {
        const int index = event.buttonIndex();
        int key = -1;
        if (index < Event::kFretButtons)
            key = 127 - index;
        else if (index == Event::kBack)
            key = 120;
        else if (index == Event::kStart)
            key = 119;
        if (key >= 0)
            sendEcho(event.pressed() ? 0x90 : 0x80, key, mEchoVelocity);
        break;
    }
    case Event::kDirection: {
        // Indexed by direction 1 to 4; entry 0 is unused, because a centred bar names no direction
        // and releases the key of the last one.
        static constexpr int kKeys[5] = {0, 118, 117, 122, 121};
        if (v >= 1 && v <= 4) {
            sendEcho(0x90, kKeys[v], mEchoVelocity);
            mLastDirection = v;
        } else if (v == 0) {
            sendEcho(0x80, kKeys[mLastDirection], 0);
        }
        break;
    }
    case Event::kWhammy: {
        const int w = event.signedByte();
        // Together the data bytes form the 14-bit bend 8192 + w * 64. For w = 5 they are 64 and
        // 66, and 66 * 128 + 64 = 8512; w = 0 gives the centre.
        sendEcho(0xE0, (w * 64) & 127, (w >> 1) + 64);
        break;
    }
    case Event::kTilt:
        if (v < 1 || v > 127)
            break;
        // Later notes take this velocity even when the tilt itself is not echoed.
        mEchoVelocity = EchoVelocity(v);
        if (mTiltEcho.load())
            sendEcho(0xB0, 93, v);
        break;
    case Event::kTouch:
        if (v > Event::kNoTouch)
            break;
        // The new zone's note starts before the old one ends, so a slide from zone 1 to 3 sends
        // note 113 on, then 115 off, with no untouched moment between.
        if (v != Event::kNoTouch)
            sendEcho(0x90, 116 - v, mEchoVelocity);
        if (mLastZone != Event::kNoTouch)
            sendEcho(0x80, 116 - mLastZone, mEchoVelocity);
        mLastZone = v;
        break;
    default:
        break;
    }
}

// ---- the control-side thread

void Zuruvove::doWork(uint32_t requests)
{
    // Echoes go out before the activity change, because a suspend there would release the port and
    // sendEcho would then drop them.
    if (requests & kWorkEcho) {
        CriticalSectionLock lock(mEchoLock);
        Event event;
        while (mEchoRing.pop(event))
            echoEvent(event);
    }
    if (requests & kWorkSyncActive)
        syncActive();
    if (requests & kWorkReports)
        mSoloist->WriteReports();
}

} // namespace Zuruvove
