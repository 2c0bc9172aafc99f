#include "sampler/SharedTables.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

using namespace Zorvanta;

TEST(FastSine, HitsTheEndsOfTheHalfCycle)
{
    constexpr double pi = std::numbers::pi;
    EXPECT_EQ(fastSin(0.0), 0.0);
    EXPECT_EQ(fastCos(0.0), 1.0);
    EXPECT_DOUBLE_EQ(fastSin(pi / 2), 1.0);
    const double nearPi = std::nextafter(pi, 0.0);
    EXPECT_NEAR(fastSin(nearPi), 0.0, 1e-4);
    EXPECT_NEAR(fastCos(nearPi), -1.0, 1e-4);
}

TEST(FastSine, FollowsTheLibrarySineWithinOneTableStepAndRepeatsEveryHalfCycle)
{
    constexpr double pi = std::numbers::pi;
    constexpr double step = pi / 32768;
    for (double x = 0.0; x < pi; x += 0.001) {
        double c = 0.0;
        const double s = fastSinCos(&c, &x);
        ASSERT_NEAR(s, std::sin(x), step) << x;
        ASSERT_NEAR(c, std::cos(x), step) << x;
        ASSERT_EQ(s, fastSin(x));
        ASSERT_EQ(c, fastCos(&x));
    }
    EXPECT_EQ(fastSin(pi + 0.5), fastSin(0.5));
    EXPECT_GE(fastSin(pi + 2.0), 0.0);
}

TEST(LfoTables, HoldTheModulationSineAndTheTriangle)
{
    EXPECT_NEAR(Lfo::mAmplitude, 1948.4867f, 1e-3f);
    EXPECT_FLOAT_EQ(Lfo::sLfoModSine[0], Lfo::mAmplitude);
    EXPECT_FLOAT_EQ(Lfo::sLfoModSine[2048], 2.0f * Lfo::mAmplitude);
    EXPECT_NEAR(Lfo::sLfoModSine[6144], 0.0f, 1e-3f);
    EXPECT_EQ(Lfo::sLfoTriangle[0], 0.0f);
    EXPECT_FLOAT_EQ(Lfo::sLfoTriangle[4096], 0.01f);
    EXPECT_FLOAT_EQ(Lfo::sLfoTriangle[2048], 0.005f);
    EXPECT_FLOAT_EQ(Lfo::sLfoTriangle[8191], 1.0f / 409600.0f);
}

TEST(LfoTables, TheTriangleEntriesAreTheQuotientsBy409600BitForBit)
{
    // The chorus searches compute entries instead of reading them; both must be the
    // rounded quotient, over the whole table.
    volatile double divisor = 409600.0; // a run-time division, as the table once was
    for (int i = 0; i < config::kLfoTableSize; ++i) {
        const int x = i < config::kLfoTableSize / 2 ? i : config::kLfoTableSize - i;
        const float quotient = static_cast<float>(x / divisor);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(Lfo::TriangleAt(i)), std::bit_cast<std::uint32_t>(quotient)) << i;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(Lfo::sLfoTriangle[i]), std::bit_cast<std::uint32_t>(quotient)) << i;
    }
}

TEST(LfoTables, TurnHertzIntoIncrementsAtTheLfoRate)
{
    // The rate is process-wide and other tests in this program change it.
    const int before = Lfo::SampleRate();
    Lfo::SetSampleRate(44100);
    // 2^28 phase units make one cycle, so 1 Hz advances 2^28 / 44100 per frame.
    EXPECT_EQ(Lfo::IncrementFor(1.0), static_cast<std::uint32_t>(268435456.0 / 44100.0));
    EXPECT_EQ(Lfo::IncrementFor(-3.0), 0u);
    Lfo::SetSampleRate(before);
}
