// The strummer as an object: the executor of its to-do list, the filter commands pass on
// the way in, the parameter clamps, and the timers and lights counted in frames.
#include "StrumKit.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace strumkit;
using Zuruvove::Strummer;
using Zuruvove::ToDoList;
using Light = Zuruvove::_FX_LEDs_Helper_t;

namespace {

// The velocity of the note-on of a key among packets; -1 when there is none.
int VelocityOf(const std::vector<uint32_t>& packets, int key)
{
    // The status sits in the low byte, the key in the next and the velocity in the third, so
    // 0x3C9790 is key 151 at velocity 60. Note-offs and notes on other channels fail the 0x90
    // test, and the first match wins when a key was struck twice.
    for (uint32_t p : packets) {
        if ((p & 0xFF) == 0x90 && static_cast<int>((p >> 8) & 0xFF) == key)
            return static_cast<int>((p >> 16) & 0xFF);
    }
    return -1;
}

// Picks out the keys 179 to 181 in the order they were sent and keeps duplicates, so a comparison
// with a list also checks order and count.
std::vector<int> LayerNotesOf(const std::vector<uint32_t>& packets)
{
    std::vector<int> keys;
    for (uint32_t p : packets) {
        const int key = static_cast<int>((p >> 8) & 0xFF);
        if ((p & 0xFF) == 0x90 && key >= 179 && key <= 181)
            keys.push_back(key);
    }
    return keys;
}

// Runs one command through the executor alone, with no controller event or translation before it.
// The audio scope lives until the function returns and so covers the whole call.
void Execute(Rig& rig, int command, int64_t argument)
{
    ToDoList list;
    list.add(command, argument);
    Zorvanta::AudioThreadScope audio;
    rig.strummer._processToDoList(list);
}

} // namespace

TEST(StrummerExecutor, EachCommandPlaysItsStrokeAtItsVelocityOnItsLayers)
{
    // From a level guitar with the humaniser off: 60, the quiet strokes 40, the basses
    // +10, the muted -5, and 10 more for the one-layer flag.
    struct Case {
        int command;
        int64_t argument;
        int key;
        int velocity;
        std::vector<int> layers;
    };
    const std::vector<int> all = {179, 180, 181};
    // Some commands share a key and differ only in velocity or layers: 10 and 12 both play 156, at
    // 60 - 5 = 55 and at 60 - 5 + 10 = 65. Command 28 plays 157 at 55 just as 11 does, but without
    // layer 179.
    const std::vector<Case> cases = {
        {2, 1, 151, 60, all},
        {3, 1, 155, 60, all},
        {4, 1, 158, 40, all},
        {5, 1, 159, 40, all},
        {6, 1, 183, 70, all},
        {8, 1, 183, 70, all},
        {7, 1, 184, 70, all},
        {9, 1, 184, 70, all},
        {10, 1, 156, 55, all},
        {12, 1, 156, 65, all},
        {11, 1, 157, 55, all},
        {13, 1, 157, 65, all},
        {16, 1, 137, 70, all},
        {18, 1, 164, 60, all},
        {17, 1, 136, 70, all},
        {28, 1, 157, 55, {180, 181}},
        {30, 1, 172, 60, all},
        {15, 3, 139, 60, all},
        {15, 0x80000 | 2, 140, 60, all}, // the flag: velocity 60, never from tilt
    };
    for (const Case& c : cases) {
        // A fresh rig for each case matters, because the layer notes go out with the first stroke
        // and are not repeated by the next one while they hold.
        Rig rig;
        Execute(rig, c.command, c.argument);
        const auto packets = rig.Take();
        EXPECT_EQ(VelocityOf(packets, c.key), c.velocity) << "command " << c.command;
        EXPECT_EQ(LayerNotesOf(packets), c.layers) << "command " << c.command;
        // Reported with the velocity, except the layer-6 muted strum, of neither set.
        const auto strokes = rig.heard.Of(2);
        // This must stop the test on a wrong count, since strokes[0] is read below.
        ASSERT_EQ(strokes.size(), c.command == 28 ? 0u : 1u) << "command " << c.command;
        if (c.command == 28)
            continue;
        // The report packs the command into the low byte and the velocity into the seven bits
        // above it. Bit 15 is the separate "sounded" mark, hence the mask 0x7F: command 2 at
        // velocity 60 gives 0x3C02, or 0xBC02 when sounded.
        EXPECT_EQ(strokes[0].a & 0xFF, c.command);
        EXPECT_EQ((strokes[0].a >> 8) & 0x7F, c.velocity);
    }
}

