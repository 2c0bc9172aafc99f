/*
 * Follows MIDI messages through the engine's input side and checks where each one ends up. A test
 * sets knobs on a fixture, feeds messages in through Note, Control, OnInput or OnMidiEvent, and
 * then looks at two records: the reader calls the probe wrote down as text, and the packets that
 * went out. Some tests also look at the key indicators, the knobs or the engine's own state. Table
 * tests build a new fixture for each case, because knobs and held keys would otherwise carry over
 * into the next one.
 */
#include "EngineProbe.h"

#include "guitar/GuitarKnobs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kvtest::EngineProbe;
using kvtest::GuitarRig;

using Fixture = kvtest::ProbeRig<>;

// Packs the kind into the low byte, the key into the next and the velocity into the third: kind 1,
// key 72 and velocity 90 give 0x5A4801.
unsigned long Indicator(int kind, int key, int velocity)
{
    return static_cast<unsigned long>(kind | key << 8 | velocity << 16);
}

TEST(InputPipeline, DirectModePassesEveryMessageOnWithOnlyItsChannelChanged)
{
    Fixture f;
    f.rig.SetKnob(11, 1);
    // Knob 12 counts channels from 1, so 5 becomes the status nibble 4.
    f.rig.SetKnob(12, 5);
    f.engine->Note(0x92, 60, 100);
    EXPECT_EQ(f.calls(), std::vector<std::string> {"allKeysUp(1)"}) << "switching releases held keys first";
    f.engine->Note(0x82, 60, 0);
    f.engine->Control(64, 127, 3);
    ASSERT_EQ(f.out().size(), 3u);
    EXPECT_EQ(f.out()[0], MXMidiPkt(0x94, 60, 100));
    EXPECT_EQ(f.out()[1], MXMidiPkt(0x84, 60, 0));
    EXPECT_EQ(f.out()[2], MXMidiPkt(0xB4, 64, 127)) << "even the sustain pedal";
    EXPECT_TRUE(f.rig.context.indicators.empty()) << "no display in direct mode";
    // The one call is still the release from the moment of switching.
    EXPECT_EQ(f.calls().size(), 1u) << "no zone logic";

    f.rig.SetKnob(12, 0);
    f.engine->Note(0x92, 61, 100);
    EXPECT_EQ(f.out().back(), MXMidiPkt(0x92, 61, 100)) << "knob 12 at 0 keeps the channel";
}

TEST(InputPipeline, TransposedKeysPlayAndShowTransposedAndNeverLeaveTheMidiKeys)
{
    struct Case {
        int transpose;
        int key;
        int expected; // -1: dropped
    } cases[] = {{12, 60, 72}, {-12, 60, 48}, {67, 60, 127}, {68, 60, -1}, {102, 60, -1}, {125, 60, -1},
        {-127, 10, -1}, {127, 0, 127}};
    // The edge lies at 127: 60 + 67 still plays, 60 + 68 = 128 is dropped, and a sum below 0 is
    // dropped too.
    for (const Case& c : cases) {
        Fixture f;
        f.rig.SetKnob(364, 1); // every key of the keyboard is a stroke key
        f.rig.SetKnob(76, 0);
        f.rig.SetKnob(77, 127);
        f.rig.SetKnob(320, 0);
        f.rig.SetKnob(693, c.transpose);
        f.engine->Note(0x90, c.key, 90);
        const std::string what = std::to_string(c.key) + " + " + std::to_string(c.transpose);
        // A dropped key must leave no trace at all. The case ends here, as there is no last call
        // to look at.
        if (c.expected < 0) {
            EXPECT_TRUE(f.calls().empty()) << what;
            EXPECT_TRUE(f.rig.context.indicators.empty()) << what;
            EXPECT_EQ(f.rig.Knob(314), 0) << what << ": the held-key count does not move";
            continue;
        }
        // The probe writes the status in decimal, so 144 is 0x90, a note-on.
        EXPECT_EQ(f.calls().back(), "readStrokeKey(144," + std::to_string(c.expected) + ",0,1,0)") << what;
        ASSERT_FALSE(f.rig.context.indicators.empty()) << what;
        EXPECT_EQ(f.rig.context.indicators[0], Indicator(1, c.expected, 90)) << what;
        EXPECT_EQ(f.rig.Knob(314), 1) << what;
    }
}

