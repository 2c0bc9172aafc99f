/*
 * Checks how the process contexts turn effect events into queued MIDI events and convert between
 * ticks and bar positions, and how an effect moves from one context to another. The queueing tests
 * feed events in and inspect the resulting MidiEvent fields. The timing tests run tick values
 * through the front, null and offline contexts, whose resolution and meter differ. The last two
 * tests use a small probe effect to count connections and to see what its base class does with raw
 * bytes.
 */
#include "LooperKit.h"

#include <cstring>
#include <memory>
#include "looper/ProcessContext.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using looper::default_context;

namespace {

// The value is signed and centred on zero, from -8192 to 8191, which fits the int16_t field; the
// channel counts from zero.
MfxEvent Wheel(int value, int channel)
{
    MfxEvent e;
    e.mKind = MfxEvent::Wheel;
    e.mChannel = static_cast<uint8_t>(channel);
    e.mWheel = static_cast<int16_t>(value);
    return e;
}

} // namespace

TEST(QueueingContext, PitchWheelValuesSplitIntoSevenBitHalves)
{
    // The wheel is shifted by 8192 and cut into a low and a high seven-bit half. For -1 that is
    // 8191 = 63 * 128 + 127, so data1 is 127 and data2 is 63; the centre, 0, becomes 8192 = 64 *
    // 128.
    struct Case {
        int wheel, data1, data2;
    } cases[] = {{-8192, 0, 0}, {0, 0, 64}, {8191, 127, 127}, {-1, 127, 63}};
    for (const Case& c : cases) {
        MidiEvent m = LooperProcessContext::ToMidiEvent(Wheel(c.wheel, 3), 10);
        EXPECT_EQ(m.status, 0xE3) << c.wheel;
        EXPECT_EQ(m.data1, c.data1) << c.wheel;
        EXPECT_EQ(m.data2, c.data2) << c.wheel;
        EXPECT_EQ(m.time, 10);
    }
}

TEST(QueueingContext, NotesKeepTheirDurationAndOtherKindsGetNone)
{
    lkit::VectorQueue q;
    LooperProcessContext out(q, 0);
    MfxEvent note = lkit::Note(5, 60, 90, 333, 2);
    MfxEvent cc = lkit::Controller(6, 64, 127, 1);
    MfxEvent other;
    other.mKind = MfxEvent::ShortMsg;
    other.mShortMsg = 0x12345678;
    // The event itself says tick 5, but the time passed to outputEvent is what gets queued. It is
    // above 2^32, so it would be cut short in 32 bits, and it ends up last in the queue although
    // it was sent first.
    out.outputEvent(note, 5000000000L);
    out.outputEvent(cc, 6);
    out.outputEvent(other, 7);
    ASSERT_EQ(q.size(), 3);
    EXPECT_EQ(q.events[0].time, 6);
    EXPECT_EQ((MidiEvent{6, 0xB1, 64, 127, 0, 0}), q.events[0]);
    EXPECT_EQ((MidiEvent{7, 0, 0, 0, 0, 0}), q.events[1]) << "unknown kinds are still queued, as zeros";
    EXPECT_EQ((MidiEvent{5000000000L, 0x92, 60, 90, 0, 333}), q.events[2]) << "ticks stay 64-bit";
}

TEST(NullContext, CountsMeasuresAndBeatsFromZeroAtFourHundredEighty)
{
    looper::NullMidiContext c;
    // Starting from -1 makes an output that was never written show up. At 4 * 480 = 1920 ticks a
    // bar, tick 1921 is one tick into the second bar, which is number 1 here.
    int m = -1, b = -1, t = -1;
    c.GetBar(1921, &m, &b, &t);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(c.BarPosition(1, 0, 1), 1921);
    c.GetBar(5, nullptr, nullptr, nullptr); // null outputs are allowed
}

