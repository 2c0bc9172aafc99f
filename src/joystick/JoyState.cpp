/*
 * Folds one controller event at a time into the state: update() clears the previous event's
 * reasons, keeps the new event and sets only the fields of its kind, with ButtonReason giving the
 * bit that marks both a button's change and its being held.
 */
#include "joystick/JoyState.h"

namespace Zuruvove {

namespace {

uint32_t ButtonReason(int index)
{
    if (index < Event::kFretButtons)
        return 1u << index;
    if (index == Event::kBack)
        return reason::kBack;
    if (index == Event::kStart)
        return reason::kStart;
    return 0;
}

} // namespace

void AJoyState::update(const Event& event)
{
    native.reasons = 0;
    lastEvent = event;
    switch (event.kind()) {
    case Event::kButton: {
        const int index = event.buttonIndex();
        const uint32_t bit = ButtonReason(index);
        // Buttons from 32 up get no raw bit, as shifting a 32-bit value that far is undefined.
        const uint32_t raw = index < 32 ? 1u << index : 0;
        // A release gives the same reason bit as a press; only the held bits tell them apart.
        native.reasons = bit;
        if (event.pressed()) {
            native.buttons |= bit;
            rawButtons |= raw;
        } else {
            native.buttons &= ~bit;
            rawButtons &= ~raw;
        }
        break;
    }
    case Event::kDirection: {
        direction = event.byte();
        // Indexed by the direction byte, so the order matters: byte 2 gives kRight and 9000.
        static constexpr struct {
            uint32_t bit;
            int32_t angle;
        } kPad[5] = {{reason::kCentre, -1}, {reason::kLeft, 27000}, {reason::kRight, 9000}, {reason::kUp, 0},
            {reason::kDown, 18000}};
        if (direction <= 4) {
            native.reasons = kPad[direction].bit;
            native.angle = kPad[direction].angle;
        }
        break;
    }
    case Event::kWhammy:
        native.reasons = reason::kWhammy;
        whammy = native.whammy = event.signedByte();
        break;
    case Event::kTilt:
        native.reasons = reason::kTilt;
        native.tilt = event.byte();
        break;
    case Event::kTouch:
        sensor = event.byte();
        if (sensor <= 4)
            native.reasons = reason::Zone(sensor);
        break;
    default:
        break;
    }
}

} // namespace Zuruvove
