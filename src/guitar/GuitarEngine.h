#pragma once
// GuitarEngine: the one object through which the rest of the system reaches the guitar
// performance engine. The effect object embeds one; the front object hands it every MIDI
// packet that reaches the guitar and advances its timer. It owns seven performance
// engines (CQBEngine): engine 0, the main engine, does the work in every play mode;
// engines 1 to 6 play the six strings of a MIDI guitar (channels 1 to 6) in the
// MIDI-guitar play mode (knob 364 = 9) and otherwise stay idle. It is at once
//   * the MXEngine of the MIDI-effect framework: input packets, timer steps, knob and
//     preset changes and the transport are routed to the engines that are active;
//   * IGuitarSynth, the service interface of the Joystick mode, the editor and the front
//     object (nearly everything on the main engine);
//   * IQBEngineHost, the owner every engine asks for output, clock, tempo map and rings,
//     forwarding to the MIDI-effect context and the effect object.
//
// Audio thread and control threads: the handshake
// ------------------------------------------------
// The engines' state is serialised by one engine lock (a recursive mutex). The audio
// thread never waits for it:
//   * OnInput, OnTimer, Start, Stop, Loop, FullStop and the IGuitarSynth calls made on the
//     audio thread only try the lock. When a control thread holds it, the call is kept in
//     the deferred queue (kDeferredCalls entries, in arrival order; full drops) and runs
//     at the next engine step that gets the lock, before that step's own work; a timer
//     step that cannot have the lock is skipped, which only delays due work by one step,
//     since all schedules are in host milliseconds. Nothing is lost, only delayed.
//   * Knob changes reach the engines synchronously on the thread that sets the knob, as
//     the knob set's notifications. A control thread takes the lock in OnKnobChanging and
//     gives it back in OnKnobChanged, so the new value is stored while the lock is held
//     and the audio thread never sees a half-made change. On the audio thread the hooks
//     only try the lock; when it is busy, the engines' reaction to that knob is deferred
//     as above (the reaction to the knob's coming change is then skipped).
//   * Other control-thread calls (IGuitarSynth operations, Reset, SetEventListener,
//     OnPresetChanged, Convert, the chord setters) wait for the lock. The audio thread
//     holds it only while the engines work on one packet or one timer step.
//   * Whatever the engines write while a control thread holds the lock goes to the
//     context's output ring (ring 0), which the context empties on the audio thread at
//     the next block; sound never leaves from a control thread.
//   * IGuitarSynth::SetChord and OnMidiEvent made off the audio thread are deferred
//     rather than run there, so an editor's chord lands at the next engine step, in
//     order with the other calls deferred around it.
//   * SetChordSafe and OnMidiEventSafe take no engine lock: they only post a 4-byte
//     packet into the context's input ring (ring 1), emptied at the next block.
//   * SetUserChordMap copies the map outside the engine lock into the main engine's
//     double buffer, whose own lock the audio thread only tries.
// A front object that wants a whole audio block to see the engines in one piece holds
// an AudioSection for the block (the Joystick mode's calls included); when it cannot
// have it the calls of that block are deferred one by one as above.
// Queries that read only knobs (the fretboard conversions, topNote, lowNote) take no
// lock, nor does GetPar on the audio thread when a control thread holds it: a knob value
// is one aligned machine word, read old or new. Callers inside an AudioSection always
// read under the lock.
//
// Nothing here allocates on the audio thread: the engines are fixed members, the queue
// and the rings fixed arrays.
//
// Thread roles are given per function.
#include "base/MXEffect.h"
#include "base/RealTime.h"
#include "chords/Kord.h"
#include "guitar/Config.h"
#include "guitar/EngineLock.h"
#include "guitar/IGuitarSynth.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/PlaybackEvent.h"
#include "guitar/QBEngine.h"
#include "guitar/RTRing.h"

#include <cstdint>

class CGuitarKnobs;
class UserChordMap;
struct StdChord;
struct UserChord;

