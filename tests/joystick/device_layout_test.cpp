// Controller models and their layouts: which model a device is, and how each layout turns
// reports into controller events (hat, whammy, touch strip, tilt and its resend). Reports
// are scripted evdev frames read on the test's thread.
#include "PadKit.h"

#include "joystick/DeviceLayout.h"

#include <gtest/gtest.h>

using namespace padkit;
using Zuruvove::FindDeviceLayout;
using Zuruvove::gDeviceLayouts;
using Zuruvove::gDeviceTypes;

TEST(DeviceLayouts, DevicesFindTheFirstRowOfTheirVendorAndProductAndOthersTheGenericLayout)
{
    struct Case {
        unsigned vendor, product;
        int layout;
    };
    const Case cases[] = {
        {0x045E, 0x028E, 4}, // before the vendor-wide row
        {0x045E, 0x1234, 2}, // any other Microsoft product
        {0x12BA, 0x0200, 5},
        {0x12BA, 0x0100, 1},
        {0x1430, 0x0719, 3},
        {0x12BA, 0x0300, 0}, // the vendor has no row of its own
        {0x0F0D, 0x00C1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindDeviceLayout(c.vendor, c.product), c.layout) << std::hex << c.vendor << ":" << c.product;
    // Every row is reached by its own device, except where an earlier row claims it.
    for (const auto& row : gDeviceTypes) {
        if (row.productId != 0) {
            EXPECT_EQ(FindDeviceLayout(row.vendorId, row.productId), row.layout) << std::hex << row.productId;
        }
    }
}

TEST(DeviceLayouts, EachDeviceRowMeetsAControlItsLayoutReads)
{
    // For every listed model as its kernel driver presents it: the layout's tilt and
    // whammy controls exist where the layout reads them.
    struct Case {
        FakeEvdevDescription desc;
        unsigned whammyUsage;
    };
    const Case cases[] = {
        {Ps3Guitar(), Zuruvove::usage::kZ},
        {XpadGuitar(0x045E, 0x028E), Zuruvove::usage::kRx},
        {XpadGuitar(0x045E, 0x0719), Zuruvove::usage::kRx},
        {XpadGuitar(0x1430, 0x4748), Zuruvove::usage::kRx},
        {XpadGuitar(0x1430, 0x0719), Zuruvove::usage::kSlider},
    };
    for (const Case& c : cases) {
        const auto map = Zuruvove::EvdevUsageMap::For(InfoOf(c.desc));
        const auto& layout = gDeviceLayouts[map.layout()];
        SCOPED_TRACE(c.desc.product);
        EXPECT_TRUE(map.isGamePad());
        EXPECT_TRUE(map.Find(layout.tiltPage, layout.tiltUsage)) << "tilt";
        EXPECT_TRUE(map.Find(Zuruvove::usage::kDesktopPage, c.whammyUsage)) << "whammy";
    }
}

TEST(DeviceLayouts, ThePs3HatGoesThroughTheCentreWhenItTurnsStraightToAnotherDirection)
{
    Pad pad(Ps3Guitar());
    pad.Frame({});
    pad.Take();
    pad.Frame({{EV_ABS, ABS_HAT0X, 1}}); // hat value 2, from the centre
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kDirection, 1)}));
    pad.Frame({{EV_ABS, ABS_HAT0X, -1}}); // 6
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kDirection, 0), Ev(Event::kDirection, 2)}));
    pad.Frame({{EV_ABS, ABS_HAT0X, 0}}); // the centre
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kDirection, 0)}));
    pad.Frame({{EV_ABS, ABS_HAT0Y, -1}}); // 0, up, from the centre: no detour
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kDirection, 3)}));
    pad.Frame({{EV_ABS, ABS_HAT0X, 1}}); // 1, a diagonal no direction names
    EXPECT_TRUE(pad.Take().empty());
}