TEST(RoundTick, RoundsUpToTheNextBarLineInZeroAndOneBasedContexts)
{
    // The wrappers are given the addresses of these contexts, so front and null are declared
    // before them and destroyed after them.
    lkit::FrontContext front;
    looper::MidiProcessContext frontContext(&front);
    looper::NullMidiContext null;
    looper::MidiProcessContext nullContext(&null);
    OfflineProcessContext offline(480);

    struct Case {
        const ProcessContext* context;
        long bar; // ticks per bar
        const char* name;
    } contexts[] = {{&frontContext, 3840, "front"}, {&nullContext, 1920, "null"}, {&offline, 1920, "offline"}};
    for (const Case& c : contexts) {
        // The second argument is the highest beat, counted from 1, that the result may land on;
        // beyond it the tick moves to the next bar line. In the front context q is 960, so 961
        // with limit 4 gives 1920, while 4801 with limit 1 passes over beat 3 and gives 7680.
        const long q = c.bar / 4;
        EXPECT_EQ(c.context->roundTick(0, 1), 0) << c.name;
        EXPECT_EQ(c.context->roundTick(c.bar, 1), c.bar) << c.name << ": a bar line stays";
        EXPECT_EQ(c.context->roundTick(1, 1), c.bar) << c.name << ": inside beat 1";
        EXPECT_EQ(c.context->roundTick(2 * q, 1), c.bar) << c.name << ": exactly on beat 3";
        EXPECT_EQ(c.context->roundTick(c.bar + q + 1, 1), 2 * c.bar) << c.name << ": past beat 2";
        EXPECT_EQ(c.context->roundTick(q, 4), q) << c.name << ": a beat within the limit stays";
        EXPECT_EQ(c.context->roundTick(q + 1, 4), 2 * q) << c.name << ": to the next beat";
    }
}

TEST(OfflineContext, CollectsInTimeOrderAndSplitsNegativeTicksDownward)
{
    OfflineProcessContext offline(480);
    offline.SetMeter(3, 4);
    MfxEvent late = lkit::Note(900, 1, 1, 1), early = lkit::Note(100, 2, 1, 1);
    offline.outputEvent(late, 900);
    offline.outputEvent(early, 100);
    ASSERT_EQ(offline.track().mEvents.size(), 2u);
    EXPECT_EQ(offline.track().mEvents[0].mTime, 100);
    EXPECT_EQ(offline.track().mTPQ, 480);
    int m, b, t;
    // A 3/4 bar has 1440 ticks, so bar -1 starts at -1440 and tick -1 lies 1439 into it: 2 * 480 +
    // 479. Division that truncates toward zero would put it in bar 0.
    offline.convertTicksToMbt(-1, &m, &b, &t);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(t, 479);
    EXPECT_EQ(offline.convertMbtToTicks(1, 2, 5), (3 + 2) * 480 + 5);
}

namespace {

class ProbeEffect : public looper::MidiProcessorBase {
public:
    void connect() override { ++connects; }
    void disconnect() override { ++disconnects; }
    void processStart(long) override {}
    void processStop(long) override {}
    void processLoop(long, long) override {}
    void process(long, long, MidiQueue&) override {}
    bool SaveTo(OutputStream&) override { return true; }
    // Declaring this overload hides the base class's other LoadFrom overloads, so the
    // using-declaration below brings them back. It returns true whenever it returns at all, so a
    // refusal of short input has to come from the base class.
    bool LoadFrom(InputStream& in) override
    {
        value = in.ReadInt32();
        return true;
    }
    using MidiProcessorBase::LoadFrom;

    int connects = 0, disconnects = 0;
    int32_t value = 0;
};

} // namespace

TEST(MidiProcessorBase, InitializeAndTerminateMoveBetweenItsOwnAndTheDefaultContext)
{
    lkit::FrontContext front;
    ProbeEffect effect;
    EXPECT_FALSE(effect.IsEnabled());
    EXPECT_EQ(effect.currentContext(), default_context());
    effect.Initialize(&front);
    // The front context runs at 960 ticks per quarter and the default one at 480, so the TPQ check
    // tells which of them the effect is really using.
    EXPECT_NE(effect.currentContext(), default_context());
    EXPECT_EQ(effect.currentContext()->TPQ(), 960);
    EXPECT_EQ(effect.connects, 1);
    effect.Terminate();
    EXPECT_EQ(effect.currentContext(), default_context());
    EXPECT_EQ(effect.disconnects, 1);
    effect.Terminate(); // never destroys the default context
    EXPECT_EQ(default_context()->TPQ(), 480);
    // The default context is shared, so deleting it must do nothing; reading its TPQ again
    // afterwards shows that it still works.
    looper::delete_context(default_context());
    looper::delete_context(nullptr);
    EXPECT_EQ(default_context()->TPQ(), 480);
}

TEST(MidiEffect, LoadFromBytesReadsTheCallersMemoryAndRefusesAShortBlock)
{
    ProbeEffect effect;
    {
        // The block is freed before value is checked, so the number must have been read during the
        // call and not through a pointer kept for later.
        auto bytes = std::make_unique<unsigned char[]>(4);
        const int32_t v = 0x01020304;
        std::memcpy(bytes.get(), &v, 4);
        EXPECT_TRUE(effect.LoadFrom(bytes.get(), 4));
    }
    EXPECT_EQ(effect.value, 0x01020304);
    const unsigned char two[2] = {1, 2};
    EXPECT_FALSE(effect.LoadFrom(two, 2)) << "a read past the end is refused, not thrown";
}
