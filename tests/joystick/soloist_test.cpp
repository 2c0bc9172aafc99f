/*
 * Checks the soloist against note tables worked out by hand and against exact packet lists, using
 * a Rig whose synth records knobs, hand positions and packets. The table tests set parameters and
 * voicing, call setSChord and read the table it leaves; the others press frets and move the strum
 * bar, then compare what Take returns. Take empties the record, so a call whose result is dropped
 * discards the packets of the setup. Tilt 64 gives velocity 60, on which the velocity checks rest.
 */
#include "SoloKit.h"

#include <gtest/gtest.h>

#include <string>

using namespace solokit;
using Zuruvove::par::Slot;

namespace {

// The note table of E major (open voicing 64 59 56 52 47 40) in E major at position 1,
// worked out by hand: the voicing on the even entries from 2, the chord's tones above it
// up to 83, and on each odd entry the scale tone nearest the middle of its neighbours.
const std::vector<int> kETable = {0, 0, 40, 44, 47, 49, 52, 54, 56, 57, 59, 61, 64, 66, 68, 69, 71, 73, 76, 78,
    80, 81, 83};

} // namespace

// At position 1 the voicing's top, 64, is entry 12 and the base is the entry after it, 13; at
// position 0 it is the one before, 11. Position 5 lifts the voicing by 12, so its top is 76 at
// entry 18 and the base is 19. For an odd entry, take number 5 of the E table: its neighbours are
// 47 and 52, the middle is 49.5, and the scale tone 49 is nearer than 51.
TEST(SoloistNoteTable, TablesForChordsTonalitiesSubModesAndPositionsAreTheWorkedOutOnes)
{
    // notes is the whole table by index, with 0 for an entry without a note. lowest, base and
    // bassIndex are indices into it, not pitches: in the first case base 13 means note 66 and
    // bassIndex 2 means 40.
    struct Case {
        const char* what;
        int root, type, position, subMode, tonRoot, tonType;
        std::vector<int> voicing;
        short bass;
        std::vector<int> notes;
        int lowest, base, bassIndex;
    };
    const std::vector<int> am = {64, 60, 57, 52, 45};
    const Case cases[] = {
        {"E at position 1", 4, 0, 1, 1, 4, 0, kOpenE, 40, kETable, 2, 13, 2},
        {"position 0 puts the base under the voicing's top", 4, 0, 0, 1, 4, 0, kOpenE, 40, kETable, 2, 11, 2},
        // The E under the voicing's A is a chord tone five below: the table grows down.
        {"A minor in A minor", 9, 36, 1, 1, 9, 1, am, 45,
            {0, 0, 40, 43, 45, 48, 52, 55, 57, 59, 60, 62, 64, 67, 69, 71, 72, 74, 76, 79, 81}, 2, 13, 4},
        // An octave up; under it the chord tones at least three apart (B, G#, E).
        {"E at position 5", 4, 0, 5, 1, 4, 0, kOpenE, 40,
            {0, 0, 40, 42, 44, 45, 47, 49, 52, 56, 59, 61, 64, 66, 68, 69, 71, 73, 76, 78, 80, 81, 83}, 2, 19, 8},
        {"sub-mode 6 over E", 4, 0, 1, 6, 4, 0, kOpenE, 40, {0, 52, 55, 56, 57, 57, 58, 59, 61, 64}, 0, 0, 1},
        {"sub-mode 6 over A minor", 9, 36, 1, 6, 9, 1, am, 45, {0, 45, 48, 48, 50, 50, 51, 52, 55, 57}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.synth.userVoicing = c.voicing;
        r.synth.bassPitch = c.bass;
        r.Set(81, c.tonRoot);
        r.Set(82, c.tonType);
        r.Set(2, c.subMode);
        r.solo.setSChord(c.root, c.type, -1, c.position, true);
        EXPECT_EQ(TableOf(r.solo), c.notes);
        EXPECT_EQ(r.solo.noteTable().lowest, c.lowest);
        EXPECT_EQ(r.solo.noteTable().base, c.base);
        EXPECT_EQ(r.solo.noteTable().bass, c.bassIndex);
        if (c.subMode != 6) {
            // Above 4 the knob gets the position less 4, so 5 is written as 1, while 0 and 1 go
            // out as they are.
            EXPECT_EQ(r.synth.knobs[194], c.position > 4 ? c.position - 4 : c.position) << "the engine's position knob";
        }
    }
}

TEST(SoloistNoteTable, WithoutAUserChordTheEnginesVoicingFillsAnAscendingTableWithinTheSoloRange)
{
    Rig r;
    r.synth.userVoicing.clear();
    r.solo.setSChord(0, 0, -1, 1, true);
    const auto& t = r.solo.noteTable();
    ASSERT_GT(t.length, 10);
    int last = 0;
    for (int i = 0; i < t.length; ++i) {
        // An entry of 0 holds no note, so it is left out and last stays at the latest real one.
        if (!t.notes[i])
            continue;
        EXPECT_GT(t.notes[i], last) << "entry " << i;
        EXPECT_GE(t.notes[i], 40);
        EXPECT_LE(t.notes[i], 83);
        if (i % 2 == 0) {
            EXPECT_TRUE(t.notes[i] % 12 == 0 || t.notes[i] % 12 == 4 || t.notes[i] % 12 == 7) << "a chord tone of C";
        }
        last = t.notes[i];
    }
    // An odd base is a scale tone between two chord tones, as 11, 13 and 19 are in the worked-out
    // tables.
    EXPECT_EQ(t.base % 2, 1);
    EXPECT_NE(r.solo.Note(0, 4), 0);
}

// The edge cases of the soloist, one scenario each.
TEST(SoloistEdgeCases, TheListedEdgeCasesHold)
{
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers. They return
        // void because ASSERT_TRUE leaves the function with an empty return.
        void (*run)(Rig&);
    };
    static const Case cases[] = {
        {"sub-mode 0 at position 1 is fret 0, at 3 fret 6; positions out of 0..8 are bounded",
            [](Rig& r) {
                r.Set(1, 5);
                r.solo.setSChord(4, 0, -1, 1, true);
                // The frets here fit three times the position less one: 3 gives 6 and 8 gives 21.
                // Position -3 ends at fret 0, as 1 does, and 12 is held to 8.
                EXPECT_EQ(r.synth.positions.back(), 0);
                r.solo.setSChord(4, 0, -1, 3, true);
                EXPECT_EQ(r.synth.positions.back(), 6);
                r.solo.setSChord(4, 0, -1, -3, true);
                EXPECT_EQ(r.synth.positions.back(), 0);
                r.solo.setSChord(4, 0, -1, 12, true);
                EXPECT_EQ(r.synth.positions.back(), 21);
            }},
        {"a second PlayOn on a sounding key warns and ends the old note before the new one",
            [](Rig& r) {
                r.Take();
                r.solo.PlayOn(2, 60, 90);
                EXPECT_FALSE(r.solo.HasReports());
                r.solo.PlayOn(2, 62, 90);
                EXPECT_EQ(r.Take(), (std::vector<Pk> {On(2, 60, 90), Off(2, 60), On(2, 62, 90)}));
                ASSERT_TRUE(r.solo.HasReports());
                // PlayOn just stores the warning, as HasReports shows; the text is printed when
                // WriteReports runs, so the capture can start this late.
                testing::internal::CaptureStderr();
                r.solo.WriteReports();
                EXPECT_EQ(testing::internal::GetCapturedStderr(), "!*!*! Unexpected PlayOn key:2(60) note:62\n");
                EXPECT_FALSE(r.solo.HasReports());
            }},
        {"whammy mode 2 at 127 bends to 16383, mode 3 down to 4097",
            [](Rig& r) {
                r.Set(54, 2);
                r.Do(Whammy(127));
                // A pitch bend carries 14 bits, the low seven first: 127 + 127 * 128 = 16383.
                // Below, 4097 splits into 1 and 32, as 1 + 32 * 128 = 4097.
                EXPECT_EQ(Decode(r.synth.packets.back()), (Pk {0xE0, 127, 127}));
                r.Set(54, 3);
                r.Do(Whammy(127));
                EXPECT_EQ(Decode(r.synth.packets.back()), (Pk {0xE0, 4097 & 127, 4097 >> 7}));
            }},
        {"with parameter 54 at 9 a whammy above 63 adds parameter 78 to velocities from tilt",
            [](Rig& r) {
                r.Set(1, 5);
                r.Set(2, 1);
                r.Set(54, 9);
                r.Set(78, 20);
                r.Do(Tilt(64));
                r.Do(Whammy(100));
                r.Press(0);
                r.Dir(4);
                // 60 from the tilt plus 20 from parameter 78. With the whammy at 30 the same
                // stroke gives the plain 60.
                EXPECT_EQ(r.Take().back().d2, 80);
                r.Dir(0);
                r.Do(Whammy(30));
                r.Dir(4);
                EXPECT_EQ(r.Take().back().d2, 60);
            }},
        {"without a song the melody is empty, off, and quietens no key",
            [](Rig& r) {
                r.Set(0, 1);
                r.Set(1, 6);
                r.Set(2, 1);
                EXPECT_EQ(r.solo.GetNotesNum(), 0);
                EXPECT_FALSE(r.solo.IsMelodyOn());
                r.Do(Tilt(64));
                r.Press(3);
                r.Dir(4);
                EXPECT_EQ(r.Take().back().d2, 60);
                EXPECT_EQ(r.solo.GetMode(), 8);
            }},
        {"a fret pressed within the hammer-on window never hammers on; with tapping it is struck",
            [](Rig& r) {
                r.Set(1, 5);
                r.Set(2, 1);
                r.synth.knobs[25] = 50;
                r.synth.knobs[26] = 100;
                // The last note is put 100 ms back, which still counts as inside the window. In
                // the all-notes-off test it is long past, and there the same press does hammer on.
                r.synth.lastOnKey = r.synth.msecTime - 100;
                r.Do(Tilt(64));
                r.Press(0);
                r.Dir(4);
                r.Take();
                r.Press(1);
                EXPECT_EQ(r.solo.hammerOnFrets(), 0u);
                EXPECT_TRUE(r.Take().empty());
                r.Release(1);
                r.synth.activeFx.insert(3);
                r.Press(1);
                EXPECT_EQ(r.solo.hammerOnFrets(), 0u);
                EXPECT_EQ(r.Take(), (std::vector<Pk> {On(3, r.solo.Note(0, 1), 60)}));
            }},
        {"in sub-mode 0 no stroke arms a slide, so neighbouring presses never move the hand",
            [](Rig& r) {
                r.Set(1, 5);
                r.Set(2, 0);
                // The setup may already have sent positions; emptying the list leaves just those
                // the presses below would cause.
                r.synth.positions.clear();
                r.Press(0);
                r.Dir(4);
                r.Dir(0);
                r.Press(1);
                r.Dir(3);
                EXPECT_EQ(r.solo.slideState(), 0);
                r.Dir(0);
                r.Dir(4);
                r.Release(1);
                r.Dir(0);
                r.Dir(4);
                EXPECT_EQ(r.solo.slideState(), 0);
                EXPECT_EQ(r.solo.fretOffset(), 0);
                EXPECT_TRUE(r.synth.positions.empty());
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        c.run(r);
    }
}

TEST(SoloistAllNotesOff, EndsEveryNoteStillSoundingAndForgetsTheHeldAndHammerOnSets)
{
    Rig r;
    r.Set(1, 5);
    r.Set(2, 1);
    r.Set(81, 4);
    r.solo.setSChord(4, 0, -1, 1, true); // the hand-worked E major table
    r.Do(Tilt(64));
    r.Press(0);
    r.Dir(4);
    r.Press(1); // a hammer-on: the strum bar is held and the engine's last note long ago
    ASSERT_EQ(r.solo.hammerOnFrets(), 2u);
    r.Take();
    r.solo.AllNotesOff();
    // Fret 0 struck the base, entry 13, which is 66; the hammer-on of fret 1 took the next entry,
    // 68. Each end packet names the key its note was started on.
    EXPECT_EQ(r.Take(), (std::vector<Pk> {Off(4, 66), Off(3, 68)}));
    EXPECT_EQ(r.solo.hammerOnFrets(), 0u);
    EXPECT_EQ(r.solo.heldFrets(), 0u);
    EXPECT_EQ(r.synth.hammerOnKeys.back(), 0);
}
