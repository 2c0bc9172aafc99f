/*
 * Drives a Channel inside a complete sampler that plays a fake bank. Notes enter either directly
 * through StartOscillator() or as MIDI messages through the rig, and the tests then look at the
 * voices and note groups they leave. Released groups disappear only as audio is rendered, so tests
 * that wait for an end render blocks first. Program changes are made inside a
 * Sampler::StructureChange scope, and a ringing note keeps the samples of the program it started
 * with.
 */
#include "EngineKit.h"

#include "base/ChunkData.h"
#include "sampler/Oscillator.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zorvanta;
using kvtest::FakeEngineBank;
using kvtest::FakeProgram;
using kvtest::FakeRegion;
using kvtest::SamplerRig;

namespace {

// Program 0: one region of keys 0..255 with `layers` layers; program 1: one layer.
FakeEngineBank LayeredBank(int layers)
{
    FakeEngineBank bank;
    FakeProgram p0;
    FakeRegion region;
    // Reaches up to 255 so that a note with sample key 255 does find a region; its silence then
    // comes from the key's special meaning and not from a gap in the bank.
    region.highKey = 255;
    for (int i = 0; i < layers; ++i)
        region.layers.push_back(kvtest::WaveLayer(bank, kvtest::ConstantWave(20000, 0.1 * (i + 1))));
    p0.regions.push_back(region);
    bank.programs.push_back(p0);
    FakeProgram p1;
    p1.number = 1;
    p1.name = "Second";
    FakeRegion one;
    one.layers.push_back(kvtest::WaveLayer(bank, kvtest::ConstantWave(20000, 0.3)));
    p1.regions.push_back(one);
    bank.programs.push_back(p1);
    return bank;
}

ExtNote Note(int key, int velocity = 100)
{
    // Key and sample key are equal here because direct calls skip the MIDI path, where a shift or
    // a layout can set them apart.
    ExtNote n;
    n.key = key;
    n.sampleKey = key;
    n.velocity = velocity;
    return n;
}

// A key that the table of play layout 10 (layout kind 0) does not play.
int SilentKeyOfLayout10()
{
    for (int k = 0; k < 128; ++k)
        if (xLat12SxPo[k] == config::kSilentKey)
            return k;
    // No silent key found; the caller asserts against this before using the result.
    return -1;
}

} // namespace

TEST(Channel, ANoteTakesOneVoicePerLayerWhileThePoolLastsAndStealsNone)
{
    SamplerRig rig(LayeredBank(4), /*voices*/ 2);
    Channel* ch = rig.sampler->GetChannel(0);
    ASSERT_NE(ch->Storage(), nullptr);
    // The note has four layers but the pool only two voices, so it starts with the two it can get
    // instead of failing. They count as one group.
    EXPECT_EQ(ch->StartOscillator(Note(60)), 2);
    EXPECT_EQ(ch->SoundingOscillators(), 2);
    EXPECT_EQ(ch->Groups(), 1);
    // Nothing left: the next note plays nothing and the first keeps its voices.
    EXPECT_EQ(ch->StartOscillator(Note(62)), 0);
    EXPECT_EQ(ch->SoundingOscillators(), 2);
}

TEST(Channel, SampleKey255PlaysNothingEvenWhereARegionReachesIt)
{
    SamplerRig rig(LayeredBank(1));
    Channel* ch = rig.sampler->GetChannel(0);
    ExtNote silent = Note(60);
    silent.sampleKey = 255;
    EXPECT_EQ(ch->StartOscillator(silent), 0);

    // Through MIDI: a key the play layout's table marks as not played.
    const int key = SilentKeyOfLayout10();
    ASSERT_GE(key, 0);
    ch->SetLayout(10);
    rig.Send(0x90, key, 100);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
    EXPECT_EQ(ch->SoundingOscillators(), 0);
}