TEST(StrummerExecutor, CommandsThatPlayNothingStopStrokesOrSetParameters)
{
    Rig rig;
    // Two strokes are left ringing, a strum on key 151 and a bass on 137. Their packets are
    // dropped so that what follows shows only the stops.
    Execute(rig, 2, 1);
    Execute(rig, 16, 1);
    rig.Take();
    // Command 29 releases 137 and leaves 151 ringing, which is what gives command 14 something to
    // stop.
    Execute(rig, 29, 5);
    EXPECT_EQ(rig.Take(), (std::vector<uint32_t> {P(0x80, 137, 1)})) << "29 stops one stroke";
    Execute(rig, 14, 0);
    const auto stop = rig.Take();
    EXPECT_EQ(stop.front(), P(0xB0, 64, 0)) << "14 lifts the hold pedal first";
    EXPECT_NE(std::find(stop.begin(), stop.end(), P(0x80, 151, 1)), stop.end()) << "and stops the strum";

    // A command that sets a parameter has to reach both the parameter store and the strummer's own
    // copy, so both are read.
    Execute(rig, 22, 3);
    EXPECT_EQ(rig.parameters.GetPar(Zuruvove::par::kStrumMode), 3);
    EXPECT_EQ(rig.strummer.strumMode(), 3);
    Execute(rig, 20, 4);
    EXPECT_EQ(rig.parameters.GetPar(28), 4) << "the pattern of picking mode 2 moves on";
    Execute(rig, 27, 1);
    EXPECT_EQ(rig.parameters.GetPar(30), 1);
    EXPECT_TRUE(rig.strummer.flag(Zuruvove::sflag::kThirdParam));
    EXPECT_TRUE(rig.heard.Of(2).size() == 2u) << "only the two strokes were reported";
}

TEST(StrummerCommands, AStrumWithoutAChordIsMutedAndReportedNotSounded)
{
    Rig rig;
    // The first stroke brings the three layer keys ahead of the muted strum; they are still held
    // for the up stroke, which therefore adds 157 alone.
    rig.Down();
    EXPECT_EQ(rig.Notes(), (std::vector<int> {179, 180, 181, 156}));
    rig.Up();
    EXPECT_EQ(rig.Notes(), (std::vector<int> {157}));
    const auto strokes = rig.heard.Of(2);
    // At least two, not exactly two, because the chord logic's own reports arrive under the same
    // event kind and are skipped in the loop.
    ASSERT_GE(strokes.size(), 2u);
    for (const auto& e : strokes) {
        if (e.b == -1)
            continue; // the chord logic's report of the direction
        EXPECT_EQ(e.a & 0x8000, 0) << "not sounded";
    }

    // The first number of a tab entry is the mask of held frets, so 1 is green alone; then come
    // root 7, type 0, no bass (-1) and position 1.
    rig.SetTab(Tab({{1, 7, 0, -1, 1}}));
    rig.Press(0);
    rig.Down();
    EXPECT_EQ(rig.Notes(), (std::vector<int> {151}));
    EXPECT_TRUE(rig.strummer.sounded());
    ASSERT_FALSE(rig.synth.chords.empty());
    EXPECT_EQ(rig.synth.chords.back().root(), 7);
}

TEST(StrummerCommands, InTheSoloPlayModesNoStrumReachesTheListAndNothingIsSent)
{
    for (int mode : {5, 6}) {
        Rig rig;
        rig.SetTab(Tab({{1, 7, 0, -1, 1}}));
        rig.Set(Zuruvove::par::kPlayMode, mode);
        // Drops whatever the setup sent, so the check at the end covers the gestures alone.
        rig.Take();
        rig.Press(0);
        rig.Play(Ev(Event::kDirection, 4));
        EXPECT_EQ(rig.Commands(), "1") << "play mode " << mode << ": the chord only, which is not sent";
        // The releases, the back button and the touch strip are played too, since each of them
        // could start or stop a stroke in the other play modes.
        rig.Play({Ev(Event::kDirection, 0), Btn(0, false), Btn(5, true), Ev(Event::kTouch, 2)});
        EXPECT_TRUE(rig.Take().empty()) << "play mode " << mode;
    }
}

