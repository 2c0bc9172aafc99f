/*
 * Pins the fakes that stand in for the engine's MIDI part, pattern player and MIDI context. The
 * part is reached through the fake host and hands out its players by name, the player passes
 * raised events to its listeners, and the context logs requests as text while keeping their state.
 */
#include "editor/FakePlayers.h"

#include <gtest/gtest.h>

using namespace Zorvanta;

namespace {

// Writes the notifications into one list, so a test can compare their order as well as their
// number.
struct Probe : PatternPlayerNotifier::Listener {
    void startPlaying() override { log.push_back("start"); }
    void playingAt(int tick) override { log.push_back("at " + std::to_string(tick)); }
    void disconnect() override { log.push_back("disconnect"); }
    std::vector<std::string> log;
};

} // namespace

TEST(FakeMidiPart, AnswersThePlayersAndTheContextByTheEngineNamesThroughTheHost)
{
    kvtest::FakeEngineHost host;
    kvtest::FakeMidiPart part;
    part.Join(host);
    auto* midi = static_cast<MidiEffect*>(host.get_interface("Zorvanta::MidiEffect"));
    ASSERT_EQ(midi, &part);
    // Both loopers are cast to CLooper before the comparison, because the caller gets an untyped
    // pointer and will read it as that type.
    EXPECT_EQ(midi->get_interface("CLooper"), static_cast<CLooper*>(&part.looper));
    EXPECT_EQ(midi->get_interface("PreviewLooper"), static_cast<CLooper*>(&part.preview));
    EXPECT_EQ(midi->get_interface("Zorvanta::MidiContext2"), static_cast<MidiContext2*>(&part.context));
    EXPECT_EQ(midi->get_interface("PatternTrack"), nullptr);
    int track = 0;
    part.Set("PatternTrack", &track);
    EXPECT_EQ(midi->get_interface("PatternTrack"), &track);
}

TEST(FakePatternPlayer, TellsItsListenersWhatTheTestRaisesAndForgetsThemOnDisconnect)
{
    kvtest::FakePatternPlayer player;
    Probe probe;
    player.AddLooperListener(&probe);
    // The events are raised from a thread named audio, and the main thread reads the log without a
    // lock, so the call must have finished by then.
    kvtest::FakeEngineHost::OnEngineThread([&] {
        player.RaiseStartPlaying();
        player.RaisePlayingAt(480);
    }, "audio");
    player.RaiseDisconnect();
    // Raised after the disconnect, this must add nothing to the log: the player has already
    // dropped the probe without being asked to.
    player.RaiseStartPlaying();
    EXPECT_EQ(probe.log, (std::vector<std::string> {"start", "at 480", "disconnect"}));
    EXPECT_EQ(player.ListenerCount(), 0);
}

TEST(FakePatternPlayer, AnswersTheLengthAndPositionTheTestSetsElseTheTracksOwn)
{
    kvtest::FakePatternPlayer player;
    player.LoadBars(2, "Funk", "Groove.mid");
    EXPECT_EQ(player.getStyledPatternTitle(), String("Funk/Groove"));
    const long own = player.GetLastTick(nullptr);
    EXPECT_GT(own, 0);
    // A length of 0 is an answer in its own right and does not mean unset. UseTrackLength is what
    // brings the track's own length back.
    player.SetLoopLength(0);
    player.SetLoopTick(123);
    EXPECT_EQ(player.GetLastTick(nullptr), 0);
    EXPECT_EQ(player.getCurrentLoopTick(), 123);
    player.UseTrackLength();
    EXPECT_EQ(player.GetLastTick(nullptr), own);
}

TEST(FakeMidiContext2, RecordsTheRequestsAndKeepsTheirState)
{
    kvtest::FakeMidiContext2 context;
    context.SetLocation(1920);
    context.SetState(MidiContext2::kPlay);
    context.PlayPreview();
    EXPECT_EQ(context.State(), 1);
    EXPECT_TRUE(context.IsPreviewing());
    EXPECT_EQ(context.GetLocation(), 1920);
    EXPECT_EQ(context.TakeCalls(), (std::vector<std::string> {"SetLocation 1920", "SetState 1", "PlayPreview"}));
}