TEST(Channel, TheSustainRestrikeAndTheNoteOffFindTheKeyAsReceivedUnderAShift)
{
    SamplerRig rig(LayeredBank(1));
    Channel* ch = rig.sampler->GetChannel(0);
    ch->SetParameter(kChShifting, 3); // sample key = key + 3
    rig.Send(0xB0, 64, 127);
    rig.Send(0x90, 60, 100);
    ASSERT_EQ(ch->Groups(), 1);
    // The group remembers the received key 60, not the sample key 63. Note offs and restrikes also
    // carry 60, so a search by sample key would miss the group.
    EXPECT_EQ(ch->FirstGroup()->Key(), 60);
    rig.Send(0x90, 60, 100);
    // The stopped group stays in the list while its release is still to be rendered, hence two
    // groups for one key.
    ASSERT_EQ(ch->Groups(), 2);
    EXPECT_FALSE(ch->FirstGroup()->IsHeld()); // the earlier strike was stopped
    EXPECT_TRUE(ch->FirstGroup()->next->IsHeld());

    // The pedal goes up first, since a note off under a held pedal would leave the note sounding.
    rig.Send(0xB0, 64, 0);
    rig.Send(0x80, 60, 0);
    EXPECT_FALSE(ch->FirstGroup()->next->IsHeld());
    // 20 blocks of 256 are 5120 frames, enough for both releases to run out and their groups to be
    // removed.
    for (int i = 0; i < 20; ++i)
        rig.RenderLeft(256);
    EXPECT_EQ(ch->Groups(), 0);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
}

TEST(Channel, ControllersThatAnOptionSwitchesOffChangeOnlyWhatTheyShould)
{
    SamplerRig rig(LayeredBank(1));
    Channel* ch = rig.sampler->GetChannel(0);
    ChannelControls& c = ch->Articulation().controls;

    ch->SetOption(kOptPBend, false);
    ControlItem bend;
    bend.status = 0xE0;
    // The two data bytes form a 14-bit value centred on 8192: 0x60 * 128 + 0 = 12288, which is
    // 4096 above the centre.
    bend.data1 = 0;
    bend.data2 = 0x60; // +4096
    // With the option off the raw bend is still recorded but the scaled one, which follows the
    // bend range, stays at 0.
    EXPECT_EQ(ch->SendController(bend), 0);
    EXPECT_EQ(c.rawPitchBend.load(), 4096);
    EXPECT_EQ(c.scaledPitchBend.load(), 0);
    ch->SetOption(kOptPBend, true);
    EXPECT_EQ(ch->SendController(bend), 1);
    EXPECT_EQ(c.scaledPitchBend.load(), 4096 * rig.sampler->Globals().Work().pitchBendRange.load() / 128);
    // With a bend range of 0 the check above would hold trivially, so this rules that out.
    EXPECT_NE(c.scaledPitchBend.load(), 0);

    ControlItem volume;
    volume.status = 0xB0;
    volume.data1 = 7;
    volume.data2 = 20;
    ch->SetOption(kOptMidVol, false);
    EXPECT_EQ(ch->SendController(volume), 0);
    EXPECT_EQ(ch->Articulation().chanPars.GetPar(kChVolume), 100);
    ch->SetOption(kOptMidVol, true);
    EXPECT_EQ(ch->SendController(volume), 1);
    EXPECT_EQ(ch->Articulation().chanPars.GetPar(kChVolume), 20);

    EXPECT_EQ(ch->CloneOscillators(3, 0), 0); // Repmp is off
}

TEST(Channel, AFailingProgramChangeKeepsTheStorageAndProgramItHad)
{
    SamplerRig rig(LayeredBank(1));
    Channel* ch = rig.sampler->GetChannel(0);
    ISamplerStorage* before = ch->Storage();
    const BankItem bank = ch->Bank();
    {
        Sampler::StructureChange change(*rig.sampler);
        // The bank has programs 0 and 1 only, so selecting 7 fails. Storage, program and bank must
        // then all be as before, not partly switched.
        EXPECT_EQ(ch->SelectPreset(bank, 7, 0), 0);
    }
    EXPECT_EQ(ch->Storage(), before);
    EXPECT_EQ(ch->Program(), 0);
    EXPECT_EQ(ch->Bank(), bank);
}

