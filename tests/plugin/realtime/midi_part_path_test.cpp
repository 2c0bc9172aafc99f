#include "AllocCounter.h"
#include "LockCounter.h"
#include "MidiPartKit.h"
#include "SoftSynthKit.h"

#include "base/RealTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using kvtest::ScriptMember;
using kvtest::SynthRig;

namespace {

void Send(Zorvanta::QelSoftSynth& synth, int status, int data1, int data2, int frame)
{
    const char m[4] = {static_cast<char>(status), static_cast<char>(data1), static_cast<char>(data2), 0};
    synth.ProcessEvent(m, frame);
}

// The editor on a thread of its own until destroyed: its keyboard's keys, and `more` each
// round.
class EditorThread {
public:
    EditorThread(Zorvanta::QelSoftSynth& synth, std::function<void(int)> more)
        : mThread([this, &synth, more] {
            for (int i = 0; !mStop.load(); ++i) {
                synth.OnKey(i % 2 == 0, 60 + i % 12);
                more(i);
                std::this_thread::yield();
            }
        })
    {
    }
    ~EditorThread()
    {
        mStop.store(true);
        mThread.join();
    }

private:
    std::atomic<bool> mStop {false};
    std::thread mThread;
};

} // namespace

// The whole plug-in from host MIDI while the host transport plays a looping song: the
// chain plays six-note strums every eighth with their releases, the host sends a 64-note
// chord, the sustain pedal, pitch bend and program changes, the editor's keys and
// parameter changes arrive from another thread. The audio thread allocates nothing.
TEST(MidiPartAudioPathThreads, ABusyPerformanceThroughTheMidiPartAllocatesNothingAndTakesNoBlockingLock)
{
    auto part = std::make_unique<kvtest::ScriptedChainMidi>();
    kvtest::ScriptedChainMidi* midi = part.get();
    kvtest::SynthOptions options;
    options.midi = std::move(part);
    SynthRig rig(0, std::move(options));
    ASSERT_EQ(rig.status, 0);
    kvtest::FakeTransport host;
    rig.synth->Connect(&host);
    rig.synth->SetBlockSize(256);
    rig.synth->Resume();
    rig.synth->SetPar(kQelPatternMode, 2); // Song
    ScriptMember& member = *midi->member;
    for (int64_t tick = 0; tick < 7680; tick += 480) {
        for (int s = 0; s < 6; ++s)
            member.plays.push_back(ScriptMember::Note(tick + 5 * s, 40 + 5 * s, 400));
    }
    std::vector<float> left(300), right(300);
    std::vector<double> dleft(300), dright(300);
    float* out[2] = {left.data(), right.data()};
    double* dout[2] = {dleft.data(), dright.data()};
    rig.synth->ProcessReplacing(out, 256);
    host.Start(0);

    auto editor = std::make_unique<EditorThread>(*rig.synth, [&](int i) {
        if (i % 50 == 0)
            rig.synth->SetPar(static_cast<EQelPars>(32), (i / 50) % 2);
    });
    auto send = [&](int status, int data1, int data2, int frame) { Send(*rig.synth, status, data1, data2, frame); };
    if (kvtest::CountsBlockingLocks()) {
        // The counter sees this program's locks.
        std::mutex probe;
        kvtest::ResetAudioThreadBlockingLocks();
        Zorvanta::AudioThreadScope audio;
        probe.lock();
        probe.unlock();
        ASSERT_EQ(kvtest::AudioThreadBlockingLocks(), 1u);
    }
    kvtest::ResetAudioThreadAllocations();
    kvtest::ResetAudioThreadBlockingLocks();
    {
        Zorvanta::AudioThreadScope audio;
        for (int block = 0; block < 400; ++block) {
            rig.Sampler(0).events.clear();
            const int phase = block % 40;
            if (phase == 0) {
                for (int k = 0; k < 64; ++k)
                    send(0x90, 30 + k, 100, k);
                send(0xB0, 64, 127, 100);
            } else if (phase == 20) {
                for (int k = 0; k < 64; ++k)
                    send(0x80, 30 + k, 0, k);
                send(0xB0, 64, 0, 200);
            }
            send(0xE0, 0, 64 + block % 8, 10);
            if (block % 17 == 0)
                send(0xC0, block % 8, 0, 20);
            if (host.Tick() >= 7680 - 512 && host.Tick() < 7680)
                host.listener->OnLoop(0, 7680);
            if (block % 2)
                rig.synth->Process64BitReplacing(dout, 300); // longer than the block
            else
                rig.synth->ProcessReplacing(out, 256);
            host.Advance(block % 2 ? 300 : 256);
            if (host.Tick() >= 7680)
                host.Locate(host.Tick() - 7680);
        }
    }
    const size_t allocations = kvtest::AudioThreadAllocations();
    const size_t locks = kvtest::AudioThreadBlockingLocks();
    editor.reset();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
    EXPECT_GT(member.windows.size(), 400u);
    rig.synth->Disconnect();
}

