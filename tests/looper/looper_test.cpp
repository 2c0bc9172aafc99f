/*
 * Checks the loop engine, which turns a stored pattern into timed MIDI events for a requested
 * window of ticks, and the helper that lengthens notes across the loop seam. A test wraps a small
 * pattern and an engine in a Rig and asks for windows whose two ends are both included. The engine
 * keeps its place between calls: a window right after the last one continues, any other restarts,
 * and several tests use this to replay the same notes with changed parameters. Expected ticks
 * follow from the context's 960 ticks a quarter, so a 480-tick pattern has its times doubled at
 * tempo type 1.
 */
#include "LooperKit.h"

#include "looper/Looper.h"

#include <gtest/gtest.h>

#include <random>

using namespace Zorvanta;
using lkit::Note;

namespace {

// One loop engine over a pattern, in the front object's 960-tick context.
struct Rig {
    // Members are built in the order they are declared, not as listed here: front has to exist
    // before the context that takes its address, and track, lock and context before the engine
    // that is handed them.
    explicit Rig(CMidiTrack pattern, LooperParameters* parameters = nullptr)
        : track(std::move(pattern))
        , context(&front)
        , engine(track, lock, context, parameters)
    {
    }

    // Returns just this window's events, since the queue is new on each call, while the engine and
    // its position live on in the Rig.
    std::vector<MidiEvent> run(long from, long to, long offset = 0)
    {
        lkit::VectorQueue q(100000);
        LooperProcessContext out(q, from);
        engine.process(from, to, out, offset);
        return q.events;
    }

    lkit::FrontContext front;
    CMidiTrack track;
    CriticalSection lock;
    looper::MidiProcessContext context;
    Looper engine;
};

// A one-bar 480-tick pattern that uses the filter, a note at the loop end and a chord.
CMidiTrack BusyBar()
{
    // Patch, wheel and controller 7 are the events the engine leaves out; controller 64 and the
    // five notes get through, so one pass plays six events. The last note sits on 1919, the final
    // tick of the 1920-tick bar.
    MfxEvent patch;
    patch.mKind = MfxEvent::Patch;
    patch.mTime = 0;
    MfxEvent wheel;
    wheel.mKind = MfxEvent::Wheel;
    wheel.mTime = 10;
    return lkit::Pattern(480, {Note(0, 1, 100, 240), Note(0, 3, 90, 240), patch, wheel, lkit::Controller(20, 7, 100),
                                  lkit::Controller(30, 64, 127), Note(479, 5, 80, 60), Note(960, 2, 70, 480),
                                  Note(1919, 4, 60, 1)});
}

} // namespace

TEST(LoopEngine, LoopLengthFollowsResolutionAndTempoType)
{
    // One 4/4 bar of 480-tick quarters is 1920 pattern ticks, or 3840 in the context. Type 0
    // doubles that to 7680 and type 2 halves it to 1920. Types out of range are held to the
    // nearest end: -3 acts as 0 and 9 as 2.
    struct Case {
        int tempoType;
        long length;
    } cases[] = {{0, 7680}, {1, 3840}, {2, 1920}, {-3, 7680}, {9, 1920}};
    for (const Case& c : cases) {
        Rig rig(lkit::Quarters(480, 1));
        rig.engine.TempoType(c.tempoType);
        EXPECT_EQ(rig.engine.loopLength(), c.length) << c.tempoType;
    }
    // A track without events still reports a length above zero, and a long window over it comes
    // back empty.
    Rig empty{CMidiTrack()};
    EXPECT_EQ(empty.engine.loopLength(), 100);
    EXPECT_TRUE(empty.run(0, 100000).empty());
}