TEST(InputPipeline, ControllersAreTakenSwallowedOrPassedOnByTheirTable)
{
    struct Case {
        int controller;
        bool passed;
        const char* reader; // the call it makes, or ""
    } cases[] = {
        {64, false, "readSustPedal(127,16)"},
        {7, true, "readVolumePedal(100)"},
        {1, false, "readModul(100,0,0)"},
        {2, false, "readModul(-100,0,0)"},
        {80, false, ""},
        {91, false, ""},
        {97, false, ""},
        {99, true, ""},
        {10, true, ""},
        {121, false, "readBender(0,0)"},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The pedal gets 127 and the other controllers 100, which are the values the expected
        // calls carry. Controllers 1 and 2 share one reader, and 2 arrives with its sign turned.
        f.engine->Control(c.controller, c.controller == 64 ? 127 : 100);
        bool passed = false;
        // Only a copy of the same controller counts as passed on; other packets in the output are
        // ignored.
        for (const MXMidiPkt& p : f.out())
            passed = passed || (p.mStatus == 0xB0 && p.mData1 == c.controller);
        EXPECT_EQ(passed, c.passed) << "CC " << c.controller;
        // An empty reader makes no claim about calls.
        if (*c.reader) {
            EXPECT_TRUE(f.engine->Heard(c.reader)) << "CC " << c.controller;
        }
    }

    Fixture taken;
    taken.engine->volumePedalTakes = true;
    taken.engine->Control(7, 100);
    EXPECT_TRUE(taken.out().empty()) << "CC 7 stays when the volume pedal takes it";

    Fixture swallowed;
    swallowed.rig.SetKnob(93, 4);
    swallowed.engine->Control(4, 100);
    EXPECT_TRUE(swallowed.out().empty()) << "the controller knob 93 names is swallowed";

    Fixture expression;
    expression.engine->Control(11, 70);
    // The size must hold before the last of the sixteen packets is read.
    ASSERT_EQ(expression.out().size(), 16u) << "expression goes to every channel";
    EXPECT_EQ(expression.out()[15], MXMidiPkt(0xBF, 11, 70));
}

TEST(InputPipeline, BendPressureAndProgramChangesGoToTheirReadersOrOn)
{
    Fixture f;
    // The high byte 0x50 gives 80 * 128 = 10240, and less the centre of 8192 the reader gets 2048,
    // with channel nibble 3.
    f.engine->OnInput(MXMidiPkt(0xE3, 0, 0x50), false);
    f.engine->OnInput(MXMidiPkt(0xD0, 77, 0), false);
    EXPECT_EQ(f.calls(), (std::vector<std::string> {"readBender(2048,3)", "readAtch(77)"}));
    EXPECT_TRUE(f.out().empty()) << "bend and channel pressure never pass on";
    f.rig.SetKnob(12, 2);
    f.engine->OnInput(MXMidiPkt(0xC5, 9, 0), false);
    ASSERT_EQ(f.out().size(), 1u);
    EXPECT_EQ(f.out()[0], MXMidiPkt(0xC1, 9, 0)) << "a program change passes on, re-channelled";
}

TEST(InputPipeline, AllNotesOffReleasesTheSustainThenTheKeysThenTheDisplayThenEverySlot)
{
    Fixture f;
    f.engine->Control(123, 0);
    std::vector<std::string> expected {"readSustPedal(0,16)", "allKeysUp(1)"};
    for (int slot = 0; slot < 37; ++slot)
        expected.push_back("doCtrlFX(" + std::to_string(slot) + ",0)");
    // The whole list is compared, so the order counts and an extra call fails.
    EXPECT_EQ(f.calls(), expected);
    EXPECT_EQ(f.engine->displays.allOff, 1);
    ASSERT_EQ(f.out().size(), 1u);
    EXPECT_EQ(f.out()[0], MXMidiPkt(0xB0, 123, 0)) << "and it passes on";
}

