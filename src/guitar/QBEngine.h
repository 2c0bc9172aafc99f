#pragma once
// CQBEngine: one guitar performance engine. It turns the MIDI of one player (keyboard,
// host, one MIDI-guitar string, the Joystick mode) into guitar-performance MIDI for the
// sampler. GuitarEngine owns seven of them and is every engine's host (IQBEngineHost):
// an engine reaches output, clock and rings only through it, and reads every setting
// from the shared guitar knob set when it needs it.
//
// All state is held in fixed members, so nothing is allocated while playing. The class
// is split over files by what a reader looks for; each file opens with the part of the
// state it owns and who changes it:
//   QBEngine.cpp           construction, listeners, the small queries
//   QBEngineAdapter.cpp    what the adapter asks of one engine (string index, full stop,
//                          pedal bits, solo range, Joystick mode)
//   QBEngineKnobs.cpp      initialisation and the reactions to knob and preset changes
//   QBEngineInput.cpp      the input pipeline: packets into keys, pedals and controllers
//   QBEngineTimer.cpp      the timer step: everything due later
//   QBEngineChordHand.cpp  chords held, recognised and set from outside
//   QBEngineEffects.cpp    effects, controller-effect slots, pedals and bender
//   QBEngineFretboard.cpp  strings, frets and the multizone layouts
//   QBEngineTransport.cpp  start, stop and loop
// Parts not built yet answer neutrally (no sound, no change) where they are marked so.
//
// Thread roles: every operation runs under GuitarEngine's engine lock (see the handshake
// in GuitarEngine.h), on the audio thread unless marked [control]. The engine takes no
// lock of its own except around the switch of its user chord map.
#include "guitar/Config.h"
#include "guitar/PlaybackEvent.h"

#include "base/Delegate.h"
#include "base/MfxEvent.h"

#include <cstdint>

class CChordConstructor;
class CGuitarKnobs;
class IQBEngineHost;
class Kord;
class UserChordMap;
struct StdChord;
struct UserChord;

class CQBEngine {
public:
    using ChordListener = Zorvanta::Ref<Zorvanta::Delegate1<const Kord&>>;

    // [control]
    CQBEngine();
    virtual ~CQBEngine();
    CQBEngine(const CQBEngine&) = delete;
    CQBEngine& operator=(const CQBEngine&) = delete;

    // --- QBEngineKnobs.cpp ----------------------------------------------------------
    // [control] Host and knob set, then every state to its start; once, before any call.
    void Init(CGuitarKnobs* knobs, IQBEngineHost* host);
    // Before and after a knob changes (the old value, then the new one, in the set).
    void OnKnobChanging(long id);
    void OnKnobChanged(long id);
    void OnPresetChanged(long presetTypeId);

    // --- QBEngine.cpp ---------------------------------------------------------------
    // Requests a reset, carried out by the next timer step.
    void Reset();
    void SetEventListener(IPlaybackEventListener* listener) { gPlaybackListener = listener; }
    // [control] Listeners of recognised chords and of chords set for the Joystick mode.
    void AddChordRecognizeListener(ChordListener listener);
    void RemoveChordRecognizeListener(ChordListener listener);
    void AddZuruvoveChordListener(ChordListener listener);
    void RemoveZuruvoveChordListener(ChordListener listener);
    // [control] A copy of the map becomes the current user chord map.
    void SetUserChordMap(const UserChordMap& map);
    // Shows a regular chord as the recognised chord and tells the listeners.
    void SelectChord(const Kord& chord);
    void setPosition(int fret);
    bool IsStrokeKey(int key) const;
    bool isTremolo() const;
    int64_t lastOnKeyTime() const { return mLastSoloSpacing; }
    void setNoteTrans(int key, int trans);
    void disablePullOff(int key);
    void setJsHammerOnKeys(bool on) { mJsHammerOnKeys = on; }
    void setJsGliss(int value) { mJsGliss = value; }
    bool isPlaying() const { return gPlaying; }
    int resetRequests() const { return gResetRequests; }

