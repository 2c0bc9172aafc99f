// The performer base: velocity from tilt, the humaniser, tilt zones and the position
// shortcut.
#include "JoyKit.h"

#include <gtest/gtest.h>

using namespace joykit;


TEST(PickerVelocity, TiltGivesTheStrokesVelocityInItsGroupWithTheWhammyPlusWhenAsked)
{
    TestStrummer p;
    Zuruvove::Parameters& parameters = p.parameters;
    parameters.SetPar(78, 20);
    struct Case {
        int stroke, tilt, velocity;
    };
    // Both strokes tried at tilt 127 reach 127. Between 64 and 127 the values fit a straight line:
    // stroke 1 at tilt 96 gives 60 + 67 * 32 / 63 = 94.
    for (const Case& c : {Case {1, 64, 60}, Case {21, 64, 40}, Case {31, 64, 40}, Case {1, 127, 127}, Case {26, 127, 127},
             Case {1, 1, 40}, Case {22, 1, 30}, Case {5, 64, 70}, Case {32, 1, 50}, Case {28, 64, 55},
             Case {29 | 0x80000, 64, 55}, Case {1, 96, 94}}) {
        EXPECT_EQ(p.veloOnTilt(c.stroke, c.tilt), c.velocity) << c.stroke << " at " << c.tilt;
    }
    p.plus = true;
    p.OnEvent(Event::Of(Event::kWhammy, 63));
    EXPECT_EQ(p.veloOnTilt(1, 64), 60) << "whammy 63 is not pressed enough";
    EXPECT_FALSE(p.veloPlusOnWhammyNeeded());
    // At 64 the whammy counts as pressed, and 80 is the earlier 60 plus the 20 put in parameter
    // 78.
    p.OnEvent(Event::Of(Event::kWhammy, 64));
    EXPECT_EQ(p.veloOnTilt(1, 64), 80);
    EXPECT_TRUE(p.veloPlusOnWhammyNeeded());
}

TEST(PickerVelocity, TheHumaniserLowersByTheOffsetAndDeviatesWithinItsRanges)
{
    Zuruvove::PickerRandom random(1234);
    // The offset applies even with the last field false: 64 - 10 = 54, while 5 - 10 drops below
    // the range and comes back as 1.
    Zuruvove::RandomizerParameters off {-10, -20, 20, 99, false};
    EXPECT_EQ(Zuruvove::Randomizer_ApplyParameters(off, 64, random), 54);
    EXPECT_EQ(Zuruvove::Randomizer_ApplyParameters(off, 5, random), 1) << "clamped";
    Zuruvove::RandomizerParameters none {0, -20, 20, 99, false};
    EXPECT_EQ(Zuruvove::Randomizer_ApplyParameters(none, 300, random), 300) << "unchanged comes back unclamped";

    Zuruvove::RandomizerParameters on {0, -20, 20, 100, true};
    Zuruvove::PickerRandom a(99), b(99);
    int low = 127, high = 0;
    for (int i = 0; i < 2000; ++i) {
        const int v = Zuruvove::Randomizer_ApplyParameters(on, 64, a);
        EXPECT_EQ(v, Zuruvove::Randomizer_ApplyParameters(on, 64, b)) << "a seed gives the same draws";
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, 44);
    EXPECT_LE(high, 84);
    // The bounds alone would pass for a humaniser that stayed at 64, so the draws must also stray
    // more than 10 to either side.
    EXPECT_LT(low, 54);
    EXPECT_GT(high, 74);
    Zuruvove::RandomizerParameters weak {0, -20, 20, 1, true};
    for (int i = 0; i < 200; ++i) {
        const int v = Zuruvove::Randomizer_ApplyParameters(weak, 64, a);
        EXPECT_LE(std::abs(v - 64), 20);
    }
}

TEST(PickerTilt, ZonesChangeAtTheFourThresholds)
{
    TestStrummer p;
    // Each threshold is tried from both sides: 20, 39, 89 and 108 are the first tilts of their
    // zones.
    for (auto [tilt, zone] : {std::pair {0, -2}, {19, -2}, {20, -1}, {38, -1}, {39, 0}, {88, 0}, {89, 1}, {107, 1}, {108, 2}, {127, 2}})
        EXPECT_EQ(p.tilt2zone(tilt), zone) << tilt;
}

TEST(PickerEvents, StartWithTwoNeighbouringFretsPicksAPositionExceptInPlayMode2)
{
    TestStrummer p;
    Zuruvove::Parameters& parameters = p.parameters;
    // Button 6 goes down before the frets, and all are released again so that the next call starts
    // with nothing held.
    auto hold = [&](std::initializer_list<int> buttons) {
        for (int b : buttons)
            p.OnEvent(Event::ButtonEvent(b, true));
        for (int b : buttons)
            p.OnEvent(Event::ButtonEvent(b, false));
    };
    // The position is the lower fret plus one: frets 0 and 1 give 1, frets 3 and 4 give 4. Play
    // mode 5 keeps it in parameter 75, play mode 3 in parameter 49.
    parameters.SetPar(1, 5);
    hold({6, 0, 1});
    EXPECT_EQ(parameters.GetPar(75), 1);
    hold({6, 3, 4});
    EXPECT_EQ(parameters.GetPar(75), 4);
    hold({6, 0, 2}); // not neighbours
    EXPECT_EQ(parameters.GetPar(75), 4);
    // Frets 1 and 2 would make position 2, so reading 1 shows that play mode 2 left parameter 49
    // alone.
    parameters.SetPar(1, 2);
    hold({6, 1, 2});
    EXPECT_EQ(parameters.GetPar(49), 1);
    parameters.SetPar(1, 3);
    hold({6, 2, 3});
    EXPECT_EQ(parameters.GetPar(49), 3);
    EXPECT_EQ(p.randomizer().offset, parameters.GetPar(43)) << "the randomizer follows the parameters from Init";
}
