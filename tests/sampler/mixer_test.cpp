/*
 * Follows sound through the mixer: an oscillator buffer is panned into the channel buffer, the
 * channel is mixed into a bus, and the bus passes its effect unit on the way to the host's
 * buffers. BeginBlock opens each block, fixes its frame count and forgets which buses were in use,
 * so it comes before any mixing. Effect settings are handed over separately and show in the block
 * played afterwards. Several tests run two mixers side by side, one on a shortcut and one on the
 * longer path, and demand equal output.
 */
#include "sampler/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Zorvanta;

namespace {

// A mixer with separate host buffers, one block of `frames` begun.
struct MixerFixture : ::testing::Test {
    static constexpr int kFrames = 256;
    // The first argument picks the host layout: 0 for one buffer per side, 1 for a single buffer
    // with left and right interleaved.
    Mixer mixer{0, kFrames};

    void FillChannel(float left, float right)
    {
        float* ch = mixer.ChannelBuffer();
        for (int i = 0; i < kFrames; ++i)
            ch[2 * i] = left, ch[2 * i + 1] = right;
    }
    // The right side gets the negated signal, so swapped or merged sides cannot pass unnoticed.
    void FillBus(int bus, float (*signal)(int))
    {
        float* b = mixer.BusBuffer(bus);
        for (int i = 0; i < kFrames; ++i)
            b[2 * i] = signal(i), b[2 * i + 1] = -signal(i);
    }
    // Runs bus `bus` into fresh separate float host buffers.
    void ToHost(int bus, std::vector<float>& left, std::vector<float>& right)
    {
        // Both vectors get kFrames zeros even if a shorter block was begun; frames past that block
        // then simply read as 0.
        left.assign(kFrames, 0.0f);
        right.assign(kFrames, 0.0f);
        // Each bus has its own pair of host pointers, at 2 * bus and 2 * bus + 1. The pairs of the
        // other buses stay null, as only this bus is sent.
        void* outs[2 * config::kMaxBuses] = {};
        outs[2 * bus] = left.data();
        outs[2 * bus + 1] = right.data();
        mixer.CpyGlobal2Host(outs, bus);
    }
};

// Climbs from -0.1 to 0.099 in 200 frames and starts again, so neighbouring frames differ and a
// misplaced frame shows.
float Ramp(int i) { return 0.001f * static_cast<float>(i % 200) - 0.1f; }

} // namespace

TEST(MixerPan, GainsFollowTheQuarterSineLawWithALouderCentre)
{
    struct Case {
        int pan;
        float left, right;
    };
    // Pan p turns through p/127 of a quarter circle: 63 gives about 44.6 degrees, with cosine
    // 0.7115 for the left and sine 0.7027 for the right. The centre 64 leaves this curve and uses
    // pi/4, about 0.785, on both sides.
    const Case cases[] = {{0, 1.0f, 0.0f}, {63, 0.7114661f, 0.7027203f}, {64, 0.78539818f, 0.78539818f}, {127, 0.0f, 1.0f}};
    Mixer mixer(0, 64);
    mixer.BeginBlock(64);
    for (const Case& c : cases) {
        std::fill_n(mixer.OscBuffer(), 64, 1.0f);
        mixer.WipeChannelBuffer();
        // Offset 3 and count 8 touch frames 3 to 10, so frames 2 and 11 are the neighbours that
        // must stay silent.
        mixer.MixOsc2Channel(1, c.pan, 3, 8);
        const float* ch = mixer.ChannelBuffer();
        EXPECT_EQ(ch[2 * 2], 0.0f) << "frames before the offset stay untouched";
        EXPECT_NEAR(ch[2 * 3], c.left, 1e-6f) << "pan " << c.pan;
        EXPECT_NEAR(ch[2 * 3 + 1], c.right, 1e-6f) << "pan " << c.pan;
        EXPECT_EQ(ch[2 * 11], 0.0f) << "frames after the count stay untouched";
    }
}

