#pragma once
// The input form of game_controller_fuzz, shared with its seed writer: a device and the
// evdev events it sends.
//
//   byte  model: below 11 the vendor and product of that row of the device table, else
//         two 16-bit numbers follow with the vendor and product
//   byte  flags: bit 0 the device sends MSC_SCAN
//   byte  n, then n 16-bit key codes it declares
//   byte  n, then n axes: code byte, minimum, maximum and value as 32-bit numbers
//   then  events of 8 bytes: type and code (16 bits each), value (32 bits). Three types
//         of our own steer the controller: 0xFF AllNotesOff, 0xFE Learn, 0xFD the clock
//         moves on by value & 0xFF milliseconds, 0xFC the device timer fires.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace gamepadfuzz {

inline constexpr uint16_t kAllNotesOff = 0xFF;
inline constexpr uint16_t kLearn = 0xFE;
inline constexpr uint16_t kClock = 0xFD;
inline constexpr uint16_t kTimer = 0xFC;

inline void Put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(std::string& s, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    Put16(s, u & 0xFFFF);
    Put16(s, u >> 16);
}

struct Axis {
    uint8_t code;
    int32_t minimum, maximum, value;
};

struct Ev {
    uint16_t type, code;
    int32_t value;
};

inline std::string Device(uint8_t model, bool scans, std::initializer_list<uint16_t> keys, std::initializer_list<Axis> axes)
{
    std::string s;
    s += static_cast<char>(model);
    s += static_cast<char>(scans ? 1 : 0);
    s += static_cast<char>(keys.size());
    for (uint16_t k : keys)
        Put16(s, k);
    s += static_cast<char>(axes.size());
    for (const Axis& a : axes) {
        s += static_cast<char>(a.code);
        Put32(s, a.minimum);
        Put32(s, a.maximum);
        Put32(s, a.value);
    }
    return s;
}

inline std::string Events(std::initializer_list<Ev> events)
{
    std::string s;
    for (const Ev& e : events) {
        Put16(s, e.type);
        Put16(s, e.code);
        Put32(s, e.value);
    }
    return s;
}

} // namespace gamepadfuzz
