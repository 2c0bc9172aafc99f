// The strummer played through the front object: controller notes in, the recording
// engine's chords and packets out, in every strum mode, the Easy mode, kicks, the whammy
// and chords from outside.
#include "StrumKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace strumkit;

namespace {

constexpr int kGreen = 0, kRed = 1, kYellow = 2;

// The stroke keys played since the last call (the string layers left out).
std::vector<int> Strokes(StrumMode& m)
{
    std::vector<int> keys;
    for (int k : m.Notes()) {
        if (k < 179 || k > 181)
            keys.push_back(k);
    }
    return keys;
}

// A gesture, then enough time for the next one (more than the 100 ms that keep two muted
// up-strums apart).
void Gesture(StrumMode& m, std::initializer_list<std::function<void()>> steps)
{
    for (const auto& step : steps)
        step();
    m.Render(256);
    for (int i = 0; i < 20; ++i)
        m.Render(512);
}

void SetUpTabAndPatterns(StrumMode& m)
{
    m.mode->SetCurrentChordMap(Tab({{1, 7, 0, -1, 1}, {2, 0, 0, -1, 1}, {4, 2, 0, -1, 1}, {3, 4, 36, -1, 1}}));
    const char* patterns = "1+2+3-4 {Chord then string}\n";
    m.mode->parameters().patterns().readText(patterns, std::strlen(patterns));
    m.Render(0);
}

} // namespace

TEST(StrummerThroughTheMode, EveryStrumModeStrumsTheTabsChordWithAFretAndMutesWithout)
{
    struct Case {
        int strumMode;
        std::vector<int> withFret; // down, then up
    };
    const std::vector<Case> cases = {
        {0, {Key(19), Key(20)}},
        {1, {Key(5), Key(20)}}, // the bass on the down stroke, then strums
        {2, {Key(5), Key(3), Key(2), Key(1)}}, // the bass, then a pattern step on single strings
        {3, {Key(5), Key(3), Key(2), Key(1)}},
        {4, {Key(5), Key(3), Key(2), Key(1)}},
    };
    for (const Case& c : cases) {
        StrumMode m;
        SetUpTabAndPatterns(m);
        m.SetPar(Zuruvove::par::kStrumMode, c.strumMode);
        Gesture(m, {[&] { m.Strum(true); }});
        m.synth.Clear();

        Gesture(m, {[&] { m.Fret(kYellow, true); }, [&] { m.Strum(true, 10); }});
        ASSERT_FALSE(m.synth.chords.empty()) << "strum mode " << c.strumMode;
        EXPECT_EQ(m.synth.chords.back().root(), 2) << "yellow: D";
        Gesture(m, {[&] { m.Strum(false); }});
        EXPECT_EQ(Strokes(m), c.withFret) << "strum mode " << c.strumMode;

        Gesture(m, {[&] { m.Fret(kYellow, false); }});
        m.Notes();
        Gesture(m, {[&] { m.Strum(true); }});
        Gesture(m, {[&] { m.Strum(false); }});
        EXPECT_EQ(Strokes(m), (std::vector<int> {Key(28), Key(29)})) << "strum mode " << c.strumMode;
    }
}

TEST(StrummerThroughTheMode, TheBassStrokeAlternatesWithSustainAndNoFret)
{
    StrumMode m;
    SetUpTabAndPatterns(m);
    m.SetPar(Zuruvove::par::kStrumMode, 1);
    m.SetPar(7, 1);
    m.SetPar(14, 1);
    Gesture(m, {[&] { m.Fret(kGreen, true); }, [&] { m.Strum(true, 10); }});
    Gesture(m, {[&] { m.Fret(kGreen, false); }});
    m.Notes();
    for (int i = 0; i < 2; ++i) {
        Gesture(m, {[&] { m.Strum(false); }});
        Gesture(m, {[&] { m.Strum(true); }});
    }
    EXPECT_EQ(Strokes(m), (std::vector<int> {Key(20), Key(6), Key(20), Key(5)}));
}

