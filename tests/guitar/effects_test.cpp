// Effects and controller-effect slots, pedals, the bender, aftertouch and modulation, and
// the engine's reactions to knob changes.
#include "GuitarKit.h"

#include "guitar/KnobIds.h"
#include "guitar/QBEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using kvtest::GuitarRig;
using namespace guitar::config;

namespace {

struct Strokes : IPlaybackEventListener {
    void OnEvent(SPlaybackEvent) override { }
    void OnStroke(const char* name) override { names.emplace_back(name); }
    void AllDisplayNotesOff() override { }
    std::vector<std::string> names;
};

// A rig in the solo play mode with controller effects on, the main engine's strokes heard.
struct Fixture {
    Fixture()
    {
        rig.SetKnob(gk::kPlayMode, kModeSolo);
        rig.SetKnob(320, 1);
        rig.engine.SetEventListener(&strokes);
    }
    const CQBEngine& main() const { return rig.engine.Engine(0); }
    // Binds slot s to effect fx with parameters p, q.
    void Bind(int slot, int fx, int p, int q, bool toggle = false)
    {
        // The effect comes first because a change of effect loads that effect's own parameters
        // into the slot's P and Q. Set afterwards, it would overwrite p and q. The switch comes
        // last, when the slot is complete.
        rig.SetKnob(gk::SlotKnob(slot, gk::kSlotEffect), fx);
        rig.SetKnob(gk::SlotKnob(slot, gk::kSlotP), p);
        rig.SetKnob(gk::SlotKnob(slot, gk::kSlotQ), q);
        rig.SetKnob(gk::SlotKnob(slot, gk::kSlotToggle), toggle ? 1 : 0);
        rig.SetKnob(gk::SlotKnob(slot, gk::kSlotOn), 1);
    }
    // Plays a slot like a key switch or pedal: a value above 0 presses and 0 releases. When slots
    // share an effect, the one switched on last owns it, which is why the clock moves before each
    // call.
    void Slot(int slot, int value)
    {
        rig.context.AdvanceMsec(10); // switch-on times differ
        rig.engine.doCtrlFX(slot, value);
    }
    // The bender at v (-8192..8191) on channel 1.
    void Wheel(int v)
    {
        // The wheel is sent as 14 bits with 8192 as its centre, low seven bits first. A v of 1000
        // gives raw 9192, sent as 104 and 71.
        const int raw = v + 8192;
        rig.engine.OnInput(MXMidiPkt(0xE0, static_cast<uint8_t>(raw & 127), static_cast<uint8_t>(raw >> 7)), false);
    }
    // The pitch-wheel values sent on channel 1, in order.
    std::vector<int> Bends() const
    {
        std::vector<int> bends;
        for (const MXMidiPkt& p : rig.context.output)
            if (p.mStatus == 0xE0)
                bends.push_back((p.mData1 & 0x7F) | p.mData2 << 7);
        return bends;
    }
    std::vector<std::pair<int, int>> Controllers(int channel = 0) const
    {
        std::vector<std::pair<int, int>> cc;
        for (const MXMidiPkt& p : rig.context.output)
            if (p.mStatus == (0xB0 | channel))
                cc.emplace_back(p.mData1, p.mData2);
        return cc;
    }

    GuitarRig rig;
    Strokes strokes;
};

// An engine whose key records a test can fill, to bend notes that seem to sound.
class BendEngine : public CQBEngine {
public:
    // Init is given pointers into the rig, so the rig must be declared first and outlive this
    // engine.
    explicit BendEngine(GuitarRig& rig) { Init(&rig.effect.knobs, &rig.engine); }
    // Key `key` sounds one note on a string (0..5) with this sampler key and channel.
    void Sounds(int key, int string, int note, int channel)
    {
        KeysT& r = keyRecords()[key];
        // A playedLen of 1 makes the single note below count as sounding; at 0 the key would be
        // sent no bend. stringPos counts from 1, so string 2 is stored as 3.
        r.playedLen = 1;
        r.stringPos = string + 1;
        r.notes[0].sentPitch = static_cast<int16_t>(note);
        r.notes[0].channel = static_cast<int16_t>(channel);
    }
    using CQBEngine::keyRecords;
};

// The solo play mode with the bender bending (up function "Bend", range 2) and the
// string-select effect on string 2.
void SoloBendsOnString2(GuitarRig& rig)
{
    // Values are set in list order: the effect's string, FxKnob(37, 1), is in place before
    // FxKnob(37, 0) switches the effect on.
    for (auto [knob, value] : {std::pair {gk::kPlayMode, long {kModeSolo}}, {320L, 1L}, {637L, 2L}, {643L, 1L},
             {646L, 2L}, {gk::FxKnob(37, 1), 2L}, {gk::FxKnob(37, 0), 1L}})
        rig.SetKnob(knob, value);
}

} // namespace

