/*
 * Renders StreamEnvelope over buffers of ones, so that each output sample is the gain the envelope
 * applied there. Shape() starts an envelope, feeds it block by block and switches from
 * FlowSustained() to Flow() at the block that holds the release point. The tests compare the
 * result with values worked out from the stage lengths in Adsr(). They also require that neither
 * the block size nor the kernel set changes a single sample.
 */
#include "sampler/Envelope.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

using namespace Zorvanta;

namespace {

// The envelope itself: rendered over a buffer of ones, in blocks of `block` frames,
// releasing at absolute frame `releaseAt` (-1: never).
std::vector<float> Shape(const EnvelopeSettings& s, int frames, int block, int releaseAt = -1,
    int* endedAt = nullptr, KernelSet set = KernelSet::kSse2)
{
    StreamEnvelope env;
    env.UseKernels(set);
    env.Start(s);
    const int ch = s.stereo ? 2 : 1;
    std::vector<float> out(static_cast<std::size_t>(frames) * ch, 1.0f);
    if (endedAt)
        *endedAt = -1;
    for (int at = 0; at < frames; at += block) {
        const int n = std::min(block, frames - at);
        // Turns the absolute release frame into an offset within this block, or -1 if it lies
        // elsewhere: with blocks of 100 and a release at 333, the block at 300 gets 33.
        int r = releaseAt >= at && releaseAt < at + n ? releaseAt - at : -1;
        // Blocks after the release point also go through Flow(), with -1, because the release may
        // still be running.
        const int alive = (r >= 0 || (releaseAt >= 0 && releaseAt < at))
            ? env.Flow(out.data() + at * ch, n, r)
            : env.FlowSustained(out.data() + at * ch, n);
        // Flow() takes the offset by reference and sets it to -1 once used, so the release cannot
        // be triggered a second time.
        EXPECT_EQ(r, -1);
        // Keeps the start of the first block that reports the end, not the exact frame.
        if (!alive && endedAt && *endedAt < 0)
            *endedAt = at;
    }
    return out;
}

EnvelopeSettings Adsr()
{
    // Attack covers frames 0 to 99, hold 100 to 139, decay 140 to 199, and sustain starts at 200.
    // Gain scales both levels, so the peak comes out as 0.4 and the sustain as 0.125; sustain is
    // not multiplied by peak.
    EnvelopeSettings s;
    s.gain = 0.5f;
    s.peak = 0.8f;
    s.sustain = 0.25f;
    s.attack = 100;
    s.hold = 40;
    s.decay = 60;
    s.release = 80;
    return s;
}

} // namespace