TEST(InputPipeline, ThePedalModeSwitchGoesToItsModeAndBackWhenThePedalIsReleased)
{
    Fixture f;
    f.rig.SetKnob(364, 1);
    f.rig.SetKnob(918, -4); // slot 0: the BassNChord mode switch
    f.rig.SetKnob(919, 1);
    f.engine->Control(64, 127);
    EXPECT_EQ(f.rig.Knob(364), 4);
    f.engine->Control(64, 0);
    EXPECT_EQ(f.rig.Knob(364), 1);
    // The second number of each pair is the mode gone to, so pressing and releasing must each be
    // told once.
    EXPECT_EQ(f.rig.effect.notifications, (std::vector<std::pair<int, int>> {{0, 4}, {0, 1}}));
    EXPECT_TRUE(f.out().empty()) << "the sustain pedal never reaches the output";
}

TEST(InputPipeline, NotesReachTheReaderOfTheirZone)
{
    struct Case {
        const char* what;
        std::vector<std::pair<long, long>> knobs;
        int key;
        std::vector<std::string> calls;
    } cases[] = {
        {"the lowest key resets the mini chord", {}, 36, {"resetVudoDed()"}},
        {"strumming keys", {}, 70, {"readStrumming(144,70)"}},
        {"chord change with its zone", {}, 40, {"readChordChange(144,40,36,76,1)"}},
        {"chord change with stroke", {}, 37,
            {"readChordChange(144,37,36,38,1)", "readStrokeKey(144,37,0,1,0)"}},
        {"chord keys", {{99, 1}}, 40, {"doInputCurve(40)", "readChord(144,40)"}},
        {"the reset key", {{99, 2}}, 36, {"readResetKey(144,36)"}},
        {"stroke keys, with the channel they came on", {}, 80,
            {"doInputCurve(80)", "readStrokeKey(144,80,0,1,3)"}},
        {"chord recognition", {{321, 1}}, 80, {"readRecognizeChord(144,80)"}},
        {"ignored while patterns play", {{1837, 2}}, 80, {}},
        {"recognised while patterns play", {{1837, 2}, {1839, 1}}, 80, {"readRecognizeChord(144,80)"}},
        {"the right-hand zone", {}, 77, {}},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Zone borders follow from the lowest key, so the keys in the table are right only for a
        // keyboard that starts at 36.
        f.rig.SetKnob(76, 36); // the keyboard starts above the pattern keys
        for (auto [knob, value] : c.knobs)
            f.rig.SetKnob(knob, value);
        f.engine->Note(0x93, c.key, 100);
        // The note comes in as 0x93, but the readers get 144 with the channel taken off. The
        // stroke reader gets the channel as its last argument, here 3.
        EXPECT_EQ(f.calls(), c.calls) << c.what;
        EXPECT_TRUE(f.out().empty()) << c.what;
    }
}

TEST(InputPipeline, TheDirectPlayModesWriteTheirNotesOnTheirOwnChannel)
{
    Fixture f;
    f.rig.SetKnob(364, 6);
    f.engine->Note(0x93, 60, 100);
    f.engine->Note(0x93, 20, 100); // off the neck
    f.rig.SetKnob(364, 10);
    f.engine->Note(0x92, 20, 90);
    // Three notes went in and two came out: key 20 is dropped in mode 6 but plays in mode 10.
    ASSERT_EQ(f.out().size(), 2u);
    EXPECT_EQ(f.out()[0], MXMidiPkt(0x93, 60, 100));
    EXPECT_EQ(f.out()[1], MXMidiPkt(0x92, 20, 90));
}

TEST(InputPipeline, KeySwitchesDriveTheirSlotAndPlayOnlyWhenTheSlotSaysSo)
{
    Fixture f;
    f.rig.SetKnob(364, 1);
    // With the lowest key at 24, the key after it is 25, which belongs to slot 4.
    f.rig.SetKnob(76, 24);
    f.rig.SetKnob(gk::SlotKnob(4, gk::kSlotOn), 1); // key switch 4: the key after the lowest
    f.rig.SetKnob(gk::SlotKnob(4, gk::kSlotEffect), 5);
    f.rig.SetKnob(gk::SlotKnob(4, gk::kSlotKeyPlays), 0);
    f.engine->Note(0x90, 25, 100);
    EXPECT_EQ(f.calls(), (std::vector<std::string> {"doCtrlFX(4,100)"}));

    f.Reset();
    f.rig.SetKnob(gk::SlotKnob(4, gk::kSlotKeyPlays), 1);
    // The slot set up above still answers after the reset. A release reaches it as velocity 0, and
    // this time the key goes on to the stroke reader as well.
    f.engine->Note(0x80, 25, 0);
    EXPECT_EQ(f.calls(),
        (std::vector<std::string> {"doCtrlFX(4,0)", "doInputCurve(25)", "readStrokeKey(128,25,0,1,0)"}));
}