TEST(ControllerEffects, AToggleKeySwitchFlipsOnEachPressAndIgnoresItsRelease)
{
    Fixture f;
    f.Bind(5, 8, 5, 45, true);
    f.Slot(5, 100);
    // fxSource gives the slot number plus one, so slot 5 reads as 6.
    EXPECT_EQ(f.main().fxSource(8), 6) << "on from slot 5";
    f.Slot(5, 0);
    EXPECT_TRUE(f.main().isFxActive(8)) << "the release changes nothing";
    f.Slot(5, 90);
    EXPECT_FALSE(f.main().isFxActive(8)) << "the second press switches it off";
    EXPECT_FALSE(f.main().isSlotOn(5));
}

TEST(ControllerEffects, TheSustainSlotInToggleModeSwitchesOnlyWhenThePedalCrossesHalfWay)
{
    Fixture f;
    f.Bind(0, 10, 0, 0, true);
    struct Step {
        int value;
        bool on;
    } steps[] = {{30, false}, {64, true}, {127, true}, {63, true}, {0, true}, {70, false}, {100, false}};
    // The effect flips when the value rises to 64 or more from below. 30 is too low, 64 switches
    // on, 127 is no new crossing, 63 and 0 only let the pedal up, 70 switches off and 100 is again
    // no crossing.
    for (const Step& s : steps) {
        f.Slot(0, s.value);
        EXPECT_EQ(f.main().isFxActive(10), s.on) << "pedal at " << s.value;
    }
}

TEST(ControllerEffects, AnEffectSwitchedOffByOneSourceGoesBackToTheOthers)
{
    Fixture f;
    // Two slots on one effect: the earlier one takes it back with its own parameters.
    f.Bind(3, 8, 4, 40);
    f.Bind(4, 8, 9, 90);
    f.Slot(3, 100);
    f.Slot(4, 100);
    EXPECT_EQ(f.main().fxParameter(8, 0), 9);
    f.Slot(4, 0);
    EXPECT_EQ(f.main().fxSource(8), 4);
    EXPECT_EQ(f.main().fxParameter(8, 0), 4);
    EXPECT_EQ(f.main().fxParameter(8, 1), 40);
    // Switched on by its own knob too: it stays on with the knob's parameters.
    f.rig.SetKnob(gk::FxKnob(8, 1), 7);
    f.rig.SetKnob(gk::FxKnob(8, 2), 70);
    f.rig.SetKnob(gk::FxKnob(8, 0), 1);
    // No slot holds the effect after this, but its own switch, FxKnob(8, 0), is still on. The
    // source then reads as 38 and the parameters come from the effect's knobs.
    f.Slot(3, 0);
    EXPECT_EQ(f.main().fxSource(8), 38);
    EXPECT_EQ(f.main().fxParameter(8, 0), 7);
    EXPECT_EQ(f.main().fxParameter(8, 1), 70);
    f.rig.SetKnob(gk::FxKnob(8, 0), 0);
    EXPECT_FALSE(f.main().isFxActive(8));
}

TEST(ControllerEffects, ASlotShowsItsEffectsTextAndTheEffectsOwnKnobShowsNone)
{
    Fixture f;
    f.rig.SetKnob(gk::FxKnob(8, 0), 1);
    EXPECT_TRUE(f.strokes.names.empty());
    // Switched off again so that the slot's press starts the effect afresh and shows its text,
    // with the slot's 5 and 45 filled in.
    f.rig.SetKnob(gk::FxKnob(8, 0), 0);
    f.Bind(7, 8, 5, 45);
    f.Slot(7, 100);
    ASSERT_FALSE(f.strokes.names.empty());
    EXPECT_EQ(f.strokes.names.back(), "KS: Slide Legato (5 st, 45 ms)");
}

