/*
 * Plays whole notes on an Oscillator over generated sine waves and checks pitch, timing, level and
 * what the voice still holds afterwards. A test sets up the note, the articulation and the engine
 * values, calls Play, then renders block by block through the bench or the shared mixer. Global
 * parameters are followed by Par2Glob before Play, so that the voice sees them. Blocks are 256
 * frames, and the expected times are frames at 44100 Hz rounded down to a multiple of four. The
 * last two tests check the velocity bands and the envelope without a voice.
 */
#include "VoiceKit.h"

#include "sampler/PitchTables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zorvanta;
using kvtest::VoiceBench;
using kvtest::WaveFormat;

namespace {

constexpr WaveFormat kMono16 {16, false, 1};

// GoogleTest builds a new fixture for every test, so no engine value or voice state carries over.
// The bench must stay declared before the voice: members are built in that order, and the voice is
// constructed from the bench's mixer and globals.
struct OscillatorTest : ::testing::Test {
    VoiceBench bench;
    Oscillator osc {bench.globals.mixer, bench.globals};
};

} // namespace

TEST_F(OscillatorTest, AnOctaveOfKeyTrackingDoublesTheStepAndTheFrequency)
{
    // At 44100 Hz a 441 Hz sine repeats every 100 frames. The 60 blocks rendered below use 60 *
    // 256 * 2 = 30,720 source frames at the doubled step, so the sample does not run out.
    auto wave = kvtest::SineWave(441.0, 80000);
    PlayMe note = bench.Note(wave, kMono16);
    note.layers[0].rootKey = 60;
    note.layers[0].flags = 1;
    const ExtNote rec = VoiceBench::Record(72);
    ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
    // Fine pitch counts 8192 units to the semitone: key 72 over root 60 is 12 semitones, or 98,304
    // units.
    EXPECT_EQ(osc.FinePitch(), 12 * 8192);
    EXPECT_EQ(osc.Shifter().Step(), 2 * config::kUnityStep);
    const auto out = bench.Run(osc, 60);
    EXPECT_NEAR(kvtest::MeasuredFrequency(out, 44100.0, 2000), 882.0, 0.5);
    // Without the key-tracking bit the sample plays at its own pitch.
    Oscillator plain(bench.globals.mixer, bench.globals);
    note.layers[0].flags = 0;
    ASSERT_EQ(plain.Play(0, &note, &rec, &bench.art), 1);
    EXPECT_EQ(plain.Shifter().Step(), config::kUnityStep);
}

TEST_F(OscillatorTest, FinePitchSumsEveryTuningInCents)
{
    // Each tuning source gets its own value, so the total shows which ones were counted. String 3
    // reads the engine row two after the first string's, hence the + 2 below.
    auto wave = kvtest::SineWave(441.0, 4000);
    PlayMe note = bench.Note(wave, kMono16);
    note.layers[0].fineTune = -7;
    note.layers[0].stringNumber = 3;
    bench.art.SetPar(kChDetune, 11);
    bench.art.SetPar(kChString3, 5);
    bench.art.controls.programDetune.store(-2);
    bench.globals.SetSmplPar(kRowPtchFine, 20);
    bench.globals.SetSmplPar(kRowFineStr1 + 2, 30);
    bench.globals.globPars.SetPar(kGlobDetune, 4);
    bench.globals.Par2Glob();
    const ExtNote rec = VoiceBench::Record(60);
    struct Case {
        bool detune, fineStrings;
        int cents;
    };
    // The totals are 27, 31 and 61 cents. The detune option lets the global 4 in, and the
    // fine-tune option lets in the 30 of the string's engine row; the other sources count in all
    // three cases.
    for (const Case c : {Case {false, false, 11 - 2 + 20 - 7 + 5},
             Case {true, false, 11 - 2 + 20 + 4 - 7 + 5}, Case {true, true, 11 - 2 + 20 + 4 - 7 + 30 + 5}}) {
        bench.art.SetOption(kOptDetune, c.detune);
        bench.art.SetOption(kOptFnTn, c.fineStrings);
        ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
        // Integer division drops the remainder: 27 cents give 221,184 / 100 = 2211 units.
        EXPECT_EQ(osc.FinePitch(), c.cents * 8192 / 100);
        EXPECT_NEAR(osc.Shifter().Step(), 32768.0 * std::exp2(c.cents / 1200.0), 2.0); // both truncated
    }
    // Coarse tuning is kept apart from the fine pitch, in whole semitones. The record's shift is
    // subtracted: -5 - 2 = -7.
    bench.globals.SetSmplPar(kRowPtchCrse, -5);
    ExtNote shifted = rec;
    shifted.shift = 2;
    ASSERT_EQ(osc.Play(0, &note, &shifted, &bench.art), 1);
    EXPECT_EQ(osc.Semitones(), -7);
    // The voice was started four times without a stop in between. One stop brings the count to
    // zero only if each new start let go of what the previous one held.
    osc.QuickStop();
    EXPECT_EQ(bench.storage.refs, 0);
}

