#include "joystick/EvdevUsages.h"

#include "joystick/DeviceLayout.h"

#include <algorithm>
#include <climits>

namespace Zuruvove {

using Zorvanta::platform::EvdevDeviceInfo;
using Zorvanta::platform::EvdevReportReader;
using Zorvanta::platform::EvdevSnapshot;

namespace {

// Devices whose kernel driver reports a control somewhere hid-input would not. Every row
// is chosen: none has been confirmed on a real device; each follows the driver's source.
enum class Driver : uint8_t {
    // hid-sony's guitar flag: the vendor tilt (page 0xFF00, usage 44) comes as ABS_RY.
    kSonyGuitar,
    // xpad: fixed button codes and signed sticks, no MSC_SCAN. Only taken when the
    // device sends no scans, which a HID-driven device of the same ids would.
    kXpad,
};

struct DeviceRow {
    uint16_t vendor;
    uint16_t product; // 0: every product of the vendor
    Driver driver;
};

constexpr DeviceRow kRows[] = {
    {0x12BA, 0x0100, Driver::kSonyGuitar}, // chosen: PS3 Guitar Hero guitar dongle
    {0x1430, 0x474C, Driver::kSonyGuitar}, // chosen: RedOctane guitar dongle, same flag
    {0x045E, 0x028E, Driver::kXpad}, // chosen: wired Xbox 360 pad and guitars
    {0x045E, 0x0719, Driver::kXpad}, // chosen: Xbox 360 wireless receiver
    {0x045E, 0x0291, Driver::kXpad}, // chosen: Xbox 360 wireless receiver (third party)
    {0x1430, 0x4748, Driver::kXpad}, // chosen: Guitar Hero X-plorer
    {0x1430, 0x0719, Driver::kXpad}, // chosen: Xbox 360 guitar through the Windows 8 layout
    {0x045E, 0x0000, Driver::kXpad}, // chosen: other Microsoft pads xpad drives
};

const DeviceRow* FindRow(unsigned vendor, unsigned product)
{
    for (const DeviceRow& row : kRows) {
        if (row.vendor == vendor && (row.product == product || row.product == 0))
            return &row;
    }
    return nullptr;
}

struct KeyUsage {
    uint16_t code;
    uint16_t usage;
};

// xpad's buttons as the Mac driver numbers them (layout 4), direction pad included.
constexpr KeyUsage kXpadMacButtons[] = {
    {BTN_A, 1}, {BTN_B, 2}, {BTN_X, 3}, {BTN_Y, 4}, {BTN_TL, 5}, {BTN_TR, 6}, {BTN_THUMBL, 7}, {BTN_THUMBR, 8},
    {BTN_START, 9}, {BTN_SELECT, 10}, {BTN_MODE, 11},
    // xpad's direction pad as buttons (its dpad_to_buttons form): left, right, up, down.
    {BTN_TRIGGER_HAPPY3, 12}, {BTN_TRIGGER_HAPPY4, 13}, {BTN_TRIGGER_HAPPY1, 14}, {BTN_TRIGGER_HAPPY2, 15},
};
// The same as the Windows driver numbers them (layouts 2 and 3): back and start before
// the stick buttons.
constexpr KeyUsage kXpadWindowsButtons[] = {
    {BTN_A, 1}, {BTN_B, 2}, {BTN_X, 3}, {BTN_Y, 4}, {BTN_TL, 5}, {BTN_TR, 6}, {BTN_SELECT, 7}, {BTN_START, 8},
    {BTN_THUMBL, 9}, {BTN_THUMBR, 10}, {BTN_MODE, 11},
};

constexpr unsigned kVendorPage = 0xFF00;
constexpr unsigned kVendorTilt = 44;

int Sign(int32_t v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// A sum kept inside 32 bits: a device may declare any range.
int32_t Saturated(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

unsigned ButtonPlace(unsigned code)
{
    if (code >= BTN_JOYSTICK && code < BTN_JOYSTICK + 16)
        return code - BTN_JOYSTICK + 1;
    if (code >= BTN_GAMEPAD && code < BTN_GAMEPAD + 16)
        return code - BTN_GAMEPAD + 1;
    if (code >= BTN_TRIGGER_HAPPY && code <= BTN_TRIGGER_HAPPY40)
        return code - BTN_TRIGGER_HAPPY + 17;
    return 0;
}

EvdevUsageMap EvdevUsageMap::For(const EvdevDeviceInfo& info)
{
    EvdevUsageMap m;
    const auto& caps = info.caps;
    m.mLayout = FindDeviceLayout(info.id.vendor, info.id.product);
    bool buttonRange = false;
    for (unsigned code = BTN_JOYSTICK; code < BTN_GAMEPAD + 16; ++code)
        buttonRange = buttonRange || caps.keys[code];
    m.mGamePad = buttonRange && caps.axes.any();

    const DeviceRow* row = FindRow(info.id.vendor, info.id.product);
    const bool xpad = row && row->driver == Driver::kXpad && !caps.scans;
    const bool sonyGuitar = row && row->driver == Driver::kSonyGuitar;
    const bool macLayout = m.mLayout == 4;
    const bool windowsLayout = m.mLayout == 2 || m.mLayout == 3;

    // Buttons.
    if (xpad) {
        auto add = [&](const KeyUsage* table, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                if (caps.keys[table[i].code])
                    m.mButtons.push_back({Button::kKey, table[i].code, table[i].usage});
            }
        };
        if (macLayout)
            add(kXpadMacButtons, std::size(kXpadMacButtons));
        else
            add(kXpadWindowsButtons, std::size(kXpadWindowsButtons));
        if (macLayout && caps.axes[ABS_HAT0X] && caps.axes[ABS_HAT0Y] && !caps.keys[BTN_TRIGGER_HAPPY1]) {
            // The Mac layout reads the direction pad as buttons 12 to 15.
            m.mButtons.push_back({Button::kHatUp, 0, 12});
            m.mButtons.push_back({Button::kHatDown, 0, 13});
            m.mButtons.push_back({Button::kHatLeft, 0, 14});
            m.mButtons.push_back({Button::kHatRight, 0, 15});
        }
    } else {
        for (unsigned code = BTN_MISC; code < KEY_CNT; ++code) {
            if (caps.keys[code])
                m.mButtons.push_back({Button::kKey, static_cast<uint16_t>(code), 0});
        }
    }

    // Axes.
    for (unsigned code = ABS_X; code <= ABS_RZ; ++code) {
        if (!caps.axes[code])
            continue;
        const auto& abs = caps.absinfo[code];
        Element e {usage::kDesktopPage, static_cast<uint16_t>(usage::kX + code), Element::kAxis,
            static_cast<uint16_t>(code), abs.minimum, abs.maximum, 0};
        if (sonyGuitar && code == ABS_RY) {
            e.page = kVendorPage;
            e.usage = kVendorTilt;
        }
        if (xpad && windowsLayout) {
            // The Windows driver gives its axes from 0 up.
            e.offset = Saturated(-static_cast<int64_t>(abs.minimum));
            if (m.mLayout == 3) {
                // Whammy on the slider, tilt on Rz; the trigger that xpad puts on Rz is
                // left out so that the tilt is read alone.
                if (code == ABS_RZ)
                    continue;
                if (code == ABS_RX)
                    e.usage = usage::kSlider;
                if (code == ABS_RY)
                    e.usage = usage::kRz;
            }
        }
        e.minimum = Saturated(static_cast<int64_t>(e.minimum) + e.offset);
        e.maximum = Saturated(static_cast<int64_t>(e.maximum) + e.offset);
        m.mElements.push_back(e);
    }

    // The hat.
    m.mHat.upClockwiseFromZero = !(m.mLayout >= 2 && m.mLayout <= 4);
    if (caps.axes[ABS_HAT0X] && caps.axes[ABS_HAT0Y] && !(xpad && macLayout)) {
        m.mHat.present = true;
    } else if (xpad && !macLayout && caps.keys[BTN_TRIGGER_HAPPY1] && caps.keys[BTN_TRIGGER_HAPPY4]) {
        m.mHat.present = true;
        m.mHat.fromKeys = true;
        m.mHat.left = BTN_TRIGGER_HAPPY1;
        m.mHat.right = BTN_TRIGGER_HAPPY2;
        m.mHat.up = BTN_TRIGGER_HAPPY3;
        m.mHat.down = BTN_TRIGGER_HAPPY4;
    }
    if (m.mHat.present) {
        const bool a = m.mHat.upClockwiseFromZero;
        m.mElements.push_back({usage::kDesktopPage, usage::kHatSwitch, Element::kHat, 0, a ? 0 : 1, a ? 7 : 8, 0});
    }
    return m;
}

const EvdevUsageMap::Element* EvdevUsageMap::Find(unsigned page, unsigned usage) const
{
    for (const Element& e : mElements) {
        if (e.page == page && e.usage == usage)
            return &e;
    }
    return nullptr;
}

int EvdevUsageMap::HatValue(const EvdevSnapshot& state) const
{
    int x, y;
    if (mHat.fromKeys) {
        x = static_cast<int>(state.keys[mHat.right]) - static_cast<int>(state.keys[mHat.left]);
        y = static_cast<int>(state.keys[mHat.down]) - static_cast<int>(state.keys[mHat.up]);
    } else {
        x = Sign(state.axes[ABS_HAT0X]);
        y = Sign(state.axes[ABS_HAT0Y]);
    }
    // Directions clockwise from up; -1 the centre.
    static constexpr int kDirection[3][3] = {{7, 0, 1}, {6, -1, 2}, {5, 4, 3}};
    const int d = kDirection[y + 1][x + 1];
    if (mHat.upClockwiseFromZero)
        return d < 0 ? 15 : d;
    return d < 0 ? 0 : d + 1;
}

int32_t EvdevUsageMap::Value(const Element& element, const EvdevSnapshot& state) const
{
    if (element.kind == Element::kHat)
        return HatValue(state);
    return Saturated(static_cast<int64_t>(state.axes[element.code]) + element.offset);
}

void EvdevUsageMap::Buttons(const EvdevSnapshot& state, const EvdevReportReader* reader, ButtonStates& out) const
{
    out.fill(-1);
    const int hatX = Sign(state.axes[ABS_HAT0X]);
    const int hatY = Sign(state.axes[ABS_HAT0Y]);
    for (const Button& b : mButtons) {
        unsigned usage = b.usage;
        if (usage == 0) {
            const uint32_t scan = reader ? reader->ScanOf(b.code) : 0;
            usage = (scan >> 16) == usage::kButtonPage ? (scan & 0xFFFF) : ButtonPlace(b.code);
        }
        if (usage == 0 || usage > config::kMaxButtonUsage)
            continue;
        bool down = false;
        switch (b.source) {
        case Button::kKey:
            down = state.keys[b.code];
            break;
        case Button::kHatUp:
            down = hatY < 0;
            break;
        case Button::kHatDown:
            down = hatY > 0;
            break;
        case Button::kHatLeft:
            down = hatX < 0;
            break;
        case Button::kHatRight:
            down = hatX > 0;
            break;
        }
        // Two keys of one usage (a scan and a place that agree late) count as one button.
        out[usage] = (out[usage] == 1 || down) ? 1 : 0;
    }
}

} // namespace Zuruvove