TEST(ControllerEffects, TheModulationWheelSweepsTheFirstParameterOfItsEffect)
{
    struct Case {
        int fx;
        int wheel;
        long parameter;
    } cases[] = {{28, 0, 300}, {28, 127, 1987}, {2, 0, 128}, {2, 127, 2}};
    // Slot 36 is played by controller 1. The wheel writes into the slot's P knob, replacing the 0
    // from Bind, and the direction depends on the effect: 28 rises from 300 to 1987 while 2 falls
    // from 128 to 2.
    for (const Case& c : cases) {
        Fixture f;
        f.Bind(36, c.fx, 0, 0);
        f.rig.engine.OnInput(MXMidiPkt(0xB0, 1, static_cast<uint8_t>(c.wheel)), false);
        EXPECT_EQ(f.rig.Knob(gk::SlotKnob(36, gk::kSlotP)), c.parameter) << "effect " << c.fx << " at " << c.wheel;
    }
}

TEST(ControllerEffects, TheModeToggleGoesToItsPlayModeAndBack)
{
    Fixture f;
    // The slot is bound without its toggle flag, because effect 38 toggles by itself. The second
    // press returns to solo, the mode Fixture began with.
    f.Bind(6, 38, 2, 0);
    f.Slot(6, 100);
    EXPECT_EQ(f.rig.Knob(gk::kPlayMode), kModeBassNPick);
    EXPECT_TRUE(f.main().isSlotOn(6)) << "the change of play mode keeps the toggle's slot on";
    f.Slot(6, 0);
    EXPECT_EQ(f.rig.Knob(gk::kPlayMode), kModeBassNPick) << "a release does not toggle";
    f.Slot(6, 100);
    EXPECT_EQ(f.rig.Knob(gk::kPlayMode), kModeSolo);
}

// Ending a key-switch hold never lets a held sustain pedal go: the key switches whose
// bit would be the pedal's (value 16) hold through a bit of their own.
TEST(KeySwitchHolds, EndingAHoldNeverLetsAHeldSustainPedalGo)
{
    const std::pair<int, int> bits[] = {{0, 16}, {2, 16}, {3, 8}, {4, 0x10000}, {18, 8}, {19, 0x10000},
        {34, 0x10000}, {36, 64}};
    for (auto [slot, bit] : bits)
        EXPECT_EQ(CQBEngine::slotPedalBit(slot), bit) << "slot " << slot;

    GuitarRig rig;
    BendEngine e(rig);
    // Bit 16 marks the sustain pedal in the mask of sources. If one of the slots below shared it,
    // letting that slot go would clear it while the pedal is down.
    e.readSustPedal(127, 16);
    for (int slot : {19, 34, 4}) {
        e.readSustPedalIdx(127, slot);
        e.readSustPedalIdx(0, slot);
    }
    EXPECT_EQ(e.pedalSources(), 16) << "the pedal is still down";
}

TEST(SustainPedal, WithBothFamiliesAndNothingSoundingTheFirstReleasedKeyDecides)
{
    for (bool solo : {true, false}) {
        GuitarRig rig;
        rig.SetKnob(659, 1); // solo notes
        rig.SetKnob(661, 1); // chord notes
        BendEngine e(rig);
        e.readSustPedal(127, 16);
        // -1 means the pedal has not yet been given to either family. The first testSustain call
        // settles that from the key's soloOn, so the order of the two calls below matters.
        EXPECT_EQ(e.pedalHoldsChords(), -1);
        EXPECT_EQ(e.pedalHoldsSolo(), -1);
        e.keyRecords()[70].soloOn = solo ? 1 : 0;
        EXPECT_FALSE(e.testSustain(70)) << "the deciding key itself is not held";
        EXPECT_EQ(e.pedalHoldsSolo(), solo ? 1 : 0);
        EXPECT_EQ(e.pedalHoldsChords(), solo ? 0 : 1);
        e.keyRecords()[72].soloOn = solo ? 1 : 0;
        EXPECT_TRUE(e.testSustain(72)) << "the next key of that kind is held";
    }
}

