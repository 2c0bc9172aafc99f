/*
 * Checks how strings, frets, pitches and sampler keys turn into one another in the seven multizone
 * layouts, numbered from 1, with 0 for none. A test takes a fresh fixture, sets the knobs that
 * select a layout and then calls the engine's conversions directly. Strings count from 0, the
 * highest, and several conversions return results through reference arguments, so the starting
 * values of those variables are part of the checks.
 */
#include "EngineProbe.h"

#include "guitar/MultiZones.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using kvtest::EngineProbe;
using kvtest::GuitarRig;

using Fixture = kvtest::ProbeRig<>;

// The knobs that choose each layout, for chords (1302) and solo keys (1303) alike.
std::vector<std::pair<long, long>> LayoutKnobs(int layout)
{
    // Knob 318 picks the base layout, 0, 1 or 2 giving layout 1, 2 or 3. With 318 at 2 the further
    // switches lead to layouts 4 to 7; for example 249 alone gives 6, and 249 with 246 gives 7.
    switch (layout) {
    case 1:
        return {{318, 0}, {1302, 1}, {1303, 1}};
    case 2:
        return {{318, 1}, {1302, 1}, {1303, 1}};
    case 3:
        return {{318, 2}, {1302, 1}, {1303, 1}};
    case 4:
        return {{318, 2}, {246, 1}, {1302, 1}, {1303, 1}};
    case 5:
        // The bass-8 switch holds only in the solo modes.
        return {{318, 2}, {364, 1}, {248, 1}, {1302, 1}, {1303, 1}};
    case 6:
        return {{318, 2}, {249, 1}, {1302, 1}, {1303, 1}};
    case 7:
        return {{318, 2}, {249, 1}, {246, 1}, {1302, 1}, {1303, 1}};
    default:
        return {{1302, 0}, {1303, 0}};
    }
}

void UseLayout(GuitarRig& rig, int layout)
{
    // Writes the listed knobs and resets no others. Going from layout 4 to 3 on one rig would
    // leave 246 on, so callers start from a fresh fixture.
    for (auto [knob, value] : LayoutKnobs(layout))
        rig.SetKnob(knob, value);
}

TEST(Fretboard, TheKnobsChooseEachOfTheSevenLayoutsAndNoneWithoutMultizone)
{
    for (int layout = 0; layout <= 7; ++layout) {
        Fixture f;
        UseLayout(f.rig, layout);
        EXPECT_EQ(f.engine->getMultiZone(), layout);
        EXPECT_EQ(f.engine->getSoloMultiZone(), layout);
    }
    Fixture f;
    f.rig.SetKnob(318, 0);
    // With 318 at 0, a value of 1 here gave layout 1 and 2 gives layout 2.
    f.rig.SetKnob(1302, 2);
    EXPECT_EQ(f.engine->getMultiZone(), 2) << "an acoustic guitar takes the knob's own layout";
}

TEST(Fretboard, TheFirstLayoutConvertsBetweenFretsPitchesAndSamplerKeys)
{
    Fixture f;
    UseLayout(f.rig, 1);
    int fret = 0;
    EXPECT_EQ(f.engine->Fret2PitchX(0, fret), 100);
    fret = 0;
    EXPECT_EQ(f.engine->Fret2Pitch(5, fret), 40);
    // The fret is passed by reference and corrected: 25 becomes 19, and the open string at 64 plus
    // 19 is pitch 83.
    fret = 25;
    EXPECT_EQ(f.engine->Fret2Pitch(0, fret), 83) << "held to the string's top";
    EXPECT_EQ(fret, 19);
    fret = 3;
    EXPECT_EQ(f.engine->Fret2Pitch(6, fret), 0) << "no seventh string";

    int string = 9;
    fret = 9;
    f.engine->Pitch2FretX(16, string, fret);
    EXPECT_EQ(std::pair(string, fret), std::pair(5, 0));
    // Key 16 is the open string, so key 12 lies four below it and gives fret -4.
    f.engine->Pitch2FretX(12, string, fret);
    EXPECT_EQ(std::pair(string, fret), std::pair(5, -4)) << "the lowest zone starts below its open string";
    // This must follow the call for key 12, because the expected pair is what that call left in
    // the variables.
    f.engine->Pitch2FretX(300, string, fret);
    EXPECT_EQ(std::pair(string, fret), std::pair(5, -4)) << "a key past the sampler's leaves them";
    f.engine->Pitch2FretX(8, string, fret);
    EXPECT_EQ(string, -1) << "below every zone";
}

