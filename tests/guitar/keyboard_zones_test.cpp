/*
 * Checks how CGuitarKnobs turns a key number and the current knob values into a place on the
 * guitar keyboard: its zone, its key-switch number, or whether it is a string or strum-test key.
 * Tests set knobs through rig.SetKnob and read the result back from rig.effect.knobs, so within
 * one test each answer depends on the knobs set before it. With the default knobs the layout hangs
 * on two keys, 12 on the left and 108 on the right, and bounds such as 13 to 107 are offsets from
 * them.
 */
#include "GuitarKit.h"

#include "guitar/GuitarKnobs.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

using kvtest::GuitarRig;

TEST(KeyboardZones, TheDefaultLayoutCountsZonesFromTheOctaveStartsOfTheKeyboard)
{
    GuitarRig rig;
    const CGuitarKnobs& k = rig.effect.knobs;
    EXPECT_EQ(k.rel2absKey(0, true), 12) << "C0";
    EXPECT_EQ(k.rel2absKey(0, false), 108) << "C1";
    // Relative keys are plain offsets from the chosen start: 20 - 12 = 8 from the left, 100 - 108
    // = -8 from the right, so a negative result is valid here.
    EXPECT_EQ(k.abs2relKey(20, true), 8);
    EXPECT_EQ(k.abs2relKey(100, false), -8);
    EXPECT_EQ(k.getLeftStrokeKey(), 77);
    int left, right, filter;
    EXPECT_TRUE(k.isInZone(CGuitarKnobs::kZoneB, 77, left, right, filter));
    EXPECT_EQ(std::pair(left, right), std::pair(77, 78));
    EXPECT_FALSE(k.isInZone(CGuitarKnobs::kZoneR, 60, left, right, filter)) << "bounds come back anyway";
    EXPECT_EQ(std::pair(left, right), std::pair(84, 95));
    EXPECT_EQ(k.getLeftStringKey(), 84);
    EXPECT_EQ(k.getRightStringKey(), 95);

    // The search leaves out the key it is given: 64 is already white, yet the answer is 65.
    EXPECT_EQ(CGuitarKnobs::nearestWhite(64), 65);
    EXPECT_EQ(CGuitarKnobs::nearestBlack(64), 66);
    EXPECT_EQ(CGuitarKnobs::nearestDownBlack(61), 58);
    EXPECT_EQ(CGuitarKnobs::nearestDownWhite(61), 60);
    EXPECT_FALSE(CGuitarKnobs::isBlack(-1)) << "a negative key is no key";
}

// The knobs list only refers to its pairs and does not own them, so a case has to be
// brace-initialised where it is declared; a copy that outlives the table would dangle.
struct ZoneCase {
    const char* what;
    std::initializer_list<std::pair<long, long>> knobs;
    int key;
    int zone;
};

TEST(KeyboardZones, EveryKeyFallsInTheZoneItsPlayModeAndKnobsGiveIt)
{
    // The chord-mode cases start the keyboard at 36, above the pattern keys 0..22.
    const std::pair<long, long> low {76, 36};
    // The key alone does not fix the zone: with the keyboard at 36, key 40 gives 8, 12 with knob
    // 99 at 1, and 0 with knob 1719 at 1.
    const ZoneCase cases[] = {
        {"lowest key, mini chord reset", {low}, 36, 4},
        {"zone p", {low}, 37, 7},
        {"zone s takes black keys", {low}, 70, 6},
        {"zone s leaves white keys to the chord change", {low}, 69, 8},
        {"chord change left of the split", {low}, 40, 8},
        {"zone b from the split", {low}, 77, 3},
        {"stroke keys right of zone b", {low}, 80, 11},
        {"pattern keys before any zone", {}, 12, 11},
        {"special key 180 strums", {}, 180, 6},
        {"special key 180 strums in smart strum", {{364, 3}}, 180, 6},
        {"other special keys are stroke keys", {}, 150, 11},
        {"past the special keys", {}, 300, 3},
        {"negative", {}, -4, 3},
        {"chord keys with a keyboard chord mode", {low, {99, 1}}, 40, 12},
        {"the lowest key with chord mode 1", {low, {99, 1}}, 36, 12},
        {"the reset key", {low, {99, 2}}, 36, 9},
        {"no zone while chords come from MIDI", {low, {1719, 1}}, 40, 0},
        {"solo: keys on the keyboard", {{364, 1}}, 60, 11},
        {"solo: keys off the keyboard", {{364, 1}}, 110, 15},
        {"direct: on the neck", {{364, 6}}, 60, 1},
        {"direct: off the neck", {{364, 6}}, 20, 15},
        {"direct 10: every key", {{364, 10}}, 20, 2},
        {"strum-test keys", {{364, 3}, {193, 1}}, 100, 11},
    };
    for (const ZoneCase& c : cases) {
        // A fresh rig per case keeps one case's knobs from leaking into the next.
        GuitarRig rig;
        for (auto [knob, value] : c.knobs)
            rig.SetKnob(knob, value);
        EXPECT_EQ(rig.effect.knobs.FindKbdZone(c.key), c.zone) << c.what;
    }
}

