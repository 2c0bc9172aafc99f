/*
 * Checks the translation of X11 input into the toolkit's own numbers: buttons, wheel steps,
 * modifier and held-button masks, key codes and click counts. Most cases are tables of an X value
 * and the result expected for it, and they need no X server. Only the click counter keeps state
 * between calls, so the order of its presses matters.
 */
#include "platform/x11/InputTranslation.h"

#include <gtest/gtest.h>

// After gtest: X.h defines macros (None, Bool) that clash with its names.
#include <X11/X.h>

using namespace zorvanta::x11;

// X numbers the middle button 2 and the right one 3, and the toolkit swaps them. The mask is 1
// shifted by the toolkit's number, so right gives 1 << 2 = 4, but button 0 means none and must
// give 0, not 1.
TEST(InputTranslation, ButtonsFollowTheToolkitsNumbersWithMiddleAsThree)
{
    struct Case {
        unsigned x;
        int button;
        unsigned mask;
    };
    for (const Case& c : {Case {1, 1, 2}, Case {3, 2, 4}, Case {2, 3, 8}, Case {8, 0, 0}, Case {9, 0, 0}}) {
        EXPECT_EQ(ToolkitButton(c.x), c.button) << c.x;
        EXPECT_EQ(ButtonMask(ToolkitButton(c.x)), c.mask) << c.x;
    }
}

// Buttons 6 and 7 count as wheel buttons with a delta of 0, so a caller can tell a sideways step
// from a button press and still scroll by nothing.
TEST(InputTranslation, WheelButtonsStepUpAndDownAndSidewaysStepsAreDropped)
{
    struct Case {
        unsigned x;
        bool wheel;
        int delta;
    };
    for (const Case& c : {Case {4, true, -1}, Case {5, true, 1}, Case {6, true, 0}, Case {7, true, 0},
             Case {1, false, 0}, Case {3, false, 0}}) {
        EXPECT_EQ(IsWheelButton(c.x), c.wheel) << c.x;
        EXPECT_EQ(WheelDelta(c.x), c.delta) << c.x;
    }
}

TEST(InputTranslation, ModifiersAndHeldButtonsComeFromTheState)
{
    struct Case {
        unsigned state;
        unsigned modifiers;
        unsigned held;
    };
    // Control and Mod4 share the value 2, while Lock and Mod2 add nothing. Held buttons use the
    // bits of ButtonMask: middle and left give 8 + 2 = 10.
    for (const Case& c : {Case {ShiftMask, 1, 0}, Case {ControlMask, 2, 0}, Case {Mod4Mask, 2, 0}, Case {Mod1Mask, 4, 0},
             Case {ShiftMask | ControlMask | Mod1Mask, 7, 0}, Case {LockMask | Mod2Mask, 0, 0},
             Case {Button1Mask, 0, 2}, Case {Button3Mask, 0, 4}, Case {Button2Mask | Button1Mask, 0, 10}}) {
        EXPECT_EQ(ToolkitModifiers(c.state), c.modifiers) << c.state;
        EXPECT_EQ(HeldButtons(c.state), c.held) << c.state;
    }
}

TEST(InputTranslation, KeysGetTheirPositionalCodesFromXkbNamesOrEvdevCodes)
{
    struct Case {
        const char* xkb;
        int evdev;
        int code;
    };
    const Case cases[] = {
        {"AC01", 30, 0}, {"AC02", 31, 1}, {"AC03", 32, 2}, {"AB03", 46, 8}, {"AE12", 13, 24}, {"AE11", 12, 27},
        {"RTRN", 28, 36}, {"TAB", 15, 48}, {"SPCE", 57, 49}, {"BKSP", 14, 51}, {"ESC", 1, 53}, {"KPMU", 55, 67},
        {"KPAD", 78, 69}, {"KPEN", 96, 76}, {"KPSU", 74, 78}, {"DELE", 111, 117}, {"LEFT", 105, 123},
        {"RGHT", 106, 124}, {"DOWN", 108, 125}, {"UP", 103, 126}, {"AD01", 16, 12}, {"AE01", 2, 18},
        {"AB07", 50, 46}, {"FK01", 59, 122},
    };
    for (const Case& c : cases) {
        // Both lookups must agree on a key. 0 is a real code here (AC01), so an unknown key is -1
        // and callers cannot test for zero.
        EXPECT_EQ(KeyCodeFromXkbName(c.xkb), c.code) << c.xkb;
        EXPECT_EQ(KeyCodeFromEvdev(c.evdev), c.code) << c.xkb;
    }
    // Names are four characters at most and need no terminator.
    const char unterminated[4] = {'A', 'C', '0', '1'};
    EXPECT_EQ(KeyCodeFromXkbName(unterminated), 0);
    EXPECT_EQ(KeyCodeFromXkbName("I123"), -1);
    EXPECT_EQ(KeyCodeFromXkbName(nullptr), -1);
    EXPECT_EQ(KeyCodeFromEvdev(0), -1);
}

// Time and place are compared with the press before: 1700 is 700 ms after the first press but
// exactly 400 after the second, which still counts. A press that fails a check starts again at 1.
TEST(InputTranslation, PressesCountIntoClicksWithinTimeAndDistance)
{
    ClickCounter clicks;
    EXPECT_EQ(clicks.Press(1, 1000, 10, 10), 1);
    EXPECT_EQ(clicks.Press(1, 1300, 12, 13), 2);
    EXPECT_EQ(clicks.Press(1, 1700, 14, 14), 3) << "each press within 400 ms of the last";
    EXPECT_EQ(clicks.Press(1, 2200, 14, 14), 1) << "too late";
    EXPECT_EQ(clicks.Press(1, 2300, 19, 14), 1) << "too far";
    EXPECT_EQ(clicks.Press(2, 2400, 19, 14), 1) << "another button";
    EXPECT_EQ(clicks.Press(2, 4294967200u, 19, 14), 1);
    // The time is 32 bits wide: 4294967200 is 96 ms before the wrap, so 100 comes 196 ms later and
    // makes a double click.
    EXPECT_EQ(clicks.Press(2, 100, 19, 14), 2) << "the server's clock wraps";
}