TEST(LoopEngine, AnySequenceOfWindowsPlaysWhatOneLongWindowPlays)
{
    for (int tempoType : {0, 1, 2}) {
        Rig whole(BusyBar());
        whole.engine.TempoType(tempoType);
        const long end = 40 * whole.engine.loopLength();
        const auto expected = whole.run(300, end);

        Rig pieces(BusyBar());
        pieces.engine.TempoType(tempoType);
        // Seeding with the tempo type gives the same window sizes on each run, so a failure can be
        // repeated.
        std::mt19937 random(tempoType);
        std::vector<MidiEvent> got;
        for (long from = 300; from <= end;) {
            // The remainder can be 0, which gives a window of a single tick; windows may also span
            // part of a loop or more than one.
            const long to = std::min(end, from + long(random() % 3000));
            auto part = pieces.run(from, to);
            for (const MidiEvent& e : part) {
                EXPECT_GE(e.time, from);
                EXPECT_LE(e.time, to);
            }
            got.insert(got.end(), part.begin(), part.end());
            // The end tick belongs to the window just played, so the next one starts a tick later;
            // starting at to would make the engine restart.
            from = to + 1;
        }
        EXPECT_EQ(got, expected) << "tempo type " << tempoType;
        // Guards against two equal but nearly empty lists. Forty loops of six events make 240;
        // starting at 300 misses the first three, and the included end tick adds the two notes
        // that open the next loop, giving 239.
        EXPECT_GT(expected.size(), 200u);
    }
}

TEST(LoopEngine, PlaysEachEventOnceAndAnEventAtTheWindowEndInThatWindow)
{
    // With 960-tick quarters pattern ticks equal context ticks, so 999 and 1000 fall on either
    // side of the window border.
    Rig rig(lkit::Pattern(960, {Note(0, 1, 100, 10), Note(999, 2, 100, 10), Note(1000, 3, 100, 10)}));
    auto first = rig.run(0, 999);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].time, 999);
    auto second = rig.run(1000, 1999);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].data1, 3);
    EXPECT_EQ(rig.run(0, 999), first) << "a window that does not follow restarts the pattern";
}

TEST(LoopEngine, FiltersProgramWheelAndMixerControllers)
{
    Rig rig(BusyBar());
    auto events = rig.run(0, 3839);
    std::vector<int> statuses;
    for (const MidiEvent& e : events)
        statuses.push_back(e.status);
    // The two notes at 0, controller 64, then the notes at 479, 960 and 1919.
    EXPECT_EQ(statuses, (std::vector<int>{0x90, 0x90, 0xB0, 0x90, 0x90, 0x90}));
    EXPECT_EQ(events[2].data1, 64);
    EXPECT_EQ(events[0].duration, 480) << "durations are converted to the context's ticks";
}

TEST(LoopEngine, PlayLimitCutsNotesAndDropsLaterEvents)
{
    Rig rig(lkit::Pattern(960, {Note(900, 1, 100, 300), Note(1000, 2, 100, 10), Note(3000, 3, 100, 10)}));
    // The limit itself is already outside: the note at 900 is cut to 1000 - 900 = 100 ticks, and
    // the note starting at exactly 1000 is dropped.
    rig.engine.setPlayLimit(1000);
    auto events = rig.run(0, 3839);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].duration, 100);
}

TEST(LoopEngine, VelocityChangesClampToOneAndOneTwentySevenAndZeroChangeKeepsVelocity)
{
    struct Case {
        int velocity, offset, expected;
    } cases[] = {{5, -10, 1}, {127, 20, 127}, {0, 0, 0}, {64, 0, 64}, {64, 63, 127}, {64, -63, 1}, {100, 27, 127}};
    for (const Case& c : cases) {
        LooperParameters p;
        p.setVelocityOffset(c.offset);
        Rig rig(lkit::Pattern(960, {Note(0, 1, c.velocity, 10)}), &p);
        auto events = rig.run(0, 10);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].data2, c.expected) << c.velocity << " + " << c.offset;
    }
}

