/*
 * Checks how a channel's stored parameters and options turn into the values the sampler works
 * with, and how both survive saving and loading. The fixture builds globals at 48000 Hz and one
 * articulation on them, so expected times are in samples at 48 per millisecond. Tests change a row
 * through SetPar or SetOption and read the result back from the articulation. The last three write
 * the blocks to a buffer, as a chunk list or a plain stream, and load them into a second
 * articulation.
 */
#include "sampler/Articulation.h"

#include "base/Chunk.h"
#include "base/ChunkData.h"
#include "base/Stream.h"
#include "base/StreamBuffer.h"
#include "sampler/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

using namespace Zorvanta;

namespace {

// The rate is set before Par2Art runs, because the attack, release, hold and delay times come out
// in samples.
struct ArticulationFixture : ::testing::Test {
    _Globals globals {0, 1};
    _Articulation art {5, globals};

    ArticulationFixture()
    {
        globals.SetSampleRate(48000.0f);
        globals.Par2Smpl();
        globals.Stat2Smpl();
        art.Par2Art();
        art.Opt2Art();
    }
};

} // namespace

TEST(ChannelParameterTables, RowsHaveUniqueIdsAndDefaultsInsideTheirRanges)
{
    // Duplicates collapse in a set, so a repeated id or short name would leave fewer than 42
    // entries.
    std::set<std::string> items, shorts;
    for (const auto& r : ChannelParameters::sInfo) {
        EXPECT_LE(r.minimum, r.defValue) << r.name;
        EXPECT_LE(r.defValue, r.maximum) << r.name;
        EXPECT_EQ(r.switchable, 0) << r.name;
        // Takes exactly four characters, so the id needs no terminating zero.
        items.insert(std::string(r.itemId, 4));
        shorts.insert(r.shortName);
    }
    EXPECT_EQ(items.size(), 42u);
    EXPECT_EQ(shorts.size(), 42u);
    EXPECT_STREQ(ChannelParameters::sInfo[kCh8s7shift].name, "8s7shift");
    EXPECT_STREQ(ChannelOptions::sInfo[kOptRepmp].shortName, "CoRp");
    EXPECT_EQ(std::string(ChannelOptions::sInfo[kOptDelay].itemId, 4), "cody");
}

TEST_F(ArticulationFixture, DefaultsGiveTheWorkingValues)
{
    EXPECT_EQ(art.Index(), 5);
    // The stored channel is one above the working one: 0 gives -1 and 16 gives 15.
    EXPECT_EQ(art.InputChannel(), -1);
    EXPECT_DOUBLE_EQ(art.Volume(), 100.0 / 127.0);
    EXPECT_FLOAT_EQ(art.Level(), 1.0f);
    // 48 samples are 1 ms at 48000 Hz, and the 1920 of the release are 40 ms.
    EXPECT_EQ(art.AttackTime(), 48);
    EXPECT_EQ(art.ReleaseTime(), 1920);
    EXPECT_EQ(art.HoldTime(), 0);
    EXPECT_EQ(
        art.OptionBits(), (1u << kOptPBend) | (1u << kOptSBend) | (1u << kOptHuman) | (1u << kOptOffset));
    const EQFPARAM hv = art.HighVelocityEq();
    EXPECT_DOUBLE_EQ(hv.Read(EQFPARAM::kGain), 1.0);
    EXPECT_DOUBLE_EQ(hv.Read(EQFPARAM::kQuality), 1.0);
    EXPECT_EQ(hv.entries[EQFPARAM::kVeloMax].kind, EQFPARAM::kInt);
    EXPECT_EQ(hv.Read(EQFPARAM::kVeloMax), 127);
}