TEST(SustainPedal, TheSecondPedalSetsTheAlternateVoiceOnlyAtItsEnd)
{
    struct Case {
        bool inverted;
        int value;
        bool alternate;
    } cases[] = {{false, 127, true}, {false, 0, false}, {true, 0, true}, {true, 127, false}};
    for (const Case& c : cases) {
        Fixture f;
        f.rig.SetKnob(674, 1);
        // Knob 672 swaps the ends: without it 127 sets the alternate voice, with it 0 does.
        f.rig.SetKnob(672, c.inverted ? 1 : 0);
        f.rig.engine.OnInput(MXMidiPkt(0xB0, 13, static_cast<uint8_t>(c.value)), false);
        EXPECT_EQ(f.main().altVoice1(), c.alternate) << c.value << (c.inverted ? " inverted" : "");
    }
    Fixture f;
    f.rig.SetKnob(674, 1);
    f.rig.engine.OnInput(MXMidiPkt(0xB0, 13, 126), false);
    EXPECT_FALSE(f.main().altVoice1()) << "126 is no pedal value";
}

TEST(Bender, TheDeadZoneIgnoresSmallMovesAndStretchesTheRest)
{
    Fixture f;
    f.rig.SetKnob(gk::kPlayMode, kModeChords);
    f.rig.SetKnob(645, 1000);
    f.rig.SetKnob(637, 2); // up: bend
    f.rig.SetKnob(638, -1); // down as up
    f.rig.SetKnob(643, 1);
    f.rig.SetKnob(646, 2);
    f.rig.SetKnob(641, 0);
    for (int v : {-999, -500, 1, 999})
        f.Wheel(v);
    EXPECT_TRUE(f.Bends().empty()) << "inside the dead zone";
    f.Wheel(1000);
    f.Wheel(8191);
    // The edge of the zone, 1000, still gives the centre, and the travel beyond it is stretched so
    // that 8191 reaches the full bend.
    EXPECT_EQ(f.Bends(), (std::vector<int> {8192, 8192 + 8191}));
}

TEST(Bender, CrossingTheCentreSendsZeroThroughTheFunctionItLeaves)
{
    Fixture f;
    f.rig.SetKnob(gk::kPlayMode, kModeChords);
    f.rig.SetKnob(637, 2);
    f.rig.SetKnob(638, 2);
    f.rig.SetKnob(643, 1);
    f.rig.SetKnob(646, 2);
    f.rig.SetKnob(642, 1); // the down side bends half as far
    f.Wheel(-4000);
    f.Wheel(4000);
    // -4000 is halved to -2000, giving 6192. Crossing the centre adds a message of 8192 before
    // 4000 is sent as 12192, so the down side's function is not left bent.
    EXPECT_EQ(f.Bends(), (std::vector<int> {8192 - 2000, 8192, 8192 + 4000}));
}

TEST(Bender, InTheSoloModesTheBenderBendsOnlyTheNotesOfItsString)
{
    // The string-select effect picks string 2 for the main engine; a string engine bends
    // its own string.
    for (int stringEngine : {-1, 4}) {
        GuitarRig rig;
        SoloBendsOnString2(rig);
        BendEngine e(rig);
        e.SetStringIndex(stringEngine);
        if (stringEngine >= 0)
            e.SetMainEngine(false);
        const int bent = stringEngine >= 0 ? stringEngine : 2;
        // The two notes sound on different channels, 2 and 3 counted from 0, so the channel of a
        // message tells which string was bent. Messages are counted by channel, whatever their
        // kind.
        e.Sounds(60, bent, 60, 2);
        e.Sounds(64, 0, 64, 3);
        rig.context.output.clear();
        e.readBender(1000, 0);
        int toBent = 0;
        for (const MXMidiPkt& p : rig.context.output) {
            EXPECT_NE(p.mStatus, 0xE0) << "no bend for every channel";
            EXPECT_NE(p.mStatus & 0x0F, 3) << "the other string is not bent";
            toBent += (p.mStatus & 0x0F) == 2 ? 1 : 0;
        }
        EXPECT_GT(toBent, 0) << "engine " << stringEngine;
    }
}

TEST(Aftertouch, TheTriggerFiresOnceAboveItsThresholdUntilThePressureFallsBack)
{
    Fixture f;
    f.rig.SetKnob(675, 4);
    f.rig.SetKnob(277, 70);
    f.rig.SetKnob(282, 1); // the sustainer on channel 1
    // With the threshold at 70, 60 does nothing, 80 fires, 90 is still the same push, 60 arms the
    // trigger again and the last 80 fires, so controller 87 goes out twice.
    for (int pressure : {60, 80, 90, 60, 80})
        f.rig.engine.OnInput(MXMidiPkt(0xD0, static_cast<uint8_t>(pressure), 0), false);
    int sustainers = 0;
    for (auto [cc, value] : f.Controllers())
        sustainers += cc == 87 ? 1 : 0;
    EXPECT_EQ(sustainers, 2);
}

