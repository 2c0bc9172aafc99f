#pragma once
// Finds evdev devices and follows them, all on the HID thread (HidThread.h): the nodes
// present when it starts and those that come later (inotify), their input reports and
// their timers, and their removal. A node that cannot be opened yet (EACCES: udev has not
// set its mode) is tried again when its attributes change. Each device the client wants
// gets a serial number; a device is reported removed once, whether its node was deleted,
// its descriptor failed or both.
//
// Thread roles: Start, Stop and the destructor are [control]; the owner holds a HidThread
// user while the monitor runs. The client is called on the HID thread only. Stop waits
// for a client call under way to return, so the owner must not hold, while it stops, a
// lock that the client's calls take. SetTimer is [control] or [hid] and may be called
// through a DeviceLink after the monitor is gone (it then does nothing).
#include "platform/hid/EvdevReport.h"
#include "platform/hid/EvdevSource.h"

#include <cstdint>
#include <memory>
#include <string>

#include <linux/input.h>
#include <sys/types.h>

namespace Zorvanta::platform {

// What is known of a device once its node is open.
struct EvdevDeviceInfo {
    std::string node; // "event3"
    dev_t device = 0;
    input_id id {};
    // The name as EVIOCGNAME gave it; longer names are cut at hidconfig::kNameSize - 1.
    std::string name;
    EvdevCapabilities caps;
};

class EvdevMonitor {
public:
    class Client {
    public:
        // [hid] Whether the client wants the device; the others are closed at once.
        virtual bool Wants(const EvdevDeviceInfo& info) = 0;
        // [hid] A wanted device arrived in this state.
        virtual void OnArrival(uint64_t serial, const EvdevDeviceInfo& info, const EvdevSnapshot& state) = 0;
        // [hid] A whole report; reader.Snapshot() holds the state after it.
        virtual void OnReport(uint64_t serial, const EvdevReportReader& reader) = 0;
        // [hid] The device's timer fired.
        virtual void OnTimer(uint64_t serial) = 0;
        // [hid] The device is gone; its serial is not used again.
        virtual void OnRemoval(uint64_t serial) = 0;

    protected:
        ~Client() = default;
    };

    struct Core;

    // The way a device reaches its monitor; harmless once the monitor has stopped.
    class DeviceLink {
    public:
        DeviceLink() = default;
        DeviceLink(std::weak_ptr<Core> core, uint64_t serial)
            : mCore(std::move(core))
            , mSerial(serial)
        {
        }
        // [control, hid] Fires the device's timer every periodMs; 0 or less stops it.
        void SetTimer(int periodMs) const;
        uint64_t serial() const { return mSerial; }

    private:
        std::weak_ptr<Core> mCore;
        uint64_t mSerial = 0;
    };

    explicit EvdevMonitor(std::unique_ptr<IEvdevSource> source);
    ~EvdevMonitor();
    EvdevMonitor(const EvdevMonitor&) = delete;
    EvdevMonitor& operator=(const EvdevMonitor&) = delete;

    // [control] Starts watching and scans the nodes present, on the HID thread. False when
    // it is already running or no HID thread runs.
    bool Start(Client* client);
    // [control] Stops; no client call follows once it returns. Nothing when not running.
    void Stop();

    DeviceLink Link(uint64_t serial) const { return DeviceLink(mCore, serial); }

private:
    std::shared_ptr<Core> mCore;
};

} // namespace Zorvanta::platform
