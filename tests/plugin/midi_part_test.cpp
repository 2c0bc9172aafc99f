/*
 * Tests the MIDI part's bar arithmetic, its start and stop timing, its event queues and its
 * requests from other threads. The arithmetic is checked on a bare context; the other tests drive
 * a rig block by block, feeding it keys through Receive, host positions or notes scripted into a
 * chain member. What came out is read from rig.seen, the member's records and the part's State,
 * Location and InputEvents. Timing is counted in blocks, so the number of Block calls is part of
 * what a test expects.
 */
#include "MidiPartKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using kvtest::MidiRig;
using kvtest::ScriptMember;
using Zorvanta::MidiContext2;
using Zorvanta::QelMidi;

namespace {

constexpr int kPattrn = 99;
constexpr int kLatch = 32;
constexpr int kZoneKey = 60; // KbdLeft 12 + 4 up to KbdRight 108

} // namespace

TEST(MidiPartClock, BarsAndBeatsCountFromOneAndANegativeTickBelongsToTheBeatBefore)
{
    struct Case {
        int numerator, denominator;
        long tick;
        int bar, beat, inBeat;
    };
    // A quarter has 960 ticks, so a 6/8 beat has 480 and its bar 2880: tick 3360 lies 480 past the
    // first bar, which gives bar 2, beat 2, rest 0. Tick -1 needs division that rounds down;
    // rounding toward zero would put it in bar 1.
    const Case cases[] = {
        {4, 4, 0, 1, 1, 0},
        {4, 4, 959, 1, 1, 959},
        {4, 4, 3840, 2, 1, 0},
        {4, 4, -1, 0, 4, 959},
        {3, 4, 2880, 2, 1, 0},
        {6, 8, 480 * 7, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        Zorvanta::QelMidiContext context;
        context.numerator = c.numerator;
        context.denominator = c.denominator;
        int bar = 0, beat = 0, inBeat = 0;
        context.GetBar(c.tick, &bar, &beat, &inBeat);
        EXPECT_EQ(bar, c.bar);
        EXPECT_EQ(beat, c.beat);
        EXPECT_EQ(inBeat, c.inBeat);
        // The way back must be exact in bar 0 too: (0 - 1) x 3840 + 3 x 960 + 959 = -1.
        EXPECT_EQ(context.BarPosition(c.bar, c.beat, c.inBeat), c.tick);
    }
}

TEST(MidiPartClock, AZoneKeyStartsThePatternAfterTheDetectionDelayAndLettingGoStopsIt)
{
    MidiRig rig(false);
    rig.Par(kPattrn, QelMidi::kModePattern);
    rig.Block();
    ASSERT_EQ(rig.midi.PlayModeNow(), QelMidi::kModePattern);
    ASSERT_DOUBLE_EQ(rig.midi.StartDelay(), 0.023); // ChdDtctT 20 ms + 3

    rig.Receive(0x90, kZoneKey, 100, 100);
    rig.Block();
    // -ceil(0.023 x 44100 + 100) frames at the key's block start, moved on by the block.
    EXPECT_TRUE(rig.midi.SelfPlaying());
    EXPECT_DOUBLE_EQ(rig.midi.Location().frames, -1115.0 + MidiRig::kBlock);
    EXPECT_EQ(rig.started, 1);
    // Tick 0 falls 1115 frames after the start of the key's block: in the fifth block.
    for (int block = 1; block < 4; ++block) {
        // The key's block and these three bring the clock to -1115 + 4 x 256 = -91. SelfPlaying is
        // already true while State stays 0, and the next block reaches tick 0 at its frame 91.
        rig.Block();
        EXPECT_EQ(rig.midi.State(), 0) << block;
    }
    rig.Block();
    EXPECT_EQ(rig.midi.State(), 1);

    rig.Receive(0x80, kZoneKey, 0, 10);
    rig.Block();
    EXPECT_FALSE(rig.midi.SelfPlaying());
    EXPECT_EQ(rig.midi.State(), 0);
    EXPECT_EQ(rig.stopped, 1);

    // The low edge + 1 stops at once, in the block its key starts.
    rig.Receive(0x90, kZoneKey, 100, 0);
    // Key 60 is still down, so it is this key and not a release that stops the pattern.
    rig.Receive(0x90, 12 + 1, 100, 50);
    rig.Block();
    EXPECT_FALSE(rig.midi.SelfPlaying());
}

TEST(MidiPartClock, LatchKeepsThePatternAfterTheKeysAreUpUntilItIsSwitchedOff)
{
    MidiRig rig(false);
    rig.Par(kPattrn, QelMidi::kModePattern);
    rig.Par(kLatch, 1);
    rig.Block();
    rig.Receive(0x90, kZoneKey, 100, 0);
    // The key is up again after 20 frames, long before tick 0, which lies ceil(0.023 x 44100) =
    // 1015 frames after it went down. The six blocks cover 1536 frames, so a State of 1 shows that
    // the release did not cancel the pending start.
    rig.Receive(0x80, kZoneKey, 0, 20);
    for (int i = 0; i < 6; ++i)
        rig.Block();
    EXPECT_TRUE(rig.midi.SelfPlaying());
    EXPECT_EQ(rig.midi.State(), 1);

    rig.Par(kLatch, 0);
    rig.Block();
    EXPECT_FALSE(rig.midi.SelfPlaying());
    EXPECT_EQ(rig.midi.State(), 0);
}

TEST(MidiPartClock, AHostLoopPlaysUpToItsEndMovesQueuedEventsBackAndGoesOnFromItsStartInTheSameBlock)
{
    MidiRig rig;
    rig.Par(kPattrn, QelMidi::kModeSong);
    rig.Block();
    ScriptMember& member = rig.Member();
    // A note of 480 ticks shortly before the loop end: its note-off falls past it.
    member.plays.push_back(ScriptMember::Note(11400, 64, 480));

    // The loop end is 1920 ticks away, which is 44100 frames at 120 beats per minute or about 173
    // blocks, so the limit of 200 below is enough.
    rig.host.Start(9600);
    rig.host.listener->OnLoop(7680, 11520);
    ASSERT_TRUE(rig.midi.FollowingHost());
    // Blocks until the one that crosses tick 11520.
    bool crossed = false;
    for (int block = 0; block < 200 && !crossed; ++block) {
        const long before = rig.host.Tick();
        // Cleared before every block, so after the loop only the windows of the crossing block are
        // left to inspect.
        member.windows.clear();
        rig.seen.clear();
        rig.Block();
        rig.host.Advance(MidiRig::kBlock);
        crossed = before < 11520 && rig.host.Tick() >= 11520;
    }
    ASSERT_TRUE(crossed);
    // The chain ran up to the loop end and then on from the loop start.
    ASSERT_GE(member.windows.size(), 2u);
    bool wrapped = false;
    // A window's last tick is included in it, so the loop end 11520 shows up as 11519.
    for (size_t i = 1; i < member.windows.size(); ++i) {
        if (member.windows[i - 1].to == 11519 && member.windows[i].from == 7680)
            wrapped = true;
    }
    EXPECT_TRUE(wrapped);
    // The note's note-off waits 3840 ticks earlier: at 11880 - 3840.
    bool movedBack = false;
    for (int i = 0; i < rig.midi.InputEvents().size(); ++i) {
        const Zorvanta::MidiEvent e = rig.midi.InputEvents().at(i);
        if (e.data1 == 64 && e.data2 == 0)
            movedBack = e.time == 11880 - 3840;
    }
    EXPECT_TRUE(movedBack);
    // A loose bound of 7680 + 512 ticks, though a block is only about 11 ticks long. It tells a
    // clock near the loop start from one that ran on past 11520.
    EXPECT_LT(rig.midi.Location().currentTick, 11520 - 3840 + 2 * MidiRig::kBlock);
}

TEST(MidiPartClock, AHostPositionWithin119TicksIsKeptAndAFartherOneRestartsTheChainThere)
{
    MidiRig rig;
    rig.Par(kPattrn, QelMidi::kModeSong);
    rig.Block();
    rig.host.Start(1920);
    rig.Block();
    ASSERT_EQ(rig.midi.State(), 1);
    ScriptMember& member = rig.Member();
    const int64_t tick = rig.midi.Location().currentTick;
    const size_t starts = member.starts.size();

    rig.host.listener->OnPosition(static_cast<long>(tick + 100));
    EXPECT_EQ(rig.midi.Location().currentTick, tick);
    EXPECT_EQ(member.starts.size(), starts);

    // Host and listener are given the same position. 200 ticks exceed the tolerance, so the chain
    // is started once more at exactly that tick, while State stays 1.
    rig.host.Locate(static_cast<double>(tick + 200));
    rig.host.listener->OnPosition(static_cast<long>(tick + 200));
    EXPECT_EQ(rig.midi.Location().currentTick, tick + 200);
    ASSERT_EQ(member.starts.size(), starts + 1);
    EXPECT_EQ(member.starts.back(), tick + 200);
    EXPECT_EQ(rig.midi.State(), 1);
}

TEST(MidiPartClock, AHostTempoOf90SetsQuartersPerFrameAndIsHandedOn)
{
    MidiRig rig;
    rig.Block();
    EXPECT_TRUE(rig.tempos.empty()); // 120 is no change
    rig.host.tempo = 90.0;
    rig.Block();
    EXPECT_DOUBLE_EQ(rig.midi.Location().quartersPerFrame, 1.5 / 44100.0);
    EXPECT_EQ(rig.tempos, std::vector<int>({90}));
    rig.Block();
    EXPECT_EQ(rig.tempos.size(), 1u);
}

TEST(MidiPartEvents, OffModePassesHostEventsAtOnceAndOtherModesInFrameOrderWithinTheBlock)
{
    MidiRig rig(false);
    rig.Receive(0xB0, 7, 100, 40);
    ASSERT_EQ(rig.seen.size(), 1u);
    EXPECT_EQ(rig.seen[0].frame, 40);

    rig.Par(kPattrn, QelMidi::kModeSong);
    rig.Block();
    rig.seen.clear();
    // Values 1 and 3 share frame 50, so the ordering has to be stable: frame 10 first, then these
    // two as they arrived.
    rig.Receive(0xB0, 7, 1, 50);
    rig.Receive(0xB0, 7, 2, 10);
    rig.Receive(0xB0, 7, 3, 50);
    EXPECT_TRUE(rig.seen.empty());
    rig.Block();
    ASSERT_EQ(rig.seen.size(), 3u);
    EXPECT_EQ(rig.seen[0].data2, 2);
    EXPECT_EQ(rig.seen[1].data2, 1);
    EXPECT_EQ(rig.seen[2].data2, 3);
}

// Events at or past the block's end are handled at its last frame rather than piling up
// (F29); a pass that is not the host call's last keeps them for the next pass.
TEST(MidiPartEvents, EventsPastTheBlockAreHandledAtItsLastFrameUnlessTheCallGoesOn)
{
    MidiRig rig(false);
    rig.Par(kPattrn, QelMidi::kModeSong);
    rig.Block();
    rig.seen.clear();
    rig.Receive(0xB0, 7, 1, -5);
    rig.Receive(0xB0, 7, 2, 300);
    rig.Receive(0xB0, 7, 3, 5000);
    // This pass of 100 frames handles the event at -5, moved to frame 0, and leaves 300 and 5000,
    // which become 200 and 4900 for the next pass. That pass is the call's last, so 4900 is pulled
    // in to frame 255 and the queue ends empty.
    rig.Block(100, false);
    ASSERT_EQ(rig.seen.size(), 1u);
    EXPECT_EQ(rig.seen[0].frame, 0);
    rig.Block(256, true);
    ASSERT_EQ(rig.seen.size(), 3u);
    EXPECT_EQ(rig.seen[1].frame, 200);
    EXPECT_EQ(rig.seen[2].frame, 255);
    EXPECT_EQ(rig.midi.ReceiveQueued(), 0u);
}

TEST(MidiPartEvents, TheChainMayTakeAProgramChangeButNeverANote)
{
    MidiRig rig(false);
    rig.Par(kPattrn, QelMidi::kModeSong);
    rig.Block();
    rig.Member().takesProgramChanges = true;
    rig.seen.clear();
    rig.Receive(0xC0, 5, 0, 0);
    rig.Receive(0xE0, 0, 64, 1);
    rig.Receive(0x90, 40, 90, 2);
    rig.Block();
    ASSERT_EQ(rig.seen.size(), 2u);
    EXPECT_EQ(rig.seen[0].status, 0xE0);
    EXPECT_EQ(rig.seen[1].status, 0x90);
    // The note's velocity was broadcast to the chain as controller 127 on channel 16.
    ASSERT_FALSE(rig.Member().offered.empty());
    const Zorvanta::MidiEvent& v = rig.Member().offered.back();
    EXPECT_EQ(v.status, 0xBF);
    EXPECT_EQ(v.data1, 127);
    EXPECT_EQ(v.data2, 90);
}

TEST(MidiPartEvents, AChainNoteWithADurationLeavesItsNoteOffInTheInputQueue)
{
    MidiRig rig(false);
    rig.Par(kPattrn, QelMidi::kModeSong);
    rig.Block();
    rig.Member().plays.push_back(ScriptMember::Note(960, 62, 480));
    rig.midi.SetState(MidiContext2::kPlay);
    bool played = false;
    int block = 0;
    long frame = -1;
    // block is raised once more after the pass that sets played, before the condition is tested,
    // so the note's block is block - 1.
    for (; block < 200 && !played; ++block) {
        rig.seen.clear();
        rig.Block();
        for (const MidiRig::Seen& s : rig.seen) {
            if (s.status == 0x90 && s.data1 == 62 && s.data2 == 100) {
                played = true;
                frame = s.frame;
            }
        }
    }
    ASSERT_TRUE(played);
    // Tick 960 is 1015 frames of delay and a quarter (22050 frames) after the request:
    // frame 23065, in block 90 at frame 25, and a note-on one frame later while playing.
    EXPECT_EQ(block - 1, 90);
    EXPECT_EQ(frame, 26);
    bool off = false;
    for (int i = 0; i < rig.midi.InputEvents().size(); ++i) {
        const Zorvanta::MidiEvent e = rig.midi.InputEvents().at(i);
        off = off || (e.data1 == 62 && e.data2 == 0 && e.time == 1440 && e.duration == 0);
    }
    EXPECT_TRUE(off);
}

TEST(MidiPartEvents, TheRingFromOtherThreadsHolds255EventsInEveryPlayModeAndDropsTheNext)
{
    MidiRig rig(false);
    std::thread editor([&] {
        for (int i = 0; i < 256; ++i) {
            const uint8_t m[4] = {0x9C, static_cast<uint8_t>(i % 128), 100, 0};
            // The last argument sends the event through the ring. No mode was set, so this is off
            // mode, where a host event would be delivered at once.
            rig.midi.Receive(m, 0, true);
        }
    });
    // Joined before any block runs, so nothing empties the ring meanwhile and exactly 256 - 255 =
    // 1 event is dropped.
    editor.join();
    EXPECT_EQ(rig.midi.DroppedAsync(), 1u);
    EXPECT_TRUE(rig.seen.empty()); // nothing reaches the engine from the editor's thread
    rig.Block();
    EXPECT_EQ(rig.seen.size(), 255u);
}

TEST(MidiPartThreads, EditorRequestsTakeEffectAtTheNextBlockAndTheQueriesReadWhatItPublished)
{
    MidiRig rig(false);
    rig.Par(kPattrn, QelMidi::kModeSong);
    rig.Block();
    kvtest::AudioThread audio(rig);
    rig.midi.SetLocation(3840);
    rig.midi.SetState(MidiContext2::kPlay);
    audio.Wait(2);
    EXPECT_EQ(rig.midi.State(), 1);
    EXPECT_GE(rig.midi.GetLocation(), 3840);
    // Nothing is checked inside the loop, because the effect of each request depends on how the
    // threads interleave. The last pass, i = 199, asks for kPlay with the latch on, so the final
    // State of 0 has to come from the stop request that follows.
    for (int i = 0; i < 200; ++i) {
        rig.midi.SetState(i % 2 ? MidiContext2::kPlay : MidiContext2::kStopAndKeep);
        const uint8_t down[4] = {0x9C, static_cast<uint8_t>(60 + i % 12), 100, 0};
        const uint8_t up[4] = {0x8C, static_cast<uint8_t>(60 + i % 12), 100, 0};
        rig.midi.Receive(down, 0, true);
        rig.midi.Receive(up, 0, true);
        rig.Par(kLatch, i % 2);
    }
    rig.midi.SetState(MidiContext2::kStopAndReturn);
    audio.Wait(2);
    EXPECT_EQ(rig.midi.State(), 0);
}