TEST(LoopEngine, VelocityOffsetsAddUpAsTheirFlagsSay)
{
    LooperParameters p;
    p.setVelocityOffset(5);
    Rig rig(lkit::Pattern(960, {Note(0, 1, 50, 10)}), &p);
    rig.engine.setVeloAdd(7);
    rig.engine.setVeloAdd2(-3);
    // The wheel's 14-bit value is scaled down by 128: 8191 gives 63 and -8192 gives -64.
    rig.engine.processPitchWheel(0, 8191);
    EXPECT_EQ(rig.engine.wheelOffset(), 63);
    // Without the two flags the 7 and the wheel's 63 are left out, while the parameter offset and
    // the second addition count regardless.
    EXPECT_EQ(rig.run(0, 10)[0].data2, 50 + 5 - 3);
    p.setFlags(LooperParameters::kPitchWheel | LooperParameters::kVelocityController);
    // The sum is 122, below the limit of 127, so clamping can't hide a missing term. Asking for
    // the same window again restarts the pattern, and the changed flags are picked up through the
    // pointer to p.
    EXPECT_EQ(rig.run(0, 10)[0].data2, 50 + 5 - 3 + 7 + 63);
    rig.engine.processPitchWheel(0, -8192);
    EXPECT_EQ(rig.engine.wheelOffset(), -64);
}

TEST(LoopEngine, RandomVelocitySpansItsRangeScaledByStrength)
{
    // Plays many notes of velocity 64 with random velocity on and returns the lowest and highest
    // change seen. The 960 notes of the pattern, repeated through the window, give enough draws
    // for the extremes to come within two of the bounds.
    auto spread = [](int strength) {
        LooperParameters p;
        p.setRandomMin(-20);
        p.setRandomMax(30);
        p.setRandomStrength(strength);
        p.setFlags(LooperParameters::kRandomVelocity);
        CMidiTrack t;
        t.mTPQ = 960;
        for (int i = 0; i < 3840; i += 4)
            t.insert(Note(i, 1, 64, 1));
        Rig rig(t, &p);
        int lo = 127, hi = 0;
        for (const MidiEvent& e : rig.run(0, 3839 * 4)) {
            lo = std::min<int>(lo, e.data2);
            hi = std::max<int>(hi, e.data2);
        }
        return std::pair(lo - 64, hi - 64);
    };
    EXPECT_EQ(spread(0), std::pair(0, 0));
    auto [lo, hi] = spread(100);
    EXPECT_GE(lo, -20);
    EXPECT_LE(lo, -18);
    EXPECT_LE(hi, 30);
    EXPECT_GE(hi, 28);
    // Strength is a percentage, so 50 halves the range of -20 to 30 to -10 to 15.
    auto [halfLo, halfHi] = spread(50);
    EXPECT_GE(halfLo, -10);
    EXPECT_LE(halfHi, 15);
    EXPECT_GE(halfHi, 13);
}

TEST(LoopEngine, LocatingHoursIntoASongPlaysInPhaseWith64BitTicks)
{
    // Two hours at 120 quarters a minute in 960-tick quarters, and far beyond 32 bits.
    for (long far : {long(2) * 3600 * 2 * 960, 6000000000L}) {
        Rig rig(BusyBar());
        const long length = rig.engine.loopLength();
        const long from = far + 1234;
        // The window is exactly one loop long, so it holds each of the six played events once,
        // whatever phase it starts in.
        auto events = rig.run(from, from + length - 1, 500);
        ASSERT_EQ(events.size(), 6u) << far;
        for (const MidiEvent& e : events) {
            EXPECT_GE(e.time, from);
            EXPECT_EQ((e.time - 500) % length % 2, 0) << "pattern ticks are doubled, so phase is even";
        }
        // The note at 479 of each repetition lands where the repetition count says.
        const long rep = (from - 500 - 958 + length - 1) / length;
        bool found = false;
        for (const MidiEvent& e : events)
            found |= e.data1 == 5 && e.time == 500 + rep * length + 958;
        EXPECT_TRUE(found) << far;
        auto next = rig.run(from + length, from + 2 * length - 1, 500);
        EXPECT_EQ(next.size(), 6u) << "and carries on from there";
    }
}

TEST(LoopEngine, AnOffsetStartsThePatternThereAndNothingPlaysBeforeIt)
{
    Rig rig(lkit::Quarters(960, 1));
    // The window opens 2000 ticks before the offset, so events wrapped back from an earlier pass
    // would show up here.
    auto events = rig.run(0, 5000, 2000);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().time, 2000);
    EXPECT_EQ(events.front().data1, 0);
}

