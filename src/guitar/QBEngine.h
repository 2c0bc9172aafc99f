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
//   QBEngine.cpp           construction, listeners, the user chord maps, the chord
//                          display, last strings, stroke-key release, chord hold, the
//                          effect helpers and the small queries
//   QBEngineAdapter.cpp    what the adapter asks of one engine (string index, full stop,
//                          pedal bits, solo range, Joystick mode)
//   QBEngineKnobs.cpp      initialisation and the reactions to knob and preset changes
//   QBEngineInput.cpp      the input pipeline: packets into keys, pedals and controllers
//   QBEngineTimer.cpp      the timer step: everything due later
//   QBEngineChordHand.cpp  chords held, recognised and set from outside
//   QBEngineEffects.cpp    effects, controller-effect slots, pedals and bender
//   QBEngineFretboard.cpp  strings, frets and the multizone layouts
//   QBEngineStrum.cpp      string voicing and strum parts
//   QBEngineTransport.cpp  start, stop and loop
// The records and their timed lists are in QBEngineRecords.h and TimedList.h. Parts not
// built yet answer neutrally (no sound, no change) where they are marked so.
//
// Thread roles: every operation runs under GuitarEngine's engine lock (see the handshake
// in GuitarEngine.h), on the audio thread unless marked [control]. The engine takes no
// lock of its own except around the switch of its user chord map, which the audio thread
// only tries (UserChordMapReader).
#include "guitar/ChordConstructor.h"
#include "guitar/Config.h"
#include "guitar/PlaybackEvent.h"
#include "guitar/QBEngineRecords.h"
#include "guitar/RTRing.h"

#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "base/MfxEvent.h"
#include "chords/UserChordMap.h"

#include <cstdint>

class CGuitarKnobs;
class IQBEngineHost;
class Kord;

// The type of the stroke being played.
enum StrokeT : int32_t {
    kStrokeStrum = 0,
    kStrokeMuted = 1,
    kStrokeSlow = 2,
    kStrokeStringKey = 3,
    kStrokeSoloKey = 6,
    kStrokeSoloKeys = 7, // a solo key with several notes
};

class CQBEngine {
public:
    using ChordListener = Zorvanta::Ref<Zorvanta::Delegate1<const Kord&>>;

    // [control] Every record free and every list empty, then the default user chord map
    // read ("Default.chbank" beside the engine bundle, else among its resources).
    CQBEngine();
    virtual ~CQBEngine();
    CQBEngine(const CQBEngine&) = delete;
    CQBEngine& operator=(const CQBEngine&) = delete;

    // [control] Where the default chord map is looked for: the folder holding the engine
    // bundle and the bundle's resources folder. Null or empty: the engine's own places.
    // Takes effect for engines built afterwards.
    static void SetDefaultChordMapFolders(const char* engineFolder, const char* resourcesFolder);

    // --- QBEngineKnobs.cpp ----------------------------------------------------------
    // [control] Host and knob set, then every state to its start; once, before any call.
    void Init(CGuitarKnobs* knobs, IQBEngineHost* host);
    // Before and after a knob changes (the old value, then the new one, in the set).
    void OnKnobChanging(long id);
    void OnKnobChanged(long id);
    void OnPresetChanged(long presetTypeId);

    // --- QBEngine.cpp: life cycle, listeners, chord maps ----------------------------
    // Requests a reset, carried out by the next timer step.
    void Reset();
    void SetEventListener(IPlaybackEventListener* listener) { gPlaybackListener = listener; }
    // [control] Listeners of recognised chords and of chords set for the Joystick mode.
    void AddChordRecognizeListener(ChordListener listener);
    void RemoveChordRecognizeListener(ChordListener listener);
    void AddZuruvoveChordListener(ChordListener listener);
    void RemoveZuruvoveChordListener(ChordListener listener);
    // [control] A copy of the map becomes the current user chord map. The copy is made
    // into the buffer no reader uses; only the switch takes the maps' lock.
    void SetUserChordMap(const UserChordMap& map);
    const UserChordMap& DefaultChordMap() const { return gDefaultChordMap; }

