/*
 * Checks how a rendered stereo block is spread over the buffers of a device, and how times within
 * a block turn into frames. The copy and silence tests run on pre-filled storage and compare every
 * sample, so a write outside the requested frames shows up. The clock tests need no buffers: they
 * place MIDI times within a block and check that a block cut into pieces neither loses nor gains
 * time.
 */
#include "devices/DeviceLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zorvanta::platform;

namespace {

// A device layout: `count` buffers of `channels` channels, pre-filled with 9 so that
// what is left alone shows.
struct Layout {
    // Each buffer holds channels * frames samples. The entries in buffers are raw pointers into
    // storage, so storage must not be resized, nor a Layout copied, while they are in use.
    Layout(int count, int channels, int frames)
        : storage(count, std::vector<float>(static_cast<size_t>(channels * frames), 9.0f))
    {
        for (auto& s : storage)
            buffers.push_back({s.data(), channels});
    }
    std::vector<std::vector<float>> storage;
    std::vector<DeviceBuffer> buffers;
};

constexpr int kFrames = 3;
// Right is the negative of left, so a sample's sign tells its channel and its size tells its
// frame.
const float kLeft[kFrames] = {1, 2, 3};
const float kRight[kFrames] = {-1, -2, -3};

TEST(DeviceLayout, CopiesTheStereoResultIntoEachDeviceLayout)
{
    const std::vector<float> L(kLeft, kLeft + 3), R(kRight, kRight + 3), Z(3, 0.0f);
    const struct {
        std::string name;
        int count, channels;
        StereoPair pair;
        std::vector<std::vector<float>> want;
        // The pair is passed by reference and corrected in place. With {4, 2} on three channels
        // only the 4 is out of range, so the pair ends as {0, 2}; a reversed but valid {2, 1}
        // stays as it is.
        StereoPair pairAfter;
    } cases[] = {
        {"one buffer of one channel gets left only", 1, 1, {0, 1}, {L}, {0, 1}},
        {"two buffers get left and right", 2, 1, {0, 1}, {L, R}, {0, 1}},
        {"four buffers with the pair 3/4 (2 and 3)", 4, 1, {2, 3}, {Z, Z, L, R}, {2, 3}},
        {"three buffers with a pair out of range fall back to 0 and 1", 3, 1, {5, 7}, {L, R, Z}, {0, 1}},
        {"two interleaved channels", 1, 2, {0, 1}, {{1, -1, 2, -2, 3, -3}}, {0, 1}},
        {"two interleaved channels zero the buffers after them", 2, 2, {0, 1}, {{1, -1, 2, -2, 3, -3}, std::vector<float>(6, 0.0f)}, {0, 1}},
        {"four interleaved channels on the pair 2/3", 1, 4, {2, 3}, {{0, 0, 1, -1, 0, 0, 2, -2, 0, 0, 3, -3}}, {2, 3}},
        {"three interleaved channels, pair out of range", 1, 3, {4, 2}, {{1, 0, -1, 2, 0, -2, 3, 0, -3}}, {0, 2}},
        {"the lower channel of a reversed pair gets left", 1, 3, {2, 1}, {{0, 1, -1, 0, 2, -2, 0, 3, -3}}, {2, 1}},
    };
    for (const auto& c : cases) {
        Layout layout(c.count, c.channels, kFrames);
        StereoPair pair = c.pair;
        CopyIntoLayout(kLeft, kRight, kFrames, 0, layout.buffers.data(), c.count, pair);
        EXPECT_EQ(layout.storage, c.want) << c.name;
        EXPECT_EQ(pair.left, c.pairAfter.left) << c.name;
        EXPECT_EQ(pair.right, c.pairAfter.right) << c.name;
    }
}

TEST(DeviceLayout, APieceLandsAtItsFrameAndSilenceFillsEveryBuffer)
{
    Layout layout(1, 2, 5);
    StereoPair pair;
    // Two frames go in at frame 3 of an interleaved stereo buffer, so the first 3 * 2 = 6 samples
    // keep their 9.
    CopyIntoLayout(kLeft, kRight, 2, 3, layout.buffers.data(), 1, pair);
    EXPECT_EQ(layout.storage[0], (std::vector<float> {9, 9, 9, 9, 9, 9, 1, -1, 2, -2}));
    Layout mono(3, 1, 4);
    FillSilence(mono.buffers.data(), 3, 2, 1);
    for (const auto& b : mono.storage)
        EXPECT_EQ(b, (std::vector<float> {9, 0, 0, 9}));
}

TEST(DeviceLayout, MidiPlaysAtItsShareOfTheBlockOrWaitsForTheNext)
{
    // A block of 100 frames lasting 1000 ns from 5000.
    const struct {
        // A frame lasts 1000 / 100 = 10 ns and the offset rounds down: 5001 is still frame 0, 5010
        // is frame 1 and 5999 is frame 99.
        uint64_t time;
        int want;
    } cases[] = {
        {0, 0}, // long before the block
        {4999, 0},
        {5000, 0},
        {5001, 0},
        {5010, 1},
        {5500, 50},
        {5999, 99},
        {6000, -1}, // the block's end belongs to the next one
        {9000, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiFrameOffset(c.time, 5000, 1000, 100), c.want) << c.time;
}

TEST(DeviceLayout, PiecesOfABlockAddUpToIt)
{
    const uint64_t span = BlockSpanNs(300, 48000.0);
    EXPECT_EQ(span, 6250000u);
    uint64_t start = 1000;
    // The pieces are 128, 128 and 44 frames. 128 of 300 frames last 2666666.67 ns, so spans
    // rounded one by one could drift; each piece must start exactly where the one before it ended.
    for (int first = 0; first < 300; first += 128) {
        const int n = std::min(128, 300 - first);
        const BlockClock piece = PieceOfBlock(1000, span, 300, first, n);
        EXPECT_EQ(piece.start, start);
        EXPECT_EQ(piece.first, first);
        start += piece.span;
    }
    EXPECT_EQ(start, 1000 + span);
    EXPECT_EQ(BlockSpanNs(256, 0.0), 0u);
}

} // namespace
