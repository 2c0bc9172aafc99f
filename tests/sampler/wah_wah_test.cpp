/*
 * Drives a WahWah with synthetic stereo blocks and control settings, then compares the processed
 * samples, centre frequency, pedal cutoff or queue length with values worked out here or taken
 * from a second WahWah. Blocks are interleaved and processed in place, so a test copies its input
 * whenever it needs it afterwards. Pedal events are queued ahead of the block they belong to, with
 * a frame counted from that block's start, and mmx_flow or Drain uses them up as those frames
 * pass. The last test runs the setters on a second thread while blocks are being processed.
 */
#include "sampler/WahWah.h"

#include "sampler/SharedTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

using namespace Zorvanta;

namespace {

constexpr double kPi = std::numbers::pi;

// Builds a MIDI control change message (status 0xB0) for the pedal controller. The value should
// stay within 0 to 127, the range of a MIDI data byte; the frame is an offset from the start of
// the next block to be processed and may lie beyond its end.
ControlItem Pedal(int value, int frame)
{
    ControlItem item;
    item.status = 0xB0;
    item.data1 = WahWah::kPedalController;
    item.data2 = static_cast<std::uint8_t>(value);
    item.frame = frame;
    return item;
}

// Interleaved stereo: two sines, frames [from, from + n).
std::vector<float> Sines(int from, int n)
{
    // The sample index counts from an absolute frame, so Sines(0, 512) followed by Sines(512, 512)
    // is one unbroken signal. The two channels differ in pitch and level, so a mix-up between left
    // and right changes the result.
    std::vector<float> v(static_cast<std::size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        v[2 * i] = 0.5f * static_cast<float>(std::sin(2 * kPi * 220.0 * (from + i) / 44100));
        v[2 * i + 1] = 0.4f * static_cast<float>(std::sin(2 * kPi * 330.0 * (from + i) / 44100));
    }
    return v;
}

// The wah is initialised for 44100 Hz, a 290 Hz centre and a Q of 2.4 but left switched off, so a
// test that wants the filter to be heard must call SetOn(true) itself.
struct WahFixture : ::testing::Test {
    WahWah wah;
    void SetUp() override { wah.Init(44100, 290.0f, 2.4f); }
};

} // namespace

// The block sent through while the wah is off has two purposes: it must come out unchanged, and
// its last two frames, 126 and 127, must become the filter's history once the wah is switched on.
TEST_F(WahFixture, OffPassesTheSignalAndSwitchingOnContinuesFromTheLastTwoFrames)
{
    const std::vector<float> first = Sines(0, 128);
    std::vector<float> out = first;
    wah.mmx_flow(out.data(), 128);
    EXPECT_EQ(out, first);

    // The band-pass at 290 Hz, Q 2.4, written out in double precision (with the table
    // sine the filter designs with), seeded as if its last two outputs had been its last
    // two inputs.
    const double w = 2 * kPi * 290.0 / 44100, sw = fastSin(w), alpha = sw / (2 * 2.4);
    const double k0 = sw / 2 / ((1 + alpha) * (1 + alpha));
    const double k1 = (alpha - 1) / (1 + alpha), k2 = 2 * fastCos(w) / (1 + alpha);
    // The suffix is the age in frames: x2 and y2 are two frames back, x1 and y1 one frame back.
    // Each channel keeps its own history.
    double x2[2], x1[2], y2[2], y1[2];
    for (int ch = 0; ch < 2; ++ch)
        x2[ch] = y2[ch] = first[2 * 126 + ch], x1[ch] = y1[ch] = first[2 * 127 + ch];

    wah.SetOn(true);
    std::vector<float> second = Sines(128, 64);
    const std::vector<float> in = second;
    wah.mmx_flow(second.data(), 64);
    for (int i = 0; i < 64; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            const double x = in[2 * i + ch];
            const double y = k0 * (x - x2[ch]) + k1 * y2[ch] + k2 * y1[ch];
            // The order matters: the older value must take over the newer one before that is
            // overwritten, or both would hold the same frame.
            x2[ch] = x1[ch], x1[ch] = x, y2[ch] = y1[ch], y1[ch] = y;
            // The filter output is scaled by 1.5, the gain expected of a wah on which
            // SetOutputGain was never called. The tolerance allows for the expected values being
            // computed in double while the samples are float.
            ASSERT_NEAR(second[2 * i + ch], 1.5 * y, 1e-5) << "frame " << i << " channel " << ch;
        }
    }
}