    // --- QBEngineAdapter.cpp --------------------------------------------------------
    void SetStringIndex(int index) { mStringIndex = index; }
    int StringIndex() const { return mStringIndex; }
    void SetMainEngine(bool main) { mMainEngine = main; }
    bool IsMainEngine() const { return mMainEngine; }
    // Every sounding voice released and sent at once.
    void FullStop();
    // The pedal of a slot; slot indexes 15 apart share a pedal bit.
    bool readSustPedalIdx(short value, int idx);
    bool IsWahWahCtrl(int controller) const;
    int GetTranspose() const;
    bool IsSoloOutOfRange(int key) const;
    // Switches the play mode for the Joystick mode and back (knobs 362 to 364).
    void setJoystickMode(int mode);

    // --- QBEngineInput.cpp ----------------------------------------------------------
    void OnInput(const MXMidiPkt& pkt, bool flag);
    // One packed message straight into the packet dispatch.
    void OnMidiEvent(unsigned int packet);

    // --- QBEngineTimer.cpp ----------------------------------------------------------
    void OnTimer();

    // --- QBEngineTransport.cpp ------------------------------------------------------
    void Start();
    void Stop();
    void Loop();

    // --- QBEngineChordHand.cpp ------------------------------------------------------
    void SetChord(const Kord& chord);
    void SetChord(int root, int type, int bass, int position, int sign, int bassSign);
    void SetFretChord(const char* frets);
    // [control] The fingering the engine would play for a standard chord.
    int Convert(const StdChord& chord, UserChord& frets);
    void GetStdChord(Kord& chord) const;
    bool handleUserChord(CChordConstructor& cc, int root, int type, int bass, int position, bool keepInput,
        bool engineMapOnly) const;
    // Releases every key (and, with clearPressed, forgets presses not yet released).
    void allKeysUp(bool clearPressed);
    // Ends the chord hold.
    void resetVudoDed();

    // --- QBEngineEffects.cpp --------------------------------------------------------
    bool isFxActive(int fx) const;
    // Whether controller-effect slot s is switched on (its switch-on time is set).
    bool isSlotOn(int slot) const;
    void doCtrlFX(int slot, int value);
    bool readSustPedal(short value, int bits);
    void sustPedalBlink();
    void DisableBendModul(int key);
    bool isWahWah() const;
    int getFXTranspose() const;

    // --- QBEngineFretboard.cpp ------------------------------------------------------
    void Pitch2Fret(int pitch, int& string, int& fret) const;
    void Pitch2FretX(int key, int& string, int& fret) const;
    int Fret2Pitch(int string, int& fret) const;
    int Fret2PitchX(int string, int& fret) const;
    bool NeckToKbd(SPlaybackEvent event, SPlaybackEvent& out) const;
    void countBass12(short& bass1, short& bass2, short& pitch, const CChordConstructor* cc) const;
    int highestPitch() const;
    int lowestPitch() const;

private:
    int PlayMode() const;

    // Owner and settings; set by Init.
    IQBEngineHost* gHost = nullptr;
    CGuitarKnobs* gKnobs = nullptr;
    IPlaybackEventListener* gPlaybackListener = nullptr;

    // Which engine this is: string index -1 and the main flag for the main engine.
    int mStringIndex = -1;
    bool mMainEngine = true;

    // The host transport runs: set by Start and Loop, cleared by Stop.
    bool gPlaying = false;
    // Incremented by Reset, cleared when the timer carries the reset out.
    int gResetRequests = 0;

    // Effects and controller-effect slots, switched by the effect engine.
    struct FxT {
        int32_t source = 0; // 0 off, 1..37 slot + 1, 38 manual
        bool fromModulation = false;
        int32_t par[3] = {0, 0, 0};
    };
    struct CtrlSlotT {
        int64_t onTime = -1; // host milliseconds when switched on; -1 off
        int32_t value = 0;
        int32_t lastLevel = 0;
    };
    FxT mFx[guitar::config::kEffects];
    CtrlSlotT mSlots[guitar::config::kCtrlSlots];

    // The Joystick mode's hints.
    bool mJsHammerOnKeys = false;
    int mJsGliss = 0;
    // The scheduled time of the last spaced solo key-on; -1 none.
    int64_t mLastSoloSpacing = -1;

    Zorvanta::Event1<const Kord&> gChordRecognizeEvent;
    Zorvanta::Event1<const Kord&> gZuruvoveChordEvent;
};
