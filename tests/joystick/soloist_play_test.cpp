// Scripted controller streams through the front object, with the real soloist and a
// recording engine, over the E major table of soloist_test (base 13, bass entry 2):
// sub-mode 1 keys play entries 13, 15, 17, 19, 21 = 66, 69, 73, 78, 81 on channels 4..0.
#include "SoloKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

using namespace solokit;
using Zuruvove::par::Slot;

namespace {

void PlayE(SoloMode& m, int subMode = 1)
{
    m.SetPar(81, 4);
    m.SetPar(82, 0);
    m.SetPar(2, subMode);
    m.SetChord(Kord(4, 0, -1, 1, 0, 0));
    // Level (64 is the rest value the queue already holds, so it comes second).
    m.Do(Tilt(65));
    m.Do(Tilt(64));
    m.Take();
}

bool Has(const std::vector<std::pair<int, int>>& v, std::pair<int, int> x)
{
    return std::find(v.begin(), v.end(), x) != v.end();
}

} // namespace

TEST(SoloistPlay, TheStrumBarStrikesTheHeldFretsOnTheirStringsAndLeavingItEndsThem)
{
    SoloMode m;
    PlayE(m);
    ASSERT_FALSE(m.synth.chords.empty());
    EXPECT_EQ(m.synth.chords.back().position(), 1) << "the engine hears the chord at the solo position";

    m.Play({Btn(0, true), Dir(4)});
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(4, 66, 60)}));
    m.Do(Dir(0));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {Off(4, 66)}));

    // Green kept held: the same direction strikes only the newly pressed yellow.
    m.Play({Btn(2, true), Dir(4)});
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(2, 73, 60)}));
    m.Do(Dir(0));
    m.Take();
    // The other direction strikes every held fret.
    m.Do(Dir(3));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(4, 66, 60), On(2, 73, 60)}));

    // Sub-mode 0: green plays the bass note on the bass string.
    m.Play({Dir(0), Btn(2, false)});
    m.SetPar(2, 0);
    m.Take();
    m.Do(Dir(4));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(5, 40, 60)}));
}

TEST(SoloistPlay, HammerOnsAndPullOffsPlayInsideTheWindowAndNotOutsideIt)
{
    SoloMode m;
    PlayE(m);
    m.synth.knobs[25] = 50;
    m.synth.knobs[26] = 100; // hammer-ons more than 100 ms after the engine's last note
    m.synth.lastOnKey = -1; // no spaced note yet: a time like any other

    m.Play({Btn(0, true), Dir(4)});
    m.Take();
    m.Do(Btn(1, true));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(3, 68, 60)})) << "one table step above green";
    EXPECT_EQ(m.soloist->hammerOnFrets(), 2u);
    ASSERT_FALSE(m.synth.hammerOnKeys.empty());
    EXPECT_EQ(m.synth.hammerOnKeys.back(), 1);

    // The release pulls off: green sounds again.
    m.Do(Btn(1, false));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {Off(3, 68), Off(4, 66), On(4, 66, 60)}));
    EXPECT_EQ(m.synth.hammerOnKeys.back(), 0);

    // Chained: from red's hammer-on on, yellow goes a step further.
    m.Do(Btn(1, true));
    m.Do(Btn(2, true));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(3, 68, 60), On(2, 69, 60)}));
    m.Play({Btn(2, false), Btn(1, false)});
    m.Take();

    // Within the spacing, or later than knob 229 allows: no hammer-on, and nothing plays.
    m.synth.lastOnKey = m.synth.msecTime - 100;
    m.Do(Btn(3, true));
    m.Do(Btn(3, false));
    m.synth.knobs[229] = 150;
    m.synth.lastOnKey = m.synth.msecTime - 200;
    m.Do(Btn(3, true));
    EXPECT_TRUE(m.Take().empty());
    EXPECT_EQ(m.soloist->hammerOnFrets(), 0u);

    // No hammer-on without a sounding source.
    m.synth.knobs[229] = 0;
    m.Play({Btn(3, false), Btn(0, false), Dir(0), Dir(4)});
    m.Take();
    m.Do(Btn(3, true));
    EXPECT_TRUE(m.Take().empty());
    EXPECT_EQ(m.soloist->hammerOnFrets(), 0u);
}