// A sample key of 255 over a root of 1 asks for 254 semitones; with both bends on top
// the pitch must stay at the end of the factor tables rather than read past them.
TEST_F(OscillatorTest, ExtremeKeyTrackingStaysInsideTheFactorTables)
{
    auto wave = kvtest::SineWave(441.0, 40000);
    PlayMe note = bench.Note(wave, kMono16);
    note.layers[0].flags = 1;
    // The pairs ask for +254, -255 and -2,147,483,647 semitones. The last, multiplied by 8192,
    // does not fit in 32 bits, so the limit has to be applied before such a product can wrap.
    for (const auto& [sampleKey, root] :
        {std::pair {255, 1}, std::pair {0, 255}, std::pair {0, 0x7FFFFFFF}}) {
        note.layers[0].rootKey = static_cast<std::uint32_t>(root);
        ExtNote rec = VoiceBench::Record(60);
        rec.sampleKey = sampleKey;
        ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
        EXPECT_GE(osc.FinePitch(), config::kMinPitchBends);
        EXPECT_LE(osc.FinePitch(), config::kMaxPitchBends);
        // Each of the two bends adds 196,608 units, 24 semitones, on top of a pitch that is
        // already at its limit.
        ControlItem bend {.status = 0xE0, .value1 = 2 * 98304, .value2 = 2 * 98304, .frame = 10};
        osc.QueueEvent(bend);
        const auto out = bench.Run(osc, 4);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
        // A step of zero would never move the read position, so even the lowest pitch has to
        // advance by at least one unit.
        EXPECT_GE(osc.Shifter().Step(), 1u);
        EXPECT_LE(osc.Shifter().Step(), config::kMaxStep);
        osc.QuickStop();
    }
}

TEST_F(OscillatorTest, TheStartOffsetFollowsTheChannelOffsetSampleOffsetAndVelocity)
{
    auto wave = kvtest::SineWave(441.0, 30000);
    PlayMe note = bench.Note(wave, kMono16, false);
    bench.art.SetPar(kChOffset, 150);
    bench.globals.SetSmplPar(kRowSmplOff, 80);
    struct Case {
        bool option, sampleOffsetOn;
        int velocity, shift96;
        int ms;
    };
    // Without the option the channel's 150 ms stand. With it, 80 percent of them, 120 ms, apply at
    // velocity 127, and softer notes move in a line back to 150 at velocity 1: velocity 64 gives
    // 120 + 30 * 63 / 126 = 135. The controller shift is then added in milliseconds and the result
    // held between 0 and 150, so 120 + 63 ends at 150 and 120 - 200 at 0.
    for (const Case c : {Case {false, true, 127, 0, 150}, Case {true, false, 127, 0, 120},
             Case {true, true, 127, 0, 120}, Case {true, true, 1, 0, 150},
             Case {true, true, 64, 0, 120 + 30 * 63 / 126}, Case {true, true, 127, -63, 57},
             Case {true, true, 127, 63, 150}, Case {true, true, 127, -200, 0}}) {
        bench.art.SetOption(kOptOffset, c.option);
        bench.globals.SetSmplState(kRowSmplOff, c.sampleOffsetOn);
        bench.art.controls.startOffsetShift.store(c.shift96);
        const ExtNote rec = VoiceBench::Record(60, c.velocity);
        ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
        // Starts lie on multiples of four frames: 135 ms is 5953 frames, which becomes 5952.
        EXPECT_EQ(osc.Shifter().GetCurrentOffset(), (44100 * c.ms / 1000) & ~3)
            << c.velocity << " " << c.shift96;
    }
}