TEST_F(WahFixture, PedalEventsTakeEffectAtTheirFramesAndLaterOnesWaitForTheNextBlock)
{
    wah.SetOn(true);
    WahWah split;
    split.Init(44100, 290.0f, 2.4f);
    split.SetOn(true);

    // One wah gets the three events up front; the other is cut at the expected frames
    // and gets each event at the start of the part it opens.
    ASSERT_TRUE(wah.QueueController(Pedal(127, 0)));
    ASSERT_TRUE(wah.QueueController(Pedal(0, 400)));
    ASSERT_TRUE(wah.QueueController(Pedal(127, 600)));
    std::vector<float> block1 = Sines(0, 512), block2 = Sines(512, 512);
    std::vector<float> want1 = block1, want2 = block2;
    wah.mmx_flow(block1.data(), 512);
    // Event frames count on across blocks: the event at frame 600 lies past this 512-frame block,
    // so it stays queued and falls due at frame 600 - 512 = 88 of the next one.
    EXPECT_EQ(wah.PendingEvents(), 1);
    wah.mmx_flow(block2.data(), 512);
    EXPECT_EQ(wah.PendingEvents(), 0);

    std::vector<float> silence(8, 0.0f); // leaves a silent filter's state as it was
    split.QueueController(Pedal(127, 0));
    split.mmx_flow(silence.data(), 4);
    split.mmx_flow(want1.data(), 400);
    split.QueueController(Pedal(0, 0));
    // Offsets into the buffer are doubled because a frame is two floats. The parts add up to the
    // same blocks: 400 + 112 = 512 and 88 + 424 = 512.
    split.mmx_flow(want1.data() + 2 * 400, 112);
    split.mmx_flow(want2.data(), 88);
    split.QueueController(Pedal(127, 0));
    split.mmx_flow(want2.data() + 2 * 88, 424);

    // Exact equality is intended: an event inside a block must give the same samples as cutting
    // the block at that frame. The cuts at 400 and 88 are multiples of four, so they keep the
    // four-frame groups in which the centre moves aligned.
    EXPECT_EQ(block1, want1);
    EXPECT_EQ(block2, want2);
    EXPECT_FLOAT_EQ(wah.PedalCutoff(), 3000.0f);
}

TEST_F(WahFixture, APedalMovedWhileTheWahIsOffOrItsBusIdleIsWhereItWasPutWhenTheWahComesOn)
{
    std::vector<float> block = Sines(0, 256);
    const std::vector<float> dry = block;
    ASSERT_TRUE(wah.QueueController(Pedal(127, 100)));
    wah.mmx_flow(block.data(), 256);
    EXPECT_EQ(block, dry) << "still off";
    EXPECT_FLOAT_EQ(wah.PedalCutoff(), 3000.0f);
    wah.SetOn(true);
    wah.mmx_flow(block.data(), 256);
    EXPECT_FLOAT_EQ(wah.CentreFrequency(), 3000.0f);

    // An idle bus: the pedal goes back to rest inside the drained frames, and a later
    // event waits with its frame counted on.
    ASSERT_TRUE(wah.QueueController(Pedal(0, 200)));
    ASSERT_TRUE(wah.QueueController(Pedal(127, 300)));
    // Draining 256 frames reaches the event at 200 but not the one at 300, which is left with 300
    // - 256 = 44 frames to go. The next 40 leave it at frame 4, and a drain of 5 frames, 0 to 4,
    // just includes it.
    wah.Drain(256);
    EXPECT_FLOAT_EQ(wah.PedalCutoff(), 290.0f);
    EXPECT_EQ(wah.PendingEvents(), 1);
    wah.Drain(40);
    EXPECT_EQ(wah.PendingEvents(), 1);
    wah.Drain(5);
    EXPECT_EQ(wah.PendingEvents(), 0);
    EXPECT_FLOAT_EQ(wah.PedalCutoff(), 3000.0f);
}

TEST_F(WahFixture, ADrainedWahStartsTheNextSoundLikeAFreshOne)
{
    for (int mode : {WahWah::kPedal, WahWah::kPositiveAuto, WahWah::kNegativeAuto}) {
        WahWah used, fresh;
        for (WahWah* w : {&used, &fresh}) {
            w->Init(44100, 290.0f, 2.4f);
            w->SetPositive(0.5f, 400.0f);
            w->SetNegative(0.5f, 3000.0f);
            w->SetMode(mode);
            w->SetOn(true);
        }
        std::vector<float> ring = Sines(0, 512);
        used.mmx_flow(ring.data(), 512);
        // About a million frames, nearly 24 seconds at 44100 Hz, which leaves ample time for the
        // ringing and the measured level to die away.
        used.Drain(1 << 20);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(used.Filter().inHistory[k], 0.0f);
            EXPECT_EQ(used.Filter().outHistory[k], 0.0f);
        }
        EXPECT_LT(used.Level(), 1e-6f);
        // Both wahs get the same input from here on, so a difference in output can only come from
        // state that survived the drain.
        std::vector<float> a = Sines(512, 256), b = a;
        used.mmx_flow(a.data(), 256);
        fresh.mmx_flow(b.data(), 256);
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-6f) << "mode " << mode << " sample " << i;
    }
}