class GuitarEngine : public MXEngine, public IGuitarSynth, public IQBEngineHost {
public:
    // [control] Seven engines in index order.
    GuitarEngine();
    // [control] The engines in reverse order.
    ~GuitarEngine() override;

    // --- Life cycle and plain operations ----------------------------------------------

    // [control] Stores context and effect (whose knob set must be a CGuitarKnobs), then
    // initialises engine i with that knob set and this object as host, string index i - 1
    // and the main-engine flag for i = 0. Once, before any packet.
    void Init(MXContext* context, MXEffect* effect) override;
    // [any] Requests a reset of every engine, carried out at its next timer step.
    void Reset();
    // [control] The listener of every engine's display events.
    void SetEventListener(IPlaybackEventListener* listener);
    // [control] A copy of the map becomes the main engine's user chord map.
    void SetUserChordMap(const UserChordMap& map);
    // [control] The main engine's default fingering of a standard chord.
    int Convert(const StdChord& chord, UserChord& frets);
    // [any] The main engine's external chord from six values, or from six frets.
    void SetChord(int root, int type, int bass, int position, int sign, int bassSign);
    void SetFretChord(const char* frets);
    // [any] True when the wah-wah is on and the controller is the one it follows.
    bool IsWahWahCtrl(int controller) const;
    // [any] Fretboard conversions of the main engine (knob reads only).
    void Pitch2FretX(int key, int& string, int& fret) const;
    int Fret2Pitch(int string, int& fret) const;
    int SoundingPitch(int key) const;
    bool NeckToKbd(SPlaybackEvent event, SPlaybackEvent& out) const;
    // [any] Whether a solo key lies outside the playable range, and the effect
    // transposition, in the solo-type play modes.
    bool IsSoloOutOfRange(int key) const;
    int GetTranspose() const;

    // --- MXEngine -------------------------------------------------------------------

    // [any] Knob notifications of the knob set, to every active engine (ignored until
    // Init). See the handshake above.
    void OnKnobChanged(long id) override;
    void OnKnobChanging(long id) override;
    // [control] To the main engine.
    void OnPresetChanged(long presetTypeId) override;
    // [audio] The transport, to every active engine.
    void Stop() override;
    void Start() override;
    void Loop() override;
    // [audio] Routes one packet: a packed chord becomes the main engine's chord; an
    // all-notes-off, all-sound-off or reset-all-controllers on channel 1 reaches every
    // active engine (on channels 2 to 6 in MIDI-guitar mode the string's engine); in
    // MIDI-guitar mode a channel message on channels 1 to 6 goes to that string's
    // engine; everything else to the main engine.
    void OnInput(const MXMidiPkt& pkt, bool flag) override;
    // [audio] One timer step: when knob 364 has left MIDI-guitar mode since the last
    // step, engines 1 to 6 are silenced; then the active engines' timers.
    void OnTimer() override;
    // [audio] (or while processing is stopped) Every sounding voice of every active
    // engine is released and sent at once.
    void FullStop() override;

    // --- IGuitarSynth [any] (see IGuitarSynth.h) -------------------------------------

