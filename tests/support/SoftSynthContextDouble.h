#pragma once
// A stand-in for the front object's soft-synth output context, for tests of the guitar
// engine and of what drives it: it keeps the engine's millisecond clock and tick, gives
// the fixed answers of the real context (500 ticks per quarter, stamp 111, no offsets),
// records every packet the engine outputs (as the sampler gets it, and as it would go on
// to a host's MIDI output, through ToHostMidi) and every display event, and holds the two
// real-time rings of 100 packets (ring 0 to the output, ring 1 to the engine's input)
// that BeginRun empties at the start of each block, only trying their locks.
//
// Header-only; test programs that use it link the guitar engine (for ToHostMidi).
// Recording grows vectors: call Reserve before counting allocations on the audio thread.
#include "base/MXEffect.h"
#include "guitar/Config.h"
#include "guitar/HostMidi.h"
#include "guitar/RTRing.h"

#include <cstdint>
#include <vector>

namespace kvtest {

class SoftSynthContextDouble : public MXContext {
public:
    using Ring = RTRing<MXMidiPkt, guitar::config::kRTRingPackets>;

    // Empties ring 0 into OnOutput and ring 1 into the engine's OnInput; a ring whose
    // lock is held elsewhere waits for the next run. True when both were emptied.
    bool BeginRun()
    {
        const bool out = mRings[0].TryDrain([this](const MXMidiPkt& pkt) { OnOutput(pkt, 0); });
        const bool in = mRings[1].TryDrain([this](const MXMidiPkt& pkt) {
            if (mEngine)
                mEngine->OnInput(pkt, false);
        });
        return out && in;
    }

    void Reserve(size_t n)
    {
        output.reserve(n);
        hostOutput.reserve(n);
        indicators.reserve(n);
    }
    void AdvanceMsec(int64_t ms) { mCurrMsec += ms; }
    // The note-ons sent so far.
    int NoteOns() const
    {
        int n = 0;
        for (const MXMidiPkt& p : output)
            n += p.IsNoteOn() ? 1 : 0;
        return n;
    }
    Ring& ring(int index) { return mRings[index ? 1 : 0]; }

    std::vector<MXMidiPkt> output;
    std::vector<MXMidiPkt> hostOutput;
    std::vector<unsigned long> indicators;

    long GetCurrTick() override { return static_cast<long>(mCurrTick); }
    void OnOutput(const MXMidiPkt& pkt, unsigned long) override
    {
        output.push_back(pkt);
        MXMidiPkt host = pkt;
        if (ToHostMidi(host))
            hostOutput.push_back(host);
    }
    void OnIndicatorInfo(const unsigned long& info) override { indicators.push_back(info); }
    void OnIndicatorInfo(const unsigned long& info, long) override { indicators.push_back(info); }
    bool PutToRTBuf(const MXMidiPkt& pkt, int ring) override { return mRings[ring ? 1 : 0].Push(pkt); }
    long GetKeyP() const override { return 0; }
    long GetVeloP() const override { return 0; }
    long GetTimeP() const override { return 0; }
    long GetTPQ() const override { return 500; }
    bool GetMute() const override { return false; }
    unsigned long GetHMidiOut() const override { return 111; }
    long MsecsToTicks(long msecs) const override { return msecs; }
    long TicksToMsecs(long ticks) const override { return ticks; }
    int GetTempoIndexForTime(long) const override { return 0; }
    int GetTempoCount() const override { return 1; }
    bool GetTempoAt(int, long& time, int& tempo) const override
    {
        time = 0;
        tempo = 120;
        return true;
    }
    int GetTempo() const override { return 120; }
    void GetMeter(int& numerator, int& denominator) const override
    {
        numerator = 4;
        denominator = 4;
    }
    void Stop() override { }
    void Start(long) override { }
    void OnEffectLoop(long) override { }
    void doEventIn(const TEVENT&, bool) override { }
    void runToTime(long, bool) override { }

private:
    Ring mRings[2];
};

} // namespace kvtest
