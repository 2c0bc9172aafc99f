#pragma once
// Zuruvove::AJoyState: the controller state that every controller event updates, as the
// performers read it: the raw button bits, the latest values of each control, and the
// mapped part (_nativeJoyState_t) with the reason bits of what the latest event changed.
//
// Reason bits and mapped buttons (shared by every performer):
//   fret buttons 0 to 4: bits 0 to 4, mapped while held; back (5): 64; start (6): 128;
//   button 7 and above: raw bit only; whammy: 512; direction 4 (down): 0x2000,
//   centre: 0x4000, up: bit 16, left: bit 17, right: bit 18; tilt: bit 20;
//   touch zone 0 to 4: bits 21 to 25. The mapped value 32 is never set.
//
// Thread roles: a value owned by one performer [audio]; no allocation.
#include "joystick/Event.h"

#include <cstdint>

namespace Zuruvove {

namespace reason {
inline constexpr uint32_t kFrets = 0x1F;
inline constexpr uint32_t kBack = 64;
inline constexpr uint32_t kStart = 128;
inline constexpr uint32_t kWhammy = 1u << 9;
inline constexpr uint32_t kDown = 1u << 13;
inline constexpr uint32_t kCentre = 1u << 14;
inline constexpr uint32_t kUp = 1u << 16;
inline constexpr uint32_t kLeft = 1u << 17;
inline constexpr uint32_t kRight = 1u << 18;
inline constexpr uint32_t kTilt = 1u << 20;
inline constexpr int kFirstZoneBit = 21;
inline constexpr uint32_t Zone(int zone) { return 1u << (kFirstZoneBit + zone); }
} // namespace reason

struct _nativeJoyState_t {
    uint32_t reasons = 0;
    uint32_t buttons = 0;
    int32_t whammy = 0;
    // Level, as the controllers' rest event says: the front object drops a repeated rest
    // tilt, so starting at 0 would play a level guitar as if tilted fully down.
    int32_t tilt = Event::kRestTilt;
    // Hundredths of a degree: up 0, right 9000, down 18000, left 27000; -1 none.
    int32_t angle = -1;

    void reset() { *this = _nativeJoyState_t(); }
    // (tilt - 64) / 63: -1 tilted down, 0 level, 1 up.
    double verticalPos() const { return (tilt - 64) / 63.0; }
};

struct AJoyState {
    uint32_t rawButtons = 0;
    int32_t sensor = 0;
    int32_t direction = 0;
    int32_t whammy = 0;
    Event lastEvent;
    _nativeJoyState_t native;

    void reset() { *this = AJoyState(); }
    void update(const Event& event);

    // Bits 0 to 7 unchanged.
    static uint32_t mapButtonsMask2Bits(uint32_t mask) { return mask & 0xFF; }
    static uint32_t mapMask2JoyMask(uint32_t mask) { return mask & 0xFF; }
    // Bit i set when the reason bit of touch zone i (21 + i, i = 0..6) is set.
    static uint32_t mapSensorsMask2Bits(uint32_t reasons) { return (reasons >> reason::kFirstZoneBit) & 0x7F; }
};

} // namespace Zuruvove