TEST_F(OscillatorTest, TheStartDelayAddsTheChannelAndGlobalDelays)
{
    auto wave = kvtest::SineWave(441.0, 30000);
    PlayMe note = bench.Note(wave, kMono16);
    bench.art.SetPar(kChDelay, 10); // 440 frames
    bench.globals.globPars.SetPar(kGlobDelay, 5); // 220
    bench.globals.globPars.SetPar(kGlobGlDelay, 2); // 88
    bench.globals.Par2Glob();
    // A percentage that scales the global delays but leaves the channel's own delay alone; 200
    // doubles them.
    bench.globals.SetSmplPar(kRowQuadDely, 200);
    const ExtNote rec = VoiceBench::Record(60, 127, 13);
    ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
    // The record's delay of 13 frames is rounded down to 12. With the delay option off only one of
    // the two global delays counts: 12 + 440 + 176 = 628.
    EXPECT_EQ(osc.StartDelay(), 12 + 440 + 88 * 2);
    bench.art.SetOption(kOptDelay, 1);
    ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
    // The option adds the other global delay, also doubled: 12 + 440 + 616 = 1068 frames.
    EXPECT_EQ(osc.StartDelay(), 12 + 440 + (220 + 88) * 2);
    // Silent blocks while the delay lasts, then sound from the frame it ends at.
    Mixer& m = bench.globals.mixer;
    // Four blocks use up 1024 of the 1068 frames, which leaves 44 for the fifth. Run has to return
    // 1 during the wait, although nothing sounds yet.
    for (int b = 1; b <= 4; ++b) {
        m.BeginBlock(VoiceBench::kBlock);
        ASSERT_EQ(osc.Run(), 1);
        EXPECT_EQ(osc.StartDelay(), 1068 - VoiceBench::kBlock * b);
    }
    m.BeginBlock(VoiceBench::kBlock);
    // The buffer is cleared first, so that what is read below comes from this Run alone.
    m.WipeChannelBuffer();
    ASSERT_EQ(osc.Run(), 1);
    const float* ch = m.ChannelBuffer();
    for (int i = 0; i < 44; ++i)
        ASSERT_EQ(ch[2 * i], 0.0f) << i;
    // Frame 150 is 106 frames into the note, away from the sine's zero crossings at every 50th
    // frame, so a sounding voice cannot read as zero here.
    EXPECT_NE(ch[2 * 150], 0.0f);
}

