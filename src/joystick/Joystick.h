#pragma once
// Zuruvove::Joystick: the controller of one attached game-controller device. While
// resumed it reads each input report through the layout of its model (DeviceLayout.h)
// and turns what changed into controller events: buttons first, then the direction, the
// whammy bar and the touch strip; the tilt is read once per report, before the first
// change it carries, and otherwise at most every kTiltResendMs. A tilt held back by that
// rule is read again by the device's timer, since evdev sends no report while nothing
// moves.
//
// Thread roles: Resume, Suspend and Learn are [control]; AllNotesOff is [any] (during a
// reset the audio thread calls it; it never waits for the device lock, and what it
// cannot reset at once is reset at the start of the next report); onInput runs on the
// HID thread. The device lock serialises a report against resuming and suspending;
// reports that find it held are ignored (the next report carries the whole state).
#include "base/CriticalSection.h"
#include "joystick/Controller.h"
#include "joystick/DeviceLayout.h"
#include "joystick/InputDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Zuruvove {

// Milliseconds of the monotonic clock.
uint64_t timeGetTime();
// [control] For tests: the clock timeGetTime reads from now on; null for the real one.
void SetTimeSourceForTesting(uint64_t (*now)());

class Joystick : public Controller {
public:
    static constexpr uint64_t kTiltResendMs = 50;
    // The device timer's period while resumed: how often a held-back tilt is looked at.
    static constexpr unsigned kTiltTimerMs = 25;

    explicit Joystick(Zorvanta::Ref<InputDevice> device);
    // Stops the device's calls into this joystick.
    ~Joystick() override;

    // Brings the controls to rest, then reads the device through its model's layout.
    void Resume() override;
    // Stops reading, drops the layout, then brings the controls to rest.
    void Suspend() override;
    void AllNotesOff() override;
    // The device's product name.
    Zorvanta::String GetName() const override;
    // Suspends, then resumes, whether or not it was resumed before.
    void Learn() override;

    // [hid] One input report.
    void onInput(InputCallbackContext* context);
    // [hid] The device timer: repeats the last report once a held-back tilt is due.
    void onTimer();

    InputDevice* device() const { return mDevice.get(); }
    // The layout record in use; null while suspended. Under the device lock.
    const DeviceLayoutProto* layoutForTesting() const { return mLayout ? &mLayout->proto() : nullptr; }

private:
    void sendTilt(InputCallbackContext* context);
    void applyReset();

    mutable Zorvanta::CriticalSection mDeviceLock;
    Zorvanta::Ref<InputDevice> mDevice;
    std::unique_ptr<DeviceLayout> mLayout;
    bool mOpened = false;
    unsigned char mLastButtons[Event::kButtons] = {};
    int mLastTilt = -1;
    uint64_t mTiltTime = 0;
    bool mTiltDue = false; // a report within kTiltResendMs of the last tilt did not read it
    std::atomic<bool> mResetPending {false};
    Zorvanta::Ref<InputCallback> mInput;
    Zorvanta::Ref<Zorvanta::Delegate> mTimer;
};

} // namespace Zuruvove
