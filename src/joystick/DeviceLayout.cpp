/*
 * Finds the layout record for a controller's USB ids and turns raw readings into whammy, touch and
 * direction events. A lookup gives an index, MakeDeviceLayout makes the object for it and resets
 * it, and the object's methods then convert a reading, compare it with the one remembered and fill
 * in an event only on a difference. When they return false, the event is left as it was. The
 * remembered values carry over between reports, and their meaning depends on the class: mLastTouch
 * is a raw reading in PS3_GH4 but a zone in XBox_GH4, and mLastHat is a hat value or a mask of
 * buttons.
 */
#include "joystick/DeviceLayout.h"

#include <cmath>

namespace Zuruvove {

// ---- the tables

const DeviceLayoutProto gDeviceLayouts[kDeviceLayoutCount] = {
    {"Unknown", {1, 2, 3, 4, 5, 6, 7, 0}, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, nullptr},
    {"GuitarHero Guitar PS3", {2, 3, 1, 4, 5, 9, 10, 0}, {15, 2, 6, 0, 4}, 0xFF00, 44, 388, 512, 625, &PS3_GH4::Create},
    {"GuitarHero Guitar XBox", {1, 2, 4, 3, 5, 7, 8, 0}, {0, 7, 3, 1, 5}, 1, 52, 0, 0, 0, &XBox_GH4::Create},
    {"GuitarHero Guitar XBox", {1, 2, 4, 3, 5, 7, 8, 0}, {0, 7, 3, 1, 5}, 1, 53, 65535, 32767, 0, &XBox_GH4_W8::Create},
    {"GuitarHero Guitar XBox", {1, 2, 4, 3, 5, 10, 9, 0}, {0, 7, 3, 1, 5}, 1, 52, 0, 0, 0, &XBox_GH4_Mac::Create},
    {"RockBand Guitar PS3", {2, 3, 4, 1, 5, 9, 10, 7}, {15, 2, 6, 0, 4}, 0, 0, 0, 0, 0, &PS3_RB::Create},
};

// Order matters, because both lookups stop at the first match. The row with product 0 has to
// follow the other 0x045E rows; placed before {0x045E, 0x028E, 4} it would give that pad layout 2
// instead of 4. The last number is a position in gDeviceLayouts, so reordering that table means
// renumbering here.
const DeviceType gDeviceTypes[kDeviceTypeCount] = {
    {0x12BA, 0x0100, 1},
    {0x045E, 0x0719, 2},
    {0x045E, 0x0291, 2},
    {0x1430, 0x4748, 2},
    {0x1430, 0x474C, 1},
    {0x045E, 0x028E, 4},
    {0x045E, 0x0000, 2},
    {0x12BA, 0x0200, 5},
    {0x12BA, 0x0210, 5},
    {0x054C, 0x0268, 1},
    {0x1430, 0x0719, 3},
};

int FindDeviceLayout(const InputDevice& device)
{
    for (const DeviceType& row : gDeviceTypes) {
        if (device.hasAttributes(row.vendorId, row.productId))
            return row.layout;
    }
    return 0;
}

int FindDeviceLayout(unsigned vendor, unsigned product)
{
    for (const DeviceType& row : gDeviceTypes) {
        // Product 0 in a row acts as a wildcard: 0x045E with 0x028E stops at its own row and gives
        // 4, while 0x045E with an unlisted product falls through to the wildcard row and gives 2.
        if (row.vendorId == vendor && (row.productId == product || row.productId == 0))
            return row.layout;
    }
    return 0;
}

std::unique_ptr<DeviceLayout> MakeDeviceLayout(int index)
{
    // An index out of range is replaced by 0 before the table is read, and record 0 has a null
    // Create, so both cases end in the generic layout.
    const DeviceLayoutProto& proto = gDeviceLayouts[index >= 0 && index < kDeviceLayoutCount ? index : 0];
    std::unique_ptr<DeviceLayout> layout(
        proto.Create ? proto.Create(&proto) : new GenericDeviceLayout(gDeviceLayouts[0]));
    // Reset is virtual and has to run on the finished object: XBox_GH4_Mac needs mLastHat at 0,
    // not the -1 of the member initialiser, before its first pov call.
    layout->reset();
    return layout;
}

int GH4_sensor(int r)
{
    // The bounds are tested from the top down, so each test relies on the ones above having
    // failed. Zones 1 and 2 do not simply rise with the reading: 100 gives 2, 120 gives no touch
    // and 140 gives 2 again.
    if (r >= 206)
        return 4;
    if (r >= 161)
        return 3;
    if (r >= 136)
        return 2;
    if (r >= 116)
        return Event::kNoTouch;
    if (r >= 91)
        return 2;
    if (r >= 41)
        return 1;
    return 0;
}

// ---- readings

namespace {

// A control the device has: one with a logical range. A missing control reads as 0 with
// an empty range, which must not pass for a reading.
bool Has(InputCallbackContext* context, unsigned page, unsigned usage)
{
    return context->getUsageMin(page, usage) != context->getUsageMax(page, usage);
}

// The scaled reading when it lies inside the control's range.
bool Scaled(InputCallbackContext* context, unsigned usage, double& scaled)
{
    if (!Has(context, usage::kDesktopPage, usage))
        return false;
    scaled = context->getUsageScaled(usage::kDesktopPage, usage);
    // A reading outside the range is refused here, though scaled has already been overwritten by
    // then; callers must use it only after a true result.
    return scaled >= 0.0 && scaled <= 1.0;
}

bool WhammyEvent(int value, int& last, Event& event)
{
    // The comparison is made on the converted value, so movements too small to change it send
    // nothing. After a reset last is -1, which no conversion yields, so the first reading is
    // reported even when it is 0.
    if (value == last)
        return false;
    last = value;
    event = Event::Of(Event::kWhammy, value);
    return true;
}

// Whammy 0 to 127 from a reading scaled over the control's range.
bool ScaledWhammy(InputCallbackContext* context, unsigned usage, int& last, Event& event)
{
    double scaled = 0.0;
    if (!Scaled(context, usage, scaled))
        return false;
    // The cast drops the fraction: 0.5 gives 63, and 127 is reached only at exactly 1.0.
    return WhammyEvent(static_cast<int>(scaled * 127.0), last, event);
}

// The PS3 guitars rest at the middle of their range: only the upper half bends.
bool HalfWhammy(InputCallbackContext* context, int& last, Event& event)
{
    double scaled = 0.0;
    if (!Scaled(context, usage::kZ, scaled))
        return false;
    const int r = static_cast<int>(scaled * 255.0);
    // The upper half is moved down to start at 0: a scaled 0.75 becomes 191 and then 63, and 1.0
    // becomes 255 and then 127. Both 127 and 128 give 0, so the bar at rest stays quiet around the
    // middle.
    return WhammyEvent(r > 127 ? r - 128 : 0, last, event);
}

struct TouchRange {
    uint32_t low;
    uint32_t high;
    int zone;
};

// The ranges do not overlap, and the gaps between them belong to no zone. A reading in a gap, such
// as 10000, sends nothing and leaves the last zone in force.
constexpr TouchRange kXBoxTouch[] = {
    {5300, 6000, 0},
    {12500, 13400, 1},
    {19230, 21000, 1},
    {26200, 27500, 2},
    {31300, 33500, Event::kNoTouch},
    {38450, 41000, 2},
    {43300, 46000, 3},
    {50000, 53000, 3},
    {56500, 59500, 4},
    {65535, 65535, 4},
};

} // namespace

DeviceLayout::DeviceLayout(const DeviceLayoutProto& proto)
    : mProto(proto)
{
}

bool DeviceLayout::button(InputCallbackContext*, ButtonT)
{
    return false;
}

void DeviceLayout::reset()
{
    mLastWhammy = -1;
    mLastTouch = -1;
    mLastHat = -1;
}

bool DeviceLayout::pov(InputCallbackContext* context, bool& straight, Event& event)
{
    straight = false;
    if (!Has(context, usage::kDesktopPage, usage::kHatSwitch))
        return false;
    const int r = context->getUsage(usage::kDesktopPage, usage::kHatSwitch);
    if (r == mLastHat)
        return false;
    const int last = mLastHat;
    // Stored before the value is interpreted, so a diagonal is remembered too, although it sends
    // no event.
    mLastHat = r;
    if (r < context->getUsageMin(usage::kDesktopPage, usage::kHatSwitch)
        || r > context->getUsageMax(usage::kDesktopPage, usage::kHatSwitch)) {
        // The centre of most hats lies outside their range.
        event = Event::Of(Event::kDirection, 0);
        return true;
    }
    for (int i = 0; i < 5; ++i) {
        if (static_cast<uint32_t>(r) == mProto.hat[i]) {
            // Direction 0 is the centre and never counts as straight. With hat {15, 2, 6, 0, 4},
            // going from 2 to 6 gives direction 2 with straight true, while going from 15 to 6
            // gives the same direction with straight false.
            straight = i != 0 && static_cast<uint32_t>(last) != mProto.hat[0];
            event = Event::Of(Event::kDirection, i);
            return true;
        }
    }
    return false; // a diagonal, or a value no direction names
}

// ---- PS3 Guitar Hero

DeviceLayout* PS3_GH4::Create(const DeviceLayoutProto* proto)
{
    return new PS3_GH4(*proto);
}

bool PS3_GH4::whammy(InputCallbackContext* context, Event& event)
{
    return HalfWhammy(context, mLastWhammy, event);
}

bool PS3_GH4::sensor(InputCallbackContext* context, Event& event)
{
    if (!Has(context, usage::kDesktopPage, usage::kRz))
        return false;
    const int r = context->getUsage(usage::kDesktopPage, usage::kRz);
    if (r < context->getUsageMin(usage::kDesktopPage, usage::kRz)
        || r > context->getUsageMax(usage::kDesktopPage, usage::kRz))
        return false;
    const int zone = GH4_sensor(r);
    // The last reading is kept, and replaced only when its zone changes.
    if (mLastTouch >= 0 && GH4_sensor(mLastTouch) == zone)
        return false;
    mLastTouch = r;
    event = Event::Of(Event::kTouch, zone);
    return true;
}

// ---- XBox Guitar Hero

DeviceLayout* XBox_GH4::Create(const DeviceLayoutProto* proto)
{
    return new XBox_GH4(*proto);
}

bool XBox_GH4::whammy(InputCallbackContext* context, Event& event)
{
    return ScaledWhammy(context, usage::kRx, mLastWhammy, event);
}

uint32_t XBox_GH4::touchReading(InputCallbackContext* context)
{
    return static_cast<uint32_t>(context->getUsage(usage::kDesktopPage, usage::kX));
}

bool XBox_GH4::sensor(InputCallbackContext* context, Event& event)
{
    if (!Has(context, usage::kDesktopPage, usage::kX))
        return false;
    const uint32_t r = touchReading(context);
    for (const TouchRange& range : kXBoxTouch) {
        if (range.low <= r && r <= range.high) {
            // Neighbouring ranges can share a zone: moving from 13000 to 20000 stays in zone 1 and
            // sends nothing.
            if (range.zone == mLastTouch)
                return false;
            mLastTouch = range.zone;
            event = Event::Of(Event::kTouch, range.zone);
            return true;
        }
    }
    return false;
}

DeviceLayout* XBox_GH4_W8::Create(const DeviceLayoutProto* proto)
{
    return new XBox_GH4_W8(*proto);
}

bool XBox_GH4_W8::whammy(InputCallbackContext* context, Event& event)
{
    return ScaledWhammy(context, usage::kSlider, mLastWhammy, event);
}

DeviceLayout* XBox_GH4_Mac::Create(const DeviceLayoutProto* proto)
{
    return new XBox_GH4_Mac(*proto);
}

uint32_t XBox_GH4_Mac::touchReading(InputCallbackContext* context)
{
    // The unsigned sum wraps, which maps -32768 to 0 and 32767 to 65535, the scale kXBoxTouch
    // uses. A reading of -27000 becomes 5768, which is zone 0.
    return static_cast<uint32_t>(context->getUsage(usage::kDesktopPage, usage::kX)) + 32768u;
}

void XBox_GH4_Mac::reset()
{
    XBox_GH4::reset();
    mLastHat = 0; // the last mask of direction buttons
}

bool XBox_GH4_Mac::pov(InputCallbackContext* context, bool& straight, Event& event)
{
    straight = false;
    // Left, right, up, down; the first one pressed counts.
    static constexpr unsigned kUsages[4] = {14, 15, 12, 13};
    int mask = 0;
    for (int i = 0; i < 4; ++i) {
        if (context->button(kUsages[i])) {
            // The bit number is the direction number, 1 to 4, which leaves bit 0 unused. At most
            // one bit is set, because the loop stops at the first button held.
            mask = 1 << (i + 1);
            break;
        }
    }
    const int last = mLastHat;
    if (mask == last)
        return false;
    const int fresh = mask & ~last;
    if (fresh == 0) {
        mLastHat = mask;
        if (mask != 0)
            return false;
        // No button is held any more, so this is the return to the centre.
        event = Event::Of(Event::kDirection, 0);
        return true;
    }
    int bit = 1;
    while (!(fresh & (1 << bit)))
        ++bit;
    // Another direction was still remembered, so there was no centre in between. With up held
    // (mask 8), pressing left gives mask 2, hence direction 1 with straight true; pressing up
    // while left is held changes nothing, as left is checked first.
    straight = last != 0;
    mLastHat = (mask & last) | (1 << bit);
    event = Event::Of(Event::kDirection, bit);
    return true;
}

// ---- PS3 Rock Band

DeviceLayout* PS3_RB::Create(const DeviceLayoutProto* proto)
{
    return new PS3_RB(*proto);
}

bool PS3_RB::whammy(InputCallbackContext* context, Event& event)
{
    return HalfWhammy(context, mLastWhammy, event);
}

} // namespace Zuruvove