TEST_F(OscillatorTest, ANoteSoundsUntilItsReleaseEndsThenGivesEverythingBack)
{
    auto wave = kvtest::SineWave(441.0, 200000);
    PlayMe note = bench.Note(wave, kMono16);
    const ExtNote rec = VoiceBench::Record(60);
    ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
    EXPECT_EQ(bench.storage.refs, 1);
    auto out = bench.Run(osc, 10);
    ASSERT_EQ(out.size(), 10u * VoiceBench::kBlock);
    EXPECT_NEAR(out[1000], 0.9 * std::sin(2 * std::numbers::pi * 441.0 * 1000 / 44100.0), 1e-3)
        << "full level after the attack";
    osc.Stop(100);
    // The note stops being held as soon as Stop is called, although the voice goes on playing
    // through its release.
    EXPECT_FALSE(osc.IsHeld());
    int ran = 0;
    out = bench.Run(osc, 100, 1, &ran);
    // The stop falls 100 frames into the next block and the release lasts 1764 frames, or 40 ms.
    // Rounded up, 1864 frames take 8 blocks, and the sample is long enough that its own end cannot
    // be what stops the voice.
    const int releaseBlocks = (100 + 1764 + VoiceBench::kBlock - 1) / VoiceBench::kBlock;
    EXPECT_EQ(ran, releaseBlocks);
    EXPECT_FALSE(osc.IsPlaying());
    EXPECT_EQ(bench.storage.refs, 0);
    EXPECT_EQ(bench.disks.back()->Outstanding(), 0);
    EXPECT_EQ(out.back(), 0.0f);
}

TEST_F(OscillatorTest, TheSustainPedalHoldsTheReleaseUntilItIsLifted)
{
    auto wave = kvtest::SineWave(441.0, 200000);
    PlayMe note = bench.Note(wave, kMono16);
    const ExtNote rec = VoiceBench::Record(60);
    ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
    // The pedal goes down before the stop. The 30 blocks that follow are 7680 frames, far more
    // than the 1764-frame release, so a voice that ignored the pedal would have ended among them.
    bench.art.controls.sustain.store(1);
    osc.Stop(0);
    int ran = 0;
    bench.Run(osc, 30, 1, &ran);
    EXPECT_EQ(ran, 30);
    EXPECT_TRUE(osc.IsPlaying());
    // No event is queued for the lift: Run has to notice the changed control value and start the
    // release that Stop had left waiting.
    bench.art.controls.sustain.store(0);
    bench.Run(osc, 30, 1, &ran);
    EXPECT_LT(ran, 30);
    EXPECT_FALSE(osc.IsPlaying());
}

TEST_F(OscillatorTest, TheEndOfTheSampleEndsTheNote)
{
    auto wave = kvtest::SineWave(441.0, 1000);
    PlayMe note = bench.Note(wave, kMono16);
    const ExtNote rec = VoiceBench::Record(60);
    ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
    int ran = 0;
    const auto out = bench.Run(osc, 20, 1, &ran);
    // 1000 frames at the sample's own pitch fill three blocks and part of a fourth. The voice lets
    // go of its storage there without any call to Stop.
    EXPECT_EQ(ran, 4);
    EXPECT_EQ(out[1000], 0.0f);
    EXPECT_EQ(bench.storage.refs, 0);
}

TEST_F(OscillatorTest, AnUnreadyBlockInRealTimeEndsTheNoteAndCountsALoss)
{
    auto wave = kvtest::SineWave(441.0, 40000);
    PlayMe note = bench.Note(wave, kMono16);
    bench.disks.back()->SetStatus(1, 2);
    const ExtNote rec = VoiceBench::Record(60);
    // The loss counter is shared by all pitch shifters in the process, so the test compares it
    // with its value beforehand and not with zero.
    const std::uint32_t losses = PitchShifter::sDsLosses.load();
    ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
    int ran = 0;
    bench.Run(osc, 100, 1, &ran);
    // A streamed block holds 12,288 mono 16-bit frames, and the interpolation window reaches two
    // frames ahead. The voice therefore ends after 12,286 frames, in its 48th block.
    EXPECT_EQ(ran, (12288 - 2 + VoiceBench::kBlock - 1) / VoiceBench::kBlock);
    EXPECT_EQ(PitchShifter::sDsLosses.load(), losses + 1);
    EXPECT_EQ(bench.storage.refs, 0);
    EXPECT_EQ(bench.disks.back()->Outstanding(), 0);
}