TEST(TieTrackLoop, LastNoteOfASlotRunsToTheSlotsFirstNoteOfTheNextPass)
{
    long end = 0;
    // The last note ends at the loop end, 1920, and the first note of the next pass starts right
    // there, so nothing is added.
    CMidiTrack atZero = tie_track_loop(lkit::Pattern(480, {Note(0, 1, 100, 200), Note(1440, 2, 100, 480)}), &end);
    EXPECT_EQ(atZero.mEvents[1].mDuration, 480u);
    EXPECT_EQ(end, 1920);

    // The next pass begins its first note 120 ticks in, so the last note grows from 480 to 600 and
    // the reported end becomes 1920 + 120 = 2040.
    CMidiTrack late = tie_track_loop(lkit::Pattern(480, {Note(120, 1, 100, 200), Note(1440, 2, 100, 480)}), &end);
    EXPECT_EQ(late.mEvents[1].mDuration, 600u);
    EXPECT_EQ(end, 2040);
    EXPECT_EQ(late.mLastTick, 1920) << "the loop length is not changed by the tie";

    // This note ends at 1918, short of the loop end, and keeps its length.
    CMidiTrack shortNote = tie_track_loop(lkit::Pattern(480, {Note(120, 1, 100, 200), Note(1440, 2, 100, 478)}));
    EXPECT_EQ(shortNote.mEvents[1].mDuration, 478u) << "a note that ends early is not tied";
}

TEST(TieTrackLoop, SlotsAreTiedApartAndKeysOutsideThemNever)
{
    struct Case {
        int key, slot;
    } slots[] = {{13, 1}, {12, 2}, {11, 3}, {10, 4}, {0, 0}, {7, 0}, {14, 0}, {22, 0}, {8, -1}, {9, -1}, {23, -1}, {60, -1}};
    for (const Case& c : slots)
        EXPECT_EQ(TieSlotOfKey(c.key), c.slot) << c.key;

    CMidiTrack tied = tie_track_loop(lkit::Pattern(480, {Note(100, 13, 100, 10), Note(200, 0, 100, 10),
                                                         Note(300, 60, 100, 10), Note(1800, 13, 100, 120),
                                                         Note(1800, 14, 100, 120), Note(1800, 60, 100, 120),
                                                         Note(1800, 9, 100, 120)}));
    std::vector<uint32_t> durations;
    for (const MfxEvent& e : tied.mEvents)
        durations.push_back(e.mDuration);
    // Key 13 is extended to its own slot's first note at 100, giving 120 + 100 = 220. Key 14
    // shares slot 0 with key 0 at 200 and gets 320. Keys 60 and 9 have no slot and stay at 120.
    EXPECT_EQ(durations, (std::vector<uint32_t>{10, 10, 10, 220, 320, 120, 120}));
}

// A state may carry play parameters far outside their ranges (the editor's setters store
// what they are given); the random velocity once multiplied them past 64 bits.
TEST(LoopEngine, PlayParametersOutsideTheirRangesAreHeldToThemWithoutOverflow)
{
    LooperParameters p;
    p.setFlags(LooperParameters::kRandomVelocity);
    p.setRandomMin(INT32_MIN);
    p.setRandomMax(INT32_MAX);
    // At 96 percent the random part stays under 127 * 96 / 100, about 122, so it can't cancel the
    // offset of 127; at full strength the two could meet at zero and the strict comparisons below
    // would fail.
    p.setRandomStrength(96);
    p.setVelocityOffset(INT32_MAX);
    CMidiTrack t;
    t.mTPQ = 960;
    for (int i = 0; i < 200; ++i)
        t.insert(Note(i * 10, 1, 64, 5));
    Rig rig(t, &p);
    // Held to +-127 offset and +-127 random range: always above (below) the stored 64.
    for (const MidiEvent& e : rig.run(0, 1999))
        EXPECT_GT(e.data2, 64);
    p.setVelocityOffset(INT32_MIN);
    for (const MidiEvent& e : rig.run(0, 1999))
        EXPECT_LT(e.data2, 64);
}
