/*
 * Checks that the sampler's block processing and its controller-driven parameter changes neither
 * allocate nor free memory on the audio thread. Each test finishes its setup first, resets the
 * counters, and then runs the measured work while an AudioThreadScope is alive. The counters are
 * read after that scope has closed, so the expectations themselves run outside the measured
 * section.
 */
#include "AllocCounter.h"

#include "base/RealTime.h"
#include "sampler/EqFilter.h"
#include "sampler/Globals.h"
#include "sampler/Mixer.h"
#include "sampler/WahWah.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Zorvanta;

// Everything is built on the control thread; the blocks then run as the sampler runs a
// bus: oscillators into channels, channels into buses, equalisers, wah, host.
TEST(SamplerAudioPath, BusProcessingAllocatesNothing)
{
    constexpr int kFrames = 512;
    Mixer mixer(0, kFrames);
    ASSERT_TRUE(mixer.SetBusCount(config::kMaxBuses));
    mixer.SetEffectSettings(Mixer::kAllBuses, EffectSettings{.outputGain = 1.0f,
                                                             .tremoloDepth = 64,
                                                             .tremoloIncrement = Lfo::IncrementFor(5.0),
                                                             .chorusLevel = 100,
                                                             .chorusDelay = 600,
                                                             .chorusDepth1 = 50,
                                                             .chorusIncrement1 = Lfo::IncrementFor(0.4)});
    EqFilter lowBand[config::kMaxBuses], highBand[config::kMaxBuses], channelEq, voiceEq;
    WahWah wah[config::kMaxBuses];
    for (int b = 0; b < config::kMaxBuses; ++b) {
        lowBand[b].Init(44100, 2, EqFilter::kLowShelf);
        highBand[b].Init(44100, 2, EqFilter::kHighShelf);
        wah[b].Init(44100, 290.0f, 2.4f);
        wah[b].SetOn(true);
        // The bus index doubles as the mode number, so the wahs run in different modes within one
        // block.
        wah[b].SetMode(b);
    }
    channelEq.Init(44100, 2, EqFilter::kPeaking);
    voiceEq.Init(44100, 1, EqFilter::kHighShelf);
    EQFPARAM rec;
    rec.Init();
    std::vector<float> hostL(kFrames), hostR(kFrames);
    // Slots 2b and 2b + 1 are the left and right outputs of bus b; all pairs point at the same two
    // vectors.
    std::vector<void*> outs(2 * config::kMaxBuses);
    for (int b = 0; b < config::kMaxBuses; ++b)
        outs[2 * b] = hostL.data(), outs[2 * b + 1] = hostR.data();

    kvtest::ResetAudioThreadAllocations();
    {
        AudioThreadScope audio;
        for (int block = 0; block < 50; ++block) {
            const int frames = mixer.BeginBlock(kFrames);
            for (int ch = 0; ch < 8; ++ch) {
                mixer.WipeChannelBuffer();
                mixer.WipeOscBuffer();
                for (int i = 0; i < frames; ++i)
                    mixer.OscBuffer()[i] = std::sin(0.01f * static_cast<float>(i + ch));
                // Cycles from 1.0 to 1.4 over five blocks, so each block brings a gain that
                // differs from the last one.
                voiceEq.SetGain(1.0f + 0.1f * static_cast<float>(block % 5));
                voiceEq.Flown(mixer.OscBuffer(), frames);
                // The last two arguments add up to frames, which keeps the range inside the block:
                // with 512 frames, channel 7 passes 28 and 484.
                mixer.MixOsc2Channel(1, 16 * ch, 4 * ch, frames - 4 * ch);
                // Runs from 500 for channel 0 to 1200 for channel 7, so the shared equaliser gets
                // a changed record on every pass.
                rec.SetDouble(EQFPARAM::kFrequency, 500.0 + 100.0 * ch);
                channelEq.SetParams(&rec, 63);
                channelEq.Flown(mixer.ChannelBuffer(), frames);
                mixer.InitMixChan2Global(ch, 64, 0.5);
                mixer.MixChan2Global(ch, frames);
            }
            // Queued before wah[0] processes this block; block stays below 50, so it fits a 7-bit
            // data byte.
            wah[0].QueueController(ControlItem{.status = 0xB0, .data1 = 95, .data2 = static_cast<std::uint8_t>(block), .frame = 128});
            for (int b = 0; b < config::kMaxBuses; ++b)
                mixer.JustZero2Host(outs.data(), b);
            // Kept apart from the loop above because the buses share their host vectors: clearing
            // for bus 1 after mixing bus 0 would lose the output of bus 0.
            for (int b = 0; b < config::kMaxBuses; ++b) {
                lowBand[b].Flown(mixer.BusBuffer(b), frames);
                highBand[b].Flown(mixer.BusBuffer(b), frames);
                wah[b].mmx_flow(mixer.BusBuffer(b), frames);
                mixer.MixGlobal2Host(outs.data(), b);
            }
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_TRUE(std::isfinite(hostL[100]) && std::isfinite(hostR[100]));
}

// The controllers that the sampler maps to parameters (attack time and state, damping
// decay and state, wah mode and state) store, apply and notify on the audio thread.
TEST(SamplerAudioPath, ControllerParameterChangesAllocateNothing)
{
    _Globals globals(0, 1);
    globals.SetUpOutputBuses();
    globals.Par2Smpl();
    globals.Stat2Smpl();
    kvtest::ResetAudioThreadAllocations();
    {
        AudioThreadScope audio;
        for (int v = 0; v < 128; ++v) {
            globals.SetSmplState(kRowAtckTime, v != 0);
            // Integer steps from 300 to 2000; v = 64 gives 300 + 856 = 1156.
            globals.SetSmplPar(kRowAtckTime, 300 + v * 1700 / 127);
            globals.SetSmplState(kRowDampDcy, v & 1);
            globals.SetSmplPar(kRowDampDcy, 16 + 24 * v / 127);
            // Yields modes 0 to 3, each held for 32 values, while the state below flips every two.
            globals.SetSmplPar(kRowWahMode, v / 32);
            globals.SetSmplState(kRowWahMode, v & 2);
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    // The loop makes 768 setter calls on three rows, yet 3 deliveries are expected: repeated
    // changes to a row merge while they wait.
    EXPECT_EQ(globals.parChanged.DeliverPending(), 3);
}