TEST(MixerPan, StereoOscillatorsKeepTheirSidesAndAdd)
{
    Mixer mixer(0, 16);
    mixer.BeginBlock(16);
    mixer.WipeChannelBuffer();
    float* osc = mixer.OscBuffer();
    for (int i = 0; i < 16; ++i)
        osc[2 * i] = 1.0f, osc[2 * i + 1] = 2.0f;
    // Pan 0 lets only the left side through and pan 127 only the right, so the two passes add up
    // to the original pair. If the second pass replaced the channel, the left 1 would be lost.
    mixer.MixOsc2Channel(2, 0, 0, 16);
    mixer.MixOsc2Channel(2, 127, 0, 16);
    EXPECT_FLOAT_EQ(mixer.ChannelBuffer()[0], 1.0f);
    EXPECT_FLOAT_EQ(mixer.ChannelBuffer()[1], 2.0f);
}

TEST(MixerBuffers, AreSizedForTheBlockAndWipedForTheFramesAsked)
{
    Mixer mixer(0, 1024);
    // 1024 frames of two floats are 8192 bytes, and 32 more are kept. Wiping counts in units of 16
    // bytes: 514 cover the whole buffer before the first block, 512 cover 1024 frames, and a
    // single frame of 8 bytes still takes one unit.
    EXPECT_EQ(config::MixerBufferBytes(1024), 8224);
    EXPECT_EQ(mixer.WipeUnits(), 514);
    EXPECT_EQ(mixer.BeginBlock(1024), 1024);
    EXPECT_EQ(mixer.WipeUnits(), 512);
    mixer.BeginBlock(1);
    EXPECT_EQ(mixer.WipeUnits(), 1);
    EXPECT_EQ(mixer.BeginBlock(5000), 1024) << "never more than the block size";
    EXPECT_NE(mixer.BusBuffer(0), nullptr);
    // A bus has no buffer until SetBusCount asks for it, so callers must raise the count before
    // they use a higher bus.
    EXPECT_EQ(mixer.BusBuffer(1), nullptr);
    ASSERT_TRUE(mixer.SetBusCount(4));
    EXPECT_NE(mixer.BusBuffer(3), nullptr);
    EXPECT_FALSE(mixer.SetBusCount(5));
}

TEST_F(MixerFixture, FirstChannelOnABusReplacesItsContentsAndLaterOnesAdd)
{
    mixer.BeginBlock(kFrames);
    // The 99s stand for leftovers of an earlier block; the first channel mixed must overwrite
    // them, not add to them.
    std::fill_n(mixer.BusBuffer(0), 2 * kFrames, 99.0f);
    FillChannel(1.0f, 0.5f);
    mixer.InitMixChan2Global(0, 0, 2.0);
    mixer.MixChan2Global(0, kFrames);
    EXPECT_EQ(mixer.ActiveBusMask(), 1u);
    EXPECT_FLOAT_EQ(mixer.BusBuffer(0)[0], 2.0f);
    EXPECT_FLOAT_EQ(mixer.BusBuffer(0)[1], 0.0f);
    // Pan 127 adds nothing on the left, which keeps its 2, and brings the channel's 0.5 to the
    // right at gain 1.
    mixer.InitMixChan2Global(0, 127, 1.0);
    mixer.MixChan2Global(0, kFrames);
    EXPECT_FLOAT_EQ(mixer.BusBuffer(0)[2 * (kFrames - 1)], 2.0f);
    EXPECT_FLOAT_EQ(mixer.BusBuffer(0)[2 * (kFrames - 1) + 1], 0.5f);

    mixer.BeginBlock(kFrames);
    EXPECT_EQ(mixer.ActiveBusMask(), 0u);
    // Without the fresh start this mix would add to the left value 2 still in the buffer and give
    // 3.
    mixer.InitMixChan2Global(0, 0, 1.0);
    mixer.MixChan2Global(0, kFrames);
    EXPECT_FLOAT_EQ(mixer.BusBuffer(0)[0], 1.0f) << "a new block starts the bus afresh";
}

