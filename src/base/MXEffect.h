#pragma once
// The roles of a MIDI effect: the effect (MXEffect) owns the knobs and runs blocks of
// events; the engine (MXEngine) turns MIDI input into MIDI output; the context
// (MXContext) supplies the clock, the tempo map and the output and schedules events; the
// application object (MXApp), one per process, owns preset masters and answers for
// settings and the data folder. The plug-in's effect, context and application object and
// the guitar engine derive from these.
//
// The virtual operations of each class are declared in their fixed slot order; add new
// ones only at the end of a class. The destructors come after every other operation.
//
// Thread roles: unless marked otherwise, operations run on the audio thread [audio] (or
// while it is stopped); knob and preset changes come from the control thread [control]
// and the derived classes carry any locking.

#include "base/MfxEvent.h"
#include "base/Stream.h"
#include "base/String.h"

#include <cstdint>

class MXKnobs;
class MXContext;
class MXEngine;

// A host event handed to a context; defined by the hosts that use it.
struct TEVENT;

class MXEffect {
public:
    // The start of the last run while none has been seen since Start, Stop or Loop.
    static constexpr int64_t kNoRun = 2147483648LL;

    MXEffect() = default;
    MXEffect(const MXEffect&) = delete;
    MXEffect& operator=(const MXEffect&) = delete;

    // [audio] Calls Loop(from) when the range ends at or before the start of the last
    // run (which holds for any range right after Start, Stop or Loop), then remembers
    // from as the start of the last run.
    virtual void RunEvents(long from, long to, MXContext* context);
    // [control] Reads nothing; true.
    virtual bool Load(Zorvanta::InputStream& in);
    // [control] Writes nothing; true.
    virtual bool Save(Zorvanta::OutputStream& out, bool flag);
    // [control]
    virtual void OnKnobChanged(long index) = 0;
    virtual void OnKnobChanging(long index) = 0;
    virtual void OnPresetChanged(long presetTypeId) = 0;
    // [audio] Playing, no run seen.
    virtual void Start(long time);
    // [audio] Not playing, no run seen.
    virtual void Stop();
    // [audio] No run seen.
    virtual void Loop(long time);
    // [any] False.
    virtual bool isDirty();
    virtual void DeInit() = 0;
    // [any]
    virtual bool IsPlaying() const;
    virtual void SendII(const unsigned long& info) const = 0;
    virtual void SendII(const unsigned long& info, long value) = 0;
    virtual bool isBuffered() const = 0;
    virtual void midiOutShortMsg(const MXMidiPkt& pkt) = 0;
    virtual long GetRealTime() const = 0;
    virtual long GetTPQ() const = 0;
    virtual void SetCurrTick(long tick) = 0;
    virtual bool StopStart() const = 0;
    // [any] False when the packet was dropped.
    virtual bool PutToRTBuf(const MXMidiPkt& pkt, int ring) = 0;
    virtual void OnEngineNotify(int what, int value) = 0;
    virtual ~MXEffect() = default;

    MXKnobs* GetKnobs() const { return mKnobs; }
    int64_t GetLastRunStart() const { return mLastRunStart; }

protected:
    MXKnobs* mKnobs = nullptr; // set by the derived effect
    bool mPlaying = false;
    int64_t mLastRunStart = kNoRun;
};

class MXEngine {
public:
    MXEngine() = default;
    MXEngine(const MXEngine&) = delete;
    MXEngine& operator=(const MXEngine&) = delete;

    // [control]
    virtual void OnKnobChanged(long index) = 0;
    virtual void OnKnobChanging(long index) = 0;
    virtual void OnPresetChanged(long presetTypeId) = 0;
    // [control] Stores the context and the effect.
    virtual void Init(MXContext* context, MXEffect* effect);
    // [control] Does nothing.
    virtual void DeInit();
    // [audio]
    virtual void Stop() = 0;
    virtual void Start() = 0;
    virtual void Loop() = 0;
    virtual void OnInput(const MXMidiPkt& pkt, bool flag) = 0;
    virtual void OnTimer() = 0;
    virtual void FullStop() = 0;
    virtual ~MXEngine() = default;