TEST(KeyboardZones, KeySwitchesNumberFromThreeAtTheBottomAndRunToThirtyFiveAtTheTop)
{
    GuitarRig rig;
    const CGuitarKnobs& k = rig.effect.knobs;
    EXPECT_EQ(k.GetKeySwitchIdx(12), 3) << "KBdL on an octave start";
    EXPECT_EQ(k.GetKeySwitchIdx(27), 18);
    EXPECT_EQ(k.GetKeySwitchIdx(28), -1);
    // The top run counts back from 108: 99 - 108 + 28 = 19 and 115 - 108 + 28 = 35. Model 0 starts
    // three keys lower with the same numbers.
    EXPECT_EQ(k.GetKeySwitchIdx(99), 19) << "guitar model 1: KBDr - 9 .. KBDr + 7";
    EXPECT_EQ(k.GetKeySwitchIdx(115), 35);
    rig.SetKnob(318, 0);
    EXPECT_EQ(k.GetKeySwitchIdx(96), 19) << "guitar model 0: KBDr - 12 .. KBDr + 4";
    EXPECT_EQ(k.GetKeySwitchIdx(60), -1);
}

TEST(KeyboardZones, StringKeysAreTheWhiteKeysOfZoneROnlyWhereTheModeUsesThem)
{
    GuitarRig rig;
    const CGuitarKnobs& k = rig.effect.knobs;
    EXPECT_TRUE(k.isStrings(84));
    EXPECT_FALSE(k.isStrings(85)) << "black keys are string keys only with knob 80 not 1";
    rig.SetKnob(80, 2);
    EXPECT_TRUE(k.isStrings(85));
    EXPECT_FALSE(k.isStrings(60)) << "outside the string keys";
    EXPECT_FALSE(k.isStrings(-2));
    EXPECT_TRUE(k.isStrings(136)) << "a special string key";
    rig.SetKnob(411, 1);
    // Key 85 became a string key through knob 80 above, so a false answer now comes from the
    // pick-chord knobs.
    rig.SetKnob(413, 1); // the pick-chord knob of the octave's second key
    EXPECT_FALSE(k.isStrings(85)) << "a pick-chord key is not a string key";
    EXPECT_TRUE(k.isRealPickChordKey(85));
    rig.SetKnob(364, 1);
    EXPECT_FALSE(k.isStrings(84)) << "solo play has no string keys";
}

TEST(KeyboardZones, TheStrumTestZoneBoundsTheChordZone)
{
    GuitarRig rig;
    const CGuitarKnobs& k = rig.effect.knobs;
    int left, right;
    k.getChordZoneLR(left, right);
    EXPECT_EQ(std::pair(left, right), std::pair(13, 107)) << "strum-test zone off: C0 + 1 .. C1 - 1";
    EXPECT_FALSE(k.isTestingStrumKey(20));

    rig.SetKnob(193, 1);
    rig.SetKnob(364, 3);
    int lo, hi;
    k.getTestingStrumOff(lo, hi);
    // The first bound is a distance from key 12 and the second a key number: the low test keys end
    // at 12 + 15 = 27, the high ones start at 96.
    EXPECT_EQ(std::pair(lo, hi), std::pair(15, 96)) << "key switches on: 12 + 3; KBDr - 12";
    for (auto [key, test] :
        {std::pair {12, true}, {27, true}, {28, false}, {95, false}, {96, true}, {120, true}, {121, false}})
        EXPECT_EQ(k.isTestingStrumKey(key), test) << key;
}

} // namespace