    void SetChord(const Kord& chord) override;
    void SetChordSafe(const Kord& chord) override;
    void SelectChord(const Kord& chord) override;
    void OnMidiEvent(unsigned int packet) override;
    void OnMidiEventSafe(unsigned int packet) override;
    void SetPar(int id, int value) override;
    int GetPar(int id) const override;
    void AddChordRecognizeListener(ChordListener listener) override;
    void RemoveChordRecognizeListener(ChordListener listener) override;
    void AddZuruvoveChordListener(ChordListener listener) override;
    void RemoveZuruvoveChordListener(ChordListener listener) override;
    void Pitch2Fret(int pitch, int& string, int& fret) const override;
    int Fret2PitchX(int string, int& fret) const override;
    void DisableBendModul(int key) override;
    int64_t GetMsecTime() const override;
    void GetStdChord(Kord& chord) const override;
    bool IsStrokeKey(int key) const override;
    void setPosition(int fret) override;
    int topNote() const override;
    int lowNote() const override;
    void setNoteTrans(int key, int trans) override;
    void disablePullOff(int key) override;
    void sustPedalBlink() override;
    bool isTremolo() const override;
    int64_t lastOnKeyTime() const override;
    bool isFxActive(int fx) const override;
    void countBass12(short& bass1, short& bass2, short& pitch, const CChordConstructor* cc) const override;
    void doCtrlFX(int slot, int value) override;
    bool readSustPedalIdx(short value, int slot) override;
    void setJoystickMode(int mode) override;
    void setJsHammerOnKeys(bool on) override;
    void setJsGliss(int value) override;
    void initCC(CChordConstructor* cc) const override;
    bool handleUserChord(
        CChordConstructor& cc, int root, int type, int bass, int position, bool keepInput) const override;

    // --- IQBEngineHost (see IQBEngineHost.h) -----------------------------------------

    void OnCtrlChanged(int slot) override;
    void OnOutput(const MXMidiPkt& pkt, unsigned long hMidiOut) override;
    void OnIndicatorInfo(const unsigned long& info) override;
    long GetTick() const override;
    int64_t GetMsec() const override;
    unsigned long GetHMidiOut() const override;
    long GetTPQ() const override;
    int GetVeloP() const override;
    int GetKeyP() const override;
    long GetTimeP() const override;
    int GetTempoIndexForTime(long time) const override;
    int GetTempoCount() const override;
    bool GetTempoAt(int index, long& time, int& tempo) const override;
    long MsecsToTicks(long msecs) const override;
    long TicksToMsecs(long ticks) const override;
    bool PutToRTBuf(const MXMidiPkt& pkt, int ring) override;
    bool isAnyFxActive(int fx) const override;
    void OnEngineNotify(int what, int value) override;

    // --- The audio block --------------------------------------------------------------

    // [audio] Holds the engine lock for a scope (typically one audio block) if it can be
    // had without waiting; the deferred calls run when it is taken.
    class AudioSection {
    public:
        explicit AudioSection(GuitarEngine& engine);
        ~AudioSection();
        AudioSection(const AudioSection&) = delete;
        AudioSection& operator=(const AudioSection&) = delete;
        explicit operator bool() const { return mHeld; }

    private:
        GuitarEngine& mEngine;
        bool mHeld;
    };

    // [any] The number of engines knob 364 makes active now: 7 in MIDI-guitar mode, else 1.
    int ActiveEngines() const;
    // [control] For inspection by tests and diagnostics, with processing stopped.
    const CQBEngine& Engine(int index) const { return mEngines[index]; }
    CGuitarKnobs* GetGuitarKnobs() const { return mKnobs; }

private:
    // A call the audio thread could not make at once, or a control-thread call that
    // must run on the audio thread.
    struct Deferred {
        enum Op : uint8_t {
            kInput,
            kKnobChanged,
            kStart,
            kStop,
            kLoop,
            kFullStop,
            kReset,
            kSetChord,
            kSetChordValues,
            kSetFretChord,
            kSelectChord,
            kMidiEvent,
            kSetPosition,
            kSetNoteTrans,
            kDisablePullOff,
            kSustPedalBlink,
            kDisableBendModul,
            kDoCtrlFX,
            kReadSustPedalIdx,
            kSetJoystickMode,
            kSetJsHammerOnKeys,
            kSetJsGliss,
        };
        Op op = kInput;
        int32_t a = 0;
        int32_t b = 0;
        Kord chord;
    };