TEST(Aftertouch, TheBendModeSpansTheWheelAndABendRangeOfZeroSendsNothing)
{
    for (long range : {2L, 0L}) {
        Fixture f;
        f.rig.SetKnob(675, 2);
        f.rig.SetKnob(646, range);
        f.rig.SetKnob(677, 0);
        // Pressure uses the upper half of the wheel: 127 gives the top, 16383, and 0 the centre,
        // 8192.
        f.rig.engine.OnInput(MXMidiPkt(0xD0, 127, 0), false);
        f.rig.engine.OnInput(MXMidiPkt(0xD0, 0, 0), false);
        if (range == 0)
            EXPECT_TRUE(f.Bends().empty());
        else
            EXPECT_EQ(f.Bends(), (std::vector<int> {16383, 8192}));
    }
}

TEST(Modulation, ControllerTwoStaysControllerTwoUntilTheWheelIsBackAtZero)
{
    Fixture f;
    f.rig.SetKnob(gk::kPlayMode, kModeChords);
    f.rig.SetKnob(632, 3);
    f.rig.SetKnob(635, 1);
    f.rig.engine.OnInput(MXMidiPkt(0xB0, 2, 50), false);
    f.rig.engine.OnInput(MXMidiPkt(0xB0, 1, 0), false);
    f.rig.engine.OnInput(MXMidiPkt(0xB0, 1, 20), false);
    // The wheel's 0 goes out as controller 2, because that is the one left at 50. Sent as
    // controller 1, it would leave the 50 in force. From then on the wheel is controller 1 again.
    EXPECT_EQ(f.Controllers(), (std::vector<std::pair<int, int>> {{2, 50}, {2, 0}, {1, 20}}));
}

TEST(Modulation, TheWheelGlissandoSpansItsRange)
{
    Fixture f;
    f.rig.SetKnob(gk::kPlayMode, kModeChords);
    f.rig.SetKnob(632, 1);
    f.rig.SetKnob(633, 3);
    f.rig.SetKnob(635, 1);
    f.rig.engine.OnInput(MXMidiPkt(0xB0, 1, 127), false);
    EXPECT_EQ(f.main().wheelGlissando(), 3);
}

TEST(KnobReactions, ChangingThePlayModeTwiceBeforeATickRunsOneReset)
{
    Fixture f;
    // This step serves the request left by Fixture's own change of play mode, so the count below
    // starts from 0.
    f.rig.engine.OnTimer();
    f.rig.SetKnob(gk::kPlayMode, kModeChords);
    f.rig.SetKnob(gk::kPlayMode, kModeSolo);
    EXPECT_EQ(f.main().resetRequests(), 2);
    f.rig.engine.OnTimer();
    EXPECT_EQ(f.main().resetRequests(), 0);
}

TEST(KnobReactions, ASlotGivenAnotherEffectEndsTheOldOneAndShowsTheNewOnesParameters)
{
    Fixture f;
    f.Bind(9, 8, 5, 45);
    f.Slot(9, 100);
    // The slot is still held while its effect changes. Effect 8 must end at this moment, since the
    // slot's release would then go to effect 17.
    f.rig.SetKnob(gk::SlotKnob(9, gk::kSlotEffect), 17);
    EXPECT_FALSE(f.main().isFxActive(8));
    // Effect 17 (slide up) has played with nothing else yet: its starting 2 st, 90 ms.
    EXPECT_EQ(f.rig.Knob(gk::SlotKnob(9, gk::kSlotP)), 2);
    EXPECT_EQ(f.rig.Knob(gk::SlotKnob(9, gk::kSlotQ)), 90);
}

TEST(KnobReactions, KnobsTheModeDoesNotAllowAreSetBack)
{
    Fixture f;
    f.rig.SetKnob(gk::kPlayMode, kModeSmartStrum);
    // The setting is corrected within SetKnob, so the knob itself reads back the value in force
    // and no timer step is needed.
    f.rig.SetKnob(248, 1);
    EXPECT_EQ(f.rig.Knob(248), 0) << "the bass-8 switch is for the solo modes";
    f.rig.SetKnob(gk::kPosition, 40);
    EXPECT_EQ(f.rig.Knob(gk::kPosition), 12) << "a position past the neck is brought back";
    EXPECT_EQ(f.main().position(), 12);
}

