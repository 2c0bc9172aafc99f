#pragma once
// Zuruvove::Event: one controller event of the Joystick mode, 8 bytes, passed by value.
// Two 32-bit words; every reader looks at the low byte of each only.
//
//   type 1 button:    bit 0 pressed (1) or released (0), bits 1 to 7 the button index
//                     (0 to 4 the fret buttons green, red, yellow, blue, orange; 5 back;
//                     6 start; 7 spare). Rest: released.
//   type 2 direction: 0 centre, 1 left, 2 right, 3 up, 4 down. Rest 0.
//   type 3 whammy:    a signed byte, 0 at rest.
//   type 4 tilt:      1 to 127, 64 level. Rest 64.
//   type 5 touch:     zone 0 to 4, 5 no touch. Rest 5.
// Type 0 and codes above 5 carry nothing.
//
// Thread roles: a value [any].
#include <cstdint>

namespace Zuruvove {

struct Event {
    enum Type : uint32_t { kNone = 0, kButton = 1, kDirection = 2, kWhammy = 3, kTilt = 4, kTouch = 5 };
    enum Button : int { kGreen = 0, kRed = 1, kYellow = 2, kBlue = 3, kOrange = 4, kBack = 5, kStart = 6, kSpare = 7 };
    static constexpr int kFretButtons = 5;
    static constexpr int kButtons = 8;
    static constexpr int kRestTilt = 64;
    static constexpr int kNoTouch = 5;

    uint32_t type = kNone;
    uint32_t value = 0;

    int kind() const { return static_cast<int>(type & 0xFF); }
    // The low byte, unsigned and as the signed byte a whammy carries.
    int byte() const { return static_cast<int>(value & 0xFF); }
    int signedByte() const { return static_cast<int8_t>(value & 0xFF); }
    // Button events only.
    int buttonIndex() const { return byte() >> 1; }
    bool pressed() const { return (value & 1) != 0; }
    bool isFretButton() const { return kind() == kButton && buttonIndex() < kFretButtons; }

    static Event ButtonEvent(int index, bool down)
    {
        return {kButton, static_cast<uint32_t>(((index << 1) | (down ? 1 : 0)) & 0xFF)};
    }
    static Event Of(Type t, int v) { return {t, static_cast<uint32_t>(v) & 0xFF}; }

    bool operator==(const Event& o) const { return kind() == o.kind() && byte() == o.byte(); }
    bool operator!=(const Event& o) const { return !(*this == o); }
};

static_assert(sizeof(Event) == 8);

} // namespace Zuruvove