TEST_F(ArticulationFixture, ParametersBecomeWorkingValues)
{
    struct Case {
        int row, value;
    };
    for (const Case c : {Case {kChInChnl, 0}, Case {kChInChnl, 16}, Case {kChDelay, 10}, Case {kChHold, 3},
             Case {kChString4, -50}, Case {kChSustain, 45}, Case {kChOffset, 150}, Case {kChDstBus, 3},
             Case {kCh8s6shift, -7}})
        art.SetPar(c.row, c.value);
    EXPECT_EQ(art.InputChannel(), 15);
    // 10 ms times 48 samples; the hold of 3 ms gives 144 in the same way.
    EXPECT_EQ(art.Delay(), 480);
    EXPECT_EQ(art.HoldTime(), 144);
    EXPECT_EQ(art.StringTune(4), -50);
    EXPECT_EQ(art.StringTune(7), 0);
    EXPECT_FLOAT_EQ(art.Sustain(), 0.45f);
    EXPECT_EQ(art.DestinationBus(), 3);
    EXPECT_EQ(art.Shift8to6(), -7);
    globals.SetSmplPar(kRowSmplOff, 80);
    // The channel's offset is a percentage of the global one: 150 percent of 80 is 120.
    EXPECT_EQ(art.EffectiveOffset(), 120);
    art.SetPar(kChInChnl, 0);
    EXPECT_EQ(art.InputChannel(), -1);
    art.SetPar(kChHiVlGain, -60);
    art.SetPar(kChLowQual, 25);
    // The gain row counts tenths of a decibel: -60 is -6 dB, or 10^(-6 / 20), about 0.501. The
    // quality row is in tenths as well, so 25 reads as 2.5.
    EXPECT_NEAR(art.HighVelocityEq().Read(EQFPARAM::kGain), std::pow(10.0, -0.3), 1e-12);
    EXPECT_DOUBLE_EQ(art.LowEq().Read(EQFPARAM::kQuality), 2.5);
}

TEST_F(ArticulationFixture, TheVelocityTableSpans36DecibelsInEqualSteps)
{
    // The exponent -1.8 is -36 dB. Entry 0 lies 126/127 of the way down, at about -35.72 dB, and
    // the 127 steps up to entry 127 are about 0.281 dB each.
    EXPECT_NEAR(art.VelocityLevel(0), std::pow(10.0, -1.8 * 126.0 / 127.0), 1e-7);
    EXPECT_NEAR(art.VelocityLevel(0), 0.0164, 1e-4);
    EXPECT_FLOAT_EQ(art.VelocityLevel(127), 1.0f);
    const double stepDb = 20.0 * std::log10(art.VelocityLevel(1) / art.VelocityLevel(0));
    for (int k = 1; k < 127; ++k)
        EXPECT_NEAR(20.0 * std::log10(art.VelocityLevel(k + 1) / art.VelocityLevel(k)), stepDb, 1e-4) << k;
}

TEST_F(ArticulationFixture, CurvesRaiseOrLowerTheLowVelocities)
{
    const float linear = art.VelocityLevel(40);
    // Places the entry on a line from 1/127 to 1, bends it by the exponent and maps it onto the 36
    // dB. For entry 40 the line gives about 0.320: a level near 0.060 when straight, 0.358 with
    // exponent 0.25 and 0.017 with exponent 4.
    auto expected = [](int k, double exponent) {
        const double x = std::pow((k + 1 - 1) / 127.0 * (1 - 1 / 127.0) + 1 / 127.0, exponent);
        return std::pow(10.0, (1 - x) * -1.8);
    };
    art.SetPar(kChVelCurve, 100);
    EXPECT_NEAR(art.VelocityLevel(40), expected(40, 0.25), 1e-6);
    EXPECT_GT(art.VelocityLevel(40), linear);
    art.SetPar(kChVelCurve, -100);
    EXPECT_NEAR(art.VelocityLevel(40), expected(40, 4.0), 1e-7);
    EXPECT_LT(art.VelocityLevel(40), linear);
    // The top entry sits at 1 on the line, and 1 to any power is 1, so no curve moves it.
    EXPECT_FLOAT_EQ(art.VelocityLevel(127), 1.0f);
}