TEST(SoloistPlay, TappingStrikesEachPressedFretAndPullsOffToTheStruckOneBelow)
{
    SoloMode m;
    PlayE(m);
    m.SetPar(51, 0); // the back button held taps
    m.SetPar(50, 0);
    m.synth.knobs[25] = 50;
    m.synth.knobs[26] = 100;
    m.synth.lastOnKey = m.synth.msecTime - 80;

    m.Play({Btn(0, true), Btn(5, true)});
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(4, 66, 60)})) << "the back button strikes the held fret";
    EXPECT_TRUE(m.soloist->tapping());
    m.Do(Btn(2, true));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(2, 73, 60)})) << "within the window: struck, not hammered";
    m.Do(Btn(2, false));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {Off(4, 66), On(4, 66, 60)})) << "pull-off by tapping";
    EXPECT_FALSE(m.synth.bendOffs.empty());

    // Tapping by the direction pad: each new fret replaces the last one tapped.
    m.Play({Btn(5, false), Btn(0, false), Dir(1)});
    m.Take();
    m.Do(Btn(0, true));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(4, 66, 60)}));
    m.Do(Btn(2, true));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(2, 73, 60), Off(4, 66)}));
}

TEST(SoloistPlay, TheSensorTapsFromTheHighestStruckFretOrPlaysItsZonesKey)
{
    SoloMode m;
    PlayE(m);
    m.SetPar(57, 1);
    m.Play({Btn(0, true), Dir(4)});
    m.Take();
    m.Do(Touch(2));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(4, 68, 60)})) << "a tap on green's string";
    m.Do(Touch(5));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {Off(4, 68)}));

    m.Do(Btn(0, false));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {Off(4, 66)}));
    m.Do(Touch(1));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(3, 69, 60)})) << "no fret held: the zone's own key";
    m.Do(Dir(3));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {Off(3, 69), On(0, 157, 55)})) << "a strum ends it; no fret: a mute";
}

TEST(SoloistPlay, ASlideFromAStruckFretToItsNeighbourMovesTheHandPosition)
{
    SoloMode m;
    PlayE(m);
    m.synth.positions.clear();
    m.Play({Btn(0, true), Dir(4), Dir(0), Btn(1, true)});
    EXPECT_EQ(m.soloist->slideState(), 2);
    m.Take();
    m.Do(Dir(3));
    EXPECT_EQ(m.soloist->slideState(), 3);
    EXPECT_EQ(m.soloist->fretOffset(), -1);
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(4, 64, 60), On(3, 68, 60)}));
    EXPECT_TRUE(m.synth.positions.empty()) << "an odd offset keeps the hand";
    m.Play({Dir(0), Dir(4)});
    EXPECT_EQ(m.soloist->fretOffset(), 0);
    ASSERT_FALSE(m.synth.positions.empty());
    EXPECT_EQ(m.synth.positions.back(), 78 - 63) << "the fret of key 3's note";
    m.Do(Btn(1, false));
    EXPECT_EQ(m.soloist->slideState(), 4);
}

