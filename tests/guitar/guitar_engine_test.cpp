/*
 * Checks the object that owns the main engine and the string engines: which of them play, how knob
 * changes reach them and how chords cross from other threads. Engine 0 is the main one, and the
 * others join in MIDI-guitar mode. A mode change is acted on at the next OnTimer, and chords set
 * off the audio thread wait in an input ring until an engine step drains it. AudioThreadScope
 * marks the part of a test that stands for the audio thread, so where it begins decides whether a
 * call acts at once or is posted.
 */
#include "GuitarKit.h"

#include "base/RealTime.h"
#include "chords/Kord.h"
#include "guitar/ChordPacket.h"

#include <gtest/gtest.h>

namespace {

using kvtest::ChordRecorder;
using kvtest::GuitarRig;
using namespace guitar::config;

std::vector<bool> Playing(const GuitarEngine& engine)
{
    // The order is that of the engine indices, so the first entry is the main engine.
    std::vector<bool> playing;
    for (int i = 0; i < kEngines; ++i)
        playing.push_back(engine.Engine(i).isPlaying());
    return playing;
}

const std::vector<bool> kAllPlaying(kEngines, true);
// Written out for seven engines. Vectors of different length never compare equal, so a change of
// kEngines must be followed here.
const std::vector<bool> kMainPlaying = {true, false, false, false, false, false, false};

// Every engine playing in MIDI-guitar mode, the mode seen by a timer step.
void PlayInMidiGuitarMode(GuitarRig& rig)
{
    rig.SetKnob(gk::kPlayMode, kModeMidiGuitar);
    // This step comes before Start, so that the entry into the mode is already handled and the
    // step in a test deals only with that test's own change. Callers open the AudioThreadScope
    // first.
    rig.engine.OnTimer();
    rig.engine.Start();
}

TEST(GuitarEngine, InitNumbersTheStringEnginesAndMarksTheMainOne)
{
    GuitarRig rig;
    for (int i = 0; i < kEngines; ++i) {
        // The main engine gets -1 and the string engines count from 0.
        EXPECT_EQ(rig.engine.Engine(i).StringIndex(), i - 1);
        EXPECT_EQ(rig.engine.Engine(i).IsMainEngine(), i == 0);
    }
}

TEST(GuitarEngine, OnlyTheMidiGuitarModeMakesTheStringEnginesActive)
{
    GuitarRig rig;
    Zorvanta::AudioThreadScope audio;
    rig.engine.Start();
    EXPECT_EQ(Playing(rig.engine), kMainPlaying);
    // Stops the main engine first, so that the second result comes from the second Start alone.
    rig.engine.Stop();

    rig.SetKnob(gk::kPlayMode, kModeMidiGuitar);
    // The number of active engines follows the knob at once, without a timer step, and Start
    // already relies on it.
    EXPECT_EQ(rig.engine.ActiveEngines(), kEngines);
    rig.engine.Start();
    EXPECT_EQ(Playing(rig.engine), kAllPlaying);
}

TEST(GuitarEngine, LeavingMidiGuitarModeSilencesTheStringEnginesAtTheNextTimerStep)
{
    GuitarRig rig;
    Zorvanta::AudioThreadScope audio;
    PlayInMidiGuitarMode(rig);

    rig.SetKnob(gk::kPlayMode, kModeSmartStrum);
    EXPECT_EQ(Playing(rig.engine), kAllPlaying) << "nothing happens before the timer step";
    rig.engine.OnTimer();
    EXPECT_EQ(Playing(rig.engine), kMainPlaying);
}

TEST(GuitarEngine, APlayModeNotificationWithoutANewValueChangesNothing)
{
    GuitarRig rig;
    Zorvanta::AudioThreadScope audio;
    PlayInMidiGuitarMode(rig);
    // Announces the mode that is already set. If the timer step took this for leaving the mode,
    // the string engines would fall silent.
    rig.effect.knobs.p(gk::kPlayMode, kModeMidiGuitar, true, false);
    rig.engine.OnTimer();
    EXPECT_EQ(Playing(rig.engine), kAllPlaying);
}

// A state loaded before the engine was initialised sets the mode without telling it; the
// string engines must still be silenced when that mode is left.
TEST(GuitarEngine, AMidiGuitarModeThatArrivedUnannouncedIsStillLeftCleanly)
{
    GuitarRig rig;
    Zorvanta::AudioThreadScope audio;
    rig.effect.knobs.p_dontnotify(gk::kPlayMode, kModeMidiGuitar, false);
    rig.engine.Start();
    rig.engine.OnTimer();
    // This is the first mode change the engine is told about, so it cannot learn from an earlier
    // notification that the string engines were in use.
    rig.SetKnob(gk::kPlayMode, kModeChords);
    rig.engine.OnTimer();
    EXPECT_EQ(Playing(rig.engine), kMainPlaying);
}

TEST(GuitarEngine, TheSoloRangeFollowsTheGuitarModel)
{
    GuitarRig rig;
    // The top note is 83 for model 0 and 86 for the other two, while the low end stays at 40.
    for (auto [model, top] : {std::pair {0, 83}, {1, 86}, {2, 86}}) {
        rig.SetKnob(gk::kElectricModel, model);
        EXPECT_EQ(rig.engine.topNote(), top) << "model " << model;
        EXPECT_EQ(rig.engine.lowNote(), 40);
    }
}

TEST(GuitarEngine, SetParNotifiesOnlyRealChangesAndIgnoresUnknownKnobs)
{
    GuitarRig rig;
    std::vector<long> changed;
    rig.effect.insideChange = [&](long id) { changed.push_back(id); };
    rig.engine.SetPar(gk::kWahController, 74);
    // The value is already 74, so this call must add nothing to the list of changes.
    rig.engine.SetPar(gk::kWahController, 74);
    rig.engine.SetPar(5, 1); // no such knob
    EXPECT_EQ(changed, std::vector<long> {gk::kWahController});
    EXPECT_EQ(rig.engine.GetPar(gk::kWahController), 74);
    // An unknown knob keeps nothing: the 1 written above is dropped and reading gives 0.
    EXPECT_EQ(rig.engine.GetPar(5), 0);
}

TEST(GuitarEngine, ASlotThatNoActiveEngineHasOnIsShownOff)
{
    GuitarRig rig;
    // Shows the slot as on although its effect was never switched on, so the -1 below can only
    // come from OnCtrlChanged.
    rig.SetKnob(gk::SlotKnob(3, gk::kSlotState), 1);
    Zorvanta::AudioThreadScope audio;
    rig.engine.OnCtrlChanged(3);
    EXPECT_EQ(rig.Knob(gk::SlotKnob(3, gk::kSlotState)), -1);
}

TEST(GuitarEngine, EngineNotificationsReachTheEffectObject)
{
    GuitarRig rig;
    Zorvanta::AudioThreadScope audio;
    rig.engine.OnEngineNotify(0, kModeVantorix);
    // The notification has arrived when the call returns; it does not wait for a timer step.
    EXPECT_EQ(rig.effect.notifications, (std::vector<std::pair<int, int>> {{0, kModeVantorix}}));
}

TEST(GuitarEngine, SafeEntriesOnlyPostIntoTheInputRing)
{
    GuitarRig rig;
    ChordRecorder heard;
    rig.engine.AddZuruvoveChordListener(heard.Listener());

    rig.engine.SetChordSafe(Kord(2, 0, -1, 1, 0, 0));
    rig.engine.OnMidiEventSafe(0x00643C90u);
    // Both calls were made outside the audio scope, so the chord may not be heard yet; it is only
    // counted in ring 1.
    EXPECT_TRUE(heard.chords.empty());
    EXPECT_EQ(rig.context.ring(1).Count(), 2u);
    EXPECT_EQ(rig.context.ring(0).Count(), 0u);

    Zorvanta::AudioThreadScope audio;
    // BeginRun empties the input ring and delivers what it held. Two entries leave it but only one
    // chord is heard, since the other was a MIDI event.
    EXPECT_TRUE(rig.context.BeginRun());
    ASSERT_EQ(heard.chords.size(), 1u);
    EXPECT_EQ(heard.chords[0].root(), 2);
    EXPECT_EQ(rig.context.ring(1).Count(), 0u);
}

TEST(GuitarEngine, AFretChordWithoutPacketFormIsNotPosted)
{
    GuitarRig rig;
    Kord chord;
    // Fret 30 does not fit the packet form, so the chord is dropped before it reaches the ring.
    chord.setFretKord(30, 0, 0, 0, 0, 0);
    rig.engine.SetChordSafe(chord);
    EXPECT_EQ(rig.context.ring(1).Count(), 0u);
}

// The editor sets chords from its own thread; the chord must reach the engine on the
// audio thread, not while the engine may be playing.
TEST(GuitarEngine, AChordSetOffTheAudioThreadWaitsForTheNextEngineStep)
{
    GuitarRig rig;
    ChordRecorder heard;
    rig.engine.AddZuruvoveChordListener(heard.Listener());

    rig.engine.SetChord(Kord(7, 2, -1, 1, 0, 0));
    EXPECT_TRUE(heard.chords.empty());
    {
        // The scope covers just the timer step, and the listener notes the thread at the moment it
        // hears the chord, so the check after the block is still valid.
        Zorvanta::AudioThreadScope audio;
        rig.engine.OnTimer();
    }
    ASSERT_EQ(heard.chords.size(), 1u);
    EXPECT_EQ(heard.chords[0].root(), 7);
    EXPECT_TRUE(heard.onAudioThread[0]);
}

TEST(GuitarEngine, PackedChordsReachTheMainEngineInEveryMode)
{
    GuitarRig rig;
    ChordRecorder heard;
    rig.engine.AddZuruvoveChordListener(heard.Listener());
    Zorvanta::AudioThreadScope audio;
    for (int mode : {kModeChords, kModeMidiGuitar}) {
        rig.SetKnob(gk::kPlayMode, mode);
        MXMidiPkt pkt;
        // The mode doubles as the root, which makes the two chords differ and lets the last checks
        // tell which mode the second one came from.
        ASSERT_TRUE(chord2Pkt(pkt, Kord(mode, 36, -1, 1, 0, 0)));
        rig.engine.OnInput(pkt, false);
    }
    // One chord is heard for each packet, even in MIDI-guitar mode where all the engines are
    // active.
    ASSERT_EQ(heard.chords.size(), 2u);
    EXPECT_EQ(heard.chords[1].root(), kModeMidiGuitar);
    EXPECT_EQ(heard.chords[1].type(), 36);
}

} // namespace
