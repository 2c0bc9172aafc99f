/*
 * Sends MIDI, key presses and audio calls to the soft-synth object as a host or editor would, and
 * checks what reaches the MIDI part, the sampler, the host parameters and the knobs. The mapping
 * tests use a scripted MIDI part that records events as they arrive. The clock tests use the
 * object's own MIDI part, so timer steps and event positions come from its real block processing.
 * The last test adds a second thread that holds the guitar engine's lock.
 */
#include "MidiPartKit.h"
#include "SoftSynthKit.h"

#include "guitar/GuitarEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using kvtest::ScriptedMidi;
using kvtest::SynthOptions;
using kvtest::SynthRig;
using Zorvanta::QelSoftSynth;

namespace {

// The object with a controller table of its own: 7 sets host parameter 0, 64 parameter 1,
// 6 parameter 9. It records what the host parameters are set to.
struct MappedSynth : QelSoftSynth {
    using QelSoftSynth::QelSoftSynth;
    int Ctrl2Par(int c) override { return c == 7 ? 0 : c == 64 ? 1 : c == 6 ? 9 : -1; }
    // Records the change without passing it to the base class, so a mapped controller leaves the
    // real parameters as they were.
    void SetParam(int index, float value) override { params.emplace_back(index, value); }
    std::vector<std::pair<int, float>> params;
};

SynthOptions Mapped()
{
    SynthOptions o;
    o.make = [](plugin::SoftSynthParts parts) { return new MappedSynth(std::move(parts)); };
    return o;
}

// The cast is unchecked: use it only on a rig built from Mapped(), since a default rig holds a
// plain QelSoftSynth.
MappedSynth& Synth(SynthRig& rig)
{
    return static_cast<MappedSynth&>(*rig.synth);
}

void Send(SynthRig& rig, uint8_t status, uint8_t data1, uint8_t data2, int frame = 0)
{
    const char m[4] = {static_cast<char>(status), static_cast<char>(data1), static_cast<char>(data2), 0};
    rig.synth->ProcessEvent(m, frame);
}

using Msg = std::array<uint8_t, 3>;

std::vector<Msg> Received(const ScriptedMidi& midi)
{
    std::vector<Msg> out;
    for (const ScriptedMidi::Received& r : midi.received)
        out.push_back({r.status, r.data1, r.data2});
    return out;
}

} // namespace