TEST(DeviceLayouts, ThePs3TouchStripChangesZoneOnlyWhenTheReadingLeavesIt)
{
    Pad pad(Ps3Guitar());
    pad.Frame({});
    pad.Take();
    struct Step {
        int reading;
        std::vector<Event> events;
    };
    const Step steps[] = {
        {100, {Ev(Event::kTouch, 2)}},
        {140, {}}, // also zone 2
        {120, {Ev(Event::kTouch, 5)}},
        {30, {Ev(Event::kTouch, 0)}},
        {210, {Ev(Event::kTouch, 4)}},
        {300, {}}, // beyond the control's range
    };
    for (const Step& s : steps) {
        pad.Frame({{EV_ABS, ABS_RZ, s.reading}});
        EXPECT_EQ(pad.Take(), s.events) << s.reading;
    }
}

TEST(DeviceLayouts, TiltFollowsTheCalibrationAndAReadingPastEitherEndCountsAsThatEnd)
{
    ManualClock clock;
    Pad pad(Ps3Guitar());
    pad.Frame({});
    pad.Take();
    struct Step {
        int reading;
        int tilt;
    };
    // Top 388 gives 127, bottom 625 gives 1.
    const Step steps[] = {{625, 1}, {388, 127}, {700, 1}, {300, 127}, {512, 61}};
    for (const Step& s : steps) {
        ManualClock::now += Zuruvove::Joystick::kTiltResendMs;
        pad.Frame({{EV_ABS, ABS_RY, s.reading}});
        EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kTilt, s.tilt)})) << s.reading;
    }
}

TEST(DeviceLayouts, TiltIsSentBeforeAReportsFirstChangeOrAloneOnceFiftyMillisecondsHavePassed)
{
    ManualClock clock;
    Pad pad(Ps3Guitar());
    pad.Frame({});
    pad.Take();
    // Green, red and yellow are buttons 2, 3 and 1 on this guitar.
    pad.Frame({{EV_ABS, ABS_RY, 625}, {EV_KEY, BTN_EAST, 1}, {EV_KEY, BTN_C, 1}, {EV_KEY, BTN_SOUTH, 1}});
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kTilt, 1), Btn(0, true), Btn(1, true), Btn(2, true)}));
    // A tilt alone within 50 ms of the last one waits...
    ManualClock::now += 20;
    pad.Frame({{EV_ABS, ABS_RY, 388}});
    EXPECT_TRUE(pad.Take().empty());
    // ...for a report 50 ms after it, which sends it even when nothing else changed...
    ManualClock::now += 30;
    pad.Frame({{EV_ABS, ABS_X, 3}});
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kTilt, 127)}));
    // ...or, since evdev sends nothing while the guitar is still, for the device timer.
    ManualClock::now += 10;
    pad.Frame({{EV_ABS, ABS_RY, 625}});
    pad.device->onTimer();
    EXPECT_TRUE(pad.Take().empty()) << "not due yet";
    ManualClock::now += 40;
    pad.device->onTimer();
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kTilt, 1)}));
    ManualClock::now += 50;
    pad.device->onTimer();
    EXPECT_TRUE(pad.Take().empty()) << "sent once";
    // A button change sends a changed tilt at once, whatever the time.
    pad.Frame({{EV_ABS, ABS_RY, 388}, {EV_KEY, BTN_EAST, 0}});
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kTilt, 127), Btn(0, false)}));
}

TEST(DeviceLayouts, Ps3WhammyBendsOnlyInTheUpperHalf)
{
    Pad pad(Ps3Guitar());
    pad.Frame({});
    pad.Take();
    pad.Frame({{EV_ABS, ABS_Z, 60}});
    EXPECT_TRUE(pad.Take().empty()) << "still 0";
    pad.Frame({{EV_ABS, ABS_Z, 255}});
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kWhammy, 127)}));
    pad.Frame({{EV_ABS, ABS_Z, 191}});
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kWhammy, 63)}));
}

TEST(DeviceLayouts, AllNotesOffBringsHeldControlsToRestAndTheNextReportStartsOver)
{
    ManualClock clock;
    Pad pad(Ps3Guitar());
    pad.Frame({});
    pad.Take();
    // Button 2 is yellow (usage 1, BTN_SOUTH); the reading 475 is tilt 80.
    pad.Frame({{EV_KEY, BTN_SOUTH, 1}, {EV_ABS, ABS_RY, 475}});
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kTilt, 80), Btn(2, true)}));
    pad.joystick->AllNotesOff();
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kTilt, 64), Btn(2, false)}));
    // The next report tells every control again, the held button and the tilt among them.
    ManualClock::now += 100;
    pad.Frame({{EV_ABS, ABS_X, 7}});
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kTilt, 80), Btn(2, true), Ev(Event::kDirection, 0),
                              Ev(Event::kWhammy, 0), Ev(Event::kTouch, 5)}));
}