TEST_F(WahFixture, ANanOrInfinityReachingTheFilterIsGoneAfterItsBlock)
{
    for (int mode = 0; mode < 4; ++mode) {
        for (float poison : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            WahWah w;
            w.Init(44100, 290.0f, 2.4f);
            w.SetPositive(0.5f, 400.0f);
            w.SetLfoDepth(WahWah::LfoDepthFor(50));
            w.SetLfoCentre(500.0f);
            w.SetMode(mode);
            w.SetOn(true);
            std::vector<float> block = Sines(0, 256);
            // Index 2 * 100 is the left sample of frame 100, well inside the block, so the bad
            // value has time to spread through the filter's feedback before the block ends.
            block[2 * 100] = poison;
            w.mmx_flow(block.data(), 256);
            std::vector<float> next = Sines(256, 256);
            w.mmx_flow(next.data(), 256);
            float peak = 0.0f;
            for (float v : next) {
                ASSERT_TRUE(std::isfinite(v)) << "mode " << mode;
                peak = std::max(peak, std::fabs(v));
            }
            // Finite output alone would also be met by a filter that had fallen silent for good,
            // so the next block must contain some sound as well.
            EXPECT_GT(peak, 0.0f) << "mode " << mode;
        }
    }
}

// The limit is 44100 / 4 = 11025 Hz. The settings push every mode beyond it, and comparing the
// highest centre for equality proves both that the limit is reached and that it is not passed.
TEST_F(WahFixture, CentreNeverPassesAQuarterOfTheRateInAnyMode)
{
    struct Case {
        const char* name;
        int mode;
    };
    const Case cases[] = {{"pedal", WahWah::kPedal}, {"positive", WahWah::kPositiveAuto},
                          {"negative", WahWah::kNegativeAuto}, {"lfo", WahWah::kLfo}};
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> loud(-1.0f, 1.0f);
    for (const Case& c : cases) {
        WahWah w;
        w.Init(44100, 290.0f, 2.4f);
        w.SetOn(true);
        w.SetMode(c.mode);
        w.SetControllerHigh(200);          // 2^20 Hz
        w.SetPositive(100.0f, 8000.0f);    // loud input drives it far up
        w.SetNegative(0.0f, 50000.0f);     // the centre alone is beyond the limit
        w.SetLfoCentre(6000.0f);
        w.SetLfoDepth(WahWah::LfoDepthFor(100));
        w.SetLfoIncrement(1u << 20);
        w.QueueController(Pedal(127, 0));
        float highest = 0.0f;
        // Eight floats are four frames, so the centre is read after every four-frame group and no
        // brief peak is missed.
        std::vector<float> block(8);
        for (int i = 0; i < 4000; ++i) {
            for (float& s : block)
                s = loud(gen);
            w.mmx_flow(block.data(), 4);
            highest = std::max(highest, w.CentreFrequency());
        }
        EXPECT_EQ(highest, 11025.0f) << c.name;
    }
}

TEST_F(WahFixture, PedalRangeIsLinearOrMultiplicative)
{
    struct Case {
        unsigned low, high;
        bool multiplicative;
        int pedal;
        float want;
    };
    // In the multiplicative cases the low end is multiplied by 1 + pedal * pedal / 2540, so a full
    // pedal gives 1 + 127 * 127 / 2540 = 7.35. The result is then held to the high end, or to the
    // low end if the range is reversed.
    const float low82 = WahWah::CodeToHertz(82);
    const Case cases[] = {
        {82, 120, false, 127, WahWah::CodeToHertz(120)},
        {82, 120, false, 0, low82},
        {82, 120, true, 127, low82 * (1.0f + 16129.0f / 2540.0f)}, // 7.35 times the low end
        {82, 100, true, 127, WahWah::CodeToHertz(100)},             // capped at the high end
        {82, 60, true, 127, low82},                                  // reversed range: the larger
    };
    for (const Case& c : cases) {
        WahWah w;
        w.Init(44100, 290.0f, 2.4f);
        w.SetOn(true);
        w.SetRangeMode(c.multiplicative);
        w.SetControllerLow(c.low);
        w.SetControllerHigh(c.high);
        w.QueueController(Pedal(c.pedal, 0));
        std::vector<float> block(2 * 16, 0.0f);
        w.mmx_flow(block.data(), 16);
        EXPECT_FLOAT_EQ(w.PedalCutoff(), c.want) << c.low << ".." << c.high << " mode " << c.multiplicative;
        EXPECT_FLOAT_EQ(w.CentreFrequency(), std::min(c.want, 11025.0f));
    }
}