TEST(MixerChannel, AMixThatWipesMixesTheSameAndLeavesTheNextChannelSilence)
{
    // Block frames the channel mixes, what happens before the next block, and its frames;
    // every case on both kernel sets, frame counts off the wide loop's four.
    struct Case {
        const char* what;
        int frames, taken, later;
    };
    const Case cases[] = {
        {"the same block again", 256, 0, 256},
        {"a shorter block", 203, 0, 97},
        {"a longer block: frames the mix never read", 97, 0, 256},
        {"an odd block: its wipe reaches one frame on", 203, 0, 203},
        {"the buffer taken and written after the mix", 256, 1, 256},
    };
    constexpr int kSize = 256;
    for (const KernelSet set : {KernelSet::kSse2, BestKernelSet()}) {
        for (const Case& c : cases) {
            // Both mixers get the same input and differ only in the last argument of
            // MixChan2Global, which makes the first one wipe the channel buffer while it mixes.
            Mixer wiping(0, kSize), plain(0, kSize);
            for (Mixer* m : {&wiping, &plain}) {
                m->UseKernels(set);
                m->BeginBlock(c.frames);
                m->WipeChannelBufferIfUsed();
                float* ch = m->ChannelBuffer();
                // The values are at least 0.4, so a float that the wipe missed cannot be taken for
                // silence.
                for (int i = 0; i < 2 * kSize + 4; ++i)
                    ch[i] = Ramp(i) + 0.5f; // past the block too, as a careless writer might
                m->InitMixChan2Global(0, 40, 0.9);
                m->MixChan2Global(0, c.frames, m == &wiping);
            }
            ASSERT_TRUE(std::equal(wiping.BusBuffer(0), wiping.BusBuffer(0) + 2 * c.frames, plain.BusBuffer(0)))
                << c.what << ": the wipe changes nothing the bus gets";
            // Asking for the buffer again after the mix may mean new contents, so the next
            // WipeChannelBufferIfUsed must not rely on the wipe already done. This write would
            // otherwise sound in the next block.
            if (c.taken)
                wiping.ChannelBuffer()[2 * c.frames - 1] = 7.0f;
            wiping.BeginBlock(c.later);
            wiping.WipeChannelBufferIfUsed();
            const float* ch = wiping.ChannelBuffer();
            // A unit is four floats, or two frames. An odd block of 203 frames takes 102 units, so
            // the check reaches frame 204, one past the block.
            for (int i = 0; i < 4 * wiping.WipeUnits(); ++i)
                ASSERT_EQ(ch[i], 0.0f) << c.what << ", float " << i;
        }
    }
}

TEST_F(MixerFixture, WithOneBusEveryDestinationLandsInBusZero)
{
    mixer.BeginBlock(kFrames);
    FillChannel(1.0f, 1.0f);
    // Bus 2 does not exist while the count is 1, so the channel goes to bus 0. Float 7 is the
    // right side of frame 3, with the gain of the pan centre.
    mixer.InitMixChan2Global(2, 64, 1.0);
    mixer.MixChan2Global(2, kFrames);
    EXPECT_EQ(mixer.ActiveBusMask(), 1u);
    EXPECT_FLOAT_EQ(mixer.BusBuffer(0)[7], kMidiSinCosSin45);
}

TEST_F(MixerFixture, ZeroingCoversEachLayoutAndSampleWidth)
{
    Mixer interleaved(1, kFrames);
    // With double precision the same frame count covers twice the bytes; a wipe measured in floats
    // would clear only 256 of the 512 doubles. The element after the block must keep its 7.
    interleaved.SetDoublePrecision(true);
    interleaved.BeginBlock(kFrames);
    std::vector<double> doubles(2 * kFrames + 10, 7.0);
    void* outs[8] = {doubles.data()};
    interleaved.JustZero2Host(outs, 0);
    EXPECT_TRUE(std::all_of(doubles.begin(), doubles.begin() + 2 * kFrames, [](double v) { return v == 0.0; }));
    EXPECT_EQ(doubles[2 * kFrames], 7.0);

    mixer.BeginBlock(kFrames);
    std::vector<float> left(kFrames + 4, 7.0f), right(kFrames + 4, 7.0f);
    void* separate[8] = {nullptr, nullptr, left.data(), right.data()};
    mixer.JustZero2Host(separate, 5); // bus 5 is bus 1 at the host
    EXPECT_EQ(left[kFrames - 1], 0.0f);
    EXPECT_EQ(right[0], 0.0f);
    EXPECT_EQ(left[kFrames], 7.0f);
}