TEST_F(OscillatorTest, EventsTakeEffectAtTheirFrames)
{
    auto wave = kvtest::SineWave(441.0, 80000);
    PlayMe note = bench.Note(wave, kMono16);
    const ExtNote rec = VoiceBench::Record(60);
    ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
    bench.Run(osc, 1);
    // Up a whole tone of pitch bend at frame 100, a per-note offset of a semitone more at 200.
    ASSERT_TRUE(osc.QueueEvent(ControlItem {.status = 0xE0, .value1 = 0, .value2 = 2 * 8192, .frame = 100}));
    ASSERT_TRUE(osc.QueueEvent(ControlItem {.status = 0x60, .value2 = 8192, .frame = 200}));
    ASSERT_TRUE(osc.QueueEvent(ControlItem {.status = 0xB0, .data1 = 1, .data2 = 64, .frame = 300}));
    bench.Run(osc, 1);
    // Both bends fell inside this block and add up: two semitones of pitch bend and one of
    // per-note offset.
    EXPECT_EQ(osc.Shifter().Step(), static_cast<std::uint32_t>(midiBendsToFactor(3 * 8192) * 32768.0f));
    EXPECT_EQ(osc.Shifter().VibratoDepth(), 0) << "frame 300 lies in the next block";
    EXPECT_EQ(osc.QueuedEvents(), 1);
    bench.Run(osc, 1);
    // Frame 300 has become frame 44 of this block. Controller 1 at 64 gives a depth of 50 * 64 /
    // 128 = 25.
    EXPECT_EQ(osc.Shifter().VibratoDepth(), 50 * 64 / 128);
    EXPECT_EQ(osc.QueuedEvents(), 0);
    // The ring was just seen to be empty and no block runs in this loop, so it takes exactly its
    // capacity before it refuses an event.
    for (int i = 0; i < config::kEventRingCapacity; ++i)
        ASSERT_TRUE(osc.QueueEvent(ControlItem {.status = 0xD0, .frame = 1000}));
    EXPECT_FALSE(osc.QueueEvent(ControlItem {.status = 0xD0, .frame = 1000})) << "a full ring drops";
}

TEST_F(OscillatorTest, EventsQueuedWhileTheStartIsDelayedKeepTheirDistanceFromTheStart)
{
    // The same note twice: at once with its events at frames 0 and 100, then 608 frames
    // late with its events queued before the wait at 300 (inside the wait) and 708. (The
    // late note's first block is whole groups of sixteen frames, so its filters round as
    // the prompt note's do.)
    auto wave = kvtest::SineWave(441.0, 80000);
    Mixer& m = bench.globals.mixer;
    auto render = [&](int delay, int inside, int after) {
        PlayMe note = bench.Note(wave, kMono16);
        const ExtNote rec = VoiceBench::Record(60, 127, delay);
        // A new voice for each rendering, so that neither starts with filter or envelope state
        // left by the other.
        Oscillator voice {m, bench.globals};
        EXPECT_EQ(voice.Play(0, &note, &rec, &bench.art), 1);
        EXPECT_TRUE(voice.QueueEvent(ControlItem {.status = 0xE0, .value1 = 0, .value2 = 8192, .frame = inside}));
        EXPECT_TRUE(voice.QueueEvent(ControlItem {.status = 0x60, .value2 = 2 * 8192, .frame = after}));
        std::vector<float> out;
        for (int b = 0; b < 8; ++b) {
            m.BeginBlock(VoiceBench::kBlock);
            m.WipeChannelBuffer();
            EXPECT_EQ(voice.Run(), 1);
            const float* ch = m.ChannelBuffer();
            for (int i = 0; i < VoiceBench::kBlock; ++i)
                out.push_back(ch[2 * i]);
        }
        return out;
    };
    const auto prompt = render(0, 0, 100);
    // 608 frames are two blocks and 96 frames, which leaves 160, or ten groups of sixteen, in the
    // first sounding block. The event at 300 must act from the start, like the prompt note's at 0,
    // and the one at 708 must act 100 frames after it.
    const auto late = render(608, 300, 708);
    for (int i = 0; i < 608; ++i)
        ASSERT_EQ(late[i], 0.0f) << i;
    // The comparison is exact: the delay may move the sound but must not change a single sample.
    for (std::size_t i = 0; i + 608 < late.size(); ++i)
        ASSERT_EQ(late[i + 608], prompt[i]) << i;
}

