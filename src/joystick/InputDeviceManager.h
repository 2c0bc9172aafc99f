#pragma once
// InputDeviceManager finds game controllers and tells of their arrival and removal; the
// devices it makes (InputDeviceEvdev) deliver every input report as a snapshot of their
// controls. Devices come from the evdev layer (platform/hid): /dev/input by default, or
// a source a test gives. Everything they call back runs on the process's one HID thread,
// which the first manager starts and the last one stops.
//
// Thread roles: construction, the setters, open, close and destruction are [control];
// the callbacks and onDeviceArrival and onDeviceRemoval run on the HID thread. close()
// waits for a callback under way to return, so its caller must not hold a lock that the
// callbacks take. A device's identity is [any]; its setters are [control] or [hid].
#include "base/CriticalSection.h"
#include "joystick/EvdevUsages.h"
#include "joystick/InputDevice.h"
#include "platform/hid/EvdevMonitor.h"

#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Zuruvove {

// One evdev device.
class InputDeviceEvdev final : public InputDevice, public Zorvanta::Object {
public:
    InputDeviceEvdev(const Zorvanta::platform::EvdevDeviceInfo& info, const Zorvanta::platform::EvdevSnapshot& state,
        Zorvanta::platform::EvdevMonitor::DeviceLink link);

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }

    bool conformsToUsage(unsigned page, unsigned usage) const override;
    unsigned vendorId() const override { return mVendor; }
    unsigned productId() const override { return mProduct; }
    void setInputCallback(Zorvanta::Ref<InputCallback> callback) override;
    void setTimerCallback(Zorvanta::Ref<Zorvanta::Delegate> callback, unsigned milliseconds) override;
    // Raises the open count: reports reach the input callback while it is above 0. The
    // timer starts on the HID thread.
    bool open() override;
    // Lowers it (never below 0); the timer stops on the HID thread.
    bool close() override;

    // The last report again; the device lock is tried as for a report. [hid]
    void repeatLastReport() override;

    // [hid]
    void onInputReport(const Zorvanta::platform::EvdevReportReader& reader);
    void onTimer();
    void onDeviceRemoval();

    int openCount() const { return mOpenCount.load(); }
    const EvdevUsageMap& usages() const { return mUsages; }

protected:
    std::string reportedName() const override { return mName; }
    uint64_t deviceReference() const override { return mDevice; }

private:
    // Under the device lock: the input callback with a view of the state.
    void deliverLocked(const Zorvanta::platform::EvdevSnapshot& state);

    const unsigned mVendor;
    const unsigned mProduct;
    const std::string mName;
    const uint64_t mDevice;
    const EvdevUsageMap mUsages;
    Zorvanta::platform::EvdevMonitor::DeviceLink mLink;

    Zorvanta::CriticalSection mLock; // the callbacks and the button maps
    Zorvanta::Ref<InputCallback> mInputCallback;
    Zorvanta::Ref<Zorvanta::Delegate> mTimerCallback;
    double mTimerPeriod = -1.0; // seconds; -1 while no timer callback is set
    ButtonStates mButtons {};
    ButtonStates mPreviousButtons {};
    Zorvanta::platform::EvdevSnapshot mLastState; // of the last report (HID thread)
    std::atomic<int> mOpenCount {0};
    std::atomic<bool> mGone {false};
};

class InputDeviceManager : private Zorvanta::platform::EvdevMonitor::Client {
public:
    using DeviceCallback = void (*)(void* context, InputDevice* device);

    // Over /dev/input.
    InputDeviceManager();
    // Over the given source (tests).
    explicit InputDeviceManager(std::unique_ptr<Zorvanta::platform::IEvdevSource> source);
    // Closes, then gives up its share of the HID thread.
    virtual ~InputDeviceManager();
    InputDeviceManager(const InputDeviceManager&) = delete;
    InputDeviceManager& operator=(const InputDeviceManager&) = delete;

    virtual void setDeviceArrivalCallback(DeviceCallback callback, void* context);
    virtual void setDeviceRemovalCallback(DeviceCallback callback, void* context);
    // The devices asked for: those that conform to one of the pairs (none set: all).
    virtual void setDeviceMatching(unsigned page, unsigned usage);
    virtual void setDeviceMatchingMultiple(unsigned* pages, unsigned* usages, unsigned long count);
    // Starts finding devices on the HID thread; false when it cannot (no HID thread).
    virtual bool open();
    // Stops; no callback follows once it returns. The known devices are forgotten.
    virtual void close();
    // [hid] Appends the device to the known ones and calls the arrival callback.
    virtual void onDeviceArrival(InputDevice* device);
    // [hid] Calls the removal callback.
    virtual void onDeviceRemoval(InputDevice* device);

    // [any] The devices known now.
    std::vector<Zorvanta::Ref<InputDevice>> devices() const;

private:
    bool Wants(const Zorvanta::platform::EvdevDeviceInfo& info) override;
    void OnArrival(uint64_t serial, const Zorvanta::platform::EvdevDeviceInfo& info,
        const Zorvanta::platform::EvdevSnapshot& state) override;
    void OnReport(uint64_t serial, const Zorvanta::platform::EvdevReportReader& reader) override;
    void OnTimer(uint64_t serial) override;
    void OnRemoval(uint64_t serial) override;
    Zorvanta::Ref<InputDeviceEvdev> Known(uint64_t serial) const;

    mutable Zorvanta::CriticalSection mLock;
    DeviceCallback mArrival = nullptr;
    void* mArrivalContext = nullptr;
    DeviceCallback mRemoval = nullptr;
    void* mRemovalContext = nullptr;
    std::vector<std::pair<unsigned, unsigned>> mMatching;
    std::vector<Zorvanta::Ref<InputDevice>> mDevices;
    std::map<uint64_t, Zorvanta::Ref<InputDeviceEvdev>> mBySerial;
    std::unique_ptr<Zorvanta::platform::EvdevMonitor> mMonitor;
};

} // namespace Zuruvove
