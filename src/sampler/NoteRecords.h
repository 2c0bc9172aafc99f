#pragma once
// Note records inside the current block, as the sampler hands them to its channels.
#include <cstdint>

namespace Zorvanta {

// A note-on.
struct ExtNote {
    std::int32_t channel = 0; // MIDI channel 0..15
    std::int32_t key = 0; // 0..127, as received
    std::int32_t shift = 0; // semitones between the sample key and the key; set by the key layout
    std::int32_t sampleKey = 0; // the key of the sample to play; 255: nothing plays
    std::int32_t velocity = 0; // 1..127
    std::int32_t frame = 0; // offset in the block
};

// A note-off.
struct KeyAt {
    std::int32_t key = 0;
    std::int32_t frame = 0;
};

} // namespace Zorvanta