TEST_F(OscillatorTest, TwoNotesInTurnOnOneVoiceStartAlike)
{
    // The bend filter is on for the first note and turned on just after the second one
    // starts: the second must not go on from the first one's filter history.
    auto wave = kvtest::SineWave(441.0, 80000);
    auto play = [&](int filterAtStart) {
        PlayMe note = bench.Note(wave, kMono16);
        const ExtNote rec = VoiceBench::Record(60);
        bench.globals.SetSmplPar(kRowPtFilter, filterAtStart);
        EXPECT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
        // Set before any block runs, so both notes are rendered with the filter at -40 from their
        // first frame. What can still differ is the history the voice brings along.
        bench.globals.SetSmplPar(kRowPtFilter, -40);
        EXPECT_TRUE(osc.QueueEvent(ControlItem {.status = 0xE0, .value1 = 0, .value2 = 2 * 8192, .frame = 100}));
        return bench.Run(osc, 6);
    };
    const auto first = play(-40);
    const auto second = play(0);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << i;
}

TEST_F(OscillatorTest, ModulationOffBeforeTheFirstBlockIgnoresEveryLaterEvent)
{
    auto wave = kvtest::SineWave(441.0, 80000);
    PlayMe note = bench.Note(wave, kMono16);
    bench.art.controls.modulation.store(100);
    const ExtNote rec = VoiceBench::Record(60);
    ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
    EXPECT_EQ(osc.Shifter().VibratoDepth(), 50 * 100 / 128);
    // Depth 50 * 100 / 128 = 39 was already in place, so the attribute has to undo the modulation
    // taken over at the start as well as block what comes later.
    osc.SetNoteAttr(Oscillator::kAttrNoModulation);
    EXPECT_EQ(osc.Shifter().VibratoDepth(), 0);
    osc.QueueEvent(ControlItem {.status = 0xE0, .value1 = 8192, .value2 = 8192, .frame = 5});
    osc.QueueEvent(ControlItem {.status = 0xD0, .data1 = 127, .frame = 6});
    bench.Run(osc, 2);
    EXPECT_EQ(osc.Shifter().VibratoDepth(), 0);
    // The bends queued above are ignored too, not just the aftertouch, so the step stays at unity.
    EXPECT_EQ(osc.Shifter().Step(), config::kUnityStep);
}

TEST_F(OscillatorTest, BendLockBeforeTheFirstBlockDropsThePitchBendButKeepsTheStringBend)
{
    auto wave = kvtest::SineWave(441.0, 80000);
    PlayMe note = bench.Note(wave, kMono16);
    bench.art.controls.scaledPitchBend.store(8192);
    bench.art.controls.scaledStringBend.store(4096);
    const ExtNote rec = VoiceBench::Record(60);
    ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
    osc.SetNoteAttr(Oscillator::kAttrBendLock);
    // Of the bends taken over at the start, the pitch bend of one semitone is dropped and the
    // string bend of half a semitone stays.
    EXPECT_EQ(osc.Shifter().Step(), static_cast<std::uint32_t>(midiBendsToFactor(4096) * 32768.0f));
    // value1 carries the string bend and value2 the pitch bend. The zero string bend is taken and
    // the pitch bend is locked out, which returns the step to unity.
    osc.QueueEvent(ControlItem {.status = 0xE0, .value1 = 0, .value2 = 8192, .frame = 0});
    bench.Run(osc, 1);
    EXPECT_EQ(osc.Shifter().Step(), config::kUnityStep) << "the lock keeps the pitch bend out";
    osc.SetNoteAttr(Oscillator::kAttrBendUnlock);
    EXPECT_FALSE(osc.Flags() & Oscillator::kBendLock);
}

