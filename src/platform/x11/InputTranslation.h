#pragma once
// From X11's input numbers to the toolkit's: buttons, wheel steps, modifiers, held
// buttons, click counts and the positional key codes the editor's widgets test (the
// macOS virtual key codes: A 0, Return 36, Escape 53, the arrows 123 to 126...).
//
// Key codes follow the key's position, not its symbol, so a French or German layout
// still gives Escape 53 and the arrows 123 to 126. The position is the key's XKB name
// ("AC01" is the key that carries A on a US layout); where the server has no names, the
// evdev code (X keycode − 8) stands in.
//
// Pure functions, any thread.

#include <cstdint>

namespace zorvanta::x11 {

// Toolkit buttons: 1 left, 2 right, 3 middle. X numbers them 1 left, 2 middle, 3 right.
int ToolkitButton(unsigned xButton);
// The mask of a toolkit button: 1 << button (left 2, right 4, middle 8).
inline unsigned ButtonMask(int toolkitButton) { return toolkitButton > 0 ? 1u << toolkitButton : 0u; }
// X buttons 4 to 7 are wheel steps rather than buttons.
inline bool IsWheelButton(unsigned xButton) { return xButton >= 4 && xButton <= 7; }
// Button 4 (up) gives −1 and 5 (down) +1; the horizontal 6 and 7 give 0 (dropped).
int WheelDelta(unsigned xButton);
// Shift 1; Control or Super 2; Alt 4.
unsigned ToolkitModifiers(unsigned xState);
// The mask of the toolkit buttons an X state says are held.
unsigned HeldButtons(unsigned xState);

// The toolkit key code of an XKB key name (up to four characters, not necessarily
// terminated), −1 for a key the toolkit has no code for.
int KeyCodeFromXkbName(const char* name);
// The same from a Linux evdev code.
int KeyCodeFromEvdev(int evdevCode);

// Counts presses into double and triple clicks: a press of the same button within
// 400 ms and 4 pixels of the previous one counts one more.
class ClickCounter {
public:
    static constexpr uint32_t kIntervalMs = 400;
    static constexpr int kDistance = 4;

    int Press(int button, uint32_t timeMs, int x, int y);
    void Reset() { mCount = 0; }

private:
    int mButton = 0;
    uint32_t mTime = 0;
    int mX = 0;
    int mY = 0;
    int mCount = 0;
};

} // namespace zorvanta::x11
