#pragma once
// One time-stamped controller message inside the current block, as the sampler hands it
// to its channels, oscillators and wah-wahs.
#include <cstdint>

namespace Zorvanta {

struct ControlItem {
    std::uint8_t status = 0; // MIDI status with the channel nibble cleared (0xB0, 0xD0, 0xE0, 0x60)
    std::uint8_t data1 = 0;  // controller number for 0xB0
    std::uint8_t data2 = 0;  // value
    std::uint8_t data3 = 0;  // carried along, not read on the voice path
    std::int32_t value1 = 0; // filled by the channel
    std::int32_t value2 = 0; // filled by the channel
    std::int32_t frame = 0;  // offset inside the current block, in frames
};

} // namespace Zorvanta