TEST_F(OscillatorTest, AGlissandoSkipsAheadAndLengthensTheAttack)
{
    auto wave = kvtest::SineWave(441.0, 80000);
    PlayMe note = bench.Note(wave, kMono16);
    bench.globals.globPars.SetPar(kGlobGlsOffst, 50);
    bench.globals.globPars.SetPar(kGlobGlsAttck, 10);
    bench.globals.Par2Glob();
    const ExtNote rec = VoiceBench::Record(60);
    ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
    osc.SetNoteAttr(Oscillator::kAttrGlissando);
    EXPECT_TRUE(osc.Flags() & Oscillator::kGlissando);
    // 50 ms are 2205 frames, rounded down to 2204.
    EXPECT_EQ(osc.Shifter().GetCurrentOffset(), 2204);
    // The glissando's 10 ms, 440 frames after rounding, are added to the note's own attack of 44.
    EXPECT_EQ(osc.Envelope().AttackTime(), 440 + 44);
    bench.Run(osc, 1);
    osc.SetNoteAttr(Oscillator::kAttrHammerOn);
    EXPECT_FALSE(osc.Flags() & Oscillator::kHammerOn) << "only before the first block";
}

TEST_F(OscillatorTest, AClonePicksUpBehindItsSourceButNeverBefore200Milliseconds)
{
    auto wave = kvtest::SineWave(441.0, 200000);
    PlayMe note = bench.Note(wave, kMono16);
    const ExtNote rec = VoiceBench::Record(60);
    ASSERT_EQ(osc.Play(0, &note, &rec, &bench.art), 1);
    bench.Run(osc, 100); // 25,600 frames in
    Oscillator clone(bench.globals.mixer, bench.globals);
    ASSERT_EQ(clone.PlayClone(&osc, 400, 5, 64), 1); // 150 ms back
    // The third argument counts in units of 30 ms: 5 units are 150 ms, or 6615 frames rounded down
    // to 6612.
    EXPECT_EQ(clone.Shifter().GetCurrentOffset(), 25600 - 6612);
    EXPECT_EQ(osc.nextLayer, &clone);
    // The clone takes over as the held note while its source releases over the same 400 frames as
    // the clone's attack, so one fades into the other.
    EXPECT_FALSE(osc.IsHeld());
    EXPECT_TRUE(clone.IsHeld());
    EXPECT_EQ(clone.StartDelay(), 64);
    EXPECT_EQ(clone.Envelope().AttackTime(), 400);
    EXPECT_EQ(osc.Envelope().ReleaseTime(), 400);
    EXPECT_EQ(bench.storage.refs, 2);
    Oscillator second(bench.globals.mixer, bench.globals);
    // The call names the first voice again, but that one already has a successor, so the new clone
    // is attached to the end of the chain.
    ASSERT_EQ(second.PlayClone(&osc, 400, 20, 0), 1) << "clones the last of the group";
    EXPECT_EQ(clone.nextLayer, &second);
    EXPECT_FALSE(clone.IsHeld());
    // 20 units are 26,460 frames, more than have been played, so the start is held at 200 ms,
    // frame 8820.
    EXPECT_EQ(second.Shifter().GetCurrentOffset(), 8820) << "600 ms back is before 200 ms into the sample";
    osc.QuickStop();
    clone.QuickStop();
    second.QuickStop();
    EXPECT_EQ(bench.storage.refs, 0);
}

TEST_F(OscillatorTest, AStartThatCannotPlayLeavesNothingHeld)
{
    auto wave = kvtest::SineWave(441.0, 1000);
    PlayMe note = bench.Note(wave, kMono16);
    bench.art.SetPar(kChOffset, 100); // 4410 frames: past the end
    // With the option off the full channel offset applies, with nothing to shorten it to a point
    // inside the sample.
    bench.art.SetOption(kOptOffset, 0);
    const ExtNote rec = VoiceBench::Record(60);
    EXPECT_EQ(osc.Play(0, &note, &rec, &bench.art), 0);
    EXPECT_FALSE(osc.IsPlaying());
    EXPECT_EQ(bench.storage.refs, 0);
    EXPECT_EQ(osc.Run(), 0);
}

