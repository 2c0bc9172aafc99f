/*
 * Sends raw MIDI messages to a whole sampler rig and checks what they leave behind in channels,
 * oscillators and parameters. The low four bits of the status byte are the MIDI channel counted
 * from 0, while a channel's input setting counts from 1, with 0 for none. Tests build their own
 * rigs, so no controller or held note carries over from one to the next.
 */
#include "EngineKit.h"

#include "sampler/Oscillator.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zorvanta;
using kvtest::SamplerRig;

namespace {

kvtest::FakeEngineBank Bank()
{
    return kvtest::ToneBank(kvtest::ConstantWave(30000, 0.25));
}

} // namespace

TEST(SamplerMidiInput, FrameOffsetsAreRoundedDownToFourAndHeldInsideTheBlock)
{
    struct Case {
        int delta;
        int frame;
    };
    // Block of 256 frames: the last usable offset is 252.
    const Case cases[] = {{7, 4}, {3, 0}, {0, 0}, {-20, 0}, {-1, 0}, {255, 252}, {100000, 252}};
    for (const Case& c : cases) {
        // A new rig for each case makes the first group the note just sent, with nothing left from
        // the case before.
        SamplerRig rig(Bank());
        rig.Send(0x90, 60, 100, c.delta);
        const Oscillator* osc = rig.sampler->GetChannel(0)->FirstGroup();
        ASSERT_NE(osc, nullptr) << c.delta;
        EXPECT_EQ(osc->StartDelay(), c.frame) << c.delta;
        rig.RenderLeft(256);
    }
}

TEST(SamplerMidiInput, AllNotesOffOnAnyMidiChannelSilencesEveryChannel)
{
    for (int controller : {120, 123}) {
        SamplerRig rig(Bank());
        rig.Send(0x90, 60, 100);
        rig.Send(0x90, 64, 100);
        rig.Send(0xB4, controller, 0); // MIDI channel 5: no channel of ours listens there
        for (const Oscillator* g = rig.sampler->GetChannel(0)->FirstGroup(); g; g = g->next)
            EXPECT_FALSE(g->IsHeld()) << controller;
        // The messages only end the hold; twenty blocks, 5120 frames, give the releases time to
        // run out before the voices are counted.
        for (int i = 0; i < 20; ++i)
            rig.RenderLeft(256);
        EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
    }
}

TEST(SamplerMidiInput, AChannelWithItsFlagsSetTakesNoNewNotesButStillStopsItsOwn)
{
    SamplerRig rig(Bank());
    rig.Send(0x90, 60, 100);
    rig.sampler->Globals().SetChannelFlags(0, kChannelGroupOff, true);
    rig.Send(0x90, 62, 100);
    EXPECT_EQ(rig.sampler->GetChannel(0)->Groups(), 1);
    // A note-on of velocity 0 is a note-off, also here.
    rig.Send(0x90, 60, 0);
    EXPECT_FALSE(rig.sampler->GetChannel(0)->FirstGroup()->IsHeld());
}

TEST(SamplerMidiInput, AChannelSwitchedToNoMidiChannelHearsNothing)
{
    SamplerRig rig(Bank());
    rig.sampler->GetChannel(0)->SetParameter(kChInChnl, 0);
    for (int c = 0; c < 16; ++c)
        rig.Send(0x90 | c, 60, 100);
    rig.Send(0xE0, 0, 0x50);
    rig.Send(0xB0, 64, 127);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
    EXPECT_EQ(rig.sampler->GetChannel(0)->Articulation().controls.sustain.load(), 0);

    // The very next message after a change already reaches the channel.
    rig.sampler->GetChannel(0)->SetParameter(kChInChnl, 3);
    // Input 3 listens to status 0x92, because 0x90 is MIDI channel 1.
    rig.Send(0x92, 60, 100);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 1);
}

TEST(SamplerMidiInput, ControllersSetTheirSamplerParametersThroughTheValueMaps)
{
    SamplerRig rig(Bank());
    const SamplerPars& p = rig.sampler->Globals().smplPars;
    struct Case {
        int controller, value, row, want;
    };
    // Controller 89 spreads 0 to 127 over 300 to 2000 and drops the fraction: 64 gives 300 + 64 *
    // 1700 / 127, about 1156.69, which becomes 1156.
    const Case cases[]
        = {{89, 0, kRowAtckTime, 300}, {89, 64, kRowAtckTime, 1156}, {89, 127, kRowAtckTime, 2000},
            {92, 64, kRowDampDcy, 28}, {92, 127, kRowDampDcy, 40}, {93, 95, kRowWahMode, 2}};
    for (const Case& c : cases) {
        rig.Send(0xB0, c.controller, c.value);
        EXPECT_EQ(p.GetPar(c.row), c.want) << c.controller << " " << c.value;
    }
    rig.Send(0xB0, 88, 1);
    EXPECT_TRUE(p.GetState(kRowAtckTime));
    rig.Send(0xB0, 88, 0);
    EXPECT_FALSE(p.GetState(kRowAtckTime));
    rig.Send(0xB0, 94, 1);
    EXPECT_TRUE(rig.sampler->Globals().buses[0].wah.IsOn());
}

TEST(SamplerMidiInput, ParameterChangesFromMidiAreDeliveredOnTheNextControlCall)
{
    SamplerRig rig(Bank());
    Ref<kvtest::IdRecorder> rec(new kvtest::IdRecorder);
    rig.sampler->AddParChangedDelegate(rec);
    rig.Send(0xB0, 89, 64);
    // The message itself must not reach the delegate; the change waits until a control call, here
    // SetParCapture, passes it on.
    EXPECT_TRUE(rec->ids.empty());
    rig.sampler->SetParCapture(0, true);
    EXPECT_EQ(rec->ids, (std::vector<int> {SamplerPars::NumberOf(kRowAtckTime)}));
    rig.sampler->RemoveParChangedDelegate(rec);
}

TEST(SamplerMidiInput, TransposeCloneDelayAndResetOfAllControllers)
{
    SamplerRig rig(Bank());
    Channel* ch = rig.sampler->GetChannel(0);
    rig.Send(0xB0, 90, 66);
    rig.Send(0xB0, 86, 20);
    rig.Send(0xB0, 96, 70);
    rig.Send(0xB0, 64, 127);
    rig.Send(0xE0, 0, 0x70);
    // Transpose and start offset are centred on 64, so 66 means 2 and 70 means 6. The start offset
    // also reaches channel 40, not just the channel that played the notes.
    EXPECT_EQ(ch->Articulation().controls.transpose.load(), 2);
    EXPECT_EQ(ch->CloneDelay(), 20);
    EXPECT_EQ(rig.sampler->GetChannel(40)->Articulation().controls.startOffsetShift.load(), 6);
    EXPECT_NE(ch->Articulation().controls.rawPitchBend.load(), 0);

    // Sent on MIDI channel 4, yet it resets values that were set through MIDI channel 1.
    rig.Send(0xB3, 121, 0);
    EXPECT_EQ(ch->Articulation().controls.transpose.load(), 0);
    EXPECT_EQ(ch->Articulation().controls.sustain.load(), 0);
    EXPECT_EQ(ch->Articulation().controls.rawPitchBend.load(), 0);
    EXPECT_EQ(ch->Articulation().controls.startOffsetShift.load(), 0);
}