// Below the minimum velocity the curve's base goes negative: without holding it at 0
// those entries were NaN, which a filter history keeps for good.
TEST_F(ArticulationFixture, EntriesBelowTheMinimumVelocityStayFiniteUnderACurve)
{
    art.SetPar(kChMinVelo, 60);
    // std::pow gives NaN for a negative base only when the exponent is fractional, such as the
    // 0.25 of curve 100. The whole exponent 4 of curve -100 would stay finite and not show the
    // problem alone.
    for (int curve : {-100, -37, 0, 55, 100}) {
        art.SetPar(kChVelCurve, curve);
        for (int k = 0; k < 128; ++k) {
            ASSERT_TRUE(std::isfinite(art.VelocityLevel(k))) << curve << " " << k;
            ASSERT_GT(art.VelocityLevel(k), 0.0f);
            ASSERT_LE(art.VelocityLevel(k), 1.0f);
        }
    }
    art.SetPar(kChVelCurve, 0);
    art.SetPar(kChVelRange, 64);
    // At entry 59 the sloped part is zero for a minimum of 60, which leaves the range alone:
    // 64/127 on the line, a level of about 0.128.
    EXPECT_NEAR(art.VelocityLevel(59), std::pow(10.0, -1.8 * (1 - 64 / 127.0)), 1e-6) << "entry m - 1";
}

TEST_F(ArticulationFixture, TheBendOptionsScaleTheRawBendsOrSilenceThem)
{
    globals.SetSmplPar(kRowPtBRange, 2);
    globals.SetSmplPar(kRowSpBRange, 12);
    // Raw bends are stored directly, so the scaled ones are read only after SetOption has worked
    // them out again.
    art.controls.rawPitchBend.store(4096);
    art.controls.rawStringBend.store(-8192);
    art.SetOption(kOptPBend, 1);
    art.SetOption(kOptSBend, 1);
    // A range of 2 is 2 * 128 = 256 units, so 4096 becomes 8192; the string range of 12 turns
    // -8192 into -98304.
    EXPECT_EQ(art.controls.scaledPitchBend.load(), 4096 * 256 / 128);
    EXPECT_EQ(art.controls.scaledStringBend.load(), -8192 * 12 * 128 / 128);
    art.SetOption(kOptPBend, 0);
    EXPECT_EQ(art.controls.scaledPitchBend.load(), 0);
    EXPECT_FALSE(art.Option(kOptPBend));
    art.controls.rawPitchBend.store(-100);
    art.SetOption(kOptPBend, 1);
    EXPECT_EQ(art.controls.scaledPitchBend.load(), -100 * 256 / 128);
    globals.SetSmplPar(kRowPtDetune, 3); // 259 / 128: the division rounds toward zero
    art.controls.rawPitchBend.store(-1);
    art.Opt2Art(kOptPBend, 1);
    // -259 / 128 is about -2.02 and truncates to -2; an arithmetic right shift would give -3.
    EXPECT_EQ(art.controls.scaledPitchBend.load(), -2);
}

namespace {

constexpr std::uint32_t kZvdf = ChunkId("ZVDF");

} // namespace

