#include "MidiPartKit.h"

#include <gtest/gtest.h>

using kvtest::MidiRig;
using kvtest::MidiRigOf;
using Zorvanta::MidiContext2;
using Zorvanta::QelMidi;

namespace {

constexpr int kPattrn = 99;
constexpr int kTrackMode = 100;

using ChainRig = MidiRigOf<QelMidi>;

// A chord that is not the empty one.
bool IsChordPacket(const MidiRig::Seen& s)
{
    return ((s.status >> 4) == 6 || (s.status >> 4) == 7) && (s.status != 0x60 || s.data1 || s.data2);
}

} // namespace

TEST(MidiChain, MembersAreMadeNamedAndEnabledByPlayMode)
{
    ChainRig rig(false);
    QelMidi& m = rig.midi;
    ASSERT_NE(m.ChordTrack(), nullptr);
    ASSERT_NE(m.SongTrack(), nullptr);
    ASSERT_NE(m.PatternLooper(), nullptr);
    ASSERT_NE(m.PreviewLooper(), nullptr);
    EXPECT_EQ(m.get_interface("ChordTrack"), static_cast<void*>(m.ChordTrack()));
    EXPECT_EQ(m.get_interface("PatternTrack"), static_cast<void*>(m.SongTrack()));
    EXPECT_EQ(m.get_interface("CLooper"), m.PatternLooper()->get_interface("CLooper"));
    EXPECT_EQ(m.get_interface("PreviewLooper"), static_cast<void*>(m.PreviewLooper()));
    EXPECT_EQ(m.get_interface("Zorvanta::MidiContext2"), static_cast<void*>(static_cast<MidiContext2*>(&m)));
    EXPECT_EQ(m.get_interface("Looper"), nullptr);
    EXPECT_FALSE(m.PreviewLooper()->isRandomVelo());

    struct Case {
        int mode;
        bool part, chord, song, looper;
    };
    for (const Case& c : {Case {1, true, false, false, true}, Case {2, true, true, true, false},
             Case {3, true, true, true, false}, Case {0, false, false, false, false}}) {
        SCOPED_TRACE(c.mode);
        rig.Par(kPattrn, c.mode);
        rig.Block();
        EXPECT_EQ(m.IsEnabled(), c.part);
        EXPECT_EQ(m.ChordTrack()->IsEnabled(), c.chord);
        EXPECT_EQ(m.SongTrack()->IsEnabled(), c.song);
        EXPECT_EQ(m.PatternLooper()->IsEnabled(), c.looper);
        EXPECT_TRUE(m.PreviewLooper()->IsEnabled());
    }

    // Without a soft-synth object only the pattern looper exists.
    QelMidi bare;
    bare.EnsurePluginsLoaded();
    EXPECT_NE(bare.PatternLooper(), nullptr);
    EXPECT_EQ(bare.ChordTrack(), nullptr);
    EXPECT_EQ(bare.SongTrack(), nullptr);
    EXPECT_EQ(bare.get_interface("PreviewLooper"), nullptr);
}

// Leaving Pattern mode while the host plays restarts the chain where the host stands,
// with the song's members enabled; entering Pattern stops the song.
TEST(MidiChain, SwitchingBetweenPatternAndSongWhileTheHostPlaysRestartsTheChainAtTheHostsPosition)
{
    MidiRig rig;
    rig.Par(kPattrn, QelMidi::kModeSong);
    rig.Block();
    rig.host.Start(1920);
    rig.Block();
    EXPECT_EQ(rig.midi.State(), 1);
    rig.host.Advance(MidiRig::kBlock);

    rig.Par(kPattrn, QelMidi::kModePattern);
    rig.Block();
    EXPECT_EQ(rig.midi.State(), 0);
    EXPECT_EQ(rig.midi.LocationTick(), 0);
    EXPECT_FALSE(rig.Member().IsEnabled()); // not the pattern looper
    rig.host.Advance(MidiRig::kBlock);

    const size_t starts = rig.Member().starts.size();
    rig.Par(kPattrn, QelMidi::kModeSong);
    rig.Block();
    ASSERT_GT(rig.Member().starts.size(), starts);
    EXPECT_EQ(rig.Member().starts.back(), static_cast<long>(std::ceil(rig.host.quarters * 960.0)));
    EXPECT_TRUE(rig.Member().IsEnabled());
    EXPECT_EQ(rig.midi.State(), 1);
}

