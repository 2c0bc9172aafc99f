// The strumming a newcomer hears: the engine bundle with only the files it ships, over the
// demo bank of the build, played as a keyboard player plays it. No knob is set by the
// tests: the direction of the strokes, their spread and their small differences all come
// from the shipped "Defaults.qbk".
#include "ShippedPlugin.h"
#include "StrokeKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using kvtest::HostMidi;
using kvtest::PlayedNote;
using kvtest::ShippedPlugin;

namespace {

constexpr int kStrokeKey = 79; // the lowest stroke key of the shipped keyboard
constexpr int kHigherStrokeKey = 81;
const std::vector<int> kChordC = {60, 64, 67}; // held in the chord zone: C major

// The C chord held from the start, and strokes on `strokeKeys` 0.4 s apart from 0.2 s
// with the velocities given (the last one repeated).
std::vector<HostMidi> StrokesOverC(const std::vector<int>& strokeKeys, const std::vector<int>& velocities)
{
    std::vector<HostMidi> keys;
    const double end = 0.2 + 0.4 * static_cast<double>(strokeKeys.size());
    for (int k : kChordC)
        ShippedPlugin::Press(keys, k, 0.0, end, 90);
    for (size_t i = 0; i < strokeKeys.size(); ++i) {
        const double at = 0.2 + 0.4 * static_cast<double>(i);
        ShippedPlugin::Press(keys, strokeKeys[i], at, at + 0.2, velocities[std::min(i, velocities.size() - 1)]);
    }
    return keys;
}

} // namespace

TEST(ShippedStrums, AStrokeOnAKeyAboveTheLastStrumsUpAndOneBelowItStrumsDown)
{
    ShippedPlugin host(KAVELIN_DEMO_BANKS);
    ASSERT_TRUE(host.ready);
    const std::vector<int> order = {kStrokeKey, kHigherStrokeKey, kStrokeKey, kHigherStrokeKey, kStrokeKey};
    host.Play(StrokesOverC(order, {100, 80}));
    const std::vector<kvtest::Stroke> strokes = kvtest::Strokes(host.notes);
    ASSERT_EQ(strokes.size(), order.size());
    for (size_t i = 0; i < strokes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "stroke " << i << " on key " << order[i]);
        const kvtest::Stroke& s = strokes[i];
        EXPECT_EQ(s.PitchClasses(), (std::set<int> {0, 4, 7}));
        EXPECT_GE(s.notes.size(), 5u);
        if (order[i] == kHigherStrokeKey)
            EXPECT_TRUE(s.Falls()) << s;
        else
            EXPECT_TRUE(s.Rises()) << s;
    }
}

TEST(ShippedStrums, AHarderStrokeCrossesTheStringsFasterAndEverySpreadIsAPlayersOwn)
{
    ShippedPlugin host(KAVELIN_DEMO_BANKS);
    ASSERT_TRUE(host.ready);
    // One key struck again and again keeps its direction; six hard strokes, six soft.
    const std::vector<int> velocities = {110, 110, 110, 110, 110, 110, 60, 60, 60, 60, 60, 60};
    host.Play(StrokesOverC(std::vector<int>(velocities.size(), kStrokeKey), velocities));
    const std::vector<kvtest::Stroke> strokes = kvtest::Strokes(host.notes);
    ASSERT_EQ(strokes.size(), velocities.size());
    double hard = 0, soft = 0;
    for (size_t i = 0; i < strokes.size(); ++i) {
        const double ms = strokes[i].SpreadMs();
        EXPECT_GE(ms, 5.0) << "stroke " << i;
        EXPECT_LE(ms, 40.0) << "stroke " << i;
        (velocities[i] == 110 ? hard : soft) += ms / 6;
    }
    EXPECT_LT(hard + 3, soft) << "the hard strokes' mean spread against the soft ones'";
}

TEST(ShippedStrums, StrokesOfOneKeyAtOneVelocityAreNeverCopiesOfEachOther)
{
    ShippedPlugin host(KAVELIN_DEMO_BANKS);
    ASSERT_TRUE(host.ready);
    const int count = 8;
    host.Play(StrokesOverC(std::vector<int>(count, kStrokeKey), {100}));
    const std::vector<kvtest::Stroke> strokes = kvtest::Strokes(host.notes);
    ASSERT_EQ(strokes.size(), static_cast<size_t>(count));
    // Each note's frame from its key and velocity: the stroke as the sampler receives it.
    std::set<std::vector<std::pair<int64_t, int>>> heard;
    std::set<int64_t> spreads;
    for (int i = 0; i < count; ++i) {
        const int64_t key = ShippedPlugin::Frames(0.2 + 0.4 * i);
        std::vector<std::pair<int64_t, int>> shape;
        for (const PlayedNote& n : strokes[static_cast<size_t>(i)].notes)
            shape.emplace_back(n.frame - key, n.velocity);
        heard.insert(shape);
        spreads.insert(strokes[static_cast<size_t>(i)].notes.back().frame - strokes[static_cast<size_t>(i)].notes.front().frame);
    }
    EXPECT_EQ(heard.size(), static_cast<size_t>(count)) << "no stroke the copy of another";
    EXPECT_GE(spreads.size(), 3u) << "their timing differs too, not only their velocities";
}

TEST(ShippedStrums, TheSamePlayingInAFreshInstanceComesOutTheSameToTheSample)
{
    const std::vector<HostMidi> keys
        = StrokesOverC({kStrokeKey, kHigherStrokeKey, kStrokeKey, kHigherStrokeKey}, {100, 80, 96, 76});
    std::vector<std::vector<float>> audio;
    std::vector<std::vector<PlayedNote>> notes;
    for (int run = 0; run < 2; ++run) {
        ShippedPlugin host(KAVELIN_DEMO_BANKS, false); // offline, as kavelin --render plays
        ASSERT_TRUE(host.ready);
        audio.push_back(host.Play(keys));
        notes.push_back(host.notes);
    }
    ASSERT_EQ(notes[0].size(), notes[1].size());
    for (size_t i = 0; i < notes[0].size(); ++i) {
        EXPECT_EQ(notes[0][i].frame, notes[1][i].frame) << i;
        EXPECT_EQ(notes[0][i].velocity, notes[1][i].velocity) << i;
    }
    EXPECT_TRUE(audio[0] == audio[1]) << "the random sequence is the engine's own, started afresh";
}