TEST_F(WahFixture, LfoTriggerOfNinetyDegreesStartsAQuarterCycleAhead)
{
    WahWah late;
    late.Init(44100, 290.0f, 2.4f);
    for (WahWah* w : {&wah, &late}) {
        w->SetOn(true);
        w->SetMode(WahWah::kLfo);
        w->SetLfoCentre(500.0f);
        w->SetLfoDepth(WahWah::LfoDepthFor(100));
        w->SetLfoIncrement(1u << config::kLfoPhaseShift); // one table step per four frames
    }
    late.SetLfoStartPhase(WahWah::StartPhaseFor(90));
    std::vector<float> group(8, 0.0f);
    std::vector<float> base, ahead;
    // One table step per four-frame group makes this loop a full cycle, so the smallest and
    // largest centres below are the true extremes of the swing.
    for (int g = 0; g < config::kLfoTableSize; ++g) {
        wah.mmx_flow(group.data(), 4);
        late.mmx_flow(group.data(), 4);
        base.push_back(wah.CentreFrequency());
        ahead.push_back(late.CentreFrequency());
    }
    // 90 degrees is 2^26 - 4 phase units: table step 2047 of the 2048 in a quarter.
    for (int g = 0; g < 100; ++g)
        ASSERT_EQ(ahead[g], base[g + 2047]) << g;
    // Full depth swings between the centre and about 4.8 times the centre.
    EXPECT_NEAR(*std::min_element(base.begin(), base.end()), 500.0f, 0.5f);
    // The modulation sine runs from 0 to twice mAmplitude, about 3897, so the peak ratio is 1 +
    // 3897 / 1024, or about 4.81.
    EXPECT_NEAR(*std::max_element(base.begin(), base.end()) / 500.0f, 1.0f + 2.0f * Lfo::mAmplitude / 1024.0f, 1e-3f);
}

TEST_F(WahFixture, ControllerRingHoldsAtMost511Events)
{
    // Frame 4096 lies far beyond the 64-frame block processed below, so no event is used up and
    // the ring stays full. A reset needs a place in the ring too and is refused like a pedal
    // event.
    for (int i = 0; i < config::kWahRingCapacity; ++i)
        ASSERT_TRUE(wah.QueueController(Pedal(i & 127, 4096)));
    EXPECT_FALSE(wah.QueueController(Pedal(1, 4096)));
    EXPECT_FALSE(wah.ResetController(4096));
    std::vector<float> block(2 * 64, 0.0f);
    wah.mmx_flow(block.data(), 64);
    EXPECT_EQ(wah.PendingEvents(), config::kWahRingCapacity) << "events beyond the block wait";
}

TEST(WahWahThreads, ControlThreadSettingsNeverDisturbTheAudioThread)
{
    WahWah wah;
    wah.Init(44100, 290.0f, 2.4f);
    wah.SetOn(true);
    wah.SetMode(WahWah::kPositiveAuto);
    std::atomic<bool> stop{false};
    std::thread control([&] {
        // The flag only ends the loop and hands over no other data, so a relaxed load is enough.
        for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            wah.SetQuality(i % 2 ? 0.7f : 8.0f);
            wah.SetPositive(static_cast<float>(i % 50), 200.0f + static_cast<float>(i % 1000));
            wah.SetControllerLow(static_cast<unsigned>(60 + i % 40));
            wah.SetOutputGain(i % 2 ? 1.0f : 1.5f);
            wah.SetMode(i % 4);
        }
    });
    std::mt19937 gen(9);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> block(2 * 128);
    // Failures are collected here and checked after the join: an ASSERT would return from the test
    // while the control thread is still joinable, and destroying such a std::thread ends the
    // program.
    bool finite = true;
    for (int b = 0; b < 3000; ++b) {
        for (float& s : block)
            s = dist(gen);
        // The pedal events come from the thread that processes the blocks; only the setters run
        // concurrently with it.
        wah.QueueController(Pedal(b & 127, 0));
        wah.mmx_flow(block.data(), 128);
        finite = finite && std::all_of(block.begin(), block.end(), [](float v) { return std::isfinite(v); });
        finite = finite && wah.CentreFrequency() <= 11025.0f;
    }
    stop.store(true);
    control.join();
    EXPECT_TRUE(finite);
}