    MXEffect* GetEffect() const { return mEffect; }
    MXContext* GetContext() const { return mContext; }

protected:
    MXEffect* mEffect = nullptr;
    MXContext* mContext = nullptr;
};

class MXContext {
public:
    MXContext() = default;
    MXContext(const MXContext&) = delete;
    MXContext& operator=(const MXContext&) = delete;

    virtual long GetCurrTick() = 0;
    virtual void OnOutput(const MXMidiPkt& pkt, unsigned long stamp) = 0;
    // [control] Stores the effect and the engine and clears both time values.
    virtual void Init(MXEffect* effect, MXEngine* engine);
    // [control] Does nothing.
    virtual void DeInit();
    // Do nothing.
    virtual void BeginTimer();
    virtual void EndTimer();
    virtual void OnIndicatorInfo(const unsigned long& info) = 0;
    virtual void OnIndicatorInfo(const unsigned long& info, long value) = 0;
    // [any] False when the packet was dropped.
    virtual bool PutToRTBuf(const MXMidiPkt& pkt, int ring) = 0;
    virtual long GetKeyP() const = 0;
    virtual long GetVeloP() const = 0;
    virtual long GetTimeP() const = 0;
    virtual long GetTPQ() const = 0;
    virtual bool GetMute() const = 0;
    virtual unsigned long GetHMidiOut() const = 0;
    virtual long MsecsToTicks(long msecs) const = 0;
    virtual long TicksToMsecs(long ticks) const = 0;
    // The time cookie is ignored: the one-argument forms answer.
    virtual long MsecsToTicks(long msecs, void* cookie) const;
    virtual long TicksToMsecs(long ticks, void* cookie) const;
    // Null.
    virtual void* AcquireTimeCookie() const;
    // Does nothing.
    virtual void ReleaseTimeCookie(void* cookie) const;
    virtual int GetTempoIndexForTime(long time) const = 0;
    virtual int GetTempoCount() const = 0;
    virtual bool GetTempoAt(int i, long& time, int& tempo) const = 0;
    virtual int GetTempo() const = 0;
    virtual void GetMeter(int& numerator, int& denominator) const = 0;
    // False.
    virtual bool IsTrackEmpty() const;
    virtual void SetMain(bool main);
    virtual void SetRealTime(bool realTime);
    virtual void Stop() = 0;
    virtual void Start(long time) = 0;
    virtual void OnEffectLoop(long time) = 0;
    // False.
    virtual bool IsThereSemiEvent(long time) const;
    virtual void doEventIn(const TEVENT& event, bool flag) = 0;
    virtual void runToTime(long time, bool flag) = 0;
    virtual ~MXContext() = default;

    MXEffect* GetEffect() const { return mEffect; }
    MXEngine* GetEngine() const { return mEngine; }
    bool IsMain() const { return mMain != 0; }
    bool IsRealTime() const { return mRealTime != 0; }

    // Read directly by the engines: the current millisecond time and the current tick.
    int64_t mCurrMsec = 0;
    int64_t mCurrTick = 0;

protected:
    uint8_t mMain = 0;
    uint8_t mRealTime = 0;
    MXEffect* mEffect = nullptr;
    MXEngine* mEngine = nullptr;
};

class MXApp {
public:
    // The one application object of the process, or null; set by the constructor and
    // cleared by the destructor, on the control thread at load and unload.
    static MXApp* theApp;

    MXApp();
    MXApp(const MXApp&) = delete;
    MXApp& operator=(const MXApp&) = delete;

    // Slot order is fixed: the destructor pair first.
    virtual ~MXApp();
    // [control] Called by a presets master after one of its lists changed.
    virtual void OnPresetChanged(long presetTypeId) = 0;
    // [control] An integer setting; def when missing.
    virtual int GetInt(const char* section, const char* key, int def) = 0;
    // [control] Stores an integer setting.
    virtual int WriteInt(const char* section, const char* key, int value) = 0;
    // [control] The folder of the application's files, ending with "/".
    virtual Zorvanta::String GetPath() const = 0;
};