    // Holds the engine lock for one call: the audio thread only tries it; a control
    // thread waits, and while it holds the lock the engines' output goes into ring 0.
    class Hold {
    public:
        // A hold for a query only reads: it leaves a run of quiet timer steps going.
        enum Use { kChanges, kReads };
        explicit Hold(const GuitarEngine& engine, Use use = kChanges)
            : mEngine(engine)
        {
            const bool audio = Zorvanta::IsAudioThread();
            if (audio) {
                mHeld = engine.mLock.TryEnter();
            } else {
                engine.mLock.Enter();
                mHeld = true;
            }
            mWasControl = mHeld && !audio;
            if (mWasControl)
                ++engine.mControlDepth;
            if (mHeld && use == kChanges)
                engine.mEntered = true;
        }
        ~Hold()
        {
            if (mWasControl)
                --mEngine.mControlDepth;
            if (mHeld)
                mEngine.mLock.Leave();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        explicit operator bool() const { return mHeld; }

    private:
        const GuitarEngine& mEngine;
        bool mHeld;
        bool mWasControl;
    };

    // The hold of a packet or a timer step, which drives the engines as the audio thread
    // does whatever thread it comes from: the audio thread only tries the lock, others
    // wait for it. Inline: every packet and timer step takes one.
    class StepHold {
    public:
        explicit StepHold(const GuitarEngine& engine)
            : mLock(engine.mLock)
            , mHeld(Zorvanta::IsAudioThread() ? mLock.TryEnter() : (mLock.Enter(), true))
        {
        }
        ~StepHold()
        {
            if (mHeld)
                mLock.Leave();
        }
        StepHold(const StepHold&) = delete;
        StepHold& operator=(const StepHold&) = delete;
        explicit operator bool() const { return mHeld; }

    private:
        EngineLock& mLock;
        const bool mHeld;
    };

    bool IsMidiGuitarMode() const { return mKnobs && mKnobs->Get(gk::kPlayMode) == kModeMidiGuitar; }
    MXKnobs& Knobs() const;
    CQBEngine& Main() { return mEngines[0]; }
    const CQBEngine& Main() const { return mEngines[0]; }
    // Queues a call; false when the queue was full.
    bool Defer(Deferred::Op op, int32_t a = 0, int32_t b = 0, const Kord* chord = nullptr);
    // Runs the queued calls; the lock is held. Every packet and step asks: an empty
    // queue costs one load here.
    void RunDeferred()
    {
        if (!mDeferred.Empty())
            RunQueued();
    }
    void RunQueued();
    void Run(const Deferred& call);
    // Runs f under the lock, or queues the call when the audio thread cannot have it.
    template<class F> void Call(Deferred::Op op, int32_t a, int32_t b, const Kord* chord, F&& f);
    // f's answer under the lock, or neutral when the audio thread cannot have it.
    template<class R, class F> R Query(R neutral, F&& f) const;
    // The work of the MXEngine operations, with the lock held.
    void RouteInput(const MXMidiPkt& pkt, bool flag);
    void Timer();
    void MidiGuitarModeChanged(bool on);
    void StringEnginesTimer();
    void KnobChanged(long id);
    // The engines write their published counters (gk::IsPublishedCounter) at nearly
    // every key event, inside their own step: the value is then stored under the lock
    // already held, and no engine reacts to it, so neither knob hook has anything to do.
    bool IsOwnCounterWrite(long id) const { return gk::IsPublishedCounter(id) && mLock.HeldByCaller(); }
    template<class F> void ForActive(F&& f);
    // A transport step on every active engine, or queued when the lock is busy.
    template<class F> void Step(Deferred::Op op, F&& f);

    CQBEngine mEngines[guitar::config::kEngines];
    CGuitarKnobs* mKnobs = nullptr;
    // Whether knob 364 read 9 at the last timer step.
    bool mMidiGuitarWasOn = false;
    // Whether anything but a timer step held the lock since the last step that ran the
    // engines: until then a run of quiet steps need not ask them again (OnTimer).
    mutable bool mEntered = true;

    mutable EngineLock mLock;
    // Non-zero while a control thread holds the lock: output goes to ring 0.
    mutable int mControlDepth = 0;
    bool mRunningDeferred = false;
    RTRing<Deferred, guitar::config::kDeferredCalls> mDeferred;
};