TEST_F(ArticulationFixture, BlocksComeBackFromAChunkListWithNameAndMute)
{
    art.SetPar(kChRelease, 150);
    art.SetPar(kChVelCurve, -20);
    art.SetOption(kOptRepmp, 1);
    art.chanPars.name = "Palm Mute";
    art.chanPars.flags.store(kChannelMuted);
    StreamBuffer buffer;
    {
        OutputChunkData out(&buffer);
        ASSERT_TRUE(out.CreateList(ChunkId("chn "), kZvdf));
        ASSERT_TRUE(art.chanOpts.Save(out));
        ASSERT_TRUE(art.chanPars.Save(out));
        out.Close();
        out.Detach();
    }
    // The index differs from the saved channel's, while the shared globals keep the sample rate
    // equal so that the release times can be compared.
    _Articulation back(9, globals);
    {
        InputChunkData in(buffer.GetBuffer(), buffer.GetSize());
        ASSERT_TRUE(in.SetListIds(1, &kZvdf));
        ASSERT_TRUE(in.Open(ChunkId("chn ")));
        ASSERT_TRUE(back.chanOpts.Load(in, 1));
        ASSERT_TRUE(back.chanPars.Load(in, 1));
        in.Detach();
    }
    // The blocks were loaded directly, so the working values are built from them before being
    // read.
    back.Par2Art();
    back.Opt2Art();
    EXPECT_EQ(back.chanPars.GetPar(kChRelease), 150);
    EXPECT_EQ(back.ReleaseTime(), art.ReleaseTime());
    EXPECT_TRUE(back.Option(kOptRepmp));
    EXPECT_STREQ(back.chanPars.name, "Palm Mute");
    EXPECT_TRUE(back.IsMuted());

    // A stored mute of 0 leaves a set bit alone; a missing list changes nothing.
    art.chanPars.flags.store(0);
    // Only the parameters go into this list; the options left out are what makes the last Load
    // return false.
    StreamBuffer unmuted;
    {
        OutputChunkData out(&unmuted);
        ASSERT_TRUE(out.CreateList(ChunkId("chn "), kZvdf));
        ASSERT_TRUE(art.chanPars.Save(out));
        out.Close();
        out.Detach();
    }
    InputChunkData in(unmuted.GetBuffer(), unmuted.GetSize());
    ASSERT_TRUE(in.SetListIds(1, &kZvdf));
    ASSERT_TRUE(in.Open(ChunkId("chn ")));
    ASSERT_TRUE(back.chanPars.Load(in, 1));
    // The mute comes from the first load: back is still muted when the stored 0 arrives.
    EXPECT_TRUE(back.IsMuted());
    EXPECT_FALSE(back.chanOpts.Load(in, 1));
    EXPECT_TRUE(back.Option(kOptRepmp));
    in.Detach();
}

TEST_F(ArticulationFixture, TheStreamFormCarriesTheNameInTheChunkAfterTheParameters)
{
    art.SetPar(kChPan, 10);
    art.chanPars.name = "Harmonics";
    art.SetOption(kOptDmpr, 1);
    StreamBuffer buffer;
    MemoryStream stream(buffer);
    ASSERT_TRUE(art.chanOpts.Save(stream));
    ASSERT_TRUE(art.chanPars.Save(stream));
    stream.Seek(0, 0);
    _Articulation back(0, globals);
    // Loading reads on from the current position, so the blocks are taken in the order they were
    // saved.
    ASSERT_TRUE(back.chanOpts.Load(stream, 1));
    ASSERT_TRUE(back.chanPars.Load(stream, 1));
    // Ending exactly at the buffer's size shows that the name's chunk was consumed as well.
    EXPECT_EQ(stream.Tell(), buffer.GetSize());
    EXPECT_EQ(back.chanOpts.GetPar(kOptDmpr), 1);
    EXPECT_EQ(back.chanPars.GetPar(kChPan), 10);
    EXPECT_STREQ(back.chanPars.name, "Harmonics");
}

// As stored by older writers: "CPAR" with nothing for the name after it. The chunk that
// follows is read as the name's and is lost to whoever reads next.
TEST_F(ArticulationFixture, AStreamWithoutTheNameLosesTheChunkAfterTheParameters)
{
    StreamBuffer buffer;
    MemoryStream stream(buffer);
    art.SetPar(kChVolume, 64);
    {
        // The chunk is written by hand through the base class's save, because chanPars.Save would
        // add the name after it.
        OutputChunk chunk(stream);
        chunk.OpenChunk("CPAR");
        art.chanPars.Parameters::save(stream);
        chunk.CloseChunk();
    }
    ASSERT_TRUE(art.chanOpts.Save(stream));
    stream.Seek(0, 0);
    _Articulation back(0, globals);
    // A name set beforehand makes the empty one at the end proof that the load replaced it.
    back.chanPars.name = "before";
    back.chanOpts.SetPar(kOptHuman, 0);
    ASSERT_TRUE(back.chanPars.Load(stream, 1));
    EXPECT_EQ(back.chanPars.GetPar(kChVolume), 64);
    EXPECT_STREQ(back.chanPars.name, "");
    EXPECT_EQ(stream.Tell(), buffer.GetSize()) << "the options chunk went with it";
}
