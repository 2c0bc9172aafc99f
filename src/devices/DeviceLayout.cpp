/*
 * Does the sample copying and the time arithmetic for an audio callback. The first buffer's
 * channel count picks the layout for the whole set, and offsets in frames are scaled by the
 * channel count to reach samples. On the time side, a block's length in nanoseconds is split into
 * pieces, and a message's arrival time is mapped to a frame within such a span.
 */
#include "devices/DeviceLayout.h"

#include <cstring>

namespace Zorvanta::platform {

namespace {

void Zero(float* data, int samples)
{
    // A negative count cast to size_t would become enormous, so it is stopped here.
    if (samples > 0)
        std::memset(data, 0, sizeof(float) * static_cast<size_t>(samples));
}

void Copy(float* to, const float* from, int frames)
{
    if (frames > 0)
        std::memcpy(to, from, sizeof(float) * static_cast<size_t>(frames));
}

// Both callers pass at least 3 for available, so the fallbacks 0 and 1 exist. On 4 channels a pair
// of 4 and 5 becomes 0 and 1, and the caller's pair keeps that.
void CorrectPair(StereoPair& pair, int available)
{
    if (pair.left < 0 || pair.left >= available)
        pair.left = 0;
    if (pair.right < 0 || pair.right >= available)
        pair.right = 1;
}

} // namespace

void CopyIntoLayout(const float* left, const float* right, int frames, int at, DeviceBuffer* buffers,
    int count, StereoPair& pair)
{
    if (count <= 0 || frames <= 0 || buffers[0].channels <= 0)
        return;
    const int channels = buffers[0].channels;
    if (channels == 1) {
        if (count == 1) {
            Copy(buffers[0].data + at, left, frames);
        } else if (count == 2) {
            Copy(buffers[0].data + at, left, frames);
            Copy(buffers[1].data + at, right, frames);
        } else {
            CorrectPair(pair, count);
            for (int b = 0; b < count; ++b)
                if (b != pair.left && b != pair.right)
                    Zero(buffers[b].data + at, frames);
            Copy(buffers[pair.left].data + at, left, frames);
            Copy(buffers[pair.right].data + at, right, frames);
        }
        return;
    }
    if (channels == 2) {
        float* out = buffers[0].data + 2 * at;
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }
        for (int b = 1; b < count; ++b)
            Zero(buffers[b].data + at * buffers[b].channels, frames * buffers[b].channels);
        return;
    }
    CorrectPair(pair, channels);
    // Interleaved channels are ordered by position: a pair with left 3 and right 2 puts left in
    // channel 2 and right in channel 3.
    const int low = pair.left < pair.right ? pair.left : pair.right;
    const int high = pair.left < pair.right ? pair.right : pair.left;
    float* out = buffers[0].data + at * channels;
    for (int i = 0; i < frames; ++i) {
        float* frame = out + i * channels;
        Zero(frame, channels);
        frame[high] = right[i];
        frame[low] = left[i];
    }
}

void FillSilence(DeviceBuffer* buffers, int count, int frames, int at)
{
    for (int b = 0; b < count; ++b)
        if (buffers[b].data && buffers[b].channels > 0)
            Zero(buffers[b].data + at * buffers[b].channels, frames * buffers[b].channels);
}

uint64_t BlockSpanNs(int frames, double rate)
{
    // Written as a negated comparison so that a NaN rate is refused too. 512 frames at 44100 give
    // 11,609,977 ns.
    if (!(rate > 0.0) || frames <= 0)
        return 0;
    return static_cast<uint64_t>(static_cast<double>(frames) / rate * 1e9);
}

int MidiFrameOffset(uint64_t time, uint64_t start, uint64_t span, int frames)
{
    // Testing the end first also keeps a span of 0 from reaching the division. With start 1000,
    // span 1000 and 512 frames, time 1500 gives 500 * 512 / 1000 = 256, and 2000 gives -1.
    if (time >= start + span)
        return -1;
    if (time <= start)
        return 0;
    return static_cast<int>((time - start) * static_cast<uint64_t>(frames) / span);
}

BlockClock PieceOfBlock(uint64_t start, uint64_t span, int total, int first, int frames)
{
    BlockClock clock;
    clock.first = first;
    clock.frames = frames;
    if (total <= 0)
        return clock;
    // Both ends of a piece are rounded by the same formula, so neighbouring pieces meet without
    // gap or overlap: a span of 10 over 3 single frames splits into 3, 3 and 4.
    const auto at = [&](int frame) { return static_cast<uint64_t>(frame) * span / static_cast<uint64_t>(total); };
    clock.start = start + at(first);
    clock.span = at(first + frames) - at(first);
    return clock;
}

} // namespace Zorvanta::platform