    // The current user chord map while it is held; the audio thread only tries the lock,
    // so a reader may get nothing (while a new map is being switched in).
    class UserChordMapReader {
    public:
        explicit UserChordMapReader(const CQBEngine& engine);
        ~UserChordMapReader();
        UserChordMapReader(const UserChordMapReader&) = delete;
        UserChordMapReader& operator=(const UserChordMapReader&) = delete;
        // Null when the lock was busy.
        const UserChordMap* get() const { return mMap; }

    private:
        const CQBEngine& mEngine;
        const UserChordMap* mMap;
    };

    // --- QBEngine.cpp: the chord display and small state ------------------------------
    // A regular chord becomes the recognised chord: knobs 1831, 1830, 1832..1835 when they
    // change, 1836 = 2 always, then the recognised-chord listeners.
    void SelectChord(const Kord& chord);
    // The constructor's chord on the display knobs, its update value in knob 1836.
    void displayChord(const CChordConstructor& cc);
    void setPosition(int fret);
    void SetSongBookMode() { gSongBookMode = true; }
    void SetStrokeType(StrokeT type);
    StrokeT strokeType() const { return gStrokeType; }
    void beginUpdatePlVoices() { mPlVoicesChanged = true; }
    void displayVoicesSpelling() { }
    void updatePlVoice(int) { }
    void setNoteTrans(int key, int trans);
    void disablePullOff(int key);
    void setJsHammerOnKeys(bool on) { mJsHammerOnKeys = on; }
    void setJsGliss(int value) { mJsGliss = value; }
    bool isPlaying() const { return gPlaying; }
    int resetRequests() const { return gResetRequests; }
    int position() const { return gPosition; }
    // Sorts n values in place, highest first.
    static void mysort6(int n, int16_t* values);

    // Last strings of the string-key modes.
    void clearLastStrings();
    void addLastStrings(int slot, int key);
    void updateLastStrings();
    void deleteLastStrings(int key);
    int lastString(int slot) const { return gLastStrings.key[slot]; }
    int lastStringsCount() const { return gLastStrings.count; }

    // Stroke keys: a released stroke key is listed for the timer at the current time.
    void strokeKeyUp(int key, bool clearPressed);
    void allStrokeKeysUp(bool clearPressed);

    // Chord hold and left-hand bookkeeping.
    bool vudodedChordHold();
    bool vudodedChordUnHold();
    bool isAllChordHeld() const;
    bool isChordHeld() const { return mChordHeld != 0; }
    void checkForNewChord();
    void resetBass();
    void resetTamb();
    void resetLH();
    void setLastLH(bool b);

    // --- QBEngine.cpp: effect helpers ---------------------------------------------------
    // Whether a switched-on controller slot holds effect fx; cached until a slot knob or
    // a preset changes (markFxPreparedStale).
    bool isFxPrepared(int fx) const;
    void markFxPreparedStale() { mFxPreparedStale = true; }
    bool isChangeModeFx(int slot) const;
    int getActiveHarmonicsFX() const;
    void validateFXVals(int fx, int& a, int& b, int& c) const;
    int getFXTranspose() const;

