#pragma once
// Game-controller devices as the controllers see them: a reference-counted device that
// says what it is and hands each input report to its input callback as a view of the
// report (InputCallbackContext), and the manager that finds devices and tells of their
// arrival and removal (InputDeviceManager.h). Controls are named by HID usage page and
// usage whatever the platform calls them: buttons are page 9, usage n; axes page 1,
// usages 0x30 to 0x35; the hat switch page 1, usage 57.
//
// Thread roles: the readers of a device's identity are [any]; the callbacks run on the
// HID thread; setInputCallback, setTimerCallback, open and close are [control] or [hid].
#include "base/Delegate.h"
#include "base/Object.h"
#include "base/String.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Zuruvove {

// A device's attributes: vendor, product, and the platform's reference to the device
// (the device node's dev_t here), 20 bytes.
struct InputDeviceAttributes {
    uint32_t vendorId;
    uint32_t productId;
    uint32_t size; // of what follows: 8
    unsigned char deviceRef[8];
};
static_assert(sizeof(InputDeviceAttributes) == 20);

// One input report, as the device's input callback sees it. Valid during the call only.
class InputCallbackContext {
public:
    // The control's current value; 0 when the device has no such control.
    virtual int32_t getUsage(unsigned page, unsigned usage) = 0;
    // Its logical range; 0 when absent.
    virtual int32_t getUsageMin(unsigned page, unsigned usage) = 0;
    virtual int32_t getUsageMax(unsigned page, unsigned usage) = 0;
    // (value - minimum) / (maximum - minimum), the differences taken as unsigned 32-bit
    // numbers; 0.0 when absent.
    virtual double getUsageScaled(unsigned page, unsigned usage) = 0;
    // Whether the button of that usage (page 9) is pressed in this report.
    virtual bool button(unsigned usage) = 0;
    // Pressed now and not in the report before (pressed true), or the other way round.
    virtual bool buttonChangedTo(bool pressed, unsigned usage) = 0;
    // Does nothing.
    virtual void dumpChanges(void (*)(void*, unsigned, unsigned, unsigned), void*) { }

protected:
    ~InputCallbackContext() = default;
};

using InputCallback = Zorvanta::Delegate1<InputCallbackContext*>;

class InputDevice : public Zorvanta::RefCounted {
public:
    ~InputDevice() override = default;

    // Whether the device is of that usage; game pads are page 1, usage 5.
    virtual bool conformsToUsage(unsigned page, unsigned usage) const = 0;
    // Always 0.
    virtual unsigned index() const { return 0; }
    // The product name with the suffix of a known device (" (Guitar)", " (Drums)"): its
    // length in characters. When it does not fit (length not below size) the buffer gets
    // an empty string and 0 is returned; with a null buffer only the length is returned.
    virtual unsigned long productName(char* buffer, unsigned long size) const;
    virtual unsigned long productName(wchar_t* buffer, unsigned long size) const;
    virtual unsigned vendorId() const = 0;
    virtual unsigned productId() const = 0;
    // Vendor equal, and product equal or product 0.
    virtual bool hasAttributes(unsigned vendor, unsigned product) const;
    // Vendor and product equal, size at least 8, and the same device reference.
    virtual bool hasAttributes(const InputDeviceAttributes& attributes) const;
    // With a null pointer 20; with a size under 20, 0 and nothing written; else the
    // record is filled and 20 returned.
    virtual unsigned long getAttributes(InputDeviceAttributes* attributes, unsigned long size) const;
    // Under the device lock. Null stops the calls.
    virtual void setInputCallback(Zorvanta::Ref<InputCallback> callback) = 0;
    // Under the device lock; the period (milliseconds, or none when the delegate is
    // null) takes effect at the next open().
    virtual void setTimerCallback(Zorvanta::Ref<Zorvanta::Delegate> callback, unsigned milliseconds) = 0;
    // Start and stop the calls; the base does neither.
    virtual bool open() { return false; }
    virtual bool close() { return false; }
    // [hid] Hands the last report to the input callback again, with no button changed
    // since it. A device that sends a report only when a control moves (evdev) is read
    // again this way by a client that held a reading back for a while; the base does
    // nothing.
    virtual void repeatLastReport() { }

    // The product name (with its suffix), empty when the device has none or it does not
    // fit kNameSize.
    Zorvanta::String name() const;
    std::wstring wname() const;

    static constexpr unsigned long kNameSize = 256;

protected:
    // The name the device reports, and the platform's reference to it.
    virtual std::string reportedName() const = 0;
    virtual uint64_t deviceReference() const = 0;
};

// The suffix a known device gets after the name it reports; empty for the others. Rows
// are searched until the one with vendor 0: an exact row wins, a row of the vendor with
// product 0 serves every other product of that vendor.
const char* ProductNameSuffix(unsigned vendor, unsigned product);

} // namespace Zuruvove
