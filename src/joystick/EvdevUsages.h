#pragma once
// How an evdev device's controls read as the HID usages the layouts name. The kernel
// turns a HID report into key and axis codes; this table turns them back:
//   - buttons to page 9, usage n: the usage the kernel sent with the key (MSC_SCAN) once
//     it has, else the key's place in its button range (BTN_JOYSTICK and BTN_GAMEPAD
//     from 1, BTN_TRIGGER_HAPPY from 17, as hid-input numbers them);
//   - ABS_X to ABS_RZ to page 1, usages 0x30 to 0x35, with the node's minimum and maximum;
//   - the hat (ABS_HAT0X, ABS_HAT0Y) to page 1, usage 57 as one hat value in the
//     convention of the device's layout: 0 = up, clockwise, centre 15 (logical 0 to 7) for
//     layouts 0, 1 and 5; 1 = up, centre 0 (logical 1 to 8) for layouts 2 to 4.
// Rows per device cover the listed controllers whose kernel driver puts a control
// elsewhere (see EvdevUsages.cpp).
//
// Thread roles: a map is made once at arrival and only read afterwards ([any]).
#include "joystick/Config.h"
#include "platform/hid/EvdevMonitor.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Zuruvove {

// Pressed states by button usage: -1 no such button, 0 released, 1 pressed.
using ButtonStates = std::array<int8_t, config::kMaxButtonUsage + 1>;

class EvdevUsageMap {
public:
    struct Element {
        enum Kind : uint8_t { kAxis, kHat };
        uint16_t page;
        uint16_t usage;
        Kind kind;
        uint16_t code; // the axis
        int32_t minimum;
        int32_t maximum;
        int32_t offset; // added to the node's values
    };

    // The map of a device as the monitor found it.
    static EvdevUsageMap For(const Zorvanta::platform::EvdevDeviceInfo& info);

    // Keys in the joystick or game-pad button ranges and at least one axis: evdev does
    // not tell a device's HID collection, so this stands for usage page 1, usage 4 or 5.
    bool isGamePad() const { return mGamePad; }
    // The layout of gDeviceTypes the map was made for.
    int layout() const { return mLayout; }

    // The element of a page and usage other than page 9; null when the device has none.
    const Element* Find(unsigned page, unsigned usage) const;
    // An element's value in a snapshot.
    int32_t Value(const Element& element, const Zorvanta::platform::EvdevSnapshot& state) const;
    // The buttons in a snapshot, by usage; scans from the report reader (null: none yet).
    void Buttons(const Zorvanta::platform::EvdevSnapshot& state, const Zorvanta::platform::EvdevReportReader* reader,
        ButtonStates& out) const;

private:
    struct Button {
        enum Source : uint8_t { kKey, kHatUp, kHatDown, kHatLeft, kHatRight };
        Source source;
        uint16_t code; // the key, for kKey
        uint16_t usage; // fixed by a row; 0: by the key's scan or place
    };
    // Where the hat comes from: the hat axes, or four direction keys.
    struct Hat {
        bool present = false;
        bool fromKeys = false;
        uint16_t up = 0, down = 0, left = 0, right = 0;
        bool upClockwiseFromZero = true; // the first convention above
    };

    int HatValue(const Zorvanta::platform::EvdevSnapshot& state) const;

    std::vector<Element> mElements;
    std::vector<Button> mButtons;
    Hat mHat;
    bool mGamePad = false;
    int mLayout = 0;
};

// The place of a key in its button range (1 for BTN_TRIGGER and BTN_SOUTH); 0 for keys
// in no button range.
unsigned ButtonPlace(unsigned code);

} // namespace Zuruvove
