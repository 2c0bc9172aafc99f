// The key-to-MIDI road end to end: a musician holds a chord in the chord zone and strikes
// stroke keys, the front object drives the GuitarEngine with a clock it advances a
// millisecond at a time, and the guitar-performance MIDI that comes out is checked:
// notes, their strings and frets, velocities, strum timing, chord changes, releases.
#include "MusicianKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kvtest::GuitarRig;
using V = std::vector<int>;

using kvtest::Heard;
using kvtest::Musician;

TEST(TheGuitarPlays, HeldChordKeysAndAStrokeKeyStrumTheOpenChordDownTheStrings)
{
    Musician m;
    m.Hold({60, 64, 67}); // C E G around middle C
    const auto on = Musician::NoteOns(m.Strike(80, 100));

    // The open C chord, from the low C on the fifth string up to the open top string.
    ASSERT_EQ(Musician::Pitches(on), (V {48, 52, 55, 60, 64}));
    // The stroke key sounds 10 ms after it is struck, the strings 4 ms apart (a 16 ms
    // strum over five strings).
    const V when {10, 14, 18, 22, 26};
    const V velocity {76, 88, 100, 95, 90}; // strongest in the middle of the chord
    for (size_t i = 0; i < on.size(); ++i) {
        EXPECT_EQ(on[i].ms, when[i]) << i;
        EXPECT_EQ(on[i].pkt.mData2, velocity[i]) << i;
        EXPECT_EQ(on[i].pkt.mStatus, 0x90) << "the strum channel";
    }
    // Each note on its string and fret: C on the A string at fret 3, E on the D string at
    // fret 2, the open G, C on the B string at fret 1, the open high E.
    std::vector<std::pair<int, int>> places;
    for (const SPlaybackEvent& e : m.fretboard.events)
        if (e.kind >= 1 && e.kind <= 3)
            places.emplace_back(e.key, e.fret);
    EXPECT_EQ(places, (std::vector<std::pair<int, int>> {{4, 3}, {3, 2}, {2, 0}, {1, 1}, {0, 0}}));
    ASSERT_FALSE(m.fretboard.strokes.empty());
    EXPECT_EQ(m.fretboard.strokes.back(), "Strum Down  (velo 100)");
}

TEST(TheGuitarPlays, TheFirstStrokeAfterTheChordKeysChangePlaysTheNewChord)
{
    Musician m;
    m.Hold({60, 64, 67});
    EXPECT_EQ(Musician::Pitches(Musician::NoteOns(m.Strike(80, 100))), (V {48, 52, 55, 60, 64})) << "C major";
    m.Key(80, 0);
    m.Step(30);
    m.Lift({60, 64, 67});
    m.Hold({57, 60, 64}); // A C E
    const V am = Musician::Pitches(Musician::NoteOns(m.Strike(80, 100)));
    EXPECT_EQ(am, Musician::Voicing({57, 60, 64})) << "A minor on that very stroke";
    ASSERT_FALSE(am.empty());
    EXPECT_EQ(am.front() % 12, 9) << "on its root";
}

TEST(TheGuitarPlays, ReleasingTheStrokeKeyEndsEveryStringItStruck)
{
    Musician m;
    m.Hold({60, 64, 67});
    m.Strike(80, 100);
    m.rig.context.output.clear();
    m.Key(80, 0);
    const auto heard = m.Listen(10);
    V ended;
    for (const Heard& h : heard)
        if (h.pkt.IsNoteOff())
            ended.push_back(h.pkt.mData1);
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (V {48, 52, 55, 60, 64}));
}

TEST(TheGuitarPlays, AnUpStrokeFollowsTheHandMovingUpTheKeys)
{
    Musician m;
    m.rig.SetKnob(79, 2); // strokes follow the right hand's moves
    m.Hold({60, 64, 67});
    m.Strike(80, 100);
    m.Key(80, 0);
    m.Step(30);
    const auto on = Musician::NoteOns(m.Strike(83, 100)); // a higher stroke key
    EXPECT_EQ(Musician::Pitches(on), (V {64, 60, 55, 52, 48}));
}

TEST(TheGuitarPlays, VoiceLeadingKeepsTheStringsTheNextChordShares)
{
    Musician m;
    m.rig.SetKnob(158, 1);
    m.Hold({60, 64, 67});
    m.Strike(80, 100);
    m.Lift({60, 64, 67});
    m.Hold({57, 60, 64});
    m.rig.context.output.clear();
    m.Key(81, 100);
    const auto heard = m.Listen(60);
    V ended;
    for (const Heard& h : heard)
        if (h.pkt.IsNoteOff() && h.ms <= 10)
            ended.push_back(h.pkt.mData1);
    // The strings whose pitch the A minor voicing keeps ring on; the others stop.
    const V c = Musician::Voicing({60, 64, 67});
    const V am = Musician::Voicing({57, 60, 64});
    ASSERT_EQ(c.size(), am.size());
    V cut;
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i] != am[i])
            cut.push_back(c[i]);
    std::sort(ended.begin(), ended.end());
    std::sort(cut.begin(), cut.end());
    EXPECT_EQ(ended, cut);
    EXPECT_LT(cut.size(), c.size()) << "some string is shared";
}

} // namespace