TEST(StrummerParameters, ValuesOutsideWhatTheStrummerPlaysAreClampedOrLeaveTheModeAlone)
{
    Rig rig;
    Zorvanta::AudioThreadScope audio;
    // Calling the strummer directly lets values arrive that the parameter store might limit first.
    // Positions are held to 1 to 4 and the transposition to -11 to 11.
    rig.strummer.OnParChanged(49, 7);
    EXPECT_EQ(rig.strummer.chordPosition(), 4);
    rig.strummer.OnParChanged(49, -3);
    EXPECT_EQ(rig.strummer.chordPosition(), 1);
    rig.strummer.OnParChanged(48, -20);
    EXPECT_EQ(rig.strummer.transposition(), -11);
    rig.strummer.OnParChanged(48, 40);
    EXPECT_EQ(rig.strummer.transposition(), 11);

    // The strum-mode parameter allows 5, one more than there are modes.
    rig.strummer.OnParChanged(Zuruvove::par::kStrumMode, 1);
    rig.strummer.OnParChanged(Zuruvove::par::kStrumMode, 5);
    EXPECT_EQ(rig.strummer.strumMode(), 1);
    rig.strummer.OnParChanged(Zuruvove::par::kStrumMode, -1);
    EXPECT_EQ(rig.strummer.strumMode(), 1);
    rig.Set(Zuruvove::par::kStrumMode, 5);
    EXPECT_EQ(rig.strummer.strumMode(), 1);
    rig.Down();
    EXPECT_FALSE(rig.Take().empty()) << "still strumming in the mode it had";

    // Back-button values without a function translate to none; 90 and up are ignored.
    rig.strummer.OnParChanged(15, 6);
    // Parameter 15 belongs to strum mode 1, whose entry is read here whichever mode is being
    // played.
    EXPECT_EQ(rig.strummer.params().modes[1].backButtonMode, -1);
    rig.strummer.OnParChanged(91, 1);
    rig.strummer.OnParChanged(300, 1);
    EXPECT_EQ(rig.strummer.strumMode(), 1);
}

TEST(StrummerParameters, APatternIndexOutsideTheLibraryKeepsThePatternPlayed)
{
    Rig rig;
    // A plus joins strings struck in one step and a minus starts the next step, so A has two steps
    // and B has one. The size of 1 below thus confirms B by its content as well as by its name.
    const char* patterns = "1-2 {A}\n3+4 {B}\n";
    rig.parameters.patterns().readText(patterns, std::strlen(patterns));
    rig.Set(Zuruvove::par::kStrumMode, 2);
    rig.Set(21, 1);
    EXPECT_STREQ(rig.strummer.params().pattern.name(), "B");
    rig.Set(21, 7);
    EXPECT_STREQ(rig.strummer.params().pattern.name(), "B");
    EXPECT_EQ(rig.strummer.params().pattern.size(), 1u);
}

TEST(StrummerParameters, ConstructionSetsItsFlagsAndAStrumModeSetsTheStringRange)
{
    Zuruvove::Strummer fresh;
    using namespace Zuruvove::sflag;
    // The whole flag word is compared, so an extra flag fails as surely as a missing one.
    EXPECT_EQ(fresh.flags(), kBassOnDown | kNearest | kSlider | kChordsAllowed | kFirstBass);

    Rig rig;
    // Parameters 12 and 13 hold the string range of strum mode 0, and they reach knobs 124 and 122
    // at once only while that mode is played. The 4 set during mode 2 is kept and sent on the
    // return to mode 0.
    rig.Set(12, 2);
    rig.Set(13, 5);
    EXPECT_EQ(rig.synth.knobs[124], 2);
    EXPECT_EQ(rig.synth.knobs[122], 5);
    rig.Set(Zuruvove::par::kStrumMode, 2);
    EXPECT_EQ(rig.synth.knobs[124], 1) << "the picking modes play every string";
    EXPECT_EQ(rig.synth.knobs[122], 6);
    rig.Set(13, 4);
    EXPECT_EQ(rig.synth.knobs[122], 6) << "strings of another mode wait for it";
    rig.Set(Zuruvove::par::kStrumMode, 0);
    EXPECT_EQ(rig.synth.knobs[122], 4);
}