TEST(HostMidiMapping, ParameterMessagesNrpnControllersAndTranspositionAsTheHostSendsThem)
{
    struct Case {
        const char* name;
        std::vector<std::pair<long, long>> knobsBefore;
        std::vector<Msg> sent;
        std::vector<Msg> received;
        std::vector<std::pair<int, float>> params;
        std::vector<std::pair<long, long>> knobsAfter;
    };
    // Controllers 6 and 64 are mapped above, yet params stays empty once an NRPN is selected or
    // when the pedal is sent: those rules win over the mapping. Shifted notes are held within 0 to
    // 127, so 120 + 12 = 132 plays 127 and 5 - 12 = -7 plays 0, while a raw data byte loses its
    // top bit, so 200 plays 72. Starting values such as 77 in knob 924 and 4 in knob 945 tell a
    // written knob from one left alone.
    const Case cases[] = {
        {"a parameter message sets its host parameter", {}, {{0xF0, 5, 127}}, {}, {{5, 1.0f}}, {}},
        {"parameter 73 and a byte above 127 name no parameter", {}, {{0xF0, 73, 0}, {0xF0, 200, 64}}, {}, {}, {}},
        {"NRPN 2/3 data 1 turns slot 3's effect on and goes on", {},
            {{0xB0, 99, 2}, {0xB0, 98, 3}, {0xB0, 6, 1}}, {{0xB0, 99, 2}, {0xB0, 98, 3}, {0xB0, 6, 1}}, {},
            {{946, 1}}},
        {"NRPN 1/3 data above 46 chooses no effect", {{945, 4}}, {{0xB0, 99, 1}, {0xB0, 98, 3}, {0xB0, 6, 60}},
            {{0xB0, 99, 1}, {0xB0, 98, 3}, {0xB0, 6, 60}}, {}, {{945, 4}}},
        {"NRPN 4/0 data 64/0 sets parameter 0 of slot 0 to 0", {{924, 77}},
            {{0xB0, 99, 4}, {0xB0, 98, 0}, {0xB0, 6, 64}, {0xB0, 38, 0}},
            {{0xB0, 99, 4}, {0xB0, 98, 0}, {0xB0, 6, 64}, {0xB0, 38, 0}}, {}, {{924, 0}}},
        {"controller 6 with no NRPN selected is a controller like any other", {}, {{0xB0, 6, 127}}, {}, {{9, 1.0f}},
            {}},
        {"a mapped controller is consumed", {}, {{0xB0, 7, 127}}, {}, {{0, 1.0f}}, {}},
        {"the sustain pedal always reaches the engine", {}, {{0xB0, 64, 127}}, {{0xB0, 64, 127}}, {}, {}},
        {"controller 121 comes after a pitch-bend centre", {}, {{0xB0, 121, 0}}, {{0xE0, 0, 64}, {0xB0, 121, 0}},
            {}, {}},
        {"one octave up: 120 plays 127 and 10 plays 22", {{83, 1}}, {{0x90, 120, 100}, {0x90, 10, 100}},
            {{0x90, 127, 100}, {0x90, 22, 100}}, {}, {}},
        {"one octave down: 5 plays 0", {{83, -1}}, {{0x91, 5, 100}}, {{0x91, 0, 100}}, {}, {}},
        {"data bytes are seven bits", {}, {{0x90, 200, 255}}, {{0x90, 72, 127}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, because a selected NRPN or an octave shift would carry over
        // into the next one.
        SynthRig rig(0, Mapped());
        ASSERT_EQ(rig.status, 0);
        for (auto [knob, value] : c.knobsBefore)
            rig.synth->SetKnobValue(knob, value);
        for (const Msg& m : c.sent)
            Send(rig, m[0], m[1], m[2]);
        EXPECT_EQ(Received(*rig.midi), c.received);
        EXPECT_EQ(Synth(rig).params, c.params);
        for (auto [knob, value] : c.knobsAfter)
            EXPECT_EQ(rig.synth->KnobValue(knob), value) << knob;
    }
}

// A note's release goes to the key its note-on went to, whatever the octave shift became
// meanwhile; the keys-held count never goes below 0 and starts again from 0 (F26).
TEST(HostMidiMapping, AHeldKeyIsReleasedWhereItSoundedAndTheKeysHeldCountStaysTrue)
{
    SynthRig rig(0, Mapped());
    ASSERT_EQ(rig.status, 0);
    constexpr long kKeysHeld = 315;
    Send(rig, 0x90, 60, 100);
    Send(rig, 0x92, 64, 100);
    EXPECT_EQ(rig.synth->KnobValue(kKeysHeld), 2);
    // Shifts up an octave while keys 60 and 64 are down: their releases must still go to 60 and
    // 64, and only the next press of 60 plays 72.
    rig.synth->SetKnobValue(83, 1);
    Send(rig, 0x80, 60, 0);
    // A note-on with velocity 0 is a release: it lowers the count and is passed on with its status
    // unchanged.
    Send(rig, 0x92, 64, 0);
    Send(rig, 0x90, 60, 100);
    EXPECT_EQ(Received(*rig.midi),
        (std::vector<Msg> {{0x90, 60, 100}, {0x92, 64, 100}, {0x80, 60, 0}, {0x92, 64, 0}, {0x90, 72, 100}}));
    EXPECT_EQ(rig.synth->KnobValue(kKeysHeld), 1);
    Send(rig, 0x80, 5, 0); // never pressed
    Send(rig, 0x80, 60, 0);
    Send(rig, 0x80, 60, 0);
    EXPECT_EQ(rig.synth->KnobValue(kKeysHeld), 0);
    Send(rig, 0x90, 50, 100);
    // Controller 123, all notes off, clears the count although key 50 was never released; Suspend
    // does the same for key 51 below.
    Send(rig, 0xB0, 123, 0);
    EXPECT_EQ(rig.synth->KnobValue(kKeysHeld), 0);
    Send(rig, 0x90, 51, 100);
    rig.synth->Suspend();
    EXPECT_EQ(rig.synth->KnobValue(kKeysHeld), 0);
}

TEST(HostMidiMapping, TheEditorsKeysGoThroughTheRingOnChannel13)
{
    SynthRig rig;
    ASSERT_EQ(rig.status, 0);
    // Key 60 + 128 = 188 arrives as 60. Press and release both carry 100, and the low four bits of
    // the status, 0xC, are channel 13 counted from 1.
    rig.synth->OnKey(true, 60 + 128);
    rig.synth->OnKey(false, 60);
    EXPECT_EQ(rig.midi->received,
        (std::vector<ScriptedMidi::Received> {{0x9C, 60, 100, 0, true}, {0x8C, 60, 100, 0, true}}));
}

// The engine's timer steps once every 2 ms of audio on one grid, whatever the sizes of the
// blocks and wherever events fall in them (F30).
TEST(HostMidiClock, TheTimerStepsOncePer2MsOfAudioOverBlocksOfOddSizes)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        SynthOptions options;
        options.realMidi = true;
        SynthRig rig(0, std::move(options));
        ASSERT_EQ(rig.status, 0);
        rig.synth->SetSampleRate(rate);
        rig.synth->SetBlockSize(512);
        rig.synth->Resume();
        std::vector<float> left(2048), right(2048);
        float* out[2] = {left.data(), right.data()};
        const int sizes[] = {37, 511, 64, 1000, 3, 129, 2048, 441};
        int64_t frames = 0;
        for (int block = 0; block < 400; ++block) {
            const int n = sizes[block % 8];
            const char note[4] = {static_cast<char>(0x90 | (block % 2 ? 0x10 : 0)), 40, 90, 0};
            rig.synth->ProcessEvent(note, (block * 7) % n);
            rig.synth->ProcessReplacing(out, n);
            frames += n;
            // Worked out from the total frame count, so rounding cannot build up from block to
            // block. At 48000 Hz the first two blocks make 37 + 511 = 548 frames, or 11.4 ms,
            // floored to 11: the steps at 0, 2, 4, 6, 8 and 10 ms make 6, the last at 10.
            const int64_t ms = static_cast<int64_t>(std::floor(static_cast<double>(frames) * 1000.0 / rate));
            ASSERT_EQ(rig.synth->TimerSteps(), ms / 2 + 1) << block;
            ASSERT_EQ(rig.synth->LastTimerStep(), 2 * (ms / 2)) << block;
        }
    }
}