TEST(Fretboard, EverySamplerKeyOfEveryLayoutMapsToAPositionThatMapsBack)
{
    for (int layout = 1; layout <= 7; ++layout) {
        Fixture f;
        UseLayout(f.rig, layout);
        int covered = 0;
        for (int key = 0; key < guitar::kSamplerKeys; ++key) {
            // No conversion yields -9, so a result left unwritten cannot pass for a position on
            // string 0.
            int string = -9, fret = -9;
            f.engine->Pitch2FretX(key, string, fret);
            if (string < 0)
                continue;
            ++covered;
            int back = fret;
            ASSERT_EQ(f.engine->Fret2PitchX(string, back), key) << "layout " << layout << " key " << key;
            // Fret2PitchX corrects frets that are out of range. An unchanged fret shows that the
            // position was valid as it stood.
            EXPECT_EQ(back, fret);
        }
        // Uncovered keys are skipped above, so without this count a layout that maps nothing would
        // pass.
        EXPECT_GT(covered, 100) << layout;
        int string = -9, fret = -9;
        f.engine->Pitch2FretX(255, string, fret);
        EXPECT_EQ(string, -1) << "layout " << layout << ": the last key is uncovered, not string 0";
        EXPECT_EQ(gMultiZoneRev[layout - 1][255].pitch, -1);
    }
}

TEST(Fretboard, TheSeventhStringIsShownAsTheSixthAndTheEighthAsTheSeventhInTheSevenStringLayouts)
{
    struct Case {
        int layout;
        int pitch;
        // Pitch 29 is shown on string 5 in layout 6 but on 7 in layout 3, so the shift depends on
        // the layout. Pitch 38 lies two below the lowest open string of layout 1 and still belongs
        // to string 5.
        int shown;
    } cases[] = {{7, 25, 6}, {6, 29, 5}, {3, 29, 7}, {1, 64, 0}, {1, 38, 5}};
    for (const Case& c : cases) {
        Fixture f;
        UseLayout(f.rig, c.layout);
        int string = -1, fret = 0;
        f.engine->Pitch2Fret(c.pitch, string, fret);
        EXPECT_EQ(string, c.shown) << "layout " << c.layout << " pitch " << c.pitch;
    }
}

TEST(Fretboard, TheHandPositionStaysWithinTheLayoutsFretsAndFollowsTheShownPosition)
{
    struct Case {
        int layout;
        int pos;
        // The highest position depends on the layout, for example 12 in layout 1 and 18 in layout
        // 2. It is itself allowed, as 20 in layout 7 shows, and negative positions become 0.
        int corrected;
    } cases[] = {{0, 25, 12}, {1, 13, 12}, {2, 25, 18}, {5, 25, 20}, {7, 20, 20}, {3, -3, 0}};
    for (const Case& c : cases) {
        Fixture f;
        UseLayout(f.rig, c.layout);
        int pos = c.pos;
        f.engine->correctPos(pos);
        EXPECT_EQ(pos, c.corrected) << "layout " << c.layout;
    }

    Fixture f;
    f.engine->SetChordVoices({64});
    f.rig.SetKnob(gk::kPosition, 5);
    EXPECT_EQ(f.engine->bestPosition(), 5) << "one voice: no spread anywhere, the shown position wins";
    f.rig.SetKnob(gk::kPosition, 19);
    EXPECT_EQ(f.engine->bestPosition(), 12) << "as near as the layout's frets allow";
}

TEST(Fretboard, AFretboardPositionBecomesTheKeyThatPlaysIt)
{
    Fixture f;
    // Key 67 counts as a solo key only with this switch on; the last check turns it off and the
    // same event is refused.
    f.rig.SetKnob(364, 1);
    SPlaybackEvent out;
    EXPECT_TRUE(f.engine->NeckToKbd(SPlaybackEvent {1, 0, 3, 90}, out));
    // String 0 is open at 64, so fret 3 gives key 67. Kind 1 becomes 11, and kind 0 below becomes
    // 10.
    EXPECT_EQ(out, (SPlaybackEvent {11, 67, 3, 110}));
    EXPECT_TRUE(f.engine->NeckToKbd(SPlaybackEvent {0, 1, 0, 0}, out));
    EXPECT_EQ(out.kind, 10) << "a released string";
    EXPECT_EQ(out.key, 59);
    // The call still succeeds for a string that does not exist, so its return value alone does not
    // prove that the key is playable.
    EXPECT_TRUE(f.engine->NeckToKbd(SPlaybackEvent {1, 9, 3, 90}, out));
    EXPECT_EQ(out.key, 0) << "a string off the layout gives pitch 0";
    EXPECT_FALSE(f.engine->NeckToKbd(SPlaybackEvent {4, 0, 3, 90}, out));
    f.rig.SetKnob(364, 0);
    EXPECT_FALSE(f.engine->NeckToKbd(SPlaybackEvent {1, 0, 3, 90}, out)) << "key 67 is a chord key";
}

} // namespace