TEST(InputPipeline, FretPositionKeysSetTheHandPosition)
{
    Fixture f;
    f.rig.SetKnob(364, 1);
    f.rig.SetKnob(265, 1);
    f.engine->Note(0x90, 108 - 9 + 3, 100);
    // Key 102 must reach both the knob and the engine's own position, without any reader being
    // called.
    EXPECT_EQ(f.rig.Knob(gk::kPosition), 7);
    EXPECT_EQ(f.engine->position(), 7);
    EXPECT_TRUE(f.calls().empty());
}

TEST(InputPipeline, StringNotesCarryTheirStringAndPerStringEnginesInsistOnTheirs)
{
    Fixture f;
    f.rig.SetKnob(364, 1); // guitarist solo: solo play with strokes on select
    f.rig.SetKnob(320, 0);
    f.rig.SetKnob(321, 1);
    // The word holds the status in its low byte, then the key and then the velocity: 0x32, 0x30 =
    // 48 and 0x50 = 80. String 2 reaches the reader as 3, one higher, because a plain note gives 0
    // there.
    f.engine->OnMidiEvent(0x00503032u); // a note on string 2 (status 0x32), key 48, velocity 80
    EXPECT_EQ(f.calls(), (std::vector<std::string> {"doInputCurve(48)", "readStrokeKey(144,48,3,1,2)"}))
        << "a string note is no chord-recognition key";

    f.Reset();
    f.engine->SetStringIndex(4);
    f.engine->Note(0x90, 60, 80);
    EXPECT_EQ(f.calls().back(), "readRecognizeChord(144,60)");
    f.rig.SetKnob(321, 0);
    f.engine->Note(0x90, 60, 80);
    // An engine bound to string index 4 passes -(4 + 1) = -5; the minus sign sets it apart from a
    // string that came with the note.
    EXPECT_EQ(f.calls().back(), "readStrokeKey(144,60,-5,1,0)");
}

TEST(InputPipeline, TheFourLowestPlayingKeysPressedTogetherAndReleasedEndEverySound)
{
    Fixture f;
    for (int key = 24; key < 28; ++key)
        f.engine->Note(0x90, key, 100);
    for (int key = 24; key < 28; ++key) {
        // Checked before each release, so ending the sounds after one, two or three keys would
        // fail.
        EXPECT_FALSE(f.engine->Heard("allKeysUp(1)")) << "not before the last release";
        f.engine->Note(0x80, key, 0);
    }
    EXPECT_TRUE(f.engine->Heard("allKeysUp(1)"));
    EXPECT_EQ(f.engine->displays.allOff, 1);

    f.Reset();
    for (int key = 24; key < 28; ++key) {
        f.engine->Note(0x90, key, 100);
        // The clock moves on 21 ms after each press, just past the limit, so the same four keys no
        // longer count as pressed together.
        f.rig.context.AdvanceMsec(21);
    }
    for (int key = 24; key < 28; ++key)
        f.engine->Note(0x80, key, 0);
    EXPECT_FALSE(f.engine->Heard("allKeysUp(1)")) << "presses more than 20 ms apart";
}