// A knob changed on another thread sends nothing from that thread: what it asks to be
// sent leaves at the next timer step, on the audio thread.
TEST(KnobReactions, AKnobThatAsksForMidiSendsItFromTheNextTimerStep)
{
    Fixture f;
    f.rig.engine.OnTimer();
    f.rig.context.output.clear();
    f.rig.SetKnob(281, 90);
    EXPECT_TRUE(f.rig.context.output.empty());
    EXPECT_EQ(f.rig.context.ring(0).Count(), 0u);
    {
        // The scope marks this thread as the audio thread while it lives, and the braces end it
        // before the results are read.
        Zorvanta::AudioThreadScope audio;
        f.rig.engine.OnTimer();
    }
    std::vector<int> channels;
    for (const MXMidiPkt& p : f.rig.context.output)
        if ((p.mStatus & 0xF0) == 0xB0 && p.mData1 == 86 && p.mData2 == 90)
            channels.push_back(p.mStatus & 0x0F);
    EXPECT_EQ(channels, (std::vector<int> {0, 1, 5, 6}));
}

// One timer step taken as the audio thread, the place where MIDI asked for by a knob change is
// sent.
void AudioStep(GuitarRig& rig)
{
    Zorvanta::AudioThreadScope audio;
    rig.engine.OnTimer();
}

// The program changes and the melody channels' bank, volume, pan, chorus and reverb.
std::vector<MXMidiPkt> MelodySetUp(const std::vector<MXMidiPkt>& out)
{
    // Notes and other controllers are dropped and the order is kept, so a test can compare the
    // result with an exact list.
    std::vector<MXMidiPkt> setUp;
    for (const MXMidiPkt& p : out) {
        const int d1 = p.mData1;
        if ((p.mStatus & 0xF0) == 0xC0
            || ((p.mStatus & 0xF0) == 0xB0 && (d1 == 0 || d1 == 32 || d1 == 7 || d1 == 10 || d1 == 93 || d1 == 91)))
            setUp.push_back(p);
    }
    return setUp;
}

TEST(KnobReactions, AKnobChangedAmongKeyEventsIsServedAtTheNextTimerStepAndKeyEventsAloneServeNothing)
{
    // The volume pedal as a filter: knob 686 goes out as controller 71 when it changes.
    Fixture f;
    f.rig.SetKnob(197, 4);
    f.rig.SetKnob(686, 40);
    auto filterValues = [&] {
        std::vector<int> values;
        for (const MXMidiPkt& p : f.rig.context.output)
            if ((p.mStatus & 0xF0) == 0xB0 && p.mData1 == 71)
                values.push_back(p.mData2);
        return values;
    };
    // One key event followed by a timer step 3 ms later, so a setting changed before the call is
    // served inside it.
    auto key = [&](uint8_t status) {
        f.rig.engine.OnInput(MXMidiPkt(status, 60, status == 0x90 ? 100 : 0), false);
        f.rig.context.AdvanceMsec(3);
        AudioStep(f.rig);
    };
    AudioStep(f.rig);
    ASSERT_FALSE(filterValues().empty());
    EXPECT_EQ(filterValues().back(), 40);
    f.rig.context.output.clear();
    key(0x90);
    key(0x80);
    EXPECT_EQ(filterValues(), std::vector<int> {}) << "the counters a key moves change no setting";
    key(0x90);
    f.rig.SetKnob(686, 90);
    key(0x80);
    // Knob 686 changes between the press and the release, and the step after the release sends it
    // once.
    EXPECT_EQ(filterValues(), (std::vector<int> {90}));
}