// A host call longer than the block size is worked through in passes of the block size,
// and each event reaches the sampler in the pass its frame falls in (F3).
TEST(HostMidiClock, ACallLongerThanTheBlockRendersInPassesWithEachEventInItsOwn)
{
    for (bool queued : {false, true}) {
        SCOPED_TRACE(queued);
        SynthOptions options;
        options.realMidi = true;
        SynthRig rig(2, std::move(options)); // two mono outputs: through the work buffer
        ASSERT_EQ(rig.status, 0);
        rig.synth->SetBlockSize(256);
        rig.synth->Resume();
        if (queued)
            rig.synth->SetPar(kQelPatternMode, 2); // Song: events wait in the MIDI part's queue
        rig.synth->SetKnobValue(11, 1); // direct mode: notes pass straight to the sampler
        std::vector<float> a(1000), b(1000);
        float* out[2] = {a.data(), b.data()};
        rig.synth->ProcessReplacing(out, 256); // the mode takes effect
        kvtest::FakeSampler& sampler = rig.Sampler(0);
        sampler.events.clear();
        sampler.calls.clear();
        for (int frame : {100, 700, 990})
            Send(rig, 0x90, static_cast<uint8_t>(30 + frame / 20), 100, frame);
        rig.synth->ProcessReplacing(out, 1000);
        // 1000 frames are three passes of 256 and a rest of 232. Frame 700 falls in pass 2 at 700
        // - 512 = 188, and frame 990 in pass 3 at 990 - 768 = 222.
        EXPECT_EQ(sampler.calls, (std::vector<int> {256, 256, 256, 232}));
        ASSERT_EQ(sampler.events.size(), 3u);
        const int pass[] = {0, 2, 3};
        const int offset[] = {100, 700 - 512, 990 - 768};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(sampler.events[static_cast<size_t>(i)].call, pass[i]) << i;
            // On the timer's 2 ms grid: at most 88 frames early.
            EXPECT_LE(sampler.events[static_cast<size_t>(i)].frame, offset[i]) << i;
            EXPECT_GE(sampler.events[static_cast<size_t>(i)].frame, offset[i] - 89) << i;
        }
        EXPECT_EQ(a[999], 0.25f);
        EXPECT_EQ(b[999], 0.0f);
    }
}

