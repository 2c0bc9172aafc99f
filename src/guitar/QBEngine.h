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
//   QBEngineOutput.cpp     the voice queue and the output chain to the host
//   QBEngineNotes.cpp      note start and key release, sending a voice
//   QBEngineStrokeKeys.cpp stroke-key reading
//   QBEngineSolo.cpp       solo keys, string keys and legato jumps
//   QBEngineGlissando.cpp  glissandi: key glissandi, moving a key's notes, the wheel
//   QBEngineTimer.cpp      the timer step: everything due later
//   QBEngineKeyDispatch.cpp the key dispatch: a processed key becomes sound
//   QBEngineChordHand.cpp  chords held, recognised and set from outside
//   QBEngineEffects.cpp    effects, controller-effect slots, pedals and bender
//   QBEngineFretboard.cpp  strings, frets and the multizone layouts
//   QBEngineStrum.cpp      string voicing and strum parts
//   QBEngineKeyClasses.cpp key classes, strum voices and left-hand articulation
//   QBEngineStrumKey.cpp   strumming and percussion slots
//   QBEngineHumanize.cpp   humanising, pick position, melody-channel set-up
//   QBEngineTransport.cpp  start, stop and loop
//   QBEngineChordHost.cpp  what the chord constructor asks of its engine
// The records and their timed lists are in QBEngineRecords.h and TimedList.h. Parts not
// built yet answer neutrally (no sound, no change) where they are marked so; the ones
// another part of the engine calls are virtual (marked [seam]), so that a test double can
// stand in for them until they are built, and can still watch them afterwards.
//
// Thread roles: every operation runs under GuitarEngine's engine lock (see the handshake
// in GuitarEngine.h), on the audio thread unless marked [control]. The engine takes no
// lock of its own except around the switch of its user chord map, which the audio thread
// only tries (UserChordMapReader).
#include "guitar/Chord.h"
#include "guitar/ChordConstructor.h"
#include "guitar/Config.h"
#include "guitar/GuitarKnobs.h"
#include "guitar/KnobIds.h"
#include "guitar/PlaybackEvent.h"
#include "guitar/QBEngineRecords.h"
#include "guitar/RTRing.h"

#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "base/MfxEvent.h"
#include "chords/UserChordMap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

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

class CQBEngine : public IChordHost, public IRandomSource {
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
    // Inline: asked for every note a voice sends, mostly of a voice without one.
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
    // A display event for the host: kind, two values and a string, one byte each.
    static unsigned long indicator(int kind, int a, int b, int c)
    {
        return static_cast<unsigned long>(kind & 0xFF) | static_cast<unsigned long>(a & 0xFF) << 8
            | static_cast<unsigned long>(b & 0xFF) << 16 | static_cast<unsigned long>(c & 0xFF) << 24;
    }
    // A pseudo-random integer 0..n from the engine's own generator.
    int random_value(int n) override;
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
    // The pedal of a slot (its hold bit, slotPedalBit).
    bool readSustPedalIdx(short value, int idx);
    bool IsWahWahCtrl(int controller) const;
    int GetTranspose() const;
    bool IsSoloOutOfRange(int key) const;
    // Switches the play mode for the Joystick mode and back (knobs 362 to 364).
    void setJoystickMode(int mode);

    // --- QBEngineInput.cpp ----------------------------------------------------------
    // The front door of every packet routed to this engine: activity meter, direct mode
    // (knob 11), input transposition (knob 693: a key it takes outside 0..127 is dropped,
    // so it never lands on a special key), display events and the held-key count
    // (knob 314), then readHook.
    void OnInput(const MXMidiPkt& pkt, bool flag);
    // One packed message (lowest byte the status) straight into readHook.
    void OnMidiEvent(unsigned int packet);
    // The dispatcher by message kind and, for notes, by keyboard zone (CGuitarKnobs::
    // FindKbdZone). Besides MIDI it takes the engine's own statuses, by high nibble: 0/1
    // a raw note off/on for direct output, 2/3 a note off/on of string n (the low nibble),
    // 4/5 a note off/on to be played later, and the whole byte 0xF4, a chord by number
    // (data 1 root, data 2 type). May change the packet. Keys outside 0..185 go nowhere.
    void readHook(MXMidiPkt& pkt);
    // The note-on of the feedback key 162.
    void doFeedbacker(int velocity);
    bool lastInputFlag() const { return mLastInputFlag; }
    // The last sustain-pedal value after its polarity knob (657), and the modulation.
    int sustainValue() const { return mSustainValue; }
    int modulationValue() const { return mModulation; }
    int pedalCounter() const { return mPedalCounter; }
    // The notes posted to be played later, for the timer (kept in the engine's ring).
    template<class F> bool drainDeferredNotes(F&& f) { return gRTRing.TryDrain(static_cast<F&&>(f)); }

