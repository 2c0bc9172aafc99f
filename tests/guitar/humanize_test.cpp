// Humanising: nothing with the depth at 0, every offset inside its range and the same
// from the same start, shown on the display knobs without waking anyone; the melody
// channels' set-up, the per-channel set-up the timer keeps in step, and the chart push.
#include "MusicianKit.h"
#include "StrumKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace {

using kvtest::GuitarRig;
using kvtest::Musician;
using kvtest::StrumProbe;

// Gives the differing humanize calls one signature: the value is changed in place, and the result
// tells whether anything was done.
struct Humaniser {
    const char* name;
    long display;
    int start;
    int low, high; // where the value may land
    std::function<bool(CQBEngine&, int&, long probability)> run;
};

std::vector<Humaniser> Humanisers()
{
    // The limits follow from the arguments: velo may fall by 30 and rise by 15, so 64 lands in 34
    // to 79. Jitter of 20 around 10 would reach -10 but must stop at 0. The display number stands
    // both in the field and in the call, and the two must agree.
    return {
        {"velo", 1262, 64, 34, 79,
            [](CQBEngine& e, int& v, long p) { return e.humanize_velo(v, p, 15, 30, 1262); }},
        {"velodown", 1266, 64, 52, 64,
            [](CQBEngine& e, int& v, long p) { return e.humanize_velodown(v, p, 12, 1266); }},
        {"pick", 1257, 0, -20, 20,
            [](CQBEngine& e, int& v, long p) { return e.humanize_pick(v, p, 20, 1257); }},
        {"jitter", 1287, 10, 0, 30,
            [](CQBEngine& e, int& v, long p) { return e.humanize_jitter(v, p, 20, 1287); }},
        {"time", 1279, 10, 10, 30,
            [](CQBEngine& e, int& v, long p) {
                // humanize_time works on a 64-bit time, so the value is copied in and written
                // back.
                int64_t t = v;
                const bool acted = e.humanize_time(t, p, 20, 1279);
                v = static_cast<int>(t);
                return acted;
            }},
        {"bend", 1291, 0, 0, 8192,
            [](CQBEngine& e, int& v, long p) { return e.humanize_bend(v, p, 1200, 1291); }},
    };
}

TEST(Humanising, WithTheDepthAtZeroNothingIsHumanisedAndTheDisplaysReadZero)
{
    GuitarRig rig;
    rig.SetKnob(1252, 0);
    StrumProbe engine {rig};
    for (const Humaniser& h : Humanisers()) {
        SCOPED_TRACE(h.name);
        // A value of 7 is put on the display first, so the 0 read afterwards proves that the call
        // wrote it.
        rig.effect.knobs.ShowValue(h.display, 7);
        int v = h.start;
        // With the probability at 100, only the depth can hold the change back.
        EXPECT_FALSE(h.run(engine, v, 100));
        EXPECT_EQ(v, h.start);
        EXPECT_EQ(rig.Knob(h.display), 0);
    }
}

TEST(Humanising, EveryOffsetStaysInItsRangeAndRepeatsFromTheSameStart)
{
    GuitarRig rig;
    // Two engines on one rig, called in step, must draw the same offsets. An extra call on one of
    // them would put the sequences out of step for every humaniser that follows.
    StrumProbe a {rig};
    StrumProbe b {rig};
    for (const Humaniser& h : Humanisers()) {
        SCOPED_TRACE(h.name);
        std::set<int> seen;
        for (int i = 0; i < 300; ++i) {
            // Each round begins again from the start value; otherwise the offsets would add up and
            // leave the range.
            int va = h.start, vb = h.start;
            ASSERT_TRUE(h.run(a, va, 100));
            h.run(b, vb, 100);
            EXPECT_GE(va, h.low);
            EXPECT_LE(va, h.high);
            EXPECT_EQ(va, vb) << "the engine's own sequence";
            seen.insert(va);
        }
        EXPECT_GT(seen.size(), 5u) << "it does vary";
    }
}

TEST(Humanising, HumanisedStrokesShowTheirOffsetsWithoutNotifyingAnyone)
{
    Musician m;
    for (long knob : {1251L, 1258L, 1276L})
        m.rig.SetKnob(knob, 1);
    std::vector<long> notified;
    m.rig.effect.insideChange = [&](long id) { notified.push_back(id); };
    m.Hold({60, 64, 67});
    bool shown = false;
    // A single stroke may happen to draw an offset of 0, so one value other than 0 in twenty
    // strokes is enough.
    for (int i = 0; i < 20; ++i) {
        m.Strike(80, 100, 30);
        m.Key(80, 0);
        m.Listen(30);
        shown = shown || m.rig.Knob(1262) != 0 || m.rig.Knob(1279) != 0;
    }
    EXPECT_TRUE(shown);
    for (long id : notified)
        EXPECT_TRUE(id != 1262 && id != 1279) << "display knob " << id << " notified";
}

// --- Melody channels and the MIDI set-up ------------------------------------------------------------

std::vector<MXMidiPkt> Take(GuitarRig& rig)
{
    // Copies before clearing, so each call returns only what was sent since the last one.
    std::vector<MXMidiPkt> out = rig.context.output;
    rig.context.output.clear();
    return out;
}

TEST(MelodySetUp, OnlyTheSetKnobsAreSentAndTheProgramFollowsTheBank)
{
    GuitarRig rig;
    StrumProbe engine {rig};
    engine.Start();
    EXPECT_TRUE(Take(rig).empty()) << "every set-up knob at -1";

    rig.SetKnob(17, 10); // program
    rig.SetKnob(18, 5); // bank MSB
    rig.SetKnob(19, 1); // bank LSB
    rig.SetKnob(21, 64); // pan
    engine.Start();
    // The knobs were set program first, yet both bank bytes must leave before the program change,
    // since a MIDI receiver applies a bank only at the next program change.
    const std::vector<MXMidiPkt> out = Take(rig);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], MXMidiPkt(0xB0, 0, 5));
    EXPECT_EQ(out[1], MXMidiPkt(0xB0, 32, 1));
    EXPECT_EQ(out[2], MXMidiPkt(0xC0, 10, 0));
    EXPECT_EQ(out[3], MXMidiPkt(0xB0, 10, 64));
}

TEST(MelodySetUp, TheTimerSendsAChangedChannelParameterOnce)
{
    GuitarRig rig;
    rig.context.mCurrMsec = 1000;
    StrumProbe engine {rig};
    engine.OnTimer();
    // Throws away whatever the first timer step sent, so only the changed volume is left to see.
    Take(rig);
    rig.SetKnob(1463, 1); // the volume row
    // Each channel's row is 10 knobs further on, so channel 3 is 1473 + 20 = 1493 and leaves with
    // status 0xB2.
    rig.SetKnob(1473 + 10 * 2, 90); // channel 3's volume
    engine.OnTimer();
    EXPECT_EQ(Take(rig), (std::vector<MXMidiPkt> {MXMidiPkt(0xB2, 7, 90)}));
    rig.SetKnob(25, 30); // another knob: the services run again, the volume is in step
    engine.OnTimer();
    EXPECT_TRUE(Take(rig).empty());
}

TEST(Transport, TheChartPushIsKnob91InTicks)
{
    GuitarRig rig;
    StrumProbe engine {rig};
    engine.Start();
    EXPECT_EQ(engine.chartPushTicks(), 20) << "20 ms, one tick a millisecond in the test context";
    rig.SetKnob(91, 0);
    // Loop picks up the changed knob without another Start.
    engine.Loop();
    EXPECT_EQ(engine.chartPushTicks(), 0);
}

} // namespace