TEST(KnobReactions, AMelodyKnobSendsItsOwnPartOfTheSetUpAndTheChannelKnobAllOfIt)
{
    GuitarRig rig;
    rig.SetKnob(17, 10); // program
    rig.SetKnob(20, 90); // volume
    AudioStep(rig);
    rig.context.output.clear();
    struct Case {
        long knob, value;
        std::vector<MXMidiPkt> sent;
    } cases[] = {
        {21, 64, {MXMidiPkt(0xB0, 10, 64)}},
        {20, 100, {MXMidiPkt(0xB0, 7, 100)}},
        {17, 11, {MXMidiPkt(0xC0, 11, 0)}},
        {23, 40, {MXMidiPkt(0xB0, 91, 40)}},
        {12, 3,
            {MXMidiPkt(0xC2, 11, 0), MXMidiPkt(0xB2, 7, 100), MXMidiPkt(0xB2, 10, 64), MXMidiPkt(0xB2, 91, 40)}},
    };
    // The cases share one rig and build on one another. Knob 12 at 3 moves the melody to channel
    // 3, status 0xC2, and sends program 11, volume 100, pan 64 and reverb 40 as the earlier cases
    // left them. Bank and chorus, which were not set here, are absent.
    for (const Case& c : cases) {
        rig.SetKnob(c.knob, c.value);
        EXPECT_TRUE(MelodySetUp(rig.context.output).empty()) << "knob " << c.knob << ": nothing from its thread";
        AudioStep(rig);
        EXPECT_EQ(MelodySetUp(rig.context.output), c.sent) << "knob " << c.knob;
        rig.context.output.clear();
    }
}

TEST(KnobReactions, TheChartPushFollowsKnob91FromTheNextTimerStepWhileAChartIsFollowed)
{
    GuitarRig rig;
    rig.SetKnob(gk::kPlayMode, kModeChords);
    AudioStep(rig);
    const CQBEngine& main = rig.engine.Engine(0);
    rig.SetKnob(91, 50);
    EXPECT_EQ(main.chartPushTicks(), 0) << "the host's clock is not read from the setter's thread";
    AudioStep(rig);
    EXPECT_EQ(main.chartPushTicks(), 50) << "one tick a millisecond in the test context";
    // Solo mode follows no chart, so the 80 is not taken over and the earlier 50 ticks stay.
    rig.SetKnob(gk::kPlayMode, kModeSolo);
    rig.SetKnob(91, 80);
    AudioStep(rig);
    EXPECT_EQ(main.chartPushTicks(), 50) << "no chart followed";
}

TEST(KnobReactions, APresetChangeAppliesTheControllersAgainAtTheNextTimerStep)
{
    Fixture f;
    f.rig.engine.OnTimer();
    f.rig.context.output.clear();
    // The call leaves a request and sends nothing itself. The step that follows sends the
    // controllers even though no knob has changed.
    f.rig.engine.OnPresetChanged(0);
    EXPECT_TRUE(f.rig.context.output.empty());
    {
        Zorvanta::AudioThreadScope audio;
        f.rig.engine.OnTimer();
    }
    const auto cc = f.Controllers();
    EXPECT_NE(std::find(cc.begin(), cc.end(), std::pair<int, int> {96, 64}), cc.end()) << "the pick offset, forced";
}

TEST(VolumePedal, TheBendModeBendsDownByTheSmallerOfItsDepthAndTheBendRange)
{
    struct Case {
        long depth;
        int pedal;
        int bend;
    } cases[] = {{3, 64, 4129}, {1, 64, 6161}, {3, 127, 8192}, {3, 0, 0}};
    // With a bend range of 2, depth 3 counts as 2 and can take the wheel down to 0, while depth 1
    // takes it halfway, to 4096. Pedal 64 gives 63/127 of the way: 8192 * 63 / 127 is cut to 4063,
    // leaving 4129, and 4096 * 63 / 127 is cut to 2031, leaving 6161.
    for (const Case& c : cases) {
        Fixture f;
        f.rig.SetKnob(197, 2);
        f.rig.SetKnob(646, 2);
        f.rig.SetKnob(678, c.depth);
        f.rig.context.output.clear();
        f.rig.engine.OnInput(MXMidiPkt(0xB0, 7, static_cast<uint8_t>(c.pedal)), false);
        // Ends the test when nothing was sent, since front() on an empty vector is undefined.
        ASSERT_FALSE(f.rig.context.output.empty());
        const MXMidiPkt& p = f.rig.context.output.front();
        EXPECT_EQ(p.mStatus & 0xF0, 0xE0);
        EXPECT_EQ(p.mData1 | p.mData2 << 7, c.bend) << "depth " << c.depth << ", pedal " << c.pedal;
    }
}

