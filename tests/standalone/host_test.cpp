/*
 * Exercises CZVHost by itself, with no engine or audio device: bar arithmetic, interface lookup by
 * name, tempo and transport queries, and listener bookkeeping. Each test builds its own host, so
 * no tempo or listener carries over. Lookups hand back untyped pointers, which the transport test
 * casts to the interface it named before querying.
 */
#include "ZVHost.h"

#include <gtest/gtest.h>

#include <vector>

using Zorvanta::CZVHost;

namespace {

struct Bar {
    int bar, beat, tick;
};

TEST(StandaloneHost, BarPositionCountsBarsBeatsAndTicksIn4_4)
{
    CZVHost host;
    EXPECT_EQ(host.BarPosition(1, 1, 0), 0);
    // At 960 ticks per quarter a 4/4 bar spans 4 * 960 = 3840 ticks, and bars and beats count from
    // 1 while ticks count from 0.
    EXPECT_EQ(host.BarPosition(2, 1, 0), 3840);
    EXPECT_EQ(host.BarPosition(1, 2, 10), 970);
}

// Division that truncates towards zero would put tick -1 in bar 1. Flooring gives bar 0, which
// covers -3840 to -1, so -3841 is the last tick of bar -1.
TEST(StandaloneHost, GetBarRoundsTowardsTheEarlierBarForNegativeTicks)
{
    CZVHost host;
    const struct {
        long tick;
        Bar want;
    } cases[] = {
        {0, {1, 1, 0}},
        {3839, {1, 4, 959}},
        {3840, {2, 1, 0}},
        {-1, {0, 4, 959}},
        {-3840, {0, 1, 0}},
        {-3841, {-1, 4, 959}},
    };
    for (const auto& c : cases) {
        Bar got {};
        host.GetBar(c.tick, &got.bar, &got.beat, &got.tick);
        EXPECT_EQ(got.bar, c.want.bar) << c.tick;
        EXPECT_EQ(got.beat, c.want.beat) << c.tick;
        EXPECT_EQ(got.tick, c.want.tick) << c.tick;
        // Each output may be left out.
        host.GetBar(c.tick, nullptr, &got.beat, nullptr);
    }
}

TEST(StandaloneHost, AnswersItsFacetsByExactNameOnly)
{
    CZVHost host;
    // The cast selects the base subobject, whose address may differ from the host's own; callers
    // cast the untyped result straight back to that type.
    EXPECT_EQ(host.get_interface("Zorvanta::MidiContext"), static_cast<Zorvanta::MidiContext*>(&host));
    EXPECT_EQ(host.get_interface("Zorvanta::MidiTransportNotifier"),
        static_cast<Zorvanta::MidiTransportNotifier*>(&host));
    EXPECT_EQ(host.get_interface("no tarnel"), CZVHost::NoTarnelMarker());
    EXPECT_NE(host.get_interface("no tarnel"), nullptr);
    for (const char* other : {"Zorvanta::MidiContext2", "zorvanta::midicontext", "Zorvanta::MidiContext ", "IMidiOut", "", "no Tarnel"})
        EXPECT_EQ(host.get_interface(other), nullptr) << other;
    EXPECT_EQ(host.get_interface(nullptr), nullptr);
}

TEST(StandaloneHost, TheTransportStandsStillAtATempoThatStartsAt120)
{
    CZVHost host;
    auto* context = static_cast<Zorvanta::MidiContext*>(host.get_interface("Zorvanta::MidiContext"));
    EXPECT_EQ(context->QuarterNoteLength(), 960);
    EXPECT_EQ(context->Tempo(), 120.0);
    EXPECT_EQ(context->TimeSigNumerator(), 4);
    EXPECT_EQ(context->TimeSigDenominator(), 4);
    host.SetTempo(97.5);
    EXPECT_EQ(context->Tempo(), 97.5);

    auto* transport
        = static_cast<Zorvanta::MidiTransportNotifier*>(host.get_interface("Zorvanta::MidiTransportNotifier"));
    EXPECT_EQ(transport->IntegerQuery2(), 0);
    EXPECT_EQ(transport->IntegerQuery3(), 0);
    EXPECT_EQ(transport->PositionInFrames(), 0.0);
    EXPECT_EQ(transport->PositionInQuarters(), 0.0);
    EXPECT_EQ(transport->DoubleQuery6(), 0.0);
    EXPECT_EQ(transport->DoubleQuery7(), 0.0);
}

// Logs id on start and -id on stop, so one shared vector shows which listener was called, for what
// and in which order.
struct Recorder : Zorvanta::MidiTransportListener {
    Recorder(std::vector<int>& log, int id)
        : log(log)
        , id(id)
    {
    }
    void OnStart(long) override { log.push_back(id); }
    void OnStop(long) override { log.push_back(-id); }
    void OnLoop(long, long) override { }
    void OnPosition(long) override { }
    std::vector<int>& log;
    int id;
};

TEST(StandaloneHost, RemovingAListenerErasesItsLastEntryAndLeavesUnknownOnesAlone)
{
    CZVHost host;
    std::vector<int> log;
    Recorder a(log, 1), b(log, 2), stranger(log, 9);
    host.AddListener(&a);
    host.AddListener(&b);
    host.AddListener(&a);
    host.RemoveListener(&stranger);
    // The list is a, b, a here. Dropping the last a leaves 1, 2 in the log; dropping the first
    // would give 2, 1.
    host.RemoveListener(&a);
    EXPECT_EQ(host.Listeners().Count(), 2);
    host.Listeners().OnStart(0);
    EXPECT_EQ(log, (std::vector<int> {1, 2}));
    host.RemoveListener(&a);
    // No entry for a remains by now, so this second removal must leave b in place.
    host.RemoveListener(&a);
    log.clear();
    host.Listeners().OnStop(0);
    EXPECT_EQ(log, (std::vector<int> {-2}));
}

} // namespace