TEST_F(MixerFixture, HostKernelsWriteAddAndWidenThroughTheOutputGain)
{
    ASSERT_TRUE(mixer.SetBusCount(1));
    mixer.SetEffectSettings(0, EffectSettings{.outputGain = 0.5f});
    mixer.BeginBlock(kFrames);
    FillBus(0, Ramp);
    std::vector<float> left, right;
    ToHost(0, left, right);
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_FLOAT_EQ(left[i], 0.5f * Ramp(i));
        ASSERT_FLOAT_EQ(right[i], -0.5f * Ramp(i));
    }
    void* outs[2] = {left.data(), right.data()};
    // Adds to what the host already holds: 0.5 from the copy and 0.5 from this call give the full
    // ramp.
    mixer.MixGlobal2Host(outs, 0);
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_FLOAT_EQ(left[i], Ramp(i));
        ASSERT_FLOAT_EQ(right[i], -Ramp(i));
    }

    Mixer interleaved(1, kFrames);
    interleaved.SetEffectSettings(Mixer::kAllBuses, EffectSettings{.outputGain = 1.0f});
    interleaved.BeginBlock(kFrames);
    std::fill_n(interleaved.BusBuffer(0), 2 * kFrames, 0.25f);
    std::vector<double> doubles(2 * kFrames, 0.0);
    void* one[2] = {doubles.data()};
    interleaved.CpyGlobal2Host64(one, 0);
    EXPECT_EQ(doubles[2 * kFrames - 1], 0.25);
}

TEST_F(MixerFixture, EveryBusIsAudibleOnceItsEffectUnitHasItsSettings)
{
    // Regression: only bus 0 used to get an output gain, so buses 1 to 3 stayed silent.
    ASSERT_TRUE(mixer.SetBusCount(4));
    mixer.SetEffectSettings(Mixer::kAllBuses, EffectSettings{.outputGain = 1.0f});
    mixer.BeginBlock(kFrames);
    for (int bus = 1; bus < 4; ++bus) {
        FillChannel(0.1f * bus, 0.1f * bus);
        mixer.InitMixChan2Global(bus, 0, 1.0);
        mixer.MixChan2Global(bus, kFrames);
    }
    // Bits 1 to 3 are set for the three buses mixed; bus 0 got no channel and stays out of the
    // mask.
    EXPECT_EQ(mixer.ActiveBusMask(), 0b1110u);
    for (int bus = 1; bus < 4; ++bus) {
        std::vector<float> left, right;
        ToHost(bus, left, right);
        EXPECT_FLOAT_EQ(left[kFrames / 2], 0.1f * bus) << "bus " << bus;
        EXPECT_EQ(right[kFrames / 2], 0.0f) << "bus " << bus;
    }
    EXPECT_EQ(mixer.GetEffectSettings(3).outputGain, 1.0f);
}

TEST_F(MixerFixture, ChorusDelayOutsideItsRangeKeepsThePreviousDelay)
{
    EffectSettings s{.outputGain = 1.0f};
    // These delays are refused without an error and leave both lines at their start delay. Since 2
    // is refused and 3 is taken below, the range starts at 3.
    for (int bad : {0, 2, 65536, 70000}) {
        s.chorusDelay = bad;
        mixer.SetEffectSettings(0, s);
        mixer.BeginBlock(kFrames);
        FillBus(0, Ramp);
        std::vector<float> l, r;
        ToHost(0, l, r);
        EXPECT_EQ(mixer.Effect(0).leftLine.Delay(), config::kDelayLineStartDelay) << bad;
        EXPECT_EQ(mixer.Effect(0).rightLine.Delay(), config::kDelayLineStartDelay) << bad;
    }
    s.chorusDelay = 3;
    mixer.SetEffectSettings(0, s);
    mixer.BeginBlock(kFrames);
    std::vector<float> l, r;
    ToHost(0, l, r);
    EXPECT_EQ(mixer.Effect(0).leftLine.Delay(), 3);
}