// PlayPreview with the transport stopped: the next block holds play, sounds the chord at
// the location once, and the preview looper runs from the preview's tick 0.
TEST(MidiChain, APreviewWhileStoppedHoldsPlaySoundsTheChordOnceAndRunsThePreviewFromItsStart)
{
    ChainRig rig(false);
    rig.Par(kPattrn, QelMidi::kModeSong);
    rig.Block();
    rig.seen.clear();
    rig.midi.PlayPreview();
    rig.Block();
    EXPECT_EQ(rig.midi.PlayModeNow(), QelMidi::kModePreview);
    EXPECT_TRUE(rig.midi.IsPreviewing());
    EXPECT_TRUE(rig.midi.PlayHeldBit());
    ASSERT_EQ(std::count_if(rig.seen.begin(), rig.seen.end(), IsChordPacket), 1);
    // The first tick strictly after 256 frames at 120 bpm: 960 x 256 x 2 / 44100 = 11.1.
    EXPECT_EQ(rig.midi.PreviewTick(), 12);
    for (int i = 0; i < 20; ++i)
        rig.Block();
    EXPECT_EQ(std::count_if(rig.seen.begin(), rig.seen.end(), IsChordPacket), 1);
    EXPECT_EQ(rig.midi.PreviewTick(), 235); // after 21 blocks: 234.06

    rig.midi.StopPreview();
    rig.Block();
    EXPECT_FALSE(rig.midi.IsPreviewing());
    EXPECT_FALSE(rig.midi.PlayHeldBit());
    EXPECT_EQ(rig.midi.PreviewTick(), 0);
}

TEST(MidiChain, TheSongEndingWhileThePartPlaysByItselfStopsAndKeepsThePosition)
{
    ChainRig rig(false);
    rig.Par(kPattrn, QelMidi::kModeSong);
    rig.Block();
    rig.midi.SetState(MidiContext2::kPlay);
    for (int i = 0; i < 200; ++i)
        rig.Block();
    ASSERT_EQ(rig.midi.State(), 1);
    const int64_t at = rig.midi.Location().currentTick;
    ASSERT_GT(at, 0);
    {
        Zorvanta::AudioThreadScope audio;
        rig.midi.SongTrack()->Ended()();
    }
    EXPECT_EQ(rig.midi.StateBits(), 0);
    EXPECT_EQ(rig.midi.LocationTick(), at);
}

// The pattern looper takes program changes while it plays (Pattern mode, not passing them
// through), and its own keys (up to 22) never reach the guitar unless it passes them
// through.
TEST(MidiChain, ThePatternLooperTakesProgramChangesAndItsOwnKeysUnlessItPassesThemThrough)
{
    struct Case {
        int mode;
        int thru;
        bool program;
        bool key;
    };
    for (const Case& c : {Case {QelMidi::kModePattern, 0, false, false}, Case {QelMidi::kModePattern, 1, true, true},
             Case {QelMidi::kModeSong, 0, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " thru " << c.thru);
        ChainRig rig(false);
        rig.Par(kPattrn, c.mode);
        rig.Par(kTrackMode, c.thru);
        rig.Block();
        rig.seen.clear();
        rig.Receive(0xC0, 5, 0, 10);
        rig.Receive(0x90, 12, 100, 20);
        rig.Block();
        const bool program = std::any_of(rig.seen.begin(), rig.seen.end(), [](auto& s) { return s.status == 0xC0; });
        const bool key = std::any_of(rig.seen.begin(), rig.seen.end(), [](auto& s) { return s.data1 == 12; });
        EXPECT_EQ(program, c.program);
        EXPECT_EQ(key, c.key);
    }
}