    // --- QBEngine.cpp: queries --------------------------------------------------------
    bool isChartOn() const;
    int getKbdPlayingLeft() const;
    bool isTestingStrumKey(int key) const;
    bool IsStrokeKey(int key) const;
    bool isChordMode() const;
    bool isStrokeOnSelect() const;
    bool isSmartStrumMode() const;
    bool isGuitaristSolo() const;
    static bool isHarmonicsKey(int key) { return key >= 163 && key <= 178; }
    bool isHarmonicsActive() const;
    bool isPickChordKey(int key) const;
    bool isPlayOptBass(int slot) const;
    bool isBassCorrect() const;
    bool getMuted44() const;
    bool isNoteOffRepeat() const;
    bool isPullOff() const;
    bool isGlissJump() const;
    bool isMuteOnVelo() const;
    int muteOnVeloVal() const;
    bool isSpecialMuted(int velocity) const;
    bool isDampedOnVelo(int key) const;
    bool isHarmOnVelo() const;
    bool isHumanizeMuteAllowed(int x) const;
    bool isFullMono() const { return mFullMono; }
    bool isLHup() const;
    static int testingStrumDir(int key);
    static int stringHint2String(int hint) { return hint >= 0 ? hint - 1 : -hint - 1; }
    bool getPositionAuto() const;
    static bool isModebBend(int m) { return m == 2 || m == 5; }
    bool isAdvancedSolo() const;
    bool isTremolo() const { return !gTremolo.empty(); }
    int64_t lastOnKeyTime() const { return mLastSoloSpacing; }
    int getPedalTrans(int key) const { return gKeys[key].pedalTrans; }
    // The string of string-voice index n (n above 12 taken modulo 12).
    int rVoice(int n) const;
    // A pseudo-random integer 0..n from the engine's own generator.
    int random_value(int n);
    // Note name and octave text of a pitch ("C", "3" for 60).
    static const char* pitch2note(int pitch);
    static const char* pitch2octave(int pitch);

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
    int fxParameter(int fx, int i) const { return mFx[fx].par[i]; }
    // Whether controller-effect slot s is switched on (its switch-on time is set).
    bool isSlotOn(int slot) const;
    void doCtrlFX(int slot, int value);
    bool readSustPedal(short value, int bits);
    void sustPedalBlink();
    void DisableBendModul(int key);
    bool isWahWah() const;

    // --- QBEngineFretboard.cpp ------------------------------------------------------
    void Pitch2Fret(int pitch, int& string, int& fret) const;
    void Pitch2FretX(int key, int& string, int& fret) const;
    int Fret2Pitch(int string, int& fret) const;
    int Fret2PitchX(int string, int& fret) const;
    bool NeckToKbd(SPlaybackEvent event, SPlaybackEvent& out) const;
    int highestPitch() const;
    int lowestPitch() const;

    // --- QBEngineStrum.cpp ----------------------------------------------------------
    void countBass12(short& bass1, short& bass2, short& pitch, const CChordConstructor* cc) const;
    // The string of strum column n.
    int gStrings(int column) const;

    // --- The records (for the playing code and for inspection) --------------------------
    const KeysArrT& keys() const { return gKeys; }
    const PlVoicesArrT& voices() const { return gPlVoices; }
    const PlEchoVoicesArrT& echoVoices() const { return gPlEchoVoices; }
    const CChordConstructor& chordConstructor() const { return gCC; }

private:
    friend class UserChordMapReader;

    int PlayMode() const;
    long Knob(long id) const;
    bool KnobOn(long id) const { return Knob(id) != 0; }
    void SetKnobIfChanged(long id, long value);
    void LoadDefaultChordMap();

    // --- Owner and settings; set by Init -----------------------------------------------
    IQBEngineHost* gHost = nullptr;
    CGuitarKnobs* gKnobs = nullptr;
    IPlaybackEventListener* gPlaybackListener = nullptr;
    // Which engine this is: string index -1 and the main flag for the main engine.
    int mStringIndex = -1;
    bool mMainEngine = true;

    // --- Engine-wide state (QBEngine.cpp, QBEngineKnobs.cpp) --------------------------
    bool gChartOn = false; // set by Init
    int64_t gStrumTimeBase = 120;
    bool gPlaying = false; // the transport runs
    int gResetRequests = 0; // Reset adds, the timer's reset clears
    bool gSongBookMode = false;
    StrokeT gStrokeType = kStrokeStrum;
    int32_t gStrumDir = 0; // above 0 up, below 0 down
    int32_t gPosition = 0; // hand position (fret)
    bool mPlVoicesChanged = false; // published by the timer
    bool mBridgeMute = false;

