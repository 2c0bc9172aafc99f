#pragma once
// IQBEngineHost: what a performance engine (CQBEngine) asks of its owner. The engine
// reaches output, clock, tempo map, the real-time rings, the effect state of its sibling
// engines and the play-mode switch only through this interface; GuitarEngine implements
// it by forwarding to the MIDI-effect context and the effect object.
//
// Times are the host's milliseconds, 64-bit end to end, so a host that runs for weeks
// keeps its schedules in order.
//
// Thread roles: the engine calls every operation on the audio thread [audio], except
// PutToRTBuf and SetChordSafe, which any thread may call [any].
#include "base/MfxEvent.h"

#include <cstdint>

class Kord;

class IQBEngineHost {
public:
    // [audio] Recomputes the shown state of a controller-effect slot after an engine
    // switched it.
    virtual void OnCtrlChanged(int slot) = 0;
    // [audio] One packet for the sampler (and the host's MIDI output).
    virtual void OnOutput(const MXMidiPkt& pkt, unsigned long hMidiOut) = 0;
    // [audio] One display event for the front object.
    virtual void OnIndicatorInfo(const unsigned long& info) = 0;
    // [audio] The context's current tick and millisecond time.
    virtual long GetTick() const = 0;
    virtual int64_t GetMsec() const = 0;
    // [audio] The stamp every outgoing packet carries.
    virtual unsigned long GetHMidiOut() const = 0;
    virtual long GetTPQ() const = 0;
    // [audio] The context's velocity and key offsets, as signed 8-bit values.
    virtual int GetVeloP() const = 0;
    virtual int GetKeyP() const = 0;
    virtual long GetTimeP() const = 0;
    // [audio] The tempo map.
    virtual int GetTempoIndexForTime(long time) const = 0;
    virtual int GetTempoCount() const = 0;
    virtual bool GetTempoAt(int index, long& time, int& tempo) const = 0;
    virtual long MsecsToTicks(long msecs) const = 0;
    virtual long TicksToMsecs(long ticks) const = 0;
    // [any] Appends a packet to the context's ring 0 (output) or, for any other ring
    // number, ring 1 (engine input). False when it was dropped.
    virtual bool PutToRTBuf(const MXMidiPkt& pkt, int ring) = 0;
    // [audio] True when the effect (0..41) is on in any active engine.
    virtual bool isAnyFxActive(int fx) const = 0;
    // [audio] Passed to the effect object (what 0: switch the play mode to value).
    virtual void OnEngineNotify(int what, int value) = 0;
    // [any] Packs the chord and posts it to the engine's input ring.
    virtual void SetChordSafe(const Kord& chord) = 0;

protected:
    ~IQBEngineHost() = default;
};
