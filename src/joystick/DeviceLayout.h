#pragma once
// Device layouts: where a controller model keeps its fret buttons, direction pad, whammy
// bar, tilt sensor and touch strip, and how a report's readings become controller events.
// Models are known by USB vendor and product (gDeviceTypes); any other game pad gets the
// generic layout (record 0).
//
// Thread roles: a layout belongs to its joystick and is used under the joystick's device
// lock (the HID thread reads reports through it; resuming makes and resets it).
#include "joystick/Event.h"
#include "joystick/InputDevice.h"

#include <cstdint>
#include <memory>

namespace Zuruvove {

class DeviceLayout;
using ButtonT = int;

struct DeviceLayoutProto {
    char name[33];
    // The button usage (page 9) of button index 0 to 7; 0: none.
    uint32_t buttons[8];
    // The hat-switch value that means direction 0 to 4.
    uint32_t hat[5];
    // Page 0: no tilt.
    uint16_t tiltPage;
    uint16_t tiltUsage;
    int32_t top; // the reading that gives tilt 127
    int32_t middle; // read by nothing
    int32_t bottom; // the reading that gives tilt 1
    // Null for the generic layout.
    DeviceLayout* (*Create)(const DeviceLayoutProto*);
};

// Usages of page 1 that the layouts read.
namespace usage {
inline constexpr unsigned kDesktopPage = 1;
inline constexpr unsigned kButtonPage = 9;
inline constexpr unsigned kX = 0x30;
inline constexpr unsigned kZ = 0x32;
inline constexpr unsigned kRx = 0x33;
inline constexpr unsigned kRy = 0x34;
inline constexpr unsigned kRz = 0x35;
inline constexpr unsigned kSlider = 0x36;
inline constexpr unsigned kHatSwitch = 57;
} // namespace usage

class DeviceLayout {
public:
    explicit DeviceLayout(const DeviceLayoutProto& proto);
    virtual ~DeviceLayout() = default;

    // Each fills in an event and returns true when the report changed its control.
    virtual bool whammy(InputCallbackContext* context, Event& event) = 0;
    virtual bool sensor(InputCallbackContext* context, Event& event) = 0;
    // straight: the direction changed from one direction straight to another.
    virtual bool pov(InputCallbackContext* context, bool& straight, Event& event);
    // A button that the record gives no usage; the base has none.
    virtual bool button(InputCallbackContext* context, ButtonT index);
    // Forgets the last readings (-1: none).
    virtual void reset();

    const DeviceLayoutProto& proto() const { return mProto; }

protected:
    DeviceLayoutProto mProto;
    int mLastWhammy = -1;
    int mLastTouch = -1;
    int mLastHat = -1;
};

class GenericDeviceLayout : public DeviceLayout {
public:
    using DeviceLayout::DeviceLayout;
    bool whammy(InputCallbackContext*, Event&) override { return false; }
    bool sensor(InputCallbackContext*, Event&) override { return false; }
};

// Guitar Hero guitar for the PS3: whammy on Z, touch strip on Rz, tilt on a vendor usage.
class PS3_GH4 : public DeviceLayout {
public:
    using DeviceLayout::DeviceLayout;
    static DeviceLayout* Create(const DeviceLayoutProto* proto);
    bool whammy(InputCallbackContext* context, Event& event) override;
    bool sensor(InputCallbackContext* context, Event& event) override;
};

// Xbox 360 Guitar Hero guitar: whammy on Rx, touch strip on X.
class XBox_GH4 : public DeviceLayout {
public:
    using DeviceLayout::DeviceLayout;
    static DeviceLayout* Create(const DeviceLayoutProto* proto);
    bool whammy(InputCallbackContext* context, Event& event) override;
    bool sensor(InputCallbackContext* context, Event& event) override;

protected:
    // The touch reading, unsigned; the Mac form is offset.
    virtual uint32_t touchReading(InputCallbackContext* context);
};

// The same guitar through the driver of Windows 8: whammy on the slider, no touch strip.
class XBox_GH4_W8 : public DeviceLayout {
public:
    using DeviceLayout::DeviceLayout;
    static DeviceLayout* Create(const DeviceLayoutProto* proto);
    bool whammy(InputCallbackContext* context, Event& event) override;
    bool sensor(InputCallbackContext*, Event&) override { return false; }
};

// The same guitar as the Mac driver reports it: the direction pad as buttons 12 to 15,
// the touch reading signed.
class XBox_GH4_Mac : public XBox_GH4 {
public:
    using XBox_GH4::XBox_GH4;
    static DeviceLayout* Create(const DeviceLayoutProto* proto);
    bool pov(InputCallbackContext* context, bool& straight, Event& event) override;
    void reset() override;

protected:
    uint32_t touchReading(InputCallbackContext* context) override;
};

// Rock Band guitar for the PS3: whammy on Z, no touch strip, no tilt.
class PS3_RB : public DeviceLayout {
public:
    using DeviceLayout::DeviceLayout;
    static DeviceLayout* Create(const DeviceLayoutProto* proto);
    bool whammy(InputCallbackContext* context, Event& event) override;
    bool sensor(InputCallbackContext*, Event&) override { return false; }
};

inline constexpr int kDeviceLayoutCount = 6;
extern const DeviceLayoutProto gDeviceLayouts[kDeviceLayoutCount];

struct DeviceType {
    uint16_t vendorId;
    uint16_t productId; // 0: every product of the vendor
    int layout; // into gDeviceLayouts
};
inline constexpr int kDeviceTypeCount = 11;
extern const DeviceType gDeviceTypes[kDeviceTypeCount];

// The layout of a device: the first row of gDeviceTypes it has the attributes of; 0
// (generic) when none.
int FindDeviceLayout(const InputDevice& device);
int FindDeviceLayout(unsigned vendor, unsigned product);

// A new layout of record `index` (made by its create function, the generic one for
// record 0 or an index out of range), in its reset state.
std::unique_ptr<DeviceLayout> MakeDeviceLayout(int index);

// The touch zone of a PS3 Guitar Hero touch-strip reading: 0 to 4, 5 for no touch.
int GH4_sensor(int reading);

} // namespace Zuruvove
