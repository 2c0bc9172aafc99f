#pragma once
// Pure pieces of the audio callback: copying the engine's stereo output into the layout
// a device hands over, and placing time-stamped MIDI inside a block.
//
// Thread roles: [any]; nothing here allocates, blocks or keeps state.
#include <cstdint>

namespace Zorvanta::platform {

// One buffer of a device's output: frames x channels floats, the channels interleaved.
struct DeviceBuffer {
    float* data = nullptr;
    int channels = 0;
};

// The 0-based channels (or buffers) that receive left and right on devices with more
// than two.
struct StereoPair {
    int left = 0;
    int right = 1;
};

// Writes frames of left and right into the buffers, starting at frame `at` of each:
// - one channel per buffer: a single buffer gets left only; two get left and right;
//   with three or more the pair's buffers get left and right and the others zeros;
// - two interleaved channels in the first buffer: left and right, every other buffer
//   zeros;
// - three or more interleaved channels in the first buffer: the lower channel of the
//   pair gets left, the other right, every other channel 0; further buffers are left
//   alone.
// A pair member beyond the buffers or channels there are is corrected first (left to 0,
// right to 1) and stored back. Nothing happens without buffers or channels.
void CopyIntoLayout(const float* left, const float* right, int frames, int at, DeviceBuffer* buffers,
    int count, StereoPair& pair);

// Zeros frames of every buffer, starting at frame `at`.
void FillSilence(DeviceBuffer* buffers, int count, int frames, int at = 0);

// The nanoseconds frames last at rate, truncated; 0 for a rate that is not above 0.
uint64_t BlockSpanNs(int frames, double rate);

// The frame of a block of frames frames, starting at start and lasting span
// nanoseconds, at which a message that arrived at time plays: 0 when it came before the
// block began, else its share of the block (truncated); -1 when it arrived at or after
// the block's end and belongs to a later block.
int MidiFrameOffset(uint64_t time, uint64_t start, uint64_t span, int frames);

// The clock of a piece of a device callback: `frames` frames from frame `first` of a
// callback that lasts span nanoseconds from start and has total frames.
struct BlockClock {
    uint64_t start = 0;
    uint64_t span = 0;
    int first = 0; // the piece's first frame within the device callback
    int frames = 0;
};
BlockClock PieceOfBlock(uint64_t start, uint64_t span, int total, int first, int frames);

} // namespace Zorvanta::platform