TEST(StrummerTimers, ALightGoesOutAfterHalfASecondOfRenderedFramesAtEveryRateAndNeverWithoutOne)
{
    for (int rate : {44100, 48000, 96000, 0}) {
        Rig rig;
        Zorvanta::AudioThreadScope audio;
        rig.strummer.OnSampleRate(rate);
        rig.Set(53, 1); // the kick: a back-button press without a fret lights its light
        rig.Press(5);
        ASSERT_TRUE(rig.strummer.lights().lit(Light::kKick)) << rate;
        EXPECT_EQ(rig.parameters.GetPar(87), 1);
        const int half = rate / 2;
        int rendered = 0;
        // Stops one slice short of the half second. At 44100 Hz the half is 22050 frames, so the
        // light is checked at 22016 and again at 22080. At 48000 Hz the last slice lands exactly
        // on 24000, so reaching the period is enough to put it out. With rate 0 the loop runs to
        // 96000 frames instead.
        while (rendered + 64 < half || (rate == 0 && rendered < 96000)) {
            rig.Render(64);
            rendered += 64;
        }
        EXPECT_TRUE(rig.strummer.lights().lit(Light::kKick)) << rate << " Hz, " << rendered << " frames";
        if (rate == 0)
            continue;
        rig.Render(64);
        EXPECT_FALSE(rig.strummer.lights().lit(Light::kKick)) << rate;
        EXPECT_EQ(rig.parameters.GetPar(87), 0) << rate;
    }
}

TEST(StrummerTimers, TheFourTimersAndTheClockFollowTheRateInForce)
{
    Rig rig;
    Zorvanta::AudioThreadScope audio;
    // 48000 comes last because the clock check below starts from that rate without setting it
    // again.
    for (int rate : {44100, 96000, 48000}) {
        rig.strummer.OnSampleRate(rate);
        EXPECT_EQ(rig.strummer.fretUpTimer().period(), static_cast<uint32_t>(rate / 20));
        EXPECT_EQ(rig.strummer.noRegardTimer().period(), static_cast<uint32_t>(rate));
        EXPECT_EQ(rig.strummer.altBassTimer().period(), static_cast<uint32_t>(2 * rate));
        // Multiplying before dividing keeps the 70 ms exact: 44100 * 70 / 1000 is 3087 frames.
        EXPECT_EQ(rig.strummer.holdDelayTimer().period(), static_cast<uint32_t>(rate * 70 / 1000));
        EXPECT_EQ(rig.strummer.lights().period(), static_cast<uint32_t>(rate / 2));
    }

    // One second at 48 kHz, then one at 96 kHz, in slices that do not divide either.
    const int before = rig.strummer.continuousTime();
    // A slice of 100 frames lasts 2.083 ms, so the 480 slices add up to 1000 ms only if the
    // remainder is carried from slice to slice; whole milliseconds alone would give 960.
    for (int i = 0; i < 48000 / 100; ++i)
        rig.Render(100);
    rig.strummer.OnSampleRate(96000);
    for (int i = 0; i < 96000 / 96; ++i)
        rig.Render(96);
    EXPECT_EQ(rig.strummer.continuousTime() - before, 2000);
    rig.strummer.OnSampleRate(0);
    rig.Render(4096);
    EXPECT_EQ(rig.strummer.continuousTime() - before, 2000) << "no rate, no time";
}

TEST(StrummerEvents, ListenersHearTheChordTheStrokesAndTheControlsAndEngagedLightsFlash)
{
    Rig rig;
    rig.SetTab(Tab({{1, 7, 0, -1, 1}}));
    rig.Warm();
    rig.Press(0);
    const auto controls = rig.heard.Of(3);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].a, 1) << "touched";
    EXPECT_EQ(controls[0].b, 1) << "green";

    rig.Play(Ev(Event::kWhammy, 40)); // whammy mode 0: a slow strum, and its light
    // Forgets the events of the press and the whammy, so that the chord and the stroke found below
    // come from the strum.
    rig.heard.events.clear();
    rig.Down();
    const auto chords = rig.heard.Of(1);
    ASSERT_FALSE(chords.empty());
    Zuruvove::AGTChord g;
    g.setChord(7, 0, -1, 1);
    EXPECT_EQ(static_cast<uint32_t>(chords.back().a), g.getPacked());
    EXPECT_EQ(chords.back().b, 1) << "the frets of the chord";
    // Without this flag the loop would pass even if no stroke with command 4 had been reported.
    bool stroke = false;
    for (const auto& e : rig.heard.Of(2)) {
        if ((e.a & 0xFF) == 4) {
            stroke = true;
            EXPECT_NE(e.a & 0x8000, 0) << "sounded";
            EXPECT_EQ(e.b, 1) << "the lit tab button";
        }
    }
    EXPECT_TRUE(stroke);
    EXPECT_TRUE(rig.strummer.lights().lit(Light::kWhammyBar));
    EXPECT_EQ(rig.parameters.GetPar(88), 1);
    EXPECT_EQ(rig.parameters.GetPar(90), 1) << "the chord-tab button";
}