TEST(DeviceLayouts, XboxGuitarsThroughXpadDecodeInTheirThreeLayouts)
{
    ManualClock clock;
    struct Case {
        const char* name;
        uint16_t vendor, product;
        // Frets green, red, yellow, blue, orange are A, B, Y, X, LB on every one.
        uint16_t back;
        unsigned touchX; // a reading of zone 3, as the driver sends it
    };
    const Case cases[] = {
        {"layout 2 (Windows)", 0x1430, 0x4748, BTN_SELECT, 44000 - 32768},
        {"layout 3 (Windows 8)", 0x1430, 0x0719, BTN_SELECT, 0},
        {"layout 4 (Mac)", 0x045E, 0x028E, BTN_SELECT, 44000 - 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pad pad(XpadGuitar(c.vendor, c.product));
        pad.Frame({});
        // The first report tells the controls at rest; the tilt is level.
        EXPECT_EQ(pad.Take()[0], Ev(Event::kTilt, 64));
        ManualClock::now += 100;
        pad.Frame({{EV_KEY, BTN_Y, 1}, {EV_KEY, BTN_X, 1}, {EV_KEY, c.back, 1}});
        EXPECT_EQ(pad.Take(), (std::vector<Event> {Btn(2, true), Btn(3, true), Btn(5, true)}));
        // Whammy all the way.
        pad.Frame({{EV_ABS, ABS_RX, 32767}});
        EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kWhammy, 127)}));
        // Up on the direction pad: the hat (layouts 2 and 3) or buttons 12 to 15 (4).
        pad.Frame({{EV_ABS, ABS_HAT0Y, -1}});
        EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kDirection, 3)}));
        pad.Frame({{EV_ABS, ABS_HAT0Y, 0}, {EV_ABS, ABS_HAT0X, 1}});
        EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kDirection, 0), Ev(Event::kDirection, 2)}));
        if (c.product != 0x0719) {
            pad.Frame({{EV_ABS, ABS_X, static_cast<int32_t>(c.touchX)}});
            EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kTouch, 3)}));
        }
    }
}

TEST(DeviceLayouts, TheGenericPadPlaysItsFirstSevenButtonsAndNothingElse)
{
    Pad pad(GenericPad());
    pad.Frame({});
    pad.Take();
    pad.Frame({{EV_KEY, BTN_TRIGGER, 1}, {EV_KEY, BTN_BASE, 1}, {EV_KEY, BTN_BASE2, 1}}); // 1, 7, 8
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Btn(0, true), Btn(6, true)}));
    pad.Frame({{EV_ABS, ABS_HAT0X, 1}, {EV_ABS, ABS_X, 0}});
    EXPECT_TRUE(pad.Take().empty()) << "only hat value 0 names a direction, the centre";
    pad.Frame({{EV_ABS, ABS_HAT0X, 0}, {EV_ABS, ABS_HAT0Y, -1}});
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kDirection, 0)}));
}

TEST(DeviceLayouts, LearnOnlySuspendsAndResumesWhetherOrNotTheJoystickWasResumed)
{
    Pad pad(Ps3Guitar());
    pad.Frame({{EV_KEY, BTN_EAST, 1}});
    pad.Take();
    pad.joystick->Learn();
    EXPECT_EQ(pad.Take(), (std::vector<Event> {Ev(Event::kTilt, 64), Btn(0, false)}));
    EXPECT_TRUE(pad.joystick->layoutForTesting());
    pad.joystick->Suspend();
    EXPECT_FALSE(pad.joystick->layoutForTesting());
    pad.Frame({{EV_KEY, BTN_EAST, 0}});
    EXPECT_TRUE(pad.Take().empty()) << "suspended: no reports";
    pad.joystick->Learn();
    EXPECT_STREQ(pad.joystick->layoutForTesting()->name, "GuitarHero Guitar PS3");
    pad.Frame({{EV_KEY, BTN_EAST, 1}});
    EXPECT_EQ(pad.Take().size(), 5u) << "every control told again after the resume";
}
