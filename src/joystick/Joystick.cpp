/*
 * Turns a device's input reports into controller events. Resume installs the callbacks, picks the
 * layout and opens the device; from then on onInput compares each report with the values last sent
 * and puts only what changed, while onTimer has the last report repeated when a tilt was held
 * back. Suspend closes the device and drops the callbacks and the layout. The HID-thread callbacks
 * only try mDeviceLock, because Resume and Suspend call into the device while holding it.
 */
#include "joystick/Joystick.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace Zuruvove {

using Zorvanta::CriticalSectionLock;

namespace {

std::atomic<uint64_t (*)()> gTimeSource {nullptr};

uint64_t MonotonicMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

} // namespace

uint64_t timeGetTime()
{
    // One load serves both the test and the call, so a switch back to null in between cannot lead
    // to a null call.
    if (auto source = gTimeSource.load())
        return source();
    return MonotonicMs();
}

void SetTimeSourceForTesting(uint64_t (*now)())
{
    gTimeSource.store(now);
}

Joystick::Joystick(Zorvanta::Ref<InputDevice> device)
    : mDevice(std::move(device))
    , mInput(Zorvanta::MemberDelegate(this, &Joystick::onInput))
    , mTimer(Zorvanta::MemberDelegate(this, &Joystick::onTimer))
{
}

Joystick::~Joystick()
{
    if (!mDevice)
        return;
    CriticalSectionLock lock(mDeviceLock);
    // The device may outlive us in the manager's list: it must not call back into us.
    if (mOpened)
        mDevice->close();
    if (mLayout) {
        mDevice->setInputCallback(nullptr);
        mDevice->setTimerCallback(nullptr, 0);
    }
}

void Joystick::Resume()
{
    Controller::Resume();
    AllNotesOff();
    if (!mDevice)
        return;
    CriticalSectionLock lock(mDeviceLock);
    mDevice->setInputCallback(mInput);
    mDevice->setTimerCallback(mTimer, kTiltTimerMs);
    mLayout = MakeDeviceLayout(FindDeviceLayout(*mDevice));
    mTiltDue = false;
    // mOpened keeps repeated Resume calls from raising the open count twice; after a failed open
    // the next Resume tries again.
    if (!mOpened)
        mOpened = mDevice->open();
}

void Joystick::Suspend()
{
    if (mDevice) {
        CriticalSectionLock lock(mDeviceLock);
        if (mOpened)
            mDevice->close();
        mOpened = false;
        mDevice->setInputCallback(nullptr);
        mDevice->setTimerCallback(nullptr, 0);
        mLayout.reset();
    }
    Controller::Suspend();
}

void Joystick::AllNotesOff()
{
    Controller::AllNotesOff();
    mResetPending.store(true);
    // Never waits: a report under way keeps the lock, and the next one resets first.
    if (mDeviceLock.TryEnter()) {
        if (mResetPending.exchange(false))
            applyReset();
        mDeviceLock.Leave();
    }
}

void Joystick::applyReset()
{
    // The caller holds the device lock. With these cleared, a button still held goes out as a new
    // press on the next report.
    std::memset(mLastButtons, 0, sizeof mLastButtons);
    mLastTilt = -1;
    if (mLayout)
        mLayout->reset();
}

Zorvanta::String Joystick::GetName() const
{
    return mDevice ? mDevice->name() : Zorvanta::String();
}

void Joystick::Learn()
{
    Suspend();
    Resume();
}