TEST(SoloistPlay, StarPowerTiltZonesAndTheDirectionPadSwitchTheirEffectGroups)
{
    SoloMode m;
    PlayE(m, 0);
    m.SetPar(51, 5); // the back button held does not strum
    m.SetPar(50, 4);
    EXPECT_EQ(m.mode->parameters().GetPar(Slot(7, 0)), 17);
    EXPECT_EQ(m.mode->parameters().GetPar(Slot(7, 6)), 1);
    EXPECT_EQ(m.mode->parameters().GetPar(Slot(7, 1)), 1);

    m.Play({Btn(0, true), Btn(5, true)});
    EXPECT_TRUE(Has(m.synth.ctrlFx, {31, 127})) << "group 7 at the level tilt";
    EXPECT_TRUE(Has(m.synth.pedals, {32768, 127}));
    EXPECT_EQ(m.soloist->starPower(), 7);
    // Star power takes the table a step down: under the bass entry, the bass itself.
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(5, 40, 60)}));
    m.Do(Btn(5, false));
    EXPECT_TRUE(Has(m.synth.pedals, {32768, 0}));
    EXPECT_FALSE(Has(m.synth.ctrlFx, {31, 0})) << "the effect lasts until the next strum";
    m.Do(Dir(4));
    EXPECT_TRUE(Has(m.synth.ctrlFx, {31, 0}));
    EXPECT_EQ(m.soloist->starPower(), -1);

    m.SetPar(Slot(4, 1), 1);
    m.Do(Tilt(120));
    EXPECT_EQ(m.synth.ctrlFx.back(), (std::pair<int, int> {28, 127}));
    m.Do(Tilt(64));
    EXPECT_EQ(m.synth.ctrlFx.back(), (std::pair<int, int> {28, 0}));

    m.SetPar(55, 1);
    m.Play({Dir(0), Dir(1)});
    EXPECT_EQ(m.synth.ctrlFx.back(), (std::pair<int, int> {34, 127}));
    EXPECT_EQ(m.synth.pedals.back(), (std::pair<int, int> {34, 127}));
    m.Do(Dir(0));
    EXPECT_EQ(m.synth.ctrlFx.back(), (std::pair<int, int> {34, 0}));
    EXPECT_EQ(m.synth.pedals.back(), (std::pair<int, int> {34, 0}));

    // A low tilt with its zone's group on strikes 30 harder.
    m.SetPar(Slot(2, 1), 1);
    m.Take();
    m.Play({Tilt(30), Dir(4)});
    EXPECT_EQ(m.Take().back().d2, 49 + 30);
}

TEST(SoloistPlay, TheWhammyBendsModulatesSwitchesItsGroupOrStrumsAndTiltModulates)
{
    SoloMode m;
    PlayE(m);
    auto last = [&] { return Decode(m.synth.packets.back()); };
    m.SetPar(54, 1);
    m.Do(Whammy(127));
    EXPECT_EQ(last(), (Pk {0xE0, (8192 + 4095) & 127, (8192 + 4095) >> 7}));
    m.SetPar(54, 5);
    m.Do(Whammy(90));
    EXPECT_EQ(last(), (Pk {0xB0, 1, 90}));
    m.SetPar(54, 6);
    m.Do(Whammy(100));
    EXPECT_EQ(m.synth.ctrlFx.back(), (std::pair<int, int> {24, 127}));
    m.Do(Whammy(50));
    EXPECT_EQ(m.synth.ctrlFx.back(), (std::pair<int, int> {24, 0}));

    // Mode 8: a pressed whammy makes a stroke a strum of the chord, ended below 64.
    m.SetPar(54, 8);
    m.Play({Whammy(100), Btn(0, true)});
    m.Take();
    m.Do(Dir(4));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(0, 158, 40)}));
    m.Do(Whammy(10));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {Off(0, 158)}));

    // Tilt away from the note's start modulates, past the dead zone.
    m.SetPar(56, 1);
    m.Play({Dir(0), Dir(4)});
    m.Take();
    m.Do(Tilt(70));
    EXPECT_NE(last(), (Pk {0xB0, 1, 0})) << "within 10 of the start: nothing";
    m.Do(Tilt(100));
    EXPECT_EQ(last(), (Pk {0xB0, 1, 127 * 26 / 53}));
}

TEST(SoloistPlay, TheBackButtonScrapesMutesStrumsAndMovesTheHand)
{
    SoloMode m;
    PlayE(m, 0);
    m.SetPar(53, 1);
    m.Do(Btn(5, true));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {{0x20, 182, 60}, {0x30, 182, 60}}));
    EXPECT_EQ(m.mode->parameters().GetPar(87), 1);
    m.Do(Btn(5, false));
    EXPECT_EQ(m.mode->parameters().GetPar(87), 0);

    m.SetPar(53, 0);
    m.Do(Btn(5, true));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(0, 156, 55)})) << "no fret: a mute strum";
    m.Do(Btn(5, false));
    EXPECT_EQ(m.Take(), (std::vector<Pk> {Off(0, 156)}));

    m.SetPar(50, 2);
    m.Play({Btn(0, true), Btn(5, true)});
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(0, 137, 70)})) << "frets and no star power: the strum of parameter 50";
    EXPECT_EQ(m.mode->parameters().GetPar(84), 1);
    m.Play({Btn(5, false), Btn(0, false)});
    m.Take();

    // Orange held in the last stroke too: the hand moves up a position.
    m.SetPar(50, 0);
    m.Play({Btn(4, true), Dir(4), Dir(0)});
    m.synth.positions.clear();
    m.Do(Btn(5, true));
    EXPECT_EQ(m.soloist->position(), 2);
    ASSERT_FALSE(m.synth.positions.empty());
    EXPECT_EQ(m.synth.positions.back(), 3);
}