// Song mode through the real chain: chord changes every bar, a song of quarter-note
// fragments, the host transport playing and looping, host notes and controllers, the
// editor's keys and a preview started and stopped from another thread.
TEST(MidiPartAudioPathThreads, ABusySongThroughTheChainAllocatesNothingAndTakesNoBlockingLock)
{
    kvtest::SynthOptions options;
    options.realMidi = true;
    SynthRig rig(0, std::move(options));
    ASSERT_EQ(rig.status, 0);
    kvtest::FakeTransport host;
    rig.synth->Connect(&host);
    rig.synth->SetBlockSize(256);
    rig.synth->Resume();
    Zorvanta::QelMidi& midi = *rig.synth->MidiPart().Scheduler();
    kvtest::SongPatterns patterns;
    const Zorvanta::Pattern pattern = patterns.Make("q.mid", lkit::Quarters(480, 1));
    for (int bar = 0; bar < 8; ++bar) {
        midi.ChordTrack()->SetChord(Kord(bar % 12, bar % 2 ? 36 : 0, -1, 1, 0, 0), bar * 3840);
        ASSERT_GE(kvtest::SongPatterns::Insert(*midi.SongTrack(), bar * 3840, pattern, 3840), 0);
    }
    rig.synth->SetPar(kQelPatternMode, 2);
    std::vector<float> left(256), right(256);
    float* out[2] = {left.data(), right.data()};
    rig.synth->ProcessReplacing(out, 256);
    host.Start(0);

    auto editor = std::make_unique<EditorThread>(*rig.synth, [&](int i) {
        if (i % 40 == 0)
            midi.PlayPreview();
        else if (i % 40 == 20)
            midi.StopPreview();
    });
    auto send = [&](int status, int data1, int data2, int frame) { Send(*rig.synth, status, data1, data2, frame); };
    const int64_t loopEnd = 8 * 3840;
    kvtest::ResetAudioThreadAllocations();
    kvtest::ResetAudioThreadBlockingLocks();
    {
        Zorvanta::AudioThreadScope audio;
        for (int block = 0; block < 600; ++block) {
            if (block % 8 == 0) {
                for (int k = 0; k < 6; ++k)
                    send(0x90, 40 + 5 * k, 100, 4 * k);
            } else if (block % 8 == 4) {
                for (int k = 0; k < 6; ++k)
                    send(0x80, 40 + 5 * k, 0, 4 * k);
            }
            send(0xB0, 64, block % 16 < 8 ? 127 : 0, 30);
            if (host.Tick() >= loopEnd - 512 && host.Tick() < loopEnd)
                host.listener->OnLoop(0, static_cast<long>(loopEnd));
            rig.synth->ProcessReplacing(out, 256);
            host.Advance(256);
            if (host.Tick() >= loopEnd)
                host.Locate(static_cast<double>(host.Tick() - loopEnd));
        }
    }
    const size_t allocations = kvtest::AudioThreadAllocations();
    const size_t locks = kvtest::AudioThreadBlockingLocks();
    editor.reset();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
    EXPECT_EQ(midi.State(), 1);
    EXPECT_GT(midi.SongTrack()->getCurrentTick(), 0);
    rig.synth->Disconnect();
}

// Requests made on the audio thread itself (a host's render thread asking to play, to
// locate, to stop) take no lock and do not wait, even past the ring's capacity, and
// apply at the next block in order.
TEST(MidiPartAudioPathThreads, RequestsMadeOnTheAudioThreadGoThroughARingWithoutALockOrAWait)
{
    kvtest::MidiRig rig(false);
    rig.Par(kQelPatternMode, Zorvanta::QelMidi::kModeSong);
    rig.Block();
    kvtest::ResetAudioThreadAllocations();
    kvtest::ResetAudioThreadBlockingLocks();
    const auto started = std::chrono::steady_clock::now();
    {
        Zorvanta::AudioThreadScope audio;
        rig.midi.SetLocation(3840);
        rig.midi.SetState(Zorvanta::MidiContext2::kPlay);
        // Far more than the ring holds: the rest are dropped and counted, never waited for.
        for (uint32_t i = 0; i < 2 * plugin::config::kCommandRingEntries; ++i)
            rig.midi.StopPreview();
    }
    const auto spent = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadBlockingLocks(), 0u);
    // No one drains the ring here: a wait for room would never end, and one of some
    // milliseconds per dropped request would pass this bound, which the scheduling of a
    // loaded machine does not reach.
    EXPECT_LT(spent, std::chrono::seconds(2));
    EXPECT_GT(rig.midi.DroppedCommands(), 0u);
    EXPECT_EQ(rig.midi.State(), 0);
    rig.Block();
    EXPECT_EQ(rig.midi.State(), 1);
    EXPECT_GE(rig.midi.GetLocation(), 3840);
}