    // --- Records and timed lists (QBEngineRecords.h) ------------------------------------
    PlVoicesArrT gPlVoices;
    PlEchoVoicesArrT gPlEchoVoices;
    KeysArrT gKeys;
    KeyGlissArrT gKeyGliss;
    TremoloArrT gTremolo;
    StringResT gStringRes[guitar::config::kStrings];
    struct LastStringsT {
        int32_t key[guitar::config::kChordLen];
        int32_t count;
    } gLastStrings;
    struct HammerOnChordT {
        int32_t pitch[guitar::config::kChordLen];
        int32_t firstSlot;
        int32_t count;
    } gHammerOnChord;

    // --- The chords: the one played, the one the solo keys follow, a saved copy --------
    CChordConstructor gCC;
    CChordConstructor gSoloCC;
    CChordConstructor gSavedCC;
    int16_t mChordHeld = 0;

    // --- Effects and controller-effect slots (QBEngineEffects.cpp) ----------------------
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
    bool mSlotChanged[guitar::config::kCtrlSlots] = {};
    bool mChangeMode = false; // a mode-toggle slot switched the play mode
    // isFxPrepared's cache: -1 still to be computed.
    mutable int8_t gFxPrepared[guitar::config::kEffects];
    mutable bool mFxPreparedStale = true;

    // --- Playing state the playing code keeps (key dispatch, pedals, solo) -------------
    int16_t mHarmonicsMode = 0; // 0 none, 1..6
    int16_t mHarmonicsKey = -1; // the key that switched a harmonics mode on
    bool mMuteState[2] = {false, false};
    bool mRepeatState = false;
    bool mPullOffState = false;
    bool mJsPullOff = false;
    bool mGlissPedalState = false;
    bool mGlissState = false;
    bool mMuteOnVeloState = false;
    bool mDampState = false;
    bool mHarmOnVeloState = false;
    bool mFullMono = false;
    bool mSustainDown = false;
    int mStrokeKey = -1; // the current stroke key
    int mLastKey = -1; // the last key the dispatch processed
    struct AlternationT {
        int side = 2;
        int saved = 1;
        int pending = 1;
    };
    AlternationT mAltBass; // alternation A, the bass-1 keys
    AlternationT mAltTamb; // alternation B, the percussion keys
    // The left hand's keys.
    int16_t mLHKeys[guitar::config::kChordLen] = {};
    int mLHCount = 0;
    int16_t mLastLHKeys[guitar::config::kChordLen] = {};
    int mLastLHCount = 0;
    bool mLHFlags[6] = {true, true, true, true, true, true};
    bool mLHPending = false;
    bool mLHHold = false;
    // The Joystick mode's hints.
    bool mJsHammerOnKeys = false;
    int mJsGliss = 0;
    // The scheduled time of the last spaced solo key-on; -1 none.
    int64_t mLastSoloSpacing = -1;
    // The engine's own pseudo-random sequence (rand()'s range, without its lock).
    uint32_t mRandom = 1;

    // --- User chord maps: two buffers, the current one switched under its own lock ----
    UserChordMap gUserChordMaps[2];
    const UserChordMap* mCurrentMap = &gUserChordMaps[0];
    mutable Zorvanta::CriticalSection mMapLock; // the switch; the audio side only tries it
    Zorvanta::CriticalSection mMapWriters; // one writer at a time
    UserChordMap gDefaultChordMap;

    // --- Listeners and the packet ring ---------------------------------------------------
    Zorvanta::Event1<const Kord&> gChordRecognizeEvent;
    Zorvanta::Event1<const Kord&> gZuruvoveChordEvent;
    RTRing<MXMidiPkt, guitar::config::kEngineRingPackets> gRTRing;
};
