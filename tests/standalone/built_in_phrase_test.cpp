// The main job's phrase (`kavelin --render` without a file) as a guitarist hears it: played
// through the engine bundle with only its shipped files over the build's demo bank, each
// note with the string and fret the engine puts it on; and the program's renders, which
// come out the same every time.
#include "BuiltInPhrase.h"
#include "PluckTone.h"
#include "ProgramRun.h"
#include "ShippedPlugin.h"
#include "SignalKit.h"
#include "SmfKit.h"
#include "StrokeKit.h"
#include "XdgFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using kvtest::ShippedPlugin;
using kvtest::Stroke;

namespace {

// The phrase: four bars of eight strokes over C, A minor, F and G; a bar picking the C
// chord's strings one by one; a last strum of C, let go at 15.2 s.
const std::vector<std::set<int>> kBarChords = {{0, 4, 7}, {9, 0, 4}, {5, 9, 0}, {7, 11, 2}};
constexpr size_t kStrums = 32;
constexpr size_t kPicked = 8;
constexpr double kLastChordLetGo = 15.2;

// realtime: with the fretboard display (see ShippedPlugin); offline as kavelin --render
// plays, the sampler waiting for every sample block it streams.
struct PhraseRun {
    explicit PhraseRun(bool realtime = true)
        : host(KAVELIN_DEMO_BANKS, realtime)
    {
        if (!host.ready)
            return;
        std::vector<kvtest::HostMidi> keys;
        for (const auto& m : standalone::BuiltInPhrase()) {
            keys.push_back({static_cast<double>(m.timeNs) / 1e9, {m.message.status, m.message.data1, m.message.data2}});
            if (m.message.status == 0x90 && (m.message.data1 == 79 || m.message.data1 == 81))
                strokeKeyFrames.push_back(ShippedPlugin::Frames(keys.back().seconds));
        }
        left = host.Play(keys, 1.0);
        strokes = kvtest::Strokes(host.notes);
    }
    ShippedPlugin host;
    std::vector<float> left;
    std::vector<Stroke> strokes;
    std::vector<int64_t> strokeKeyFrames; // when each strum's key went down
};

} // namespace

TEST(BuiltInPhrase, ItsStrumsGoDownOnTheBeatAndUpBetweenOnFiveOrSixStringsAHandCanFinger)
{
    PhraseRun run;
    ASSERT_TRUE(run.host.ready);
    ASSERT_EQ(run.strokes.size(), kStrums + kPicked + 1);
    ASSERT_EQ(run.strokeKeyFrames.size(), kStrums + 1);
    std::set<std::vector<int64_t>> shapes;
    for (size_t i = 0; i < kStrums; ++i) {
        const Stroke& s = run.strokes[i];
        SCOPED_TRACE(testing::Message() << "bar " << i / 8 + 1 << " stroke " << i % 8 + 1 << ":" << s);
        EXPECT_EQ(s.PitchClasses(), kBarChords[i / 8]);
        EXPECT_GE(s.notes.size(), 5u);
        EXPECT_LE(s.notes.size(), 6u);
        EXPECT_TRUE(s.OnDistinctStrings());
        EXPECT_LE(s.FretStretch(), 3) << "four frets under four fingers";
        EXPECT_TRUE(i % 2 == 0 ? s.Rises() : s.Falls());
        EXPECT_GE(s.SpreadMs(), 5.0);
        EXPECT_LE(s.SpreadMs(), 40.0);
        // What the sampler is given: each note's pitch, velocity and frame from its key.
        std::vector<int64_t> shape;
        for (const kvtest::PlayedNote& n : s.notes)
            shape.insert(shape.end(), {n.pitch, n.velocity, n.frame - run.strokeKeyFrames[i]});
        shapes.insert(shape);
    }
    EXPECT_EQ(shapes.size(), kStrums) << "no stroke the copy of another";
    EXPECT_TRUE(run.strokes.back().Rises()) << "the last strum, down" << run.strokes.back();
}

TEST(BuiltInPhrase, ItsPickingBarWalksTheHeldChordsStringsFromTheBassUpAndBack)
{
    PhraseRun run;
    ASSERT_TRUE(run.host.ready);
    ASSERT_EQ(run.strokes.size(), kStrums + kPicked + 1);
    const Stroke& chord = run.strokes.back(); // the C chord the picking holds, strummed down
    ASSERT_EQ(chord.notes.size(), 5u) << chord;
    const size_t walk[kPicked] = {0, 1, 2, 3, 4, 3, 2, 1}; // chord strings, from the bass
    for (size_t i = 0; i < kPicked; ++i) {
        const Stroke& s = run.strokes[kStrums + i];
        SCOPED_TRACE(testing::Message() << "picked note " << i + 1 << ":" << s);
        ASSERT_EQ(s.notes.size(), 1u);
        EXPECT_EQ(s.notes[0].pitch, chord.notes[walk[i]].pitch);
        EXPECT_EQ(s.notes[0].string, chord.notes[walk[i]].string);
    }
}

