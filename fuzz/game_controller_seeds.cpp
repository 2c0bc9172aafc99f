// Game controllers as their drivers present them, each playing a few reports: the PS3
// guitar (hat, whammy, touch strip, tilt, a lost-events report), an Xbox guitar through
// xpad in each of its layouts, and a generic pad.
#include "FuzzKit.h"
#include "GameControllerFuzz.h"

#include <linux/input.h>

using namespace gamepadfuzz;

namespace {

// Ends a report: the events listed between two of these arrive together as one change of state.
const Ev kSyn {EV_SYN, SYN_REPORT, 0};

// The moves are the same for every model, so the seeds differ only in the layout applied to them.
// ABS_RX goes from its minimum at rest to its maximum, full travel in one report.
std::string XpadGuitar(uint8_t model)
{
    return Device(model, false,
               {BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL, BTN_THUMBR},
               {{ABS_X, -32768, 32767, 0}, {ABS_RX, -32768, 32767, -32768}, {ABS_RY, -32768, 32767, 0},
                   {ABS_RZ, 0, 255, 0}, {ABS_HAT0X, -1, 1, 0}, {ABS_HAT0Y, -1, 1, 0}})
        + Events({kSyn, {kClock, 0, 60}, {EV_KEY, BTN_A, 1}, {EV_ABS, ABS_RX, 32767}, kSyn, {EV_ABS, ABS_HAT0Y, -1},
            kSyn, {EV_ABS, ABS_HAT0Y, 0}, {EV_ABS, ABS_HAT0X, 1}, {EV_ABS, ABS_X, 11232}, kSyn, {kAllNotesOff, 0, 0},
            {EV_KEY, BTN_A, 0}, kSyn});
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    // Scan code 0x90002 is HID page 9 (buttons), usage 2, sent ahead of its key. By evdev
    // convention, events between SYN_DROPPED and the next SYN_REPORT are discarded, here a BTN_C
    // press.
    seeds.Add("ps3_guitar",
        Device(0, true, {BTN_SOUTH, BTN_EAST, BTN_C, BTN_NORTH, BTN_WEST, BTN_TL2, BTN_TR2},
            {{ABS_Z, 0, 255, 127}, {ABS_RZ, 0, 255, 120}, {ABS_RY, 0, 1023, 512}, {ABS_HAT0X, -1, 1, 0},
                {ABS_HAT0Y, -1, 1, 0}})
            + Events({kSyn, {EV_MSC, MSC_SCAN, 0x90002}, {EV_KEY, BTN_EAST, 1}, {EV_ABS, ABS_RY, 700}, kSyn,
                {EV_ABS, ABS_HAT0X, 1}, kSyn, {EV_ABS, ABS_HAT0X, -1}, kSyn, {EV_ABS, ABS_Z, 255}, {EV_ABS, ABS_RZ, 100},
                kSyn, {kClock, 0, 50}, {EV_ABS, ABS_RY, 388}, kSyn, {EV_ABS, ABS_RY, 600}, kSyn, {kTimer, 0, 0},
                {kClock, 0, 50}, {kTimer, 0, 0}, {EV_ABS, ABS_RZ, 40}, {EV_SYN, SYN_DROPPED, 0},
                {EV_KEY, BTN_C, 1}, kSyn, {kLearn, 0, 0}, {EV_KEY, BTN_C, 0}, kSyn}));
    // The target uses 3, 10 and 5 as indexes into gDeviceTypes; reordering that table would pair
    // these names with other layouts.
    seeds.Add("xpad_windows", XpadGuitar(3));
    seeds.Add("xpad_windows8", XpadGuitar(10));
    seeds.Add("xpad_mac", XpadGuitar(5));
    std::string generic = Device(0xFF, true, {BTN_TRIGGER, BTN_THUMB, BTN_BASE, BTN_TRIGGER_HAPPY1},
        {{ABS_X, 0, 255, 128}, {ABS_HAT0X, -1, 1, 0}, {ABS_HAT0Y, -1, 1, 0}});
    // The ids go right after the model byte, where the target reads them for a model outside its
    // table. The explicit length keeps the final zero byte.
    generic.insert(1, std::string("\x0d\x0f\xc1\x00", 4)); // vendor 0x0F0D, product 0x00C1
    seeds.Add("generic_pad", generic + Events({{EV_KEY, BTN_TRIGGER, 1}, kSyn, {EV_ABS, ABS_HAT0Y, -1}, kSyn,
                                       {EV_KEY, BTN_TRIGGER_HAPPY1, 1}, kSyn}));
}