TEST_F(MixerFixture, ChorusLineAddsTheOtherSideDelayedAtItsLevel)
{
    EffectSettings s{.outputGain = 1.0f, .chorusLevel = 128, .chorusDelay = 200};
    mixer.SetEffectSettings(0, s);
    std::vector<float> l, r;
    for (int block = 0; block < 8; ++block) { // level ramps in, distance glides to 200
        mixer.BeginBlock(kFrames);
        std::fill_n(mixer.BusBuffer(0), 2 * kFrames, 0.0f);
        ToHost(0, l, r);
    }
    ASSERT_EQ(mixer.Effect(0).rightLine.Distance(), 200);
    mixer.BeginBlock(kFrames);
    std::fill_n(mixer.BusBuffer(0), 2 * kFrames, 0.0f);
    mixer.BusBuffer(0)[2 * 100 + 1] = 1.0f; // an impulse on the right at frame 100
    ToHost(0, l, r);
    EXPECT_FLOAT_EQ(r[100], 1.0f);
    // The echo is due 200 frames after frame 100, beyond this block of 256, so the left side must
    // still be silent.
    EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](float v) { return v == 0.0f; }));
    mixer.BeginBlock(kFrames);
    std::fill_n(mixer.BusBuffer(0), 2 * kFrames, 0.0f);
    ToHost(0, l, r);
    // The glide leaves the read position between two samples, which share the impulse.
    const int at = 100 + 200 - kFrames;
    // The impulse went in at frame 100 of the block before, so its echo falls on frame 300, which
    // is frame 44 here. Frames 43 and 44 share it and add up to the level for 128, that is 128/127
    // or about 1.008.
    EXPECT_NEAR(l[at - 1] + l[at], 128.0f / 127.0f, 1e-5f);
    EXPECT_GT(l[at - 1], 0.9f);
    EXPECT_EQ(l[at - 2], 0.0f);
    EXPECT_EQ(l[at + 1], 0.0f);
}

TEST_F(MixerFixture, AChorusEchoEndsWithinTheTailFramesAndClearingForgetsIt)
{
    // Full modulation on both LFOs over a 300-frame delay.
    EffectSettings s{.outputGain = 1.0f, .chorusLevel = 128, .chorusDelay = 300, .chorusDepth1 = 128,
        .chorusIncrement1 = Lfo::IncrementFor(3.0), .chorusDepth2 = 32, .chorusIncrement2 = Lfo::IncrementFor(7.0)};
    mixer.SetEffectSettings(0, s);
    auto run = [&](bool sound) {
        mixer.BeginBlock(kFrames);
        if (sound)
            FillBus(0, Ramp);
        else
            std::fill_n(mixer.BusBuffer(0), 2 * kFrames, 0.0f);
        std::vector<float> l, r;
        ToHost(0, l, r);
        l.insert(l.end(), r.begin(), r.end());
        return l;
    };
    for (bool clear : {false, true}) {
        for (int block = 0; block < 8; ++block)
            run(true);
        const int tail = mixer.TailFrames(0);
        EXPECT_GE(tail, 300 + 1);
        if (clear)
            mixer.ClearEffect(0);
        std::vector<float> left;
        // Rounds the tail up to whole blocks and adds one, so at least a full block after the tail
        // is checked. A tail of 600 frames would give 3 + 1 blocks, or 1024 frames.
        for (int block = 0; block < (tail + kFrames - 1) / kFrames + 1; ++block) {
            const auto both = run(false);
            // run returns left then right; only the left half is kept, so indexes into this vector
            // are frame numbers.
            left.insert(left.end(), both.begin(), both.begin() + kFrames);
        }
        if (!clear) {
            EXPECT_GT(std::fabs(left[300]) + std::fabs(left[299]), 0.0f) << "the echo outlasts the sound";
        }
        // After ClearEffect the silence must start at the first frame, otherwise only once the
        // tail is over.
        const std::size_t from = clear ? 0 : static_cast<std::size_t>(tail);
        EXPECT_TRUE(std::all_of(left.begin() + from, left.end(), [](float v) { return v == 0.0f; }))
            << (clear ? "cleared" : "after the tail");
    }
}