TEST(BuiltInPhrase, ItsLastChordRingsUntilItsKeysAreLetGo)
{
    PhraseRun run(false);
    ASSERT_TRUE(run.host.ready);
    const auto at = [](double s) { return static_cast<size_t>(ShippedPlugin::Frames(s)); };
    // The last strum at 12.75 s, its stroke key up 0.3 s later: the chord sounds on while
    // the chord keys are held, 2.3 s after the stroke, and is silent once they are let go.
    EXPECT_GT(kvtest::Peak(run.left, at(kLastChordLetGo - 0.15), at(kLastChordLetGo - 0.05)), 0.005);
    EXPECT_LT(kvtest::Peak(run.left, at(kLastChordLetGo + 0.5)), 1e-4);
}

// The demo bank's tone at each of its root keys: a plucked string's decay, still sounding
// after three seconds, each half second softer than the one before.
TEST(BuiltInPhrase, TheDemoBanksToneRingsForSecondsAndDiesAwayAsAPluckedStringDoes)
{
    for (int root : kvtest::kPluckRoots) {
        SCOPED_TRACE(root);
        const std::vector<int16_t> tone = kvtest::PluckSamples(root);
        ASSERT_GE(tone.size(), static_cast<size_t>(3.5 * kvtest::kPluckRate));
        const auto rms = [&](double from) {
            const size_t a = static_cast<size_t>(from * kvtest::kPluckRate);
            const size_t n = static_cast<size_t>(0.1 * kvtest::kPluckRate);
            double sum = 0;
            for (size_t i = a; i < a + n; ++i)
                sum += static_cast<double>(tone[i]) * tone[i];
            return std::sqrt(sum / static_cast<double>(n)) / 32767.0;
        };
        for (double t = 0.5; t <= 3.0; t += 0.5)
            EXPECT_LT(rms(t), rms(t - 0.5)) << t << " s";
        EXPECT_GT(rms(3.0), rms(0.0) / 100) << "no more than 40 dB down after three seconds";
    }
}

// kavelin --render of a file alternating the two stroke keys over held chords, and of the
// built-in phrase: each twice, byte for byte the same.
TEST(BuiltInPhrase, KavelinRendersTheSamePlayingTheSameEveryTime)
{
    kvtest::XdgFolders xdg;
    xdg.Set("JACK_DEFAULT_SERVER", "kavelin-none-" + std::to_string(getpid()));
    // 480 ticks per quarter at 100 beats per minute: C, A minor, F and G a bar each,
    // strokes on 79 on the beat and on 81 between.
    smfkit::Track track;
    track.tempo(0, 600000);
    const std::vector<std::vector<int>> chords = {{60, 64, 67}, {60, 64, 69, 72}, {65, 69, 72}, {55, 59, 62}};
    for (const auto& chord : chords) {
        for (int k : chord)
            track.on(0, 0, k, 90);
        for (int eighth = 0; eighth < 8; ++eighth) {
            const int key = eighth % 2 ? 81 : 79;
            track.on(eighth == 0 ? 10 : 40, 0, key, eighth % 2 ? 85 : 100).off(200, 0, key);
        }
        track.off(30, 0, chord[0]);
        for (size_t k = 1; k < chord.size(); ++k)
            track.off(0, 0, chord[k]);
    }
    const std::string mid = xdg.dir.file("strums.mid");
    kvtest::WriteFileBytes(mid, smfkit::Header(0, 1, 480) + track.end().chunk());
    for (const std::vector<std::string>& input : {std::vector<std::string> {mid}, std::vector<std::string> {}}) {
        std::string wav[2];
        for (int i = 0; i < 2; ++i) {
            std::string out, err;
            wav[i] = xdg.dir.file("render" + std::to_string(i) + ".wav");
            std::vector<std::string> args = {"--render"};
            args.insert(args.end(), input.begin(), input.end());
            args.insert(args.end(), {"--out", wav[i]});
            ASSERT_EQ(kvtest::RunToEnd(KAVELIN_PROGRAM, args, &err, &out), 0) << err;
        }
        const std::string first = kvtest::ReadFileBytes(wav[0]);
        EXPECT_GT(first.size(), 44100u * 8 * 8) << "eight seconds of stereo float, at least";
        EXPECT_TRUE(first == kvtest::ReadFileBytes(wav[1])) << (input.empty() ? "the built-in phrase" : mid);
    }
}
