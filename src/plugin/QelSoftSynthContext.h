#pragma once
// Zorvanta::QelSoftSynthContext: the MIDI-effect context in which the guitar engine runs
// inside the soft-synth object. Each packet the engine performs is stamped with a frame of
// the block being rendered (from the context's millisecond clock) and handed to the
// rendering soft synth (the sampler) unless the output is MIDI only, and, when the host
// gave a MIDI output and MIDI out is on, to that output: re-channelled, with sounding
// pitches, without the private channels 15 and 16 and without NRPN traffic. Two rings of
// 100 packets carry packets from other threads to the audio thread: ring 0 straight to the
// output, ring 1 to the engine's input. The engine's time queries get fixed answers: 500
// ticks per quarter (a tick is a millisecond), 120 beats per minute, 4/4.
//
// Audio thread and control threads: the handshake
// ------------------------------------------------
//   * PutToRTBuf may be called from any thread: each ring has its own lock, which a
//     control thread waits for (it is held only to copy four bytes) and the audio thread
//     only tries. A full ring, or a busy one on the audio thread, drops the packet.
//   * BeginRun, on the audio thread, only tries each ring's lock: a busy ring keeps its
//     packets for the next run. Packets are handed on after the lock is given back.
//   * The host's MIDI output, the output flags and the channel are set on control threads
//     (connection, editor) and read on the audio thread: each is one atomic word.
//   * The clock fields and the output NRPN state belong to the audio thread.
// Nothing here allocates after construction.
//
// Thread roles are given per function.
#include "base/MXEffect.h"
#include "base/MidiOut.h"
#include "base/SoftSynth.h"
#include "guitar/RTRing.h"
#include "plugin/Config.h"

#include <atomic>
#include <cstdint>

class GuitarEngine;

namespace Zorvanta {

class QelSoftSynthContext : public MXContext {
public:
    using Ring = RTRing<MXMidiPkt, plugin::config::kRingPackets>;

    // [control] main is handed to MXContext; synth renders what the engine plays (not
    // owned).
    QelSoftSynthContext(bool main, IZorvantaSoftSynth* synth);
    ~QelSoftSynthContext() override;

    // [control] Also remembers the engine as the guitar engine, for sounding pitches.
    void Init(MXEffect* effect, MXEngine* engine) override;

    // [audio] One packet the engine performs: stamped with the frame of the current time
    // in this run, played by the soft synth unless MIDI only, sent to the host's MIDI
    // output when MIDI out is on.
    void OnOutput(const MXMidiPkt& pkt, unsigned long stamp) override;
    // [any] Ring 0: to the output; any other ring: to the engine's input. False when the
    // packet was dropped.
    bool PutToRTBuf(const MXMidiPkt& pkt, int ring) override;
    // [audio] Takes what waits in the engine's input ring into f instead of the engine
    // (inspection); false when the ring is busy.
    template<class F> bool TakeInput(F&& f) { return mInputRing.TryDrain(f); }
    // [audio] Opens a run: the run base becomes the current time and the last timer step
    // keeps its place in time (the 2 ms grid goes on across runs), then the rings are
    // emptied (each only when its lock can be had at once).
    void BeginRun();
    // [audio] The frames the current run renders (the block size until set).
    void SetRunFrames(int frames) { mRunFrames = frames; }
    // [audio] How far after the run base (a whole millisecond) the run's first frame lies.
    void SetRunOffset(double ms) { mRunOffsetMs = ms; }
    // [audio] The frame of the current time within the run: at most the last frame of the
    // run and of the soft synth's block.
    int CurrentFrame() const;

    // [control] The host's MIDI output, null for none.
    void SetIMidiOut(IMidiOut* out);
    // [any]
    bool HasMidiOut() const;
    // [control] Each flag can be set only while a host MIDI output exists.
    void SetMidiOutEnabled(bool on);
    void SetMidiOutOnly(bool on);
    // [any]
    bool IsMidiOutEnabled() const;
    bool IsMidiOutOnly() const;
    // [control] 0..15; anything else selects 0.
    void SetMidiOutChannel(int channel);
    // [any]
    int GetMidiOutChannel() const;
    // [audio] True for a packet that must not reach the host: NRPN and RPN selections,
    // controller 90, and data entry while a parameter is selected. Follows the selection.
    bool filterMidioutEvent(const MXMidiPkt& pkt);

    // --- Fixed answers [any] ------------------------------------------------------------
    long GetCurrTick() override;
    void OnIndicatorInfo(const unsigned long& info) override;
    void OnIndicatorInfo(const unsigned long& info, long value) override;
    long GetKeyP() const override { return 0; }
    long GetVeloP() const override { return 0; }
    long GetTimeP() const override { return 0; }
    long GetTPQ() const override { return plugin::config::kContextTPQ; }
    bool GetMute() const override { return false; }
    unsigned long GetHMidiOut() const override { return plugin::config::kContextHMidiOut; }
    long MsecsToTicks(long msecs) const override { return msecs; }
    long TicksToMsecs(long ticks) const override { return ticks; }
    int GetTempoIndexForTime(long) const override { return 0; }
    int GetTempoCount() const override { return 1; }
    bool GetTempoAt(int index, long& time, int& tempo) const override;
    int GetTempo() const override { return plugin::config::kContextTempo; }
    void GetMeter(int& numerator, int& denominator) const override;
    void Stop() override { }
    void Start(long) override { }
    void OnEffectLoop(long) override { }
    void doEventIn(const TEVENT&, bool) override { }
    void runToTime(long, bool) override { }

    // The clock of the current run, read and stepped by the block processing [audio].
    int64_t mRunBase = 0;
    // Relative to the run base; the first step of all falls at time 0.
    int64_t mLastTimerTime = -plugin::config::kTimerPeriodMs;
    int32_t mTimerPeriod = plugin::config::kTimerPeriodMs;

private:
    IZorvantaSoftSynth* mSynth;
    GuitarEngine* mGuitar = nullptr;
    Ring mOutputRing;
    Ring mInputRing;
    std::atomic<IMidiOut*> mMidiOut {nullptr};
    std::atomic<int> mChannel {0};
    std::atomic<bool> mMidiOutEnabled {false};
    std::atomic<bool> mMidiOutOnly {false};
    int32_t mNrpnState = plugin::config::kNrpnNone;
    int mRunFrames = 0; // 0: the block size
    double mRunOffsetMs = 0.0;
};

} // namespace Zorvanta