TEST(StrummerThroughTheMode, EasyPositionsAndLayersKicksAndTheWhammy)
{
    StrumMode m;
    SetUpTabAndPatterns(m);

    // The Easy mode: the chord comes from outside, the frets choose position and layers.
    m.SetPar(Zuruvove::par::kPlayMode, 1);
    m.SetPar(79, 0);
    m.mode->SetChord(Kord(4, 0, -1, 1, 0, 0));
    m.Render(0);
    ASSERT_FALSE(m.synth.chords.empty());
    EXPECT_EQ(m.synth.chords.back().root(), 4);
    Gesture(m, {[&] { m.Fret(kYellow, true); }, [&] { m.Strum(true, 10); }});
    EXPECT_EQ(m.synth.chords.back().root(), 4);
    EXPECT_EQ(m.synth.chords.back().position(), 2) << "yellow: position 2";
    EXPECT_EQ(m.real->screamer().getStringLayers(), 6) << "yellow alone: the upper layers";
    Gesture(m, {[&] { m.Fret(kRed, true); }, [&] { m.Strum(true, 10); }});
    EXPECT_EQ(m.synth.chords.back().position(), 2) << "red and yellow: position 2";
    EXPECT_EQ(m.real->screamer().getStringLayers(), 7) << "the pair: every layer";
    Gesture(m, {[&] { m.Fret(kYellow, false); }, [&] { m.Fret(kRed, false); }});

    // The kick plays the solo path's key 182.
    m.SetPar(Zuruvove::par::kPlayMode, 2);
    m.SetPar(53, 1);
    m.synth.Clear();
    Gesture(m, {[&] { m.Back(true); }, [&] { m.Back(false, 5); }});
    const auto soloNoteOn = std::find_if(m.synth.packets.begin(), m.synth.packets.end(),
        [](uint32_t p) { return (p & 0xFFFF) == (0x30 | 182 << 8); });
    EXPECT_NE(soloNoteOn, m.synth.packets.end());

    // The whammy: pitch bend in mode 2 (parameter 1), modulation in mode 1 (parameter 5).
    m.SetPar(11, 1);
    m.synth.Clear();
    Gesture(m, {[&] { m.Midi(0xE0, 127, 127); }});
    EXPECT_EQ(m.synth.packets, (std::vector<uint32_t> {P(0xE1, 0, 96)}));
    m.SetPar(11, 5);
    m.synth.Clear();
    Gesture(m, {[&] { m.Midi(0xE0, 0, 114); }});
    EXPECT_EQ(m.synth.packets, (std::vector<uint32_t> {P(0xB1, 1, 100)}));
}

TEST(StrummerThroughTheMode, ChordsFromOutsideArePlayedAtTheEffectivePosition)
{
    StrumMode m;
    SetUpTabAndPatterns(m);
    m.SetPar(Zuruvove::par::kPlayMode, 3);
    m.SetPar(Zuruvove::par::kChordPosition, 3);
    m.synth.Clear();
    m.mode->SetChord(Kord(9, 36, -1, 1, 0, 0));
    m.Render(0);
    ASSERT_FALSE(m.synth.chords.empty());
    EXPECT_EQ(m.synth.chords.back().root(), 9);
    EXPECT_EQ(m.synth.chords.back().position(), 3);

    // The engine's recognised chords take the same way.
    m.synth.FireRecognised(Kord(5, 0, -1, 2, 0, 0));
    m.Render(0);
    EXPECT_EQ(m.synth.chords.back().root(), 5);
    EXPECT_EQ(m.synth.chords.back().position(), 3);
    Gesture(m, {[&] { m.Fret(kGreen, true); }, [&] { m.Strum(true, 10); }});
    EXPECT_EQ(Strokes(m), (std::vector<int> {Key(19)})) << "the frets strum the chord from outside";
    EXPECT_EQ(m.synth.chords.back().root(), 5);
}

TEST(StrummerThroughTheMode, ALevelGuitarStrumsAtTheLevelVelocityBeforeItIsEverTilted)
{
    StrumMode m;
    SetUpTabAndPatterns(m);
    m.SetPar(Zuruvove::par::kStrumMode, 0);
    // The controller's rest tilt arrives first, as a connected controller sends it.
    m.Midi(0xB0, 93, 64, 0);
    m.synth.Clear();
    Gesture(m, {[&] { m.Fret(kYellow, true); }, [&] { m.Strum(true, 10); }});
    int velocity = -1;
    for (uint32_t p : m.synth.packets) {
        if ((p & 0xFF) == 0x90 && static_cast<int>((p >> 8) & 0xFF) == Key(19))
            velocity = static_cast<int>((p >> 16) & 0xFF);
    }
    EXPECT_EQ(velocity, 60);
}