TEST(SoloistPlay, TheTiltEchoIsAskedForWhileTheSoloistNeedsIt)
{
    Rig r;
    r.Set(0, 1);
    r.Set(1, 5);
    r.Set(56, 1);
    r.Press(0);
    r.Dir(4);
    ASSERT_FALSE(r.lord.tilt.empty());
    EXPECT_TRUE(r.lord.tilt.back()) << "notes sounding with the strum bar held";
    r.Dir(0);
    EXPECT_FALSE(r.lord.tilt.back());
    r.Set(Slot(3, 0), 33);
    r.Set(Slot(3, 1), 1);
    EXPECT_TRUE(r.lord.tilt.back()) << "a group of type 33";
    r.Set(1, 2);
    EXPECT_FALSE(r.lord.tilt.back()) << "not the soloist's play mode";
}

TEST(SoloistParameters, EffectGroupWritesFollowTheTable)
{
    struct Case {
        int id, value, group, type, p, on; // type -1: not written; on -1: untouched
    };
    const Case cases[] = {
        {50, 0, 7, -1, -1, 0}, {50, 3, 7, -1, -1, 0}, {50, 4, 7, 17, 1, 1}, {50, 5, 7, 17, 2, 1},
        {50, 6, 7, 21, 1, 1}, {50, 7, 7, 21, 2, 1}, {50, 8, 7, -1, -1, -1}, {51, 0, 5, -1, -1, 0},
        {51, 4, 5, -1, -1, 0}, {51, 1, 5, 3, -1, 1}, {51, 2, 5, 4, -1, 1}, {51, 3, 5, 2, -1, 1},
        {51, 5, 5, -1, -1, -1}, {54, 6, 0, 3, -1, 1}, {54, 7, 0, 4, -1, 1}, {54, 0, 0, -1, -1, 0},
        {54, 8, 0, -1, -1, 0}, {54, 9, 0, -1, -1, -1}, {55, 1, 10, 3, -1, 1}, {55, 2, 10, 4, -1, 1},
        {55, 0, 10, -1, -1, 0}, {55, 3, 10, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.id << " = " << c.value);
        Rig r;
        // Marks that show what was written.
        const int mark = c.on == 1 ? 0 : 1;
        r.Set(Slot(c.group, 0), 40);
        r.Set(Slot(c.group, 6), 99);
        r.Set(Slot(c.group, 1), mark);
        r.solo.OnParChanged(c.id, c.value);
        EXPECT_EQ(r.pars.GetPar(Slot(c.group, 0)), c.type >= 0 ? c.type : 40);
        EXPECT_EQ(r.pars.GetPar(Slot(c.group, 6)), c.p >= 0 ? c.p : 99);
        EXPECT_EQ(r.pars.GetPar(Slot(c.group, 1)), c.on >= 0 ? c.on : mark);
    }
}

