/*
 * Translates X11 button numbers, state masks and key identities into the toolkit's numbering, and
 * counts repeated clicks. Both key lookups scan the same table from the top, one by XKB name and
 * one by evdev code, so a key gets the same answer either way. Everything but ClickCounter, which
 * remembers the previous press, is stateless.
 */
#include "platform/x11/InputTranslation.h"

#include <X11/X.h>

#include <cstdlib>
#include <cstring>

namespace zorvanta::x11 {

namespace {

// One row per key: its XKB name, its evdev code and the toolkit's code.
struct KeyRow {
    // At most four characters, the length KeyCodeFromXkbName cuts its input to; a longer name here
    // could never match.
    const char* xkb;
    int evdev;
    int code;
};

// The first matching row wins. Evdev 43 appears under both BKSL and AC12, which must keep the same
// toolkit code, 42, for the two lookups to agree.
constexpr KeyRow kKeys[] = {
    // Letters.
    {"AC01", 30, 0}, {"AC02", 31, 1}, {"AC03", 32, 2}, {"AC04", 33, 3}, {"AC06", 35, 4}, {"AC05", 34, 5},
    {"AB01", 44, 6}, {"AB02", 45, 7}, {"AB03", 46, 8}, {"AB04", 47, 9}, {"AB05", 48, 11}, {"AD01", 16, 12},
    {"AD02", 17, 13}, {"AD03", 18, 14}, {"AD04", 19, 15}, {"AD06", 21, 16}, {"AD05", 20, 17}, {"AD09", 24, 31},
    {"AD07", 22, 32}, {"AD08", 23, 34}, {"AD10", 25, 35}, {"AC09", 38, 37}, {"AC07", 36, 38}, {"AC08", 37, 40},
    {"AB06", 49, 45}, {"AB07", 50, 46},
    // Digits and punctuation.
    {"AE01", 2, 18}, {"AE02", 3, 19}, {"AE03", 4, 20}, {"AE04", 5, 21}, {"AE06", 7, 22}, {"AE05", 6, 23},
    {"AE12", 13, 24}, {"AE09", 10, 25}, {"AE07", 8, 26}, {"AE11", 12, 27}, {"AE08", 9, 28}, {"AE10", 11, 29},
    {"AD12", 27, 30}, {"AD11", 26, 33}, {"AC11", 40, 39}, {"AC10", 39, 41}, {"BKSL", 43, 42}, {"AC12", 43, 42},
    {"AB08", 51, 43}, {"AB10", 53, 44}, {"AB09", 52, 47}, {"TLDE", 41, 50}, {"LSGT", 86, 10},
    // Editing and whitespace.
    {"RTRN", 28, 36}, {"TAB", 15, 48}, {"SPCE", 57, 49}, {"BKSP", 14, 51}, {"ESC", 1, 53}, {"DELE", 111, 117},
    {"INS", 110, 114}, {"HOME", 102, 115}, {"PGUP", 104, 116}, {"END", 107, 119}, {"PGDN", 109, 121},
    // Arrows.
    {"LEFT", 105, 123}, {"RGHT", 106, 124}, {"DOWN", 108, 125}, {"UP", 103, 126},
    // Modifiers.
    {"LWIN", 125, 55}, {"RWIN", 126, 54}, {"LFSH", 42, 56}, {"CAPS", 58, 57}, {"LALT", 56, 58}, {"LCTL", 29, 59},
    {"RTSH", 54, 60}, {"RALT", 100, 61}, {"RCTL", 97, 62},
    // Keypad.
    {"KPDL", 83, 65}, {"KPMU", 55, 67}, {"KPAD", 78, 69}, {"NMLK", 69, 71}, {"KPDV", 98, 75}, {"KPEN", 96, 76},
    {"KPSU", 74, 78}, {"KPEQ", 117, 81}, {"KP0", 82, 82}, {"KP1", 79, 83}, {"KP2", 80, 84}, {"KP3", 81, 85},
    {"KP4", 75, 86}, {"KP5", 76, 87}, {"KP6", 77, 88}, {"KP7", 71, 89}, {"KP8", 72, 91}, {"KP9", 73, 92},
    // Function keys; Print, Scroll Lock and Pause sit where F13 to F15 are.
    {"FK01", 59, 122}, {"FK02", 60, 120}, {"FK03", 61, 99}, {"FK04", 62, 118}, {"FK05", 63, 96},
    {"FK06", 64, 97}, {"FK07", 65, 98}, {"FK08", 66, 100}, {"FK09", 67, 101}, {"FK10", 68, 109},
    {"FK11", 87, 103}, {"FK12", 88, 111}, {"PRSC", 99, 105}, {"SCLK", 70, 107}, {"PAUS", 119, 113},
    {"FK13", 183, 105}, {"FK14", 184, 107}, {"FK15", 185, 113}, {"FK16", 186, 106}, {"FK17", 187, 64},
    {"FK18", 188, 79}, {"FK19", 189, 80}, {"FK20", 190, 90},
    // Sound keys.
    {"VOL+", 115, 72}, {"VOL-", 114, 73}, {"MUTE", 113, 74},
};

} // namespace

// X's 2 and 3 change places. Wheel and extra buttons give 0, for which ButtonMask returns an empty
// mask.
int ToolkitButton(unsigned xButton)
{
    switch (xButton) {
    case Button1:
        return 1;
    case Button3:
        return 2;
    case Button2:
        return 3;
    default:
        return 0;
    }
}

int WheelDelta(unsigned xButton)
{
    if (xButton == Button4)
        return -1;
    if (xButton == Button5)
        return 1;
    return 0;
}

// Control and Super share one bit, so holding both still adds 2; Shift with Control gives 1 | 2 =
// 3. Lock keys are ignored.
unsigned ToolkitModifiers(unsigned xState)
{
    unsigned m = 0;
    if (xState & ShiftMask)
        m |= 1;
    if (xState & (ControlMask | Mod4Mask))
        m |= 2;
    if (xState & Mod1Mask)
        m |= 4;
    return m;
}

// Uses the same swap as ToolkitButton: X buttons 1 and 3 held give 2 | 4 = 6.
unsigned HeldButtons(unsigned xState)
{
    unsigned mask = 0;
    if (xState & Button1Mask)
        mask |= ButtonMask(1);
    if (xState & Button3Mask)
        mask |= ButtonMask(2);
    if (xState & Button2Mask)
        mask |= ButtonMask(3);
    return mask;
}

int KeyCodeFromXkbName(const char* name)
{
    if (!name)
        return -1;
    // The name may fill all four bytes without a terminator. The fifth, zeroed byte ends the copy,
    // and shorter names such as "UP" still compare exactly.
    char key[5] = {};
    std::memcpy(key, name, strnlen(name, 4));
    for (const KeyRow& row : kKeys) {
        if (std::strcmp(row.xkb, key) == 0)
            return row.code;
    }
    return -1;
}

int KeyCodeFromEvdev(int evdevCode)
{
    for (const KeyRow& row : kKeys) {
        if (row.evdev == evdevCode)
            return row.code;
    }
    return -1;
}

int ClickCounter::Press(int button, uint32_t timeMs, int x, int y)
{
    // Unsigned subtraction keeps the interval right when the millisecond clock wraps: from
    // 0xFFFFFFF0 to 0x10 is 32 ms. A count of 0, at the start or after Reset, makes the press a
    // first click.
    const bool again = mCount > 0 && button == mButton && timeMs - mTime <= kIntervalMs
        && std::abs(x - mX) <= kDistance && std::abs(y - mY) <= kDistance;
    // Time and distance are measured from the previous press, not the first: presses at 0, 300 and
    // 650 ms in one place count 1, 2, 3. The count has no upper limit.
    mCount = again ? mCount + 1 : 1;
    mButton = button;
    mTime = timeMs;
    mX = x;
    mY = y;
    return mCount;
}

} // namespace zorvanta::x11