TEST(HostMidiClock, TheHostTempoReachesTheTempoKnobAndTheSampler)
{
    SynthOptions options;
    options.realMidi = true;
    SynthRig rig(0, std::move(options));
    ASSERT_EQ(rig.status, 0);
    kvtest::FakeTransport host;
    rig.synth->Connect(&host);
    rig.synth->Resume();
    std::vector<float> left(1024), right(1024);
    float* out[2] = {left.data(), right.data()};
    host.tempo = 90.0;
    rig.synth->ProcessReplacing(out, 1024);
    EXPECT_EQ(rig.synth->KnobValue(271), 90);
    EXPECT_EQ(rig.Sampler(0).GetPar(43), 90);
    // The host is declared after the rig and so destroyed before it; the object has to let go of
    // it first.
    rig.synth->Disconnect();
}

// Every writer of the knob set holds the guitar engine's lock; the audio thread only tries
// it, so a knob it writes while another thread holds the lock waits for the next block.
TEST(HostMidiMappingThreads, AKnobTheAudioThreadWritesWhileTheEngineIsBusyLandsAtTheNextBlock)
{
    SynthRig rig;
    ASSERT_EQ(rig.status, 0);
    constexpr long kKeysHeld = 315;
    // 1 says that the editor thread holds the lock, 2 tells it to let go.
    std::atomic<int> step {0};
    std::thread editor([&] {
        GuitarEngine::AudioSection hold(rig.synth->GetGuitarEngine());
        step.store(1);
        while (step.load() != 2)
            std::this_thread::yield();
    });
    while (step.load() != 1)
        std::this_thread::yield();
    // This thread plays the audio thread. Neither Send nor KnobValue may wait for the lock: the
    // editor gives it up only at step 2, which is set after them, so waiting would hang the test.
    Send(rig, 0x90, 60, 100);
    // An expectation that carries on, not an assertion that returns: leaving here would destroy a
    // thread not yet joined, which ends the program.
    EXPECT_EQ(rig.synth->KnobValue(kKeysHeld), 0);
    step.store(2);
    // After the join the lock is free again, so the next block can take it and write the waiting
    // count.
    editor.join();
    std::vector<float> left(256), right(256);
    float* out[2] = {left.data(), right.data()};
    rig.synth->ProcessReplacing(out, 256);
    EXPECT_EQ(rig.synth->KnobValue(kKeysHeld), 1);
}