TEST(SoloistMelody, ASongQuietensUnexpectedKeysAndItsLookAheadFollowsTheRateInForce)
{
    SoloMode m;
    FakeTransport transport;
    FakeScore song;
    transport.playing = true;
    // Green for 16 quarters from the start, then yellow 20000 samples in.
    song.notes.push_back({0, 960 * 16, 1, 64, 90});
    song.notes.push_back({20000, 960, 4, 68, 90});
    m.mode->SetSong(&transport, &song);
    m.mode->OnSongChanged();
    m.SetPar(1, 6);
    m.SetPar(58, 0);
    PlayE(m);
    EXPECT_EQ(m.soloist->GetNotesNum(), 2);
    EXPECT_TRUE(m.soloist->IsMelodyOn());

    m.Play({Btn(0, true), Btn(1, true), Dir(4)});
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(4, 66, 60), On(3, 69, 40)})) << "red is not the melody's";
    m.Do(Btn(1, false));

    // Yellow, the next note's fret, hammers on only while that note is more than a quarter
    // of a second away: at 44100 Hz it is, at 96000 Hz it is not.
    m.synth.lastOnKey = m.synth.msecTime - 200;
    m.Take();
    m.Do(Btn(2, true));
    EXPECT_EQ(m.soloist->hammerOnFrets(), 4u);
    m.Do(Btn(2, false));
    m.mode->SetSampleRate(96000);
    m.Render(32);
    m.Play({Dir(0), Dir(4)});
    m.Do(Btn(2, true));
    EXPECT_EQ(m.soloist->hammerOnFrets(), 0u);

    // Ad libitum with the transport stopped, the shown position runs ahead of it, at
    // most a quarter of a second.
    transport.playing = false;
    m.synth.msecTime += 1000;
    EXPECT_EQ(m.soloist->GetSamplePos(), 96000u / 4);
    m.mode->SetSong(nullptr, nullptr);
}

TEST(SoloistReports, TheWarningLineReachesStandardErrorThroughTheControlSideThread)
{
    SoloMode m;
    PlayE(m);
    testing::internal::CaptureStderr();
    {
        Zorvanta::AudioThreadScope audio;
        m.soloist->PlayOn(1, 60, 70);
        m.soloist->PlayOn(1, 61, 70);
        m.soloist->WriteReports();
    }
    EXPECT_EQ(m.Take(), (std::vector<Pk> {On(3, 60, 70), Off(3, 60), On(3, 61, 70)}));
    EXPECT_TRUE(m.soloist->HasReports()) << "not printed on the audio thread";
    m.Render(32);
    ASSERT_TRUE(m.mode->WaitForControlWork());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "!*!*! Unexpected PlayOn key:1(60) note:61\n");
}

TEST(SoloistBadInput, TableIndexesKeysTypesAndPositionsAreBounded)
{
    Rig r;
    r.Set(1, 5);
    r.Set(2, 1);
    r.solo.setSChord(4, 0, -1, 1, true);
    const std::vector<int> table = TableOf(r.solo);
    const int changes = r.solo.chordChanges();
    r.solo.setSChord(4, 71, -1, 1, true);
    r.solo.setSChord(12, 0, -1, 1, true);
    r.solo.setSChord(-1, 0, -1, 1, true);
    r.solo.setSChord(4, -3, -1, 1, true);
    EXPECT_EQ(TableOf(r.solo), table);
    EXPECT_EQ(r.solo.chordChanges(), changes);

    Kord frets;
    frets.setFretKord(0, 2, 2, 1, 0, 0);
    r.solo.SetChord(frets);
    EXPECT_EQ(r.solo.chordChanges(), changes) << "fret chords build no table";
    r.solo.SetChord(Kord(4, 0, -1, -5, 0, 0));
    EXPECT_EQ(r.solo.position(), 1) << "the solo position, not the chord's";

    EXPECT_EQ(r.solo.Note(0, 6), 0);
    EXPECT_EQ(r.solo.Note(0, -1), 0);
    EXPECT_EQ(r.solo.Note(1000, 4), 83);
    EXPECT_EQ(r.solo.Note(-1000, 1), 40);
    EXPECT_EQ(r.solo.FixScaleTranspose(-100, 2), 3 - (13 + 4));
    EXPECT_EQ(r.solo.FixScaleTranspose(100, -1), 23 - 13 - 9);
    EXPECT_EQ(r.solo.FindNote(83, 1, 4), 0);

    r.Take();
    r.solo.PlayOn(6, 60, 80);
    r.solo.PlayOn(-1, 60, 80);
    r.solo.PlayOn(0, 200, 80);
    r.solo.PlayOff(9);
    r.solo.PlayHammerOn(1, 80, 7, 2);
    r.Do(Event::ButtonEvent(7, true));
    r.Do(Event::Of(Event::kDirection, 9));
    r.Do(Event::Of(Event::kTouch, 7));
    r.Do(Event::Of(Event::kWhammy, -100));
    EXPECT_TRUE(r.Take().empty());
}