TEST(InputPipeline, EnginePostedNotesWaitInARingOfAHundredAndRawNotesLeaveDirectly)
{
    Fixture f;
    // Low byte 0x50, key 0x50 = 80 and velocity 0x40 = 64; the drained packet carries the plain
    // note-on status 0x90.
    for (int i = 0; i < 101; ++i)
        f.engine->OnMidiEvent(0x00405050u); // a later note-on of key 80
    int waiting = 0;
    f.engine->drainDeferredNotes([&](const MXMidiPkt& p) {
        EXPECT_EQ(p, MXMidiPkt(0x90, 80, 64));
        ++waiting;
    });
    EXPECT_EQ(waiting, 100) << "the hundred-and-first is lost";

    // Raw keys 23 and 24 sound the first pitch of this list and not their own, so the voices must
    // be set before the two events.
    f.engine->SetChordVoices({64, 59, 55});
    f.engine->OnMidiEvent(0x00641710u); // raw note-on of key 23
    f.engine->OnMidiEvent(0x00641810u); // and of key 24
    f.engine->OnMidiEvent(0x00643010u); // any other raw key is a stroke key
    ASSERT_EQ(f.out().size(), 2u);
    EXPECT_EQ(f.out()[0], MXMidiPkt(0x9F, 64, 100)) << "channel 16 with the chord's first pitch";
    EXPECT_EQ(f.out()[1], MXMidiPkt(0x9E, 64, 100));
    EXPECT_EQ(f.calls().back(), "readStrokeKey(144,48,0,1,0)");
}

TEST(InputPipeline, TheLoopModePassesMidiOnButNeverAStatusOfNoMessage)
{
    Fixture f;
    f.rig.SetKnob(161, 1);
    f.rig.SetKnob(12, 3);
    // Neither word may reach the output, although this mode passes ordinary messages on.
    f.engine->OnMidiEvent(0x00643C65u); // a packed-chord status, which only the adapter takes
    f.engine->OnMidiEvent(0x00403C7Fu);
    EXPECT_TRUE(f.out().empty());
    f.engine->Note(0x95, 60, 100);
    ASSERT_EQ(f.out().size(), 1u);
    EXPECT_EQ(f.out()[0], MXMidiPkt(0x92, 60, 100)) << "re-channelled, with no zone logic";
    EXPECT_TRUE(f.calls().empty());
}

TEST(InputPipeline, ACompleteNrpnSetsTheBendOfItsKeyAndOthersAreOnlyStored)
{
    Fixture f;
    // Controllers 99 and 98 name the parameter, here 0 and key 60, and 6 and 38 carry the value:
    // 72 * 128 + 5 - 8192 = 1029.
    for (auto [cc, v] : {std::pair {99, 0}, {98, 60}, {6, 72}, {38, 5}})
        f.engine->Control(cc, v);
    EXPECT_EQ(f.engine->keys()[60].bendBase, 72 * 128 + 5 - 8192);
    EXPECT_EQ(f.out().size(), 4u) << "the NRPN controllers pass on";
    for (auto [cc, v] : {std::pair {99, 1}, {98, 61}, {6, 72}, {38, 5}})
        f.engine->Control(cc, v);
    // With 1 in controller 99 the same value must leave the bend of key 61 at 0.
    EXPECT_EQ(f.engine->keys()[61].bendBase, 0);
}

TEST(InputPipeline, TheFretNoiseKeyIsNeverPassedOnAndAChordByNumberIsSet)
{
    Fixture f;
    f.rig.SetKnob(364, 10);
    f.engine->Note(0x90, 24, 100);
    ASSERT_EQ(f.out().size(), 1u) << "the fret noise, not the key";
    EXPECT_EQ(f.out()[0].mStatus, 0x96) << "on the fret-noise channel, knob 625";
    EXPECT_EQ(f.out()[0].mData2, 127) << "through curve 17";
    f.Reset();
    // The noise from the first press is still held after the reset, so its note-off must come
    // before the new note.
    f.engine->Note(0x90, 24, 100);
    ASSERT_EQ(f.out().size(), 2u);
    EXPECT_EQ(f.out()[0].mStatus, 0x86) << "a fret noise still sounding ends first";
    f.Reset();
    // Low byte 0xF4 marks a chord by number, followed by root 5 and type 2. The next word differs
    // only in its type, 0x47 = 71, and must make no call.
    f.engine->OnMidiEvent(0x000205F4u);
    f.engine->OnMidiEvent(0x004705F4u); // type 71 is no chord type
    EXPECT_EQ(f.calls(), (std::vector<std::string> {"SetChord(5,2,-1,0,0,0)"}));
}

} // namespace