TEST(StreamEnvelope, StagesFollowAttackHoldDecaySustainAndRelease)
{
    const auto e = Shape(Adsr(), 600, 600, 400);
    EXPECT_FLOAT_EQ(e[0], 0.0f);
    EXPECT_NEAR(e[50], 0.5f * 0.8f * 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(e[100], 0.5f * 0.8f); // hold at the peak
    EXPECT_FLOAT_EQ(e[139], 0.5f * 0.8f);
    // Frame 170 is 30 of 60 frames into the decay, halfway from 0.8 to 0.25: 0.5 * 0.525 = 0.2625.
    EXPECT_NEAR(e[170], 0.5f * (0.8f + (0.25f - 0.8f) * 30 / 60), 1e-6);
    EXPECT_FLOAT_EQ(e[300], 0.5f * 0.25f); // sustain
    EXPECT_FLOAT_EQ(e[399], 0.5f * 0.25f);
    EXPECT_NEAR(e[440], 0.5f * 0.25f * 0.5f, 1e-6);
    // The last release frame still has one step of 80 left; silence begins at 400 + 80 = 480.
    EXPECT_NEAR(e[479], 0.5f * 0.25f / 80, 1e-6);
    EXPECT_EQ(e[480], 0.0f);
    EXPECT_EQ(e[599], 0.0f);
}

TEST(StreamEnvelope, StagesSpanningBlocksKeepTheirTiming)
{
    for (bool stereo : {false, true}) {
        for (bool curved : {false, true}) {
            auto s = Adsr();
            s.stereo = stereo;
            s.curvedAttack = curved;
            int endOne = 0, endSplit = 0;
            const auto one = Shape(s, 700, 700, 333, &endOne);
            // The sizes put the release at various places in a block: offset 33 for blocks of 100,
            // offset 0 for blocks of 333. The comparison is exact, so a stage position must carry
            // over between blocks without rounding differences.
            for (int block : {1, 4, 7, 64, 100, 333}) {
                const auto split = Shape(s, 700, block, 333, &endSplit);
                ASSERT_EQ(one, split) << "block " << block << " stereo " << stereo << " curved " << curved;
            }
        }
    }
}

TEST(StreamEnvelope, WithoutHoldTheNoteStaysAtThePeakUntilRelease)
{
    auto s = Adsr();
    s.hold = 0; // no hold: decay and sustain play no part
    s.decay = 50;
    s.sustain = 0.1f;
    const auto e = Shape(s, 1000, 128, 900);
    for (int i = 100; i < 900; ++i)
        ASSERT_FLOAT_EQ(e[i], 0.5f * 0.8f) << i;
    EXPECT_LT(e[950], e[899]);
}

TEST(StreamEnvelope, AnAttackOfZeroStartsAtThePeak)
{
    auto s = Adsr();
    s.attack = 0;
    // There is no ramp up from 0, so the very first frame already has the full 0.4.
    const auto e = Shape(s, 10, 10);
    EXPECT_FLOAT_EQ(e[0], 0.5f * 0.8f);
}

TEST(StreamEnvelope, ACurvedAttackReachesTheSquareOfItsLastStep)
{
    auto s = Adsr();
    s.curvedAttack = true;
    s.gain = 1.0f;
    s.peak = 1.0f;
    const auto e = Shape(s, 200, 37);
    // The curve is the square of the linear ramp. Frame 50 gives 0.5 * 0.5 = 0.25 and frame 99
    // gives 0.99 * 0.99 = 0.9801; only the first frame after the attack reaches 1.
    const float last = (1.0f - 1.0f / 100) * (1.0f - 1.0f / 100);
    EXPECT_NEAR(e[99], last, 1e-5);
    EXPECT_NEAR(e[50], 0.25f, 1e-5);
    EXPECT_FLOAT_EQ(e[100], 1.0f);
}

TEST(StreamEnvelope, ReleasePointsEndTheNoteAsTheStagesSay)
{
    struct Case {
        const char* what;
        int delay, release, releaseAt;
        int silentFrom; // first frame of silence
        int endsInBlockAt; // block start at which the envelope reports its end
    };
    // Blocks are 50 frames long, so an end at frame 120 is reported by the block at 100. In the
    // last case the release runs from 60 to 90, inside the block at 50.
    const Case cases[] = {
        {"inside the delay: never sounds", 50, 80, 20, 0, 0},
        {"at the end of the delay", 30, 80, 30, 0, 0},
        {"release 0 ends at the release point", 0, 0, 120, 120, 100},
        {"release inside the attack", 0, 30, 60, 90, 50},
    };
    for (const Case& c : cases) {
        auto s = Adsr();
        s.delay = c.delay;
        s.release = c.release;
        int ended = -1;
        const auto e = Shape(s, 400, 50, c.releaseAt, &ended);
        // Cases that are silent from frame 0 have no earlier frame to look at.
        if (c.silentFrom > 0) {
            EXPECT_NE(e[c.silentFrom - 1], 0.0f) << c.what;
        }
        for (int i = c.silentFrom; i < 400; ++i)
            ASSERT_EQ(e[i], 0.0f) << c.what << " at " << i;
        EXPECT_EQ(ended, c.endsInBlockAt) << c.what;
    }
}

TEST(StreamEnvelope, AReleaseFromTheAttackFallsFromWhereTheAttackWas)
{
    auto s = Adsr();
    s.release = 10;
    const auto e = Shape(s, 200, 200, 40);
    // The attack stands at 0.4 * 40 / 100 = 0.16 when the release begins. The fall over 10 frames
    // starts from there, not from the peak or sustain level: 0.08 at frame 45 and 0 at frame 50.
    EXPECT_NEAR(e[40], e[39] + 0.4f / 100, 1e-6) << "continues from the level reached";
    EXPECT_NEAR(e[45], 0.5f * e[40], 1e-6);
    EXPECT_EQ(e[50], 0.0f);
}

TEST(StreamEnvelope, TheWideRampsGiveTheSameGainsBitForBit)
{
    if (BestKernelSet() != KernelSet::kAvx2Fma)
        GTEST_SKIP() << "this processor has no AVX2: only the plain ramps run here";
    // Long stages, so the ramps run many groups of eight; blocks that cut them anywhere.
    struct Case {
        const char* what;
        int attack, hold, decay, release, block, releaseAt;
    };
    const Case cases[] = {
        {"attack, decay and release in one block", 300, 20, 500, 700, 2000, 1100},
        {"every stage cut by odd blocks", 301, 7, 499, 613, 37, 1003},
        {"a release inside the decay", 64, 0, 900, 450, 128, 500},
        {"blocks shorter than a group", 200, 10, 300, 300, 5, 700},
    };
    for (const Case& c : cases) {
        EnvelopeSettings s = Adsr();
        s.attack = c.attack, s.hold = c.hold, s.decay = c.decay, s.release = c.release;
        // Odd block lengths (37 and 5) run in stereo and even ones in mono, so both layouts are
        // covered.
        s.stereo = c.block % 2 == 1;
        const auto plain = Shape(s, 2000, c.block, c.releaseAt, nullptr, KernelSet::kSse2);
        const auto wide = Shape(s, 2000, c.block, c.releaseAt, nullptr, KernelSet::kAvx2Fma);
        ASSERT_EQ(plain.size(), wide.size());
        // Compares bit patterns, because == would accept 0.0 and -0.0 as the same value.
        for (std::size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(plain[i]), std::bit_cast<std::uint32_t>(wide[i])) << c.what << " at " << i;
    }
}