    // --- QBEngineOutput.cpp ---------------------------------------------------------
    // Every packet the engine makes leaves through one chain: send3Trans (voice shaping,
    // optional-bass and solo side outputs), send3 (clamping, keyboard display),
    // writePacket (channel dubbing), writePacket_ (per-channel transforms and velocity
    // curves, the host's velocity offset), out (activity meter, then the host). Stamps
    // are the host's output stamps (IQBEngineHost::GetHMidiOut). Note numbers run above 127
    // in the multizone layouts: they are sampler keys, not MIDI (see HostMidi.h).
    void out(const MXMidiPkt& pkt, unsigned long stamp);
    void writePacket_(MXMidiPkt& pkt, unsigned long stamp);
    void writePacket(MXMidiPkt& pkt, unsigned long stamp);
    // The bodies of the three, defined and used in QBEngineOutput.cpp only: every note
    // goes through all of them, so send3 takes them in one piece rather than as calls.
    inline void emitPacket(const MXMidiPkt& pkt, unsigned long stamp);
    inline void shapePacket(MXMidiPkt& pkt, unsigned long stamp);
    inline void dubPacket(MXMidiPkt& pkt, unsigned long stamp);
    void writePacket16ch(const MXMidiPkt& pkt, unsigned long stamp);
    // Notes limited to 0..highestKey, other first data bytes to 0..127, second data bytes
    // to 1..127 (a note-off or controller value of 0 leaves as 1).
    void send3(int status, int d1, int d2, unsigned long stamp);
    // The highest note number the engine sends: 127, or with a multizone layout the
    // highest sampler key of the instrument model (141 for six strings; with the seven- to
    // nine-string model 231, or 236 with knob 246's extra strings).
    int highestKey() const
    {
        // Both switches off: no layout (the common case, asked for every note sent).
        return Knob(1302) == 0 && Knob(1303) == 0 ? 127 : layoutHighestKey();
    }
    int layoutHighestKey() const;
    // A control change with its value held to 0..127 (a computed value never wraps).
    static MXMidiPkt controllerPacket(int channel, int controller, int value);
    // Voice shaping of a note of voice slot `slot` (-1 none) transposed by trans; force
    // sends it even where the transposition rules would hold it back. finalNote gets the
    // note a note-on was sent as (before the output transposition).
    void send3Trans(int status, int note, int velocity, int trans, int slot, int force, const send3ParT* par,
        unsigned long stamp, int16_t& finalNote);
    void send3Trans(int status, int note, int velocity, int trans, int slot, int force, const send3ParT* par,
        unsigned long stamp)
    {
        int16_t finalNote = -1;
        send3Trans(status, note, velocity, trans, slot, force, par, stamp, finalNote);
    }
    void prepareSend3Par(send3ParT& par, int slot) const;
    // Stores a played voice and schedules its note-on (and its echo) after delay ms.
    void EnqueueVoice(int pitch, int channel, int velocity, int slot, int noteIndex, int position, int key,
        int lowFlag, int delay, int duration, bool legato);
    // Status 128: the echo's note-off (when its note-on went out); 144: its note-on.
    void sendEchoVoice(int status, int slot, int velocity);
    void TurnEchoVoceOff(int slot);
    // Velocity curve: 0 none, 1..16 the user curves (knobs 1396..1459), above 16 127.
    // Inline: asked several times for every note, mostly with no curve.
    int doCurve(int value, int curve) const;
    int userCurve(int value, int curve) const;
    // Clamped linear interpolation through (x0, y0) and (x1, y1); never divides by 0.
    static long doCurve(long x, long x0, long x1, long y0, long y1);
    // A random walk of a humanisation value; true when it changed the value.
    bool humanize(
        int64_t& value, int64_t last, int64_t now, long probability, long step, long range, int enable);
    // One MIDI parameter on a channel, through writePacket_.
    void sendMIDIController(int channel, int controller, int value);
    void sendMIDIBank(int channel, int value);
    void sendMIDIProgram(int channel, int value);
    void sendMIDIVol(int channel, int value);
    void sendMIDIPan(int channel, int value);
    void sendMIDIChorus(int channel, int value);
    void sendMIDIRever(int channel, int value);
    void sendMIDIFineTune(int channel, int value);
    // Row 0..6 of the per-channel parameter knobs (bank, program, volume, pan, chorus,
    // reverb, fine tune); -1 sends nothing.
    void sendMIDIParam(int row, int channel);
    void sendSynthSetup();
    void sendSynthSetup1();
    // The sampler's own per-note offset and bend messages.
    // NRPN kind (6 offset, 0 bend) with a note's sampler key as its parameter.
    void sendNoteParameter(int kind, int param, int channel, int msb, int lsb);
    void doSendPersonalOffset(int param, int channel, int value);
    void doSendPersonalBend(int param, int channel, int value);
    // Controller 95 (wah) or 11 (expression) on all 16 channels.
    void sendWahWah(int value);
    void sendExpression(int value);
    // The sampler's wah switch and mode, when they changed (or when forced).
    void sendWahWah(bool force);
    bool isWahWah() const;
    void doSendBass8Mode();
    void doSendPickPosition(int offset);
    void sendBridgeMute(int value);
    void initBendOnKey(
        int a, int endOffset, int startOffset, int semitones, int offsetSemitones, int channel);
    bool sendBendOnKey(int bend, bool force);
    bool isBendOnKey() const;
    void dounbend(int key);
    // A fret noise with this velocity; the timer ends it.
    void FretNoiseOn(int velocity);
    void SoloFretNoiseOn(int key, int velocity);
    void ReleaseNoiseOn(int note, int velocity);
    // The release-noise level in percent of a note that sounded ms milliseconds.
    int countNoisePC(int ms) const;
    // An articulation name to the displays (printf rules, at most 127 characters).
    void OnStroke(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A string display event: resonance bookkeeping, then the listener.
    void onStringEvent(const SPlaybackEvent& e);
    const char* harmonicsString(int n) const;
    // The harmonics number (1..6) of a right-hand effect 1..6; 0 for any other.
    static int fx2harmonics(int fx);
    // No indicator information exists.
    struct CIndicatorInfo {
        static bool IsAvailable(const void*) { return false; }
        static void Send(const void*) { }
    };
    // Per MIDI channel: level 1..6, a value not used, and an activity flag; shared by every
    // engine of the process and read by the editor's meters [any].
    struct MidiMeterT {
        std::atomic<int16_t> level {6};
        std::atomic<int16_t> unused {0};
        std::atomic<int16_t> active {1};
    };
    static MidiMeterT gmidiin[16];
    static MidiMeterT gmidiout[16];
    // Raises a channel's meter for a packet whose last data byte is v.
    static void meter(MidiMeterT* meters, const MXMidiPkt& pkt)
    {
        const int v = pkt.Len() == 2 ? pkt.mData1 : pkt.mData2;
        MidiMeterT& m = meters[pkt.mStatus & 0x0F];
        m.active.store(1, std::memory_order_relaxed);
        const int16_t level = static_cast<int16_t>(5 * std::min(v, 127) / 127 + 1);
        if (level > m.level.load(std::memory_order_relaxed))
            m.level.store(level, std::memory_order_relaxed);
    }
    // The fret noise sounding, for the timer: note-off due at offTime while pending.
    struct FretNoiseT {
        int16_t channel = 0;
        int16_t note = 0;
        int16_t velocity = 0;
        unsigned long stamp = 0;
        int64_t offTime = 0;
        bool pending = false;
    };
    const FretNoiseT& fretNoise() const { return mFretNoise; }
    void endFretNoise();
    // Ends the sounding mono-bass note.
    void endMonoBass();

    // --- QBEngineNotes.cpp ------------------------------------------------------------
    // Starts one note of a key: on played voice `voice` (0..26), or directly (-1; -2 a
    // direct note placed after the key's previous one). 1 when played or queued, 0 when
    // refused (out of the layout's range, a retrigger the string-key rules block, or a
    // key with no note entry left); a refused note changes nothing.
    int16_t playVoiceOn(int key, int pitch, int channel, int velocity, int voice, int noteIndex, int position,
        int delay, int duration, int chordVoice, int lowFlag, bool legato);
    // Ends every note of a key; handover lets string voices go back to the strum key that
    // played them first.
    void playKeyOff(int key, int handover);
    // The note-on (0x90) or note-off of played voice v.
    void sendVoice(int status, int v, int velocity);
    // Ends played voice v now: its note-off (at velocity), nothing left pending, no pitch
    // and no owner.
    void endVoice(int v, int velocity);
    // Humanised bend of a note in 1/8192 of the bend range; true when it acted.
    bool humanize_bend(int& bend, long probability, long range, long displayKnob);
    int stringVoiceCount() const { return mStringVoices; }
    int soloKeyCount() const { return mSoloKeys; }
    int firstStringPlayed() const { return mFirstString; }

    // --- QBEngineTimer.cpp ----------------------------------------------------------
    // The engine's clock: pending set-up, the knob-change services, then everything due
    // by now (key presses and releases, voice note-ons and note-offs, echoes, glissando
    // steps, tremolo and trill repeats, the pending single note, the fret noise) in time
    // order, the release sweep, the wheel glissando, the notes posted to be played later
    // and the fretboard events.
    void OnTimer();
    // True when a step now would do nothing, as the last step found, provided nothing
    // but timer steps entered the engine since (the caller knows) and no knob changed:
    // until the first work falls due every step is then as quiet as that one was.
    bool isStillQuiet(int64_t now) const
    {
        return now < mQuietUntil && gKnobs->GetSettingsChangeCount() == mQuietKnobs;
    }
    // time + interval, the interval jittered by the tremolo humaniser when it is on.
    int64_t tremolo_time(int64_t time, int interval);
    // The velocity humanised for a repeat (knobs 1258..1262), or as it is.
    int humanized_velo(int velocity);
    // A fretboard note (status 0x90 or 0x80, string, fret) for the timer to play and
    // show; a full ring drops it.
    void postFretboardEvent(int status, int string, int fret);

    // --- QBEngineKeyDispatch.cpp ------------------------------------------------------
    // The one place where a processed key becomes sound: its press (down set) or its
    // release (down clear).
    void doKey(int key);

    // --- QBEngineTransport.cpp ------------------------------------------------------
    // The transport: start and loop follow the host's clock afresh; stop also lets the
    // bends go and has a chord set from outside wait to be strummed.
    void Start();
    void Stop();
    void Loop();
    // How far ahead of the beat the chord chart changes chords: knob 91's milliseconds in
    // ticks at the tempo of tick (recomputed when forced or when the tempo changed).
    long getChartPushTicks(long tick, bool force);
    long chartPushTicks() const { return mChartPush; }
    // [control] What a preset change asks of the transport: the chart push again, and
    // the melody channels' set-up, which the next timer step sends.
    void transportPresetChanged();

    // --- QBEngineChordHand.cpp ------------------------------------------------------
    // Chords from outside: a chord value, its parts (root < 0: the empty chord), six frets
    // (string 0 first, -1 not played), or a chord a performer prepared.
    void SetChord(const Kord& chord);
    // [seam]
    virtual void SetChord(int root, int type, int bass, int position, int sign, int bassSign);
    void SetFretChord(const char* frets);
    void SetChord(CChord& chord, bool unhold);
    // [control] The fingering the engine would play for a standard chord.
    int Convert(const StdChord& chord, UserChord& frets);
    void GetStdChord(Kord& chord) const;
    // Voices a standard chord from the current user chord map (unless engineMapOnly; the
    // map's lock is only tried) or the engine's default map; false when neither has it.
    bool handleUserChord(CChordConstructor& cc, int root, int type, int bass, int position, bool keepInput,
        bool engineMapOnly) const;
    // [seam] Releases every key (and, with clearPressed, forgets presses not yet released).
    virtual void allKeysUp(bool clearPressed);
    // [seam] Ends the chord hold and resets the mini chord.
    virtual void resetVudoDed();
    // [seam] The readers of the chord hand the input pipeline hands notes to, by zone:
    // strumming keys (6), chord change (7, 8; left and right bounds of the zone and its key
    // filter), the reset key (9), chord keys (12; true when a chord was read) and chord
    // recognition keys (17); doInputCurve shapes a note's velocity first.
    virtual void serveLeftStrokeKeyChange();
    virtual void readStrumming(MXMidiPkt& pkt);
    virtual void readChordChange(MXMidiPkt& pkt, int left, int right, int filter);
    virtual void readResetKey(MXMidiPkt& pkt);
    virtual bool readChord(MXMidiPkt& pkt);
    virtual void readRecognizeChord(MXMidiPkt& pkt);
    virtual void doInputCurve(MXMidiPkt& pkt);
    // Removes entry i of the chord-key list; every held entry; whether the chord hold is
    // in force.
    void chordKeyUp(int i);
    void chordUnHold();
    bool getChordMemo() const;
    // The four switches derived from knobs and the pedal, published as secondary values
    // of knobs 400, 1383, 391 and 377.
    void setFlags();
    // Every chord key becomes held; the same after the strum keys are emptied.
    void vudodedChordUp(int key);
    void allLHKeysUp();
    void chordMelodyReset(bool full);
    void setChordZone(int zone, bool full);
    void allChordKeysUp();
    // Posts a play-chord message to the engine's input ring (editor).
    void OnPlayCurrentChord(int key, int mode);
    void OnSetChordMIDIIn(bool on);
    // The chord set from outside and its pending changes.
    const CChordConstructor& externalChord() const { return gSavedCC; }
    int externalChanges() const { return mExtChanges; }
    // Every chord key released and kept by the chord hold.
    bool allHeld() const { return mChordHeld != 0; }
    int chordKeyCount() const { return gCC.gChordLen; }
    int lastChordChangeKey() const { return mLastChordChangeKey; }
    // The strum parts the left hand's strum keys choose: top, bass, chord (1 on, 0 off,
    // -1 the chord part left out).
    int strumPart(int i) const { return mStrumParts[i]; }
    // [seam] The voiced chord of a constructor as the playing code reads it: the voice
    // count, a voice's pitch (-1 none), the string chosen for it (-1 free), the played
    // voice that sounds a voice of gCC (the chord voice table; -1 none), the low strings
    // taken by held notes, the bass-key note (-1 none) and the added bass pitch (-1 none).
    // The chord constructor's voices stand behind them once it has them.
    virtual int chordVoiceCount(const CChordConstructor& cc) const;
    virtual int chordVoicePitch(const CChordConstructor& cc, int voice) const;
    virtual int chordVoiceString(const CChordConstructor& cc, int voice) const;
    virtual int chordVoiceSlot(int voice) const;
    virtual void setChordVoiceSlot(int voice, int slot);
    virtual int chordHeldCount() const;
    virtual int chordBassNote() const;
    virtual void setChordBassNote(int pitch, int shift);
    virtual int chordAddedBassPitch(const CChordConstructor& cc) const;
    // [seam] Whether a key of the held chord is down.
    virtual bool anyHeldChordKeyDown() const;

    // --- QBEngineEffects.cpp --------------------------------------------------------
    // Effects are off, or on with three parameters and a source: 1..37 controller slot
    // s + 1, 38 the effect's own knob. Controller slots: 0 the sustain pedal, 1 and 2 the
    // velocity switches, 3..36 key switches, 36 also the modulation wheel.
    bool isFxActive(int fx) const;
    int fxParameter(int fx, int i) const { return mFx[fx].par[i]; }
    int fxSource(int fx) const { return fx >= 0 && fx < guitar::config::kEffects ? mFx[fx].source : 0; }
    // Whether controller-effect slot s is switched on (its switch-on time is set).
    bool isSlotOn(int slot) const;
    // Switches effect fx on (source non-zero) with its parameters, or off, with the
    // actions some effects take at that moment.
    void doFX(int fx, int source, int p1, int p2, int p3);
    // Effect fx from its own knob, else from the slot switched on last that holds it.
    void updateFx(int fx);
    void updateAllFx();
    // [seam] Drives controller-effect slot s with a controller or key value; true when
    // the slot is on afterwards.
    virtual bool doCtrlFX(int slot, int value);
    // Switches slot s, bound to effect fx, on (value non-zero) or off; true when on.
    bool doCtrlFX_(int slot, int fx, int value);
    // Switches a slot off when it is on, letting its pedal hold go.
    void resetCtrlFx(int slot);
    // The pedal bit of a controller slot's hold: the sustain pedal's for slots 0..2;
    // for key switches 1 << (slot mod 15), except that the one that would be the sustain
    // pedal's bit has a bit of its own (so ending a key-switch hold never lets a held
    // pedal go).
    static int slotPedalBit(int slot);
    static int keySwitchPedalBit(int index);
    // [seam] The sustain pedal from one of its sources (bit flags); true when it took it.
    virtual bool readSustPedal(short value, int bits);
    // [seam] The pedals, bender, modulation, aftertouch and right-hand effect keys the
    // input pipeline hands their messages to. readVolumePedal and adjustOptVoicesSust2
    // answer true when they took the message (it is then not passed on).
    virtual void readBender(int value, int channel);
    virtual void readModul(int value, int channel, bool noSlot);
    virtual void readAtch(const MXMidiPkt& pkt);
    virtual bool readVolumePedal(const MXMidiPkt& pkt);
    virtual bool adjustOptVoicesSust2();
    virtual bool readEffect(int effect, int value);
    // Channel pressure by the aftertouch mode (knob 675).
    void readPressure(int pressure);
    // The alternate-voice flags from the first pedal's state.
    bool adjustOptVoicesSust(int state);
    // [seam] Sends the personal bend of note entry `note` of a key.
    virtual void sendPersonalBend(int key, int note, bool force);
    // [seam] May move a resonance to a neighbouring string (variant 0..5); true when it did.
    virtual bool humanize_resonance(int& variant, int probability, int index, long displayKnob);
    void sustPedalBlink();
    void DisableBendModul(int key);
    void doDisableBendModul(int key);
    // The sustainer (CC 87) unless a stroke was played within knob 279 ms.
    void doSforcando(int value);
    // The bend through one bender function (knobs 637, 638) and its sending: to every
    // channel, or per string in play modes 1 and 9.
    void _readBender(int value, int channel, int mode, bool down);
    void sendRealBend(int bend, int channel, bool mono);
    void resetBender();
    // [seam] Whether switch effect fx is held by a pedal or key switch.
    virtual bool isSwitchHeld(int fx) const;
    // [seam] Whether the sustain rules hold a key's press or release back for now.
    virtual bool testSustain(int key);
    // [seam] The automatic sustain pedal a strum engages for its key.
    virtual void initAutoPedal(int key);
    // [seam] Bend on key: ended for a key (-1 any), and one step of each timer step.
    virtual void stopBendOnKey(int key);
    virtual void stepBendOnKey();
    // [seam] The humanised pick-position offset (CC 96) of a new press.
    virtual void sendAddOffset(bool force);
    // [seam] The reset a Reset() requested, carried out by the timer.
    virtual void doReset();
    // [control] Before a preset's knobs change: every controller neutral, held chords let
    // go. After: the stored controller values applied again, the stroke state reset and
    // every effect evaluated again.
    void willChangePreset();
    void doChangePreset();
    // What knob and preset reactions left for the audio thread (timer step): the preset
    // reset, the sustainer rate.
    void serveKnobOutput();
    // The pedal's holding state: which notes it holds (1 yes, 0 no, -1 the next key
    // decides), for inspection.
    int pedalHoldsChords() const { return mPedalChord; }
    int pedalHoldsSolo() const { return mPedalSolo; }
    int pedalSources() const { return mPedalSources; }
    bool altVoice1() const { return mAltVoice1; }
    int wheelGlissando() const { return mWheelGliss; }
    int harmonicsMode() const { return mHarmonicsMode; }

    // --- QBEngineFretboard.cpp ------------------------------------------------------
    void Pitch2Fret(int pitch, int& string, int& fret) const;
    void Pitch2FretX(int key, int& string, int& fret) const;
    int Fret2Pitch(int string, int& fret) const;
    int Fret2PitchX(int string, int& fret) const;
    // The pitch a sampler key sounds (0 for a key no string plays).
    int SoundingPitch(int key) const;
    bool NeckToKbd(SPlaybackEvent event, SPlaybackEvent& out) const;
    // The multizone layout (0 none, 1..7) of chords and of solo keys, and the table index
    // of the first (at least 0).
    // Inline: asked several times for every note, mostly with both switches off.
    int getMultiZone() const;
    int getSoloMultiZone() const;
    int getMultiZoneI() const;
    // The layout multizone knob 1302 or 1303 chooses for the guitar model, the knob on.
    int layoutOf(long knob) const;
    // The lowest pitch of the last string and the highest of string 0.
    int getLowestPitch() const;
    int getHighestPitch() const;
    // The sampler-key offset of a note (pitch + trans) played by voice slot `slot` (-1
    // none) at a hand position (-1 the current one); fills ev (kind, shown string, fret)
    // when given. The search starts from the string of the slot's chord voice.
    int countMultiZoneTrans(
        int layout, int pitch, int trans, int slot, SPlaybackEvent* ev, int position) const;
    // The string search proper, from chord voice v of cc (its chosen string when
    // useVoiceString).
    int countMultiZoneTrans_(const CChordConstructor& cc, bool useVoiceString, int layout, int pitch,
        int trans, int v, SPlaybackEvent* ev, int position) const;
    // The search from a string hint (h - 1 for h > 0; a negative hint insists on string
    // -h - 1 where the note fits it).
    int countMultiZoneTransEx(int hint, int layout, int pitch, int trans, int slot, SPlaybackEvent* ev) const;
    int countLowestFret(const CChordConstructor& cc, int upTo, int from) const;
    // The hand position that keeps the solo chord's voices closest together; -1 none.
    int bestPosition() const;
    void correctPos(int& pos) const;
    bool movePosOnGliss(int key, int offset);
    void doKeyGlissAutoOff(int key);

    // --- QBEngineSolo.cpp, QBEngineGlissando.cpp ----------------------------------------
    // [seam] Moves a key's notes to offset semitones from their pitch: its own notes
    // (soloOn 1) or its string voices (soloOn 2); cc (80 a slide, 82 a legato move; -1
    // none) marks each new note. velStart is taken off the velocity when the slide turns,
    // velStep at every further step; force moves a key that is not sounding too.
    virtual void doSoloGlissando(int key, int offset, int cc, int velStart, int velStep, bool force);
    // The same for a key's own notes; false when it moved nothing.
    bool doSoloGlissandoInt(int key, int target, int cc, int velStart, int velStep, bool force);
    // One step of a glissando on a sounding string voice (true when it moved it); last
    // ends the run. evenIfUp moves a voice whose key is released too.
    bool doVoiceGlissando(int v, int pos, int cc, int stepFactor, int dv, bool evenIfUp, bool last);
    // A triggered glissando of steps semitones (direction 1 up, else down) over totalTime
    // ms from the key's starting offset; a velocity above 0 restrikes at that velocity.
    void setupKeyGlissTrig(int key, int direction, int velocity, int steps, int totalTime);
    // [seam] The key dispatch's players: a string key, string key `kind` of a chord's bass
    // (4 the bass first) for a key, a right-hand solo key; doJumps answers true when a
    // legato slide, hammer-on or pull-off took the key.
    virtual void doStringKey(int key);
    virtual void doRStringKey(int kind, int key, int flag);
    virtual void doRHSoloKey(int key);
    virtual bool doJumps(int key);
    // [seam] Key glissandi: set up kind 1..5 on a key (1 slide up by up semitones after
    // upTime ms, 2 slide down by down after downTime, 3 hammer-on into the chord, 4 pull-
    // off, 5 held a semitone low), one step to a position, the next step after delay ms,
    // and the wheel glissando of each timer step.
    virtual void setupKeyGliss(int key, int a, int up, int down, int upTime, int downTime);
    virtual void doKeyGlissando(int key, int position);
    virtual void enqueueKeyGliss(int key, int position, int stepTime);
    virtual void doGlissando();

    // --- QBEngineHumanize.cpp ------------------------------------------------------------
    // [seam] The humanisers: each may change its value and answers true when it did; the
    // display knob shows the random part.
    virtual bool humanize_velo(int& velocity, long probability, long range, long lowRange, long displayKnob);
    virtual bool humanize_velodown(int& velocity, long probability, long range, long displayKnob);
    virtual bool humanize_jitter(int& interval, long probability, long range, long displayKnob);
    virtual bool humanize_time(int64_t& time, long probability, long range, long displayKnob);
    // May move a strum voice to the mute channel (channel and velocity offset in/out).
    virtual bool humanize_mute(
        int& channel, int& velocityOffset, long probability, long range, long displayKnob);
    // [seam] The pick position sent with a stroke; the spacing of spaced solo keys (ms);
    // the melody channels' set-up.
    virtual void sendPickPosition(bool muted, int velocity);
    virtual int countStrumTime();
    virtual void serveMIDISetup();
    // A pick position of range either side of the base.
    bool humanize_pick(int& pick, long probability, long range, long displayKnob);
    // The first and second melody channel (0..15; the second -1 when there is none) and
    // their set-up from knobs 17..23 (a knob at -1 sends nothing; the program always
    // after the bank).
    int getMelodyCh1() const;
    int getMelodyCh2() const;
    void sendCBBankProg();
    void sendCBVol();
    void sendCBPan();
    void sendCBChorus();
    void sendCBRever();
    void sendCBMIDISetup();

    // --- QBEngineStrokeKeys.cpp -----------------------------------------------------
    // [seam] A stroke key: the forced string (> 0 a string note, < 0 a string the key
    // insists on, 0 none), whether it may strum now (false: the key is counted but not
    // scheduled), and the channel it arrived on. The key is listed for the timer, which
    // calls doKey when it falls due.
    virtual void readStrokeKey(MXMidiPkt& pkt, int forcedString, bool flag, int channel);
    // The work of readStrokeKey; repeat marks the press a release repeats.
    void _readStrokeKey(MXMidiPkt& pkt, int forcedString, bool flag, int channel, bool repeat);
    // A linked key let go hands the portamento source (CC 84) on to the next sounding key
    // above it; the key that carries it (-1 none).
    void handOverPortamento(int key);
    int portamentoKey() const { return mPortamentoKey; }

    // --- QBEngineStrum.cpp: string voicing and strum parts ---------------------------
    // A string-key column's chord voice and its octave factor (voice -1: none).
    struct ArpVoiceT {
        int8_t voice;
        int8_t factor;
    };
    // The string tables of the play mode: the string of a string-key column (0..15), the
    // voice of a column by chord size (row 0..5), the key offset of a string.
    int gStrings(int column) const;
    ArpVoiceT gArpVoice(int row, int column) const;
    int gString2Key(int string) const;
    // The chord voice a string key of column 0..12 plays with voice offset off, the octave
    // shift in semitones and the voice reported to the display (-2 none, 6 the bass).
    void stringVoicing(int key, int column, int off, int16_t& voice, int16_t& shift, int16_t& reported) const;
    // The parts of the chord a strum plays: the upper strings, the bass, the middle; the
    // middle-count flag and whether the stroke repeats the last one's parts. a is the
    // stroke's direction, b the last one's.
    void countStrum(
        int16_t& upper, int16_t& bass, int16_t& middle, int16_t& count, int16_t& same, int key, int a, int b);
    // The first and second bass voices of a chord and its bass pitch (-3: no bass voice).
    void countBass12(short& bass1, short& bass2, short& pitch, const CChordConstructor* cc) const;
    // [seam] The bass result (0 none, 1 optional bass, 2 upper optional bass) of a chord
    // voice on a played voice for a key.
    virtual int optBass(int chordVoice, int voice, int key) const;
    // The hammer-on start pitches of the chord's voices (gHammerOnChord).
    void countHammerOnChord();
    const int32_t* hammerOnChord() const { return gHammerOnChord.pitch; }
    // Voices a chord value, or the held keys of cc (the constructor's own makeChord), with
    // the shapes of the baritone model (knob 249) when it is on.
    void makeChord(CChordConstructor& cc, CChord& chord);
    short makeChord(CChordConstructor& cc, short key, short mode, bool keepOrder);
    // Voices six frets (string 0 first, -1 not played) and puts each voice on its string.
    void makeFretChord(CChordConstructor& cc, const char* frets) const;
    void prepareForBaritone(CChordConstructor& cc) const;
    void fixForBaritone(CChordConstructor& cc, bool all) const;

    // --- QBEngineKeyClasses.cpp: key classes, strum voices, left-hand articulation ----
    // One prepared strum note.
    struct ToPlayClass {
        int16_t key = 0;
        int16_t pitch = -1;
        int16_t channel = 0;
        int16_t velocity = 0;
        int16_t voice = 0; // the played voice slot
        int16_t position = 0;
        int16_t duration = -1; // ms; -1 none
        int16_t chordVoice = -1;
        int16_t noteIndex = 0;
    };
    bool isSoloBarreFret(int key) const;
    bool isSmartHarmKey(int key) const;
    // [seam] Key classes the input pipeline and the notes code ask.
    virtual bool isSmartStrumKey(int key) const;
    virtual bool isNewSoloKey(int key) const;
    bool isSoloKey(int key) const;
    int getSoloDoNotRepeatRange() const;
    // True when the key dispatch ignores the key.
    bool doNotKey(int key) const;
    // The direction of a strum key: 1 up, -1 down.
    int countDir(int key) const;
    // The semitones a strum key transposes the chord by.
    int countTrans(int key) const;
    void updateIsPickChordKey(int key);
    bool isSlow(int key, int velocity) const;
    // True when the stroke is swallowed; may lower the stroke's velocity to 1.
    bool isSilentStrum(int key, uint8_t& velocity) const;
    // 0 open, 1 muted, 2 half-muted.
    int getMutedMode(int key) const;
    // [seam]
    virtual bool isMutedStroke(int key) const;
    // The chord memory mode 0..3.
    int getMemoMode() const;
    // Whether made voice v of cc stays out of a strum (see QBEngineKeyClasses.cpp for the
    // arguments: the bass key, muted zone, string window, counts, and the stroke's flags).
    bool isSkipStrumVoice(const CChordConstructor& cc, int v, int bassArg, int s, int low, int high, int n1,
        int n2, bool upper, bool lower, bool keepAll, bool inBass) const;
    bool isSkipStrumVoice(const CChordConstructor& cc, int v) const;
    // Appends one prepared note for made voice v of the played chord to the strum list
    // (count grows; nothing is appended for a pitch out of range or a slot past the strings).
    // heldArticulation: the stroke is a left-hand articulation of a held, unchanged chord
    // (its notes last knob 102's time); the same for every voice of a stroke.
    void doStrumKey1Voice(int key, int v, int trans, int channel, int velocityOffset, int selectedCount,
        int& count, int direction, int noteIndex, bool heldArticulation);
    // Whether a key plays a left-hand articulation (sounds while the chord is held).
    bool isLHArt(int key) const;
    // Releases the keys the left hand's articulation keeps sounding, except one.
    void lhArtChordUp(int exceptKey);
    // The string index of a string key and the chord voice it plays.
    int countRi(int key);
    int stringKeyVoice(int key) const;
    // The automatic hand position after a note of pitch on a string (0 none, v > 0 string
    // v - 1, v < 0 string -v - 1).
    void updatePosition(int pitch, int string);
    // [seam] A fret noise for a key's pitch, made only when the chord changed.
    virtual void FretNoiseOn(int pitch, int velocity);
    // The chord the sounding solo keys form, into cc; true when a note was found.
    bool GetSoloCC(CChordConstructor& cc, int x, int key);
    const ToPlayClass& toPlay(int i) const { return mToPlay[i]; }

    // --- QBEngineStrumKey.cpp: strumming and percussion slots --------------------------
    // A strum key plays the current chord as one stroke across the strings.
    void doStrumKey(int key);
    // The percussion slots mapped to a key; clears cont when a slot without its chord flag
    // fired (the key plays nothing else).
    void doTambKey(int key, int16_t& cont);
    // Plays one prepared strum note after delay ms.
    int16_t playVoiceOn(const ToPlayClass& entry, int delay, bool legato);
    // The time and key of the last strum (host milliseconds; -1 none), set by strumming.
    int64_t lastStrumTime() const { return mLastStrumTime; }
    int lastStrumKey() const { return mLastStrumKey; }
    int lastStrumDir() const { return mLastDir; }

    // --- QBEngineChordHost.cpp: what the chord constructor asks (IChordHost) ----------
    int GetIntervalMode() const override;
    int countHeld(short first, short exceptKey) const override;
    int chordRootString(int pitch, int fretOffset) const override;
    const FixedVoicingT* fixedVoicing() const override;
    // [control] A new chord named "user" with the n pitches as its voices (sorted in
    // place, highest first). The chord argument is not used.
    static std::unique_ptr<CChord> findChord(short* pitches, short n, CChord& chord);

    // --- The records (for the playing code and for inspection) --------------------------
    const KeysArrT& keys() const { return gKeys; }
    const PlVoicesArrT& voices() const { return gPlVoices; }
    const PlEchoVoicesArrT& echoVoices() const { return gPlEchoVoices; }
    const CChordConstructor& chordConstructor() const { return gCC; }

protected:
    // For the playing code and test doubles: the knob set, the host, the key records and
    // the chord being played.
    CGuitarKnobs* knobs() const { return gKnobs; }
    IQBEngineHost* host() const { return gHost; }
    KeysArrT& keyRecords() { return gKeys; }
    CChordConstructor& playedChord() { return gCC; }
    // Lets a key take over the automatic pedal (and the strings) of a key released while
    // it is held. Set only here: a release looks for such a key only while one exists.
    void setHandover(int key, bool on)
    {
        if (key < 0 || key >= guitar::config::kKeys || (gKeys[key].handover != 0) == on)
            return;
        gKeys[key].handover = on ? 1 : 0;
        mHandoverKeys += on ? 1 : -1;
    }

    // State the effects, pedals and solo code set and the output reads.
    int mFxWahMode = 0; // the wah effect's mode (effect 32)
    int mPickBase = 0; // pick-position base and the second group's offset
    int mPickGroupOffset = 0;
    bool mBridgeMute = false; // the bridge-mute state: sendBridgeMute acts only while it is set
    int mBridgeMuteAmount = 0; // 128 off
    int mBridgeMuteDepth = 0; // 1 or 2 scales the amount by velocity
    int mBridgeMuteZone = 0; // 2 or 3: the velocity zone of the scaling
    bool mBendStates[3] = {false, false, false};
    bool mOptVoiceSustain = false; // the optional-voice sustain state
    bool mAltVoice1 = false; // the first alternate-voice flag
    bool mAltVoice2 = false; // the second
    bool mBendTouched = false;
    int mBendValue = 0; // the bender's value, -8192..8191
    bool mTapping = false;
    int mMiddleVoice = 0; // the strum velocity balance's middle voice
    // The effect that takes the hand position from the solo key (key + offset).
    bool mPositionFromKey = false;
    int mPositionFromKeyOffset = 0;

private:
    friend class UserChordMapReader;

    int PlayMode() const { return gKnobs ? static_cast<int>(gKnobs->Get(gk::kPlayMode)) : 0; }
    long Knob(long id) const { return gKnobs ? gKnobs->Get(id) : 0; }
    bool KnobOn(long id) const { return Knob(id) != 0; }
    // Inline: most calls find the value held already and cost a load and a compare.
    void SetKnobIfChanged(long id, long value)
    {
        if (!gKnobs)
            return;
        if (gk::IsPublishedCounter(id))
            gKnobs->SetCounter(id, value);
        else if (!gKnobs->Holds(id, value))
            gKnobs->p(id, value, true, true);
    }
    // A value the engine only shows (see CGuitarKnobs::ShowValue).
    void showValue(long id, long value)
    {
        if (gKnobs && gKnobs->Get(id) != value)
            gKnobs->ShowValue(id, value);
    }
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

    // --- Input pipeline (QBEngineInput.cpp) ---------------------------------------------
    void passOn(const MXMidiPkt& pkt);
    void readControlChange(MXMidiPkt& pkt);
    void resetInput();
    void readSustainController(int raw);
    void readNote(MXMidiPkt& pkt, int forcedString, bool stringNote, bool handled);
    void readStrokeZone(MXMidiPkt& pkt, int forcedString, int channel);
    void handleNRPN();
    bool hasChangeModeFx() const;
    void countPedal(bool down) { mPedalCounter += down ? 1 : -1; }

    bool mLastInputFlag = false;
    int16_t mDirectMode = 0; // knob 11 as seen last
    int mNrpn[4] = {0, 0, 0, 0}; // parameter MSB, LSB, data MSB, LSB (CC 99, 98, 6, 38)
    struct PanicT {
        int mask = 0; // the lowest four playing keys held
        int64_t lastPress = -1;
        bool armed = false;
    } mPanic;
    bool mChannel16 = false;
    int16_t mModulation = 0; // CC 1, or CC 2 negated
    int16_t mVolume = 0;
    int16_t mSustainRaw = 0;
    int16_t mSustainValue = 0; // after the polarity knob
    int16_t mCC13Raw = 0;
    int16_t mCC13Value = 0;
    int16_t mPressure = 0;
    int mPedalCounter = 0;
    int mAltPedalMode = 0; // 1 or 2 while the sustain pedal switches an alternate function
    int mPendingModeSwitch = 0; // 1 or -1 while a pedal switched the play mode
    int mModeSwitchRelease = 0; // the pedal level that switches it back
    bool mSwitchingMode = false; // while the host changes the play mode for the pedal
    int mVeloFxKey = -1; // the key whose velocity started slot 1 or 2
    int mAutoString = -1; // the string chosen automatically; -1 none
    int32_t mStringBends[guitar::config::kStrings] = {}; // per-string bends
    int32_t mExtraBend = 0; // the string-select effect's bend
    int mStrumDirLatch = 0; // the strumming zone's direction latch
    int64_t mLastStrumTime = -1;
    int mLastStrumKey = -1;

    // --- Output state (QBEngineOutput.cpp) -----------------------------------------------
    void resetOutput();
    int placementOffset(int l, int s) const;
    void fillPlacement(SPlaybackEvent* ev, int l, int s, int q, int kind) const;
    // 16 bits of the engine's pseudo-random sequence (the C library's rand() & 0xFFFF).
    int random16();

    FretNoiseT mFretNoise;
    int16_t mFretNoiseVelocity = 100;
    // The chord pitches after which the last solo fret noise was made.
    int16_t mSoloNoisePitches[guitar::config::kStringVoices] = {};
    int mSoloNoiseCount = 0;
    struct MonoBassT {
        int16_t note = -1;
        int16_t channel = 0;
        unsigned long stamp = 0;
        int16_t velocity = 0;
    } mMonoBass;
    struct WahSentT {
        bool on = false;
        int mode = 0;
    } mWahSent;
    int mLastPick[2] = {0, 0}; // pick positions sent to the string channels and the second group
    struct BridgeMuteSentT {
        bool on = false;
        int value = 0;
    } mBridgeMuteSent;
    struct BendOnKeyT {
        int a = 0;
        int channel = 0;
        int current = 0;
        int target = 0;
        int offset = 0;
        int64_t start = 0;
        int64_t end = 0;
        bool active = false; // a bend on key runs (key a)
        int64_t lastStep = 0;
    } mBendOnKey;
    int64_t mVeloHumanize = 0;
    int64_t mVeloHumanizeTick = -1;
    int16_t mMidiParamCache[7][16];
    struct SynthSetupT {
        int mode = 0;
        int song = -1;
        int bank = 0;
        int program = 0;
    } mSynthSetup;
    // --- Note start and release (QBEngineNotes.cpp) -------------------------------------
    void resetNotes();
    void changeStringVoices(int delta);
    bool releaseNoisesAllowed(int key, int voice) const;
    // Inside an input or timer call the count is published once, as it stands when the
    // call ends: a strum starts or stops several voices, and each knob change is a
    // notified settings change.
    // Inline: every input and timer call opens one.
    class StringVoicesBatch {
    public:
        explicit StringVoicesBatch(CQBEngine& engine)
            : mEngine(engine)
        {
            ++mEngine.mStringVoicesBatch;
        }
        ~StringVoicesBatch()
        {
            if (--mEngine.mStringVoicesBatch == 0 && mEngine.mStringVoicesUnpublished)
                mEngine.publishStringVoices();
        }
        StringVoicesBatch(const StringVoicesBatch&) = delete;
        StringVoicesBatch& operator=(const StringVoicesBatch&) = delete;

    private:
        CQBEngine& mEngine;
    };
    int mStringVoices = 0; // sounding string voices (knob 310)
    int mStringVoicesBatch = 0; // depth of StringVoicesBatch scopes
    void publishStringVoices();
    bool mStringVoicesUnpublished = false;
    int64_t mStringVoicesZeroTime = -1;
    int mSoloKeys = 0; // sounding solo keys (knob 312)
    int mReleasedVoices = 0;
    int mFirstString = -1;
    int mLegatoKey = -1;
    int mPendingStrumKey = -1;
    int mJumpState = 0;
    bool mBenderPullOffAck = false;

    // --- Records and timed lists (QBEngineRecords.h) ------------------------------------
    PlVoicesArrT gPlVoices;
    PlEchoVoicesArrT gPlEchoVoices;
    KeysArrT gKeys;
    int mHandoverKeys = 0; // keys whose handover is set (setHandover)
    KeyGlissArrT gKeyGliss;
    TremoloArrT gTremolo;
    StringResT gStringRes[guitar::config::kStrings];
    int mSoundingResonances = 0; // of gStringRes: a note-off looks for one only then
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
    CChord gPlayedChord;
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
    int mToggleReturnMode = 0; // the play mode the mode toggle returns to
    int mHarmonicsFx = 0; // the effect that set the harmonics mode; 0 none
    int mPickMemory = 999; // knob 303 before effect 31 moved it; 999 none
    // The sustain pedal's holding state (1 holds, 0 not, -1 the next key decides).
    int16_t mPedalChord = 0;
    int16_t mPedalSolo = 0;
    int mPedalHeld = 0;
    bool mPedalBlink = false; // cleared by the timer's next pass
    bool mSforzandoPedal = false;
    int64_t mPedalChanges = 0;
    int64_t mLastSforzando = -1;
    // The effect switches: the effect each holds (0 none), all switches down, and per
    // switch effect the switches that hold it.
    static constexpr int kSwitchEffects = 16;
    int mSwitchFx[5] = {};
    int mSwitchMask = 0;
    int mFxSwitchMask[kSwitchEffects] = {};
    bool mStrokeSwitch = false; // set by the stroke keys; a toggle's release needs it
    // The bender and the bends sent.
    int mLastBender = 0;
    int mLastSentBend = 0;
    bool mMonoBend = false;
    bool mAtchArmed = false; // the aftertouch trigger is armed
    int16_t mLastModulation = 0;
    int mLastAddOffset = 0;
    bool mOneStringSolo = false;
    bool mQuiet = false; // while set nothing leaves the engine (Init)
    bool mSustainerRatePending = false; // knob 281 changed: CC 86 at the next timer step
    bool mPresetChangePending = false; // a preset changed: its reset at the next timer step
    static constexpr int kAllPedalBits = 0x7FFFF;
    int chordHeldKeys() const;
    bool isMelodyPlay() const;
    void switchPlayMode(int mode);
    void releaseShiftedKeySwitches();
    void clearShownChordType();
    void sendPitchWheel(int bend, bool mono);
    void writePacket_Controller(int channel, int controller, int value, unsigned long stamp);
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
    // An alternation of two sides (bass 1 and 2, or two percussion keys): runs of quick
    // presses switch sides, a pause starts a new run on side 2.
    struct AlternationT {
        int64_t lastTime = -1;
        int64_t runStart = -1;
        int64_t prevRunStart = -1;
        int pending = 1;
        int saved = 1;
        int side = 2;
        int chosen = 0; // 0 none, 1 or 2
    };
    AlternationT mAltBass; // alternation A, the bass-1 keys
    AlternationT mAltTamb; // alternation B, the percussion keys
    // The left hand's strum keys (the strumming zone) and the keys whose press marks no
    // fresh stroke; the parts they choose (top, bass, chord: 1 on, 0 off, -1 left out),
    // the parts to return to when no strum key is held.
    static constexpr int kStrumKeys = 15;
    int16_t mLHKeys[kStrumKeys] = {};
    int mLHCount = 0;
    int16_t mLastLHKeys[kStrumKeys] = {};
    int mLastLHCount = 0;
    int16_t mStrumParts[3] = {1, 1, 1};
    int16_t mSavedStrumParts[3] = {1, 1, 1};
    bool mStrumPatternKey = false;
    bool mFreshStroke = false;
    bool mLHPending = false;
    bool mLHHold = false; // the sustain pedal latches the chord of the chord-change keys

    // The string index of a string key, without the alternating bass it may start.
    int stringIndexOf(int key) const;
    // Sustain-pedal sources down (bit flags; 0x20000 the automatic pedal), kept by the
    // pedal code.
    int mPedalSources = 0;

    // --- The chord hand (QBEngineChordHand.cpp) --------------------------------------------
    void recountAllHeld();
    // Voices a local constructor from chord parts, the chord position handed to the
    // voicing instead of written into the shared knob.
    void voiceChordParts(CChordConstructor& local, int root, int type, int bass, int position);
    void takeExternalChord(CChordConstructor& local);
    int mHarmonicsKeyOffset = 0;

    // Which chord the first stroke after a change of the chord keys plays: the new one.
    // The chord keys are voiced when a stroke falls due (doKey, pressKey step 9) whenever
    // gCC has keys pressed since its last chord (mNewKeys, counted by the timer just
    // before it calls doKey, from the keys whose newKey is 1) or its fresh mark (mFresh).
    // mStrokeTookChord decides the one other case: it is set only by the stroke-key
    // reading (_readStrokeKey, key-on step 3) when it copied a chord set from outside (or
    // the solo chord) into gCC for this stroke, and then doKey plays that copy as it is.
    // It is cleared by doKey when it is used and by every chord-key press (readChord), so
    // chord keys always win over an older outside chord. mStrokeKeyRead only records that
    // a stroke key was read; no chord decision reads it.
    bool mStrokeTookChord = false;
    bool mStrokeKeyRead = false;
    bool mChordChanged = false; // a chord key was pressed: the next release takes the key memory
    bool mNoChordKeys = true;
    bool mChordPending = false; // a chord set from outside waits to be strummed
    bool mExtConsumed = false;
    int mExtChanges = 0; // external chords not yet taken (16-bit in the record)
    int64_t mExtChangesTotal = 0;
    int mChordCounter = 0; // chords made since the derived flags were published
    int16_t mRecognitionKeys[6] = {};
    int mRecognitionCount = 0;
    bool mChordChangeFlag = false;
    int mLastChordChangeKey = -1;
    int64_t mLastChordChangeTime = -1;
    int mLastLeftStrokeKey = -1;
    int64_t mKnobCounterSeen = -1;
    bool mInitialized = false;

    // --- Stroke keys (QBEngineStrokeKeys.cpp) -------------------------------------------
    struct StrokeWindowT {
        int64_t time = -1; // the last counted stroke; -1 none
        int high = -1;
        int low = -1;
        int first = -1;
        int prevHigh = -1;
        int prevLow = -1;
    } mStrokeWin;
    int64_t mLastKeyOnTime = -1;
    int64_t mLastStringSpacing = -1;
    int64_t mLastStrokeRelease = -1;
    int mLastStrokeReleaseKey = -1;
    int mStrokeCount = 0;
    bool mAllVoices = false;
    int mPedalMask = 0; // pedal bits the stroke keys hold
    int mPortamentoKey = -1;

    // --- Strumming (QBEngineStrumKey.cpp, QBEngineKeyClasses.cpp) ----------------------
    ToPlayClass mToPlay[guitar::config::kChordLen];
    int64_t mLastStrokeTime = -1;
    int64_t mPrevStrokeTime = -1;
    int64_t mLastStrokeTick = 0;
    int64_t mPrevStrokeTick = 0;
    // The direction of the last strum; a first strum with nothing to follow goes down.
    int mLastDir = -1;
    int mLastStrokeVelocity = 0;
    int mLastVelocity = 0;
    int mPrevVelocity = 0;
    int mLastStrumTrans = 0;
    int mLastPickVelocity = 0;
    struct StrumFlagsT {
        int16_t top = 1;
        int16_t all = 1;
        int16_t middle = 1;
        int16_t dropLast = 0;
        int16_t cutHigh = 0;
    } mLastFlags;
    // The parts the alternating strum compares with: the last bass and upper parts, and
    // the time of the last stroke that played the bass (-1 none).
    int16_t mLastBassPart = 1;
    int16_t mLastUpperPart = 1;
    int64_t mLastBassStroke = -1;
    int64_t mStrumKeyTime = -1000;
    bool mSmartStrumPending = false;
    bool mStrumStarted = false;
    bool mVoiceLeading = false;
    bool mSameStringPreference = false;
    bool mLegatoJump = false;
    int mMutedZone = -1;
    int mVeloLayer = 127;
    int16_t mChordNoisePitches[guitar::config::kStringVoices] = {};
    int mChordNoiseCount = 0;
    int mLHArtMarker = -1;
    int mAltBassState[3] = {2, 1, 1}; // the alternating-bass state of the string keys
    struct PendingNoteT {
        bool set = false;
        int64_t time = 0;
        int16_t pitch = -1;
        int16_t channel = 0;
        unsigned long stamp = 0;
    } mPendingNote;

    // --- Timer (QBEngineTimer.cpp) -------------------------------------------------------
    bool mDisabled = false;
    bool mSetupSent = false;
    bool mSetupRequested = false;
    int mAutoSustain = 0;
    bool mChartMode = true;
    int mViolining = 0;
    int mViolinTime = 0;
    int mPickPositionSeen[2] = {0, 0};
    int mBass8Seen = 0;
    bool mSweepRequested = false;
    int mVolumePedal = 0;
    int mVolumeRange = 0;
    int mWheelGliss = 0;
    int mWheelGlissApplied = 0;
    // A wheel glissando waiting for the timer: -2 the right hand, -1 the left, 1 either
    // (doGlissando decides); 0 none. The wheel and pedal code set it with mWheelGliss.
    int mWheelGlissTarget = 0;
    struct FretboardRingT {
        MXMidiPkt pkt[100];
        int count = 0;
        int read = 0;
    } mFretboardRing;
    int64_t mTimerKnobCounter = -1;
    int64_t mTimerOwnKnobCounter = -1; // the same, less the published counters' changes
    // The slide effects (up, down) the effect code switches: on, semitones, time (ms).
    struct SlideFxT {
        bool on = false;
        int semitones = 0;
        int time = 0;
    } mSlideFx[2];
    void processPresses(int64_t t, int64_t now);
    void processReleases(int64_t t, int64_t now);
    void processVoices(int64_t t);
    void processGlissandi(int64_t t);
    void processTremolo(int64_t t);
    void holdBack(int key, int64_t t, int64_t now);
    void volumePedalRange();
    int64_t nextDueTime() const;
    bool isQuietStep(int64_t now) const;
    // The automatic sustain the knobs ask for (1 held).
    int autoSustainWanted() const;
    [[gnu::noinline]] void busyStep();
    // When the last step was quiet: the time its first work falls due and the knob
    // count it saw (isStillQuiet); INT64_MIN after any other step.
    int64_t mQuietUntil = INT64_MIN;
    int64_t mQuietKnobs = 0;

    // --- Key dispatch (QBEngineKeyDispatch.cpp) --------------------------------------------
    void pressKey(int key);
    void releaseKey(int key);
    void releaseNoises(int key);
    void alternate(AlternationT& alt, bool newChord);

    // The Joystick mode's hints.
    bool mJsHammerOnKeys = false;
    int mJsGliss = 0;
    // The scheduled time of the last spaced solo key-on; -1 none.
    int64_t mLastSoloSpacing = -1;
    // The engine's own pseudo-random sequence (rand()'s range, without its lock).
    uint32_t mRandom = 1;

    // --- Solo keys and jumps (QBEngineSolo.cpp) ----------------------------------------------
    bool isAlternateRepeat(int key) const;
    void sendLegatoMarker(const KeyNoteT& note, int velocity);
    // Key `from`'s record and string voices go to key `to`, which keeps its press and its
    // place in the key list (a legato slide, a hammer-on handed back).
    void takeOverRecord(int to, int from);
    bool isJumpSource(int k) const;
    int mLastSoloKey = -1; // the last solo key that played its own pitch
    int mSoloChannel = 0;
    bool mBendOnKeyActive = false; // the last solo key started a bend on key

    // --- Humanising, melody channels, transport (QBEngineHumanize.cpp, QBEngineTransport.cpp)
    bool humanizeActs(long probability);
    void sendMelodyController(int controller, long knob);
    long currentTick() const;
    int mPickOffset = 0; // the pick position a stroke's velocity asked for
    int mVolumePedalFn = 0; // knob 197 as last served
    int mFilterValue = -1; // knob 686 as last sent
    long mChartPush = 0;
    long mNextTempoTick = -1;
    bool mPresetChanged = false;
    // The parts of the melody channels' set-up that a preset change or a knob asked for;
    // the timer sends them.
    enum : uint8_t {
        kMelodyBankProg = 1,
        kMelodyVol = 2,
        kMelodyPan = 4,
        kMelodyChorus = 8,
        kMelodyReverb = 16,
        kMelodyAll = 31,
    };
    uint8_t mMelodySetupPending = 0;
    void sendPendingMelodySetup();
    bool mChartPushPending = false; // knob 91 changed: the push again at the next timer step

    // --- User chord maps: two buffers, the current one switched under its own lock ----
    UserChordMap gUserChordMaps[2];
    const UserChordMap* mCurrentMap = &gUserChordMaps[0];
    mutable Zorvanta::CriticalSection mMapLock; // the switch; the audio side only tries it
    Zorvanta::CriticalSection mMapWriters; // one writer at a time
    UserChordMap gDefaultChordMap;

    // --- Listeners and the packet ring ---------------------------------------------------
    Zorvanta::Event1<const Kord&> gChordRecognizeEvent;
    Zorvanta::Event1<const Kord&> gZuruvoveChordEvent;
    // Notes posted to be played later (statuses 0x4n/0x5n); full drops.
    RTRing<MXMidiPkt, guitar::config::kEngineRingPackets> gRTRing;
};

// The mode and effect queries every key event asks many times: inline.

inline bool CQBEngine::isChordMode() const
{
    const int m = PlayMode();
    return m != kModeSolo && m != kModeInterval && m != kModeDirect && m != kModeVantorixSolo
        && m != kModeMidiGuitar;
}

inline bool CQBEngine::isStrokeOnSelect() const
{
    const long pattern = Knob(gk::kPatternMode);
    if (pattern >= 2 && pattern <= 4)
        return true;
    const int m = PlayMode();
    if (m == kModeVantorix)
        return false;
    if (m == kModeVantorixSolo)
        return true;
    if (KnobOn(159))
        return false;
    return pattern == 0;
}

inline bool CQBEngine::isSmartStrumMode() const
{
    const int m = PlayMode();
    if (m == kModeSmartStrum || m == kModeBassNChord || m == kModeBassNPick || m == kModeVantorix)
        return true;
    if (m == kModeSolo || m == kModeVantorixSolo || m == kModeMidiGuitar)
        return !isStrokeOnSelect();
    return false;
}

inline bool CQBEngine::isGuitaristSolo() const
{
    const int m = PlayMode();
    return (m == kModeSolo || m == kModeVantorixSolo || m == kModeMidiGuitar) && isStrokeOnSelect();
}

inline bool CQBEngine::isPlayOptBass(int slot) const
{
    if (slot < 0 || slot >= guitar::config::kStringVoices)
        return false;
    const PlVoicesT& v = gPlVoices[slot];
    if (v.optBass == 0)
        return false;
    return (gKnobs && gKnobs->isStrings(v.ownerKey)) || v.optBass != 2;
}

inline void CQBEngine::prepareSend3Par(send3ParT& par, int slot) const
{
    par = send3ParT {};
    if (slot < 0 || slot >= guitar::config::kChordLen)
        return;
    const PlVoicesT& v = gPlVoices[slot];
    par.isOptBass = isPlayOptBass(slot) ? 1 : 0;
    par.optBass = v.optBass;
    par.key = v.ownerKey;
    par.soloOut = v.openFlag;
    par.keyVelocity = v.keyVelocity;
}

inline int CQBEngine::doCurve(int value, int curve) const
{
    if (curve > 16)
        return 127;
    if (curve <= 0 || !KnobOn(1395))
        return value;
    return userCurve(value, curve);
}

inline int CQBEngine::getMultiZone() const
{
    return KnobOn(1302) ? layoutOf(1302) : 0;
}

inline int CQBEngine::getSoloMultiZone() const
{
    return KnobOn(1303) ? layoutOf(1303) : 0;
}

inline int CQBEngine::getMultiZoneI() const
{
    return std::max(getMultiZone() - 1, 0);
}

// Inline: every timer step asks, most find nothing due.
inline int64_t CQBEngine::nextDueTime() const
{
    int64_t t = INT64_MAX;
    if (!gKeys.empty())
        t = std::min(t, gKeys[gKeys.head].listTime);
    if (!gPlVoices.empty())
        t = std::min(t, gPlVoices[gPlVoices.head].listTime);
    if (!gKeyGliss.empty())
        t = std::min(t, gKeyGliss[gKeyGliss.head].listTime);
    if (!gTremolo.empty())
        t = std::min(t, gTremolo[gTremolo.head].listTime);
    if (mPendingNote.set)
        t = std::min(t, mPendingNote.time);
    if (mFretNoise.pending)
        t = std::min(t, mFretNoise.offTime);
    return t;
}

inline bool CQBEngine::isFxActive(int fx) const
{
    return fx >= 0 && fx < guitar::config::kEffects && mFx[fx].source != 0;
}

inline bool CQBEngine::isSlotOn(int slot) const
{
    return slot >= 0 && slot < guitar::config::kCtrlSlots && mSlots[slot].onTime >= 0;
}