void Joystick::onInput(InputCallbackContext* context)
{
    if (!context || !mDeviceLock.TryEnter())
        return;
    if (mResetPending.exchange(false))
        applyReset();
    if (mLayout) {
        bool tiltRead = false;
        auto tiltFirst = [&] {
            if (!tiltRead) {
                tiltRead = true;
                sendTilt(context);
            }
        };
        const DeviceLayoutProto& proto = mLayout->proto();
        for (int i = 0; i < Event::kButtons; ++i) {
            // A nonzero number in the layout record is read directly from the report; 0 leaves the
            // button to the layout's own method.
            const bool down = proto.buttons[i] != 0 ? context->button(proto.buttons[i]) : mLayout->button(context, i);
            if (down != (mLastButtons[i] != 0)) {
                tiltFirst();
                mLastButtons[i] = down ? 1 : 0;
                Put(Event::ButtonEvent(i, down));
            }
        }
        Event event;
        bool straight = false;
        if (mLayout->pov(context, straight, event)) {
            tiltFirst();
            // When pov() sets straight, the centre (direction 0) goes out before the new
            // direction.
            if (straight)
                Put(Event::Of(Event::kDirection, 0));
            Put(event);
        }
        if (mLayout->whammy(context, event)) {
            tiltFirst();
            Put(event);
        }
        if (mLayout->sensor(context, event)) {
            tiltFirst();
            Put(event);
        }
        mTiltDue = false;
        if (!tiltRead) {
            // After a tilt sent at 1000, a report at 1030 with no other change only marks the tilt
            // due; one at 1050 reads it. An mTiltTime of 0 means none was sent yet.
            if (mTiltTime == 0 || timeGetTime() - mTiltTime >= kTiltResendMs)
                sendTilt(context);
            else
                mTiltDue = true;
        }
    }
    mDeviceLock.Leave();
}

void Joystick::onTimer()
{
    if (!mDeviceLock.TryEnter())
        return;
    const bool due = mLayout && mTiltDue && timeGetTime() - mTiltTime >= kTiltResendMs;
    mDeviceLock.Leave();
    // The report runs through onInput, which takes the device lock itself.
    if (due && mDevice)
        mDevice->repeatLastReport();
}

void Joystick::sendTilt(InputCallbackContext* context)
{
    const DeviceLayoutProto& p = mLayout->proto();
    if (p.tiltPage == 0 || p.tiltUsage == 0)
        return;
    const int32_t minimum = context->getUsageMin(p.tiltPage, p.tiltUsage);
    const int32_t maximum = context->getUsageMax(p.tiltPage, p.tiltUsage);
    if (minimum == maximum)
        return; // the device has no such control
    int64_t tilt;
    if (p.top != p.bottom) {
        const int32_t r = context->getUsage(p.tiltPage, p.tiltUsage);
        // In this branch mLastTilt holds the raw reading; in the uncalibrated one it holds the
        // computed tilt.
        if (r < minimum || r > maximum || r == mLastTilt)
            return;
        mLastTilt = r;
        if (p.top <= p.bottom) {
            // Past the calibration on either side counts as its end: beyond the bottom
            // reading is the lowest tilt, beyond the top the highest.
            const int64_t at = std::clamp<int64_t>(r, p.top, p.bottom);
            // The bottom reading gives 1 and the top 127. With top 100 and bottom 352, a reading
            // of 226 gives 126 * 126 / 252 + 1 = 64, which is level.
            tilt = (p.bottom - at) * 126 / (static_cast<int64_t>(p.bottom) - p.top) + 1;
        } else {
            // No clamp is needed first: with top 352 and bottom 100, a reading of 40 gives -29,
            // which the final clamp raises to 1.
            tilt = (static_cast<int64_t>(r) - p.bottom) * 126 / (static_cast<int64_t>(p.top) - p.bottom) + 1;
        }
    } else {
        const double scaled = context->getUsageScaled(p.tiltPage, p.tiltUsage);
        // Written as a negation so that NaN is turned away too.
        if (!(scaled >= 0.0 && scaled <= 1.0))
            return;
        // Scaled 0 gives 127, 0.5 gives 64, and 1 gives 0, which the final clamp raises to 1.
        const int t = 127 - static_cast<int>(scaled * 127.0);
        if (t == mLastTilt)
            return;
        mLastTilt = t;
        tilt = t;
    }
    // The time moves only when a tilt is put, so an unchanged reading does not delay the next
    // look.
    mTiltTime = timeGetTime();
    Put(Event::Of(Event::kTilt, static_cast<int>(std::clamp<int64_t>(tilt, 1, 127))));
}

} // namespace Zuruvove