TEST(EffectSwitches, AToggleSwitchIgnoresItsReleaseAndAMomentaryOneFollowsIt)
{
    for (bool toggles : {true, false}) {
        GuitarRig rig;
        rig.SetKnob(740, toggles ? 1 : 0);
        rig.SetKnob(721, 8); // note-off repeat on the first switch
        BendEngine e(rig);
        // Over press, release and press, a toggle goes on, stays on and goes off, while a
        // momentary switch goes on, off and on. The two therefore disagree after the release and
        // again after the second press.
        e.readEffect(0, 100);
        EXPECT_TRUE(e.isSwitchHeld(8));
        e.readEffect(0, 0);
        EXPECT_EQ(e.isSwitchHeld(8), toggles) << (toggles ? "toggle" : "momentary");
        e.readEffect(0, 100);
        EXPECT_EQ(e.isSwitchHeld(8), !toggles);
        EXPECT_EQ(e.pedalSources() != 0, !toggles) << "effect 8 holds like a pedal while on";
    }
}

TEST(Bender, ALinkedKeyLetGoHandsThePortamentoSourceToTheNextSoundingKeyAbove)
{
    for (bool portamento : {true, false}) {
        GuitarRig rig;
        rig.SetKnob(637, portamento ? 3 : 2);
        rig.SetKnob(646, 2);
        BendEngine e(rig);
        e.Sounds(64, 1, 64, 4);
        e.keyRecords()[64].down = 1;
        KeysT& held = e.keyRecords()[60];
        held.down = 1;
        held.pressCount = 1;
        held.linkKey = 64;
        rig.context.output.clear();
        MXMidiPkt off(0x80, 60, 0);
        e.readStrokeKey(off, 0, true, 0);
        // Controller 84 names the key a portamento starts from. It goes out on the channel of key
        // 64, 4 counted from 0, hence 0xB4. With the bender set to bend, nothing is handed over
        // and the portamento key stays -1.
        const bool sent = std::find(rig.context.output.begin(), rig.context.output.end(), MXMidiPkt(0xB4, 84, 64))
            != rig.context.output.end();
        EXPECT_EQ(sent, portamento);
        EXPECT_EQ(e.portamentoKey(), portamento ? 64 : -1);
    }
}

TEST(Sustainer, ItStaysQuietWithinItsWindowAfterAStroke)
{
    GuitarRig rig;
    rig.SetKnob(282, 1); // the sustainer on channel 1
    rig.SetKnob(279, 200);
    BendEngine e(rig);
    auto sustainers = [&] {
        return std::count_if(rig.context.output.begin(), rig.context.output.end(),
            [](const MXMidiPkt& p) { return p.mStatus == 0xB0 && p.mData1 == 87; });
    };
    MXMidiPkt stroke(0x90, 72, 100);
    e.readStrokeKey(stroke, 0, true, 0);
    // The window is 200 ms: 150 ms after the stroke lies inside it, and 450 ms, after the second
    // advance, lies outside.
    rig.context.AdvanceMsec(150);
    e.doSforcando(127);
    EXPECT_EQ(sustainers(), 0);
    rig.context.AdvanceMsec(300);
    e.doSforcando(127);
    EXPECT_EQ(sustainers(), 1);
}

TEST(PersonalBends, AKeysBendAddsItsStringsBendAndIsSentOnlyWhenItBends)
{
    GuitarRig rig;
    SoloBendsOnString2(rig);
    BendEngine e(rig);
    e.Sounds(60, 2, 60, 2);
    KeysT& key = e.keyRecords()[60];
    key.forcedString = 3; // string 2
    rig.context.output.clear();
    e.sendPersonalBend(60, 0, false);
    EXPECT_TRUE(rig.context.output.empty()) << "no bend, nothing to send";
    e.sendPersonalBend(60, 0, true);
    EXPECT_FALSE(rig.context.output.empty()) << "unless forced";

    // With playedLen at 0 the bender's 1000 is noted for the string but the key is sent nothing.
    // Restoring 1 lets the later call send the sum.
    key.playedLen = 0; // the bender alone, without sending to the key
    e.readBender(1000, 0);
    key.playedLen = 1;
    key.bendBase = 100;
    rig.context.output.clear();
    e.sendPersonalBend(60, 0, false);
    // The messages are copied before the output is cleared for the second call. That call sends
    // 1100 outright, so equal messages show that 100 and 1000 were added.
    const std::vector<MXMidiPkt> sent = rig.context.output;
    rig.context.output.clear();
    e.doSendPersonalBend(60, 2, 100 + 1000);
    EXPECT_EQ(sent, rig.context.output) << "the key's own bend plus its string's";
}