TEST_F(MixerFixture, TremoloAndChorusSwitchedOffFadeOutWithin128Frames)
{
    EffectSettings s{.outputGain = 1.0f,
                     .tremoloDepth = 128,
                     .tremoloIncrement = Lfo::IncrementFor(7.0),
                     .chorusLevel = 128,
                     .chorusDelay = 300,
                     .chorusDepth1 = 64,
                     .chorusIncrement1 = Lfo::IncrementFor(0.5),
                     .chorusDepth2 = 8,
                     .chorusIncrement2 = Lfo::IncrementFor(1.5)};
    mixer.SetEffectSettings(0, s);
    std::vector<float> l, r;
    float lowest = 1.0f;
    for (int block = 0; block < 40; ++block) {
        mixer.BeginBlock(kFrames);
        std::fill_n(mixer.BusBuffer(0), 2 * kFrames, 0.5f);
        ToHost(0, l, r);
        for (int i = 0; i < kFrames; ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
        // The first three blocks are left out while depth and level are still ramping in.
        if (block > 2)
            lowest = std::min(lowest, *std::min_element(l.begin(), l.end()));
    }
    EXPECT_LT(lowest, 0.05f) << "full tremolo depth swings the gain to about 0";
    EXPECT_EQ(mixer.Effect(0).tremoloLeft.depthCounter, 128);
    EXPECT_EQ(mixer.Effect(0).rightLine.Level(), 128.0f / 127.0f);

    s.tremoloOff = true;
    s.chorusOff = true;
    mixer.SetEffectSettings(0, s);
    // The depth counter stands at 128, so a block of just 128 frames leaves one step a frame to
    // reach 0. Any slower fade would leave a remainder in the checks below.
    mixer.BeginBlock(128);
    std::fill_n(mixer.BusBuffer(0), 2 * 128, 0.5f);
    ToHost(0, l, r);
    EXPECT_EQ(mixer.Effect(0).tremoloLeft.depthCounter, 0);
    EXPECT_EQ(mixer.Effect(0).tremoloRight.depth, 0.0f);
    EXPECT_EQ(mixer.Effect(0).leftLine.Level(), 0.0f);
    EXPECT_EQ(mixer.Effect(0).rightLine.Level(), 0.0f);

    mixer.BeginBlock(kFrames);
    FillBus(0, Ramp);
    ToHost(0, l, r);
    for (int i = 0; i < kFrames; ++i) {
        // Exact equality is possible because the output gain is 1, so any leftover of tremolo or
        // chorus shows.
        ASSERT_EQ(l[i], Ramp(i)) << "only the output gain is left";
        ASSERT_EQ(r[i], -Ramp(i));
    }
}

namespace {

// Block `block` of two slow waves through bus 0's effect unit: what the host gets, left
// then right.
std::vector<float> EffectBlock(Mixer& m, int block, int frames)
{
    m.BeginBlock(frames);
    float* bus = m.BusBuffer(0);
    // The phase runs on from block to block as long as frames stays the same. With changing
    // lengths the waves jump, which does no harm, since both mixers compared get the same numbers.
    for (int i = 0; i < frames; ++i)
        bus[2 * i] = std::sin(0.05f * (block * frames + i)), bus[2 * i + 1] = std::cos(0.03f * (block * frames + i));
    std::vector<float> l(static_cast<std::size_t>(frames)), r(static_cast<std::size_t>(frames));
    void* outs[2] = {l.data(), r.data()};
    m.CpyGlobal2Host(outs, 0);
    l.insert(l.end(), r.begin(), r.end());
    return l;
}

} // namespace

TEST(MixerEffect, ShortcutForAPlainGainLeavesTheSameStateAsTheFullPath)
{
    // Tremolo depth target 1 keeps the depth at 0 (the gain is unchanged) but forces the
    // per-frame path; target 0 lets the mixer take its plain-gain shortcut.
    constexpr int kFrames = 128;
    Mixer shortcut(0, kFrames), full(0, kFrames);
    EffectSettings quiet{.outputGain = 0.8f,
                         .tremoloIncrement = Lfo::IncrementFor(3.0),
                         .chorusDelay = config::kDelayLineStartDelay,
                         .chorusIncrement1 = Lfo::IncrementFor(0.7),
                         .chorusIncrement2 = Lfo::IncrementFor(1.1)};
    EffectSettings forced = quiet;
    forced.tremoloDepth = 1;
    shortcut.SetEffectSettings(0, quiet);
    full.SetEffectSettings(0, forced);
    auto run = [&](Mixer& m, int block) { return EffectBlock(m, block, kFrames); };
    // Long enough that the lines' stores pass the point where they move back to the
    // buffer's start.
    for (int block = 0; block < 48; ++block) {
        // By now 42 blocks, 5376 frames, have gone through the lines. A shortcut that failed to
        // store the sound would show only from here on.
        if (block == 42) { // chorus on: what it plays depends on what the lines stored
            quiet.chorusLevel = forced.chorusLevel = 100;
            quiet.chorusDepth1 = forced.chorusDepth1 = 40;
            quiet.chorusDelay = forced.chorusDelay = 300;
            shortcut.SetEffectSettings(0, quiet);
            full.SetEffectSettings(0, forced);
        }
        // The vectors are compared float by float without a tolerance, so the two paths must
        // compute the same values, not just close ones.
        ASSERT_EQ(run(shortcut, block), run(full, block)) << "block " << block;
    }
}

TEST(MixerEffect, SilentModulatedChorusMovesItsLinesAsTheFramePathDoes)
{
    // The silent lines' delays move a run of frames at a time; tremolo depth target 1
    // forces the frame-by-frame path. Every block both must leave each line at the same
    // delay and distance; once the chorus is turned up, what it plays shows where each
    // line's read position and fraction ended, through delay changes that glide. Blocks
    // of uneven length start runs anywhere in the LFOs' table entries.
    struct Case {
        const char* what;
        std::int32_t depth1, depth2, delay, laterDelay;
        std::uint32_t increment1, increment2;
    };
    const Case cases[] = {
        {"both LFOs, a longer delay", 40, 20, 300, 700, Lfo::IncrementFor(0.7), Lfo::IncrementFor(1.1)},
        {"LFO 2 only, a shorter delay", 0, 32, 900, 250, Lfo::IncrementFor(0.0), Lfo::IncrementFor(4.0)},
        {"full depth, fast LFO 1", 128, 0, 128, 128, Lfo::IncrementFor(9.0), Lfo::IncrementFor(0.0)},
        {"a slow deep LFO 1 and a fast shallow LFO 2", 64, 1, 1984, 441, Lfo::IncrementFor(0.5), Lfo::IncrementFor(9.0)},
        {"both LFOs full and fast", 128, 32, 50, 3000, Lfo::IncrementFor(6.0), Lfo::IncrementFor(20.0)},
        {"asked delays below the shortest the line takes", 128, 32, -120, 1, Lfo::IncrementFor(2.0), Lfo::IncrementFor(3.0)},
        {"asked delays beyond the longest the line takes", 100, 32, 65500, 65400, Lfo::IncrementFor(1.5), Lfo::IncrementFor(7.0)},
        {"runs that end exactly on a table entry", 128, 32, 400, 200, 1u << 12, 1u << 14},
    };
    constexpr int kFrames = 200;
    for (const Case& c : cases) {
        Mixer blockwise(0, kFrames), framewise(0, kFrames);
        EffectSettings quiet{.outputGain = 0.7f,
                             .tremoloIncrement = Lfo::IncrementFor(3.0),
                             .chorusDelay = c.delay,
                             .chorusDepth1 = c.depth1,
                             .chorusIncrement1 = c.increment1,
                             .chorusDepth2 = c.depth2,
                             .chorusIncrement2 = c.increment2};
        auto run = [&](Mixer& m, const EffectSettings& s, int block) {
            m.SetEffectSettings(0, s);
            // Lengths vary between 140 and 200 frames: block 0 has 200, block 1 has 163 and block
            // 2 has 187.
            return EffectBlock(m, block, kFrames - (block * 37) % 61);
        };
        for (int block = 0; block < 60; ++block) {
            if (block == 20)
                quiet.chorusDelay = c.laterDelay; // the lines glide to it while silent
            // The lines have had 30 blocks to glide to the later delay while silent; from here
            // their stored sound and read position can be heard.
            if (block == 50)
                quiet.chorusLevel = 100;
            // Copied anew for each block, so changes to the delay or level reach both mixers and
            // the tremolo depth stays the only difference.
            EffectSettings forced = quiet;
            forced.tremoloDepth = 1;
            ASSERT_EQ(run(blockwise, quiet, block), run(framewise, forced, block)) << c.what << ", block " << block;
            for (auto line : {&EffectUnit::leftLine, &EffectUnit::rightLine}) {
                const DelayLine& b = blockwise.Effect(0).*line;
                const DelayLine& f = framewise.Effect(0).*line;
                // Checked in the silent blocks too, where the output alone could not tell a wrong
                // line position from a right one.
                ASSERT_EQ(b.Delay(), f.Delay()) << c.what << ", block " << block;
                ASSERT_EQ(b.Distance(), f.Distance()) << c.what << ", block " << block;
            }
        }
    }
}

TEST(MixerThreads, EffectSettingsMayChangeWhileBusesPlay)
{
    constexpr int kFrames = 128;
    Mixer mixer(1, kFrames);
    ASSERT_TRUE(mixer.SetBusCount(config::kMaxBuses));
    std::atomic<bool> stop{false};
    std::thread control([&] {
        // Four rounds of five set a single bus and the fifth sets all of them, so both ways of
        // handing over settings race with playback.
        for (int i = 0; !stop.load(std::memory_order_relaxed); ++i)
            mixer.SetEffectSettings(i % 5 == 4 ? Mixer::kAllBuses : i % 4,
                                    EffectSettings{.outputGain = 0.5f + 0.1f * static_cast<float>(i % 5),
                                                   .tremoloDepth = (i * 7) % 129,
                                                   .tremoloIncrement = Lfo::IncrementFor(4.0),
                                                   .chorusLevel = (i * 3) % 129,
                                                   .chorusDelay = 100 + i % 900,
                                                   .chorusDepth1 = i % 64,
                                                   .chorusIncrement1 = Lfo::IncrementFor(0.3)});
    });
    std::vector<float> host(2 * kFrames);
    // The interleaved layout uses one pointer per bus, at 2 * bus. All buses share one host
    // buffer, which works because each copy overwrites it and is checked before the next bus runs.
    void* outs[2 * config::kMaxBuses] = {host.data(), nullptr, host.data(), nullptr, host.data(), nullptr, host.data()};
    // Collected instead of asserted inside the loop: a failing ASSERT would return while the
    // control thread is still joinable, and destroying such a thread ends the program.
    bool finite = true;
    for (int block = 0; block < 2000; ++block) {
        mixer.BeginBlock(kFrames);
        for (int b = 0; b < config::kMaxBuses; ++b) {
            std::fill_n(mixer.BusBuffer(b), 2 * kFrames, 0.25f);
            mixer.CpyGlobal2Host(outs, b);
            // Tremolo aside, 0.25 plus an echo of at most 128/127 of it, times a gain of at most
            // 0.9, is about 0.45. A value of 4 or more would therefore point to broken settings or
            // state.
            finite = finite && std::all_of(host.begin(), host.end(), [](float v) { return std::isfinite(v) && std::fabs(v) < 4.0f; });
        }
    }
    // The control thread loops until it sees this flag, so join would never return if it came
    // first.
    stop.store(true);
    control.join();
    EXPECT_TRUE(finite);
}