TEST(Channel, SwitchingProgramsWhileANoteRingsKeepsTheOldSamplesUntilTheNoteEnds)
{
    SamplerRig rig(LayeredBank(1));
    Channel* ch = rig.sampler->GetChannel(0);
    // A plain pointer that holds no reference. It may be followed only while the ringing note
    // keeps the storage alive, so not after the note's release has been rendered.
    auto* old = static_cast<kvtest::FakeEngineStorage*>(ch->Storage());
    rig.Send(0x90, 60, 127);
    rig.RenderLeft(256);
    {
        Sampler::StructureChange change(*rig.sampler);
        EXPECT_EQ(ch->SelectPreset(ch->Bank(), 1, 0), 1);
    }
    EXPECT_NE(ch->Storage(), old);
    EXPECT_EQ(ch->Program(), 1);
    // The ringing note holds the old storage alone now and goes on sounding.
    EXPECT_EQ(old->refs.load(), 1);
    EXPECT_GT(kvtest::Peak(rig.RenderLeft(256)), 0.01);
    rig.Send(0x80, 60, 0);
    for (int i = 0; i < 20; ++i)
        rig.RenderLeft(256);
    // Its last reference went on the audio thread, which hands it over instead of
    // destroying it.
    EXPECT_EQ(kvtest::FakeEngineStorage::Reaped(), 1);
    kvtest::FakeEngineStorage::Reap();
}

TEST(Channel, ProgramDataSetsTheDetuneAndLayoutKind)
{
    FakeEngineBank bank = LayeredBank(1);
    StreamBuffer buffer;
    {
        OutputChunkData w(&buffer);
        // The program data is a PRDT list nested in an outer LPRD list. Each CreateList() needs
        // its own Close(), inner list first.
        w.CreateList(ChunkId("LPRD"), ChunkId("ZVDF"));
        w.CreateList(ChunkId("PRDT"));
        // Stored as the unsigned pattern 0xFFFFFFF4, so the reader has to take it as signed to get
        // -12 back.
        w.PutItem(ChunkId("PIDT"), static_cast<std::uint32_t>(-12));
        w.PutItem(ChunkId("PILO"), 2u);
        w.Close();
        w.Close();
    }
    bank.programs[0].params.assign(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
    SamplerRig rig(std::move(bank));
    Channel* ch = rig.sampler->GetChannel(0);
    EXPECT_EQ(ch->Articulation().controls.programDetune.load(), -12);
    EXPECT_EQ(ch->Layout().LayoutKind(), 2);

    FifoList<ProgItem> programs;
    EXPECT_EQ(ch->GetProgramInfo(&programs), 0);
    ASSERT_EQ(programs.Count(), 2u);
    EXPECT_EQ(programs.Head()->number, 0);
    EXPECT_STREQ(programs.Tail()->name, "Second");
}

TEST(Channel, ANewChannelListensToItsMidiChannelByFours)
{
    // Without a selected program, Program() is -1. Integer division puts four neighbouring
    // channels on one MIDI channel: 3 gives 0, 4 gives 1, 33 gives 8 and 63 gives 15.
    SamplerRig rig(LayeredBank(1), 8, 256, /*select*/ false);
    for (int n : {0, 3, 4, 33, 63})
        EXPECT_EQ(rig.sampler->GetChannel(n)->MidiChannel(), n / 4) << n;
    EXPECT_EQ(rig.sampler->GetChannel(5)->CloneDelay(), 64);
    EXPECT_EQ(rig.sampler->GetChannel(5)->Program(), -1);
}
