#include "EngineKit.h"

#include "sampler/Oscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Zorvanta;
using kvtest::SamplerRig;

namespace {

constexpr double kDefaultLevel = 0.485708; // per side: layer pan, channel gain, channel pan

double SampleValue(double v)
{
    return std::lround(v * 32767.0) / 32767.0;
}

} // namespace

TEST(Sampler, ANoteOfAConstantSampleSoundsAtTheLevelTheDefaultsGiveAfterItsAttack)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(44100, 0.5)));
    ASSERT_TRUE(rig.sampler->HasChannels());
    EXPECT_EQ(rig.sampler->GetCurrentInstrument(), 0);
    rig.Send(0x90, 60, 127);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 1);
    std::vector<float> right;
    const std::vector<float> left = rig.RenderLeft(256, &right);
    const double want = SampleValue(0.5) * kDefaultLevel;
    EXPECT_NEAR(left[100], want, 1e-4);
    EXPECT_NEAR(right[100], want, 1e-4);
    EXPECT_LT(std::abs(left[10]), want);
}

TEST(Sampler, ANoteOffReleasesTheVoiceOverFortyMilliseconds)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(44100, 0.5)));
    rig.Send(0x90, 60, 127);
    rig.RenderLeft(256);
    rig.Send(0x80, 60, 0);
    std::vector<float> out;
    for (int i = 0; i < 10; ++i) {
        const auto block = rig.RenderLeft(256);
        out.insert(out.end(), block.begin(), block.end());
    }
    const double want = SampleValue(0.5) * kDefaultLevel;
    // Linear from full level to silence over 1764 frames.
    EXPECT_NEAR(out[882], want / 2, 0.02);
    EXPECT_LT(std::abs(out[1800]), 1e-6);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusPeakVoices), 1);
}