TEST(OscillatorVelocityBands, TheBandGainRunsFromItsGainToUnityBetweenTwoVelocities)
{
    struct Case {
        double gain;
        int lowest, highest, velocity;
        double want;
    };
    // Below the band the band's gain applies and above it unity, with a straight line between. A
    // lowest velocity of 1 counts as 0, so velocity 64 gives 0.5 + 0.5 * 64 / 127 = 0.752. Swapped
    // limits turn the slope round, and equal limits make a step, with no division by a zero width.
    const Case cases[] = {
        {0.5, 1, 127, 0, 0.5},
        {0.5, 1, 127, 127, 1.0},
        {0.5, 1, 127, 64, 0.5 + 0.5 * (64 / 127.0) / 1.0},
        {0.5, 64, 100, 10, 0.5},
        {0.5, 64, 100, 120, 1.0},
        {0.5, 127, 1, 0, 1.0},
        {0.5, 127, 1, 127, 0.5},
        {2.0, 50, 50, 100, 1.0},
        {2.0, 50, 50, 10, 2.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Oscillator::VelocityBandGain(c.gain, c.lowest, c.highest, c.velocity), c.want, 1e-9)
            << c.lowest << "-" << c.highest << " at " << c.velocity;
}

TEST(VoiceEnvelope, StartsFromTheArticulationAndTheEngineValues)
{
    VoiceBench bench;
    kvtest::FakeDisk disk(std::vector<std::uint8_t>(400), 400);
    const _Layer layer = kvtest::MakeLayer(kMono16, 200, &disk, 400);
    bench.art.SetPar(kChHold, 0);
    bench.art.SetPar(kChDecay, 50);
    bench.art.SetPar(kChSustain, 20);
    bench.art.SetPar(kChRelease, 100);
    bench.globals.SetSmplPar(kRowRlseTime, 50);
    StreamEnvelope env;
    env.Init(&layer, &bench.art, 127);
    EXPECT_EQ(env.HoldTime(), -1) << "no hold: no decay either";
    // The engine's release time is added to the articulation's: 4408 + 2204 = 6612 frames, 100 ms
    // and 50 ms each rounded down.
    EXPECT_EQ(env.ReleaseTime(), (4408 + 2204) & ~3);
    EXPECT_FLOAT_EQ(env.Gain(), 1.0f);
    EXPECT_FALSE(env.IsCurved());

    // The damper: 50 ms of hold, then the damper decay.
    bench.globals.SetSmplState(kRowDampDcy, 1);
    bench.globals.SetSmplPar(kRowDampDcy, 20);
    bench.art.SetOption(kOptDmpr, 1);
    env.Init(&layer, &bench.art, 64);
    EXPECT_EQ(env.HoldTime(), 2204);
    EXPECT_EQ(env.DecayTime(), 4408);
    EXPECT_FLOAT_EQ(env.Gain(), bench.art.VelocityLevel(64));

    // The engine's attack: curved, longer for harder notes, louder by the attack volume.
    bench.globals.SetSmplState(kRowAtckTime, 1);
    bench.globals.SetSmplPar(kRowAtckTime, 1000);
    bench.art.SetOption(kOptAttack, 1);
    env.Init(&layer, &bench.art, 100);
    EXPECT_TRUE(env.IsCurved());
    // The engine's attack is added to the 44 frames of the articulation's own. At velocity 100 it
    // comes to 44,100 frames, so the whole attack is 44,144.
    EXPECT_EQ(env.AttackTime(), 44 + ((110 * 44100 / 110) & ~3));
    EXPECT_NEAR(env.Gain(), bench.art.VelocityLevel(100) * bench.globals.Work().attackGain.load(), 1e-6);
}
