#pragma once
// Zuruvove::Strummer: the Joystick mode's chord performer. The fret buttons choose a chord
// from the current chord tab, the strum bar strums it (down, up, slow, on the low strings,
// muted), the back button, whammy bar and direction pad add what the current strum mode
// gives them, and the picking modes play the steps of a picking pattern instead of
// strums. Everything it plays goes through its stroke player (StrokePlayer.h) to the
// guitar engine's IGuitarSynth.
//
// One controller event is handled in three steps: the to-do list is reset, the event
// becomes commands on it (_todoList, StrummerTranslate.cpp; the chord choice it makes is
// in StrummerChords.cpp), and the list is executed (_processToDoList, StrummerCommands.cpp).
// Every command enters the list through _addCommand, which also keeps the flags, the
// lights and the strum events in step. The object itself, its parameters, timers and
// lights are in Strummer.cpp.
//
// Threads
// -------
// Everything runs on the audio thread [audio], inside the front object's Render, except
// construction, Init and SetSong [control] and the strum-event listener chain:
//   * Parameter changes, chords from outside, audits and new tabs reach the strummer on
//     the audio thread: the front object hands them over (Zuruvove.h). The tab it passes
//     is its audio-side copy, taken whole under the front object's tab lock, which the
//     audio thread only tries; the strummer copies the entries into a tab of its own and
//     reads that one without locking.
//   * The listener chain is changed under the listener lock [control]; the audio thread
//     raises the event only when it can try that lock, and drops the event otherwise
//     (listeners only show what happens).
//   * Parameter writes (lights, the chord-tab button, the strum mode from the controller)
//     go through Parameters::SetPar, which never waits on the audio thread.
//   * The picking pattern is copied with PatLib's try-get; when the library is busy the
//     copy is tried again at the next slice.
//   * Nothing allocates: the to-do list, timers, lights, tab and pattern are fixed values.
#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "joystick/ChordMap.h"
#include "joystick/Commands.h"
#include "joystick/Performers.h"
#include "joystick/SandGlass.h"
#include "joystick/StrokePlayer.h"
#include "joystick/StrummerParams.h"

#include <cstdint>

namespace Zuruvove {

// Bits of the strummer's flag word (ParamsStrummer_t::flags).
namespace sflag {
inline constexpr uint32_t kThirdParam = 1u << 1; // alternate bass, or the pattern's auto flag
inline constexpr uint32_t kSustain = 1u << 2; // a released fret does not stop the strum
inline constexpr uint32_t kBassOnDown = 1u << 3;
inline constexpr uint32_t kNearest = 1u << 5; // nearest-entry search
inline constexpr uint32_t kSlider = 1u << 6; // the touch strip plays strings
inline constexpr uint32_t kTiltOnSingle = 1u << 7; // never set
inline constexpr uint32_t kChordsAllowed = 1u << 8;
inline constexpr uint32_t kOutside = 1u << 13; // a chord was set from outside
inline constexpr uint32_t kLowStrings = 1u << 15;
inline constexpr uint32_t kAltBassRunning = 1u << 16;
inline constexpr uint32_t kStartAltBassTimer = 1u << 17;
inline constexpr uint32_t kHeldAtRelease = 1u << 19;
inline constexpr uint32_t kAllReleased = 1u << 20;
inline constexpr uint32_t kPadNotStrings = 1u << 21;
inline constexpr uint32_t kResend22 = 1u << 22;
inline constexpr uint32_t kBassPlayed = 1u << 23;
inline constexpr uint32_t kResend24 = 1u << 24;
inline constexpr uint32_t kPickingReleased = 1u << 25;
inline constexpr uint32_t kAccent = 1u << 26;
inline constexpr uint32_t kOnlyBackHeld = 1u << 27;
inline constexpr uint32_t kFirstBass = 1u << 28; // also: a new chord is due
inline constexpr uint32_t kFirstAfterChange = 1u << 29;
// What construction sets.
inline constexpr uint32_t kInitial = kBassOnDown | kNearest | kSlider | kChordsAllowed | kFirstBass;
} // namespace sflag

// The parameters only the strummer reads.
namespace spar {
inline constexpr ParId kSustain = 7; // SSus
inline constexpr ParId kStrumBarHold = 52; // CShM: 1 or 2, a held strum bar gives harmonics
inline constexpr ParId kKick = 53; // CBkS
inline constexpr ParId kSlider = 57; // CSns
inline constexpr ParId kBassOnDown = 69; // WvHd
inline constexpr ParId kAcceptAfter = 70; // AcAu
inline constexpr ParId kAcceptRepeat = 71; // AcMa
inline constexpr ParId kEasyFrets = 79; // EmPs: 0, the Easy frets select positions
inline constexpr ParId kEasyPicking = 80; // EmCP
inline constexpr ParId kFirstIgnored = 81;
inline constexpr ParId kTabButton = 90; // Ctbp
inline constexpr ParId kTabEditing = 91; // CtEd
inline constexpr ParId kUserChordEditing = 92; // UcEd
} // namespace spar

// The strummer's six indicator lights. Each has a state byte and a half-second timer and
// drives one parameter, which Flash sets to 1 and the timer back to 0.
class _FX_LEDs_Helper_t {
public:
    enum Light : int { kBackButton = 0, kBackButtonHold, kStrumBarHold, kKick, kWhammyBar, kDirPad, kLights };
    // The parameter each light drives; the strum-bar-hold light has none (its parameter
    // would be 52, the strum-bar-hold setting itself, which a light must not switch off).
    static constexpr int kParIds[kLights] = {84, 85, -1, 87, 88, 89};
    static constexpr int kMilliseconds = 500;

    // [control] Connects the timers.
    _FX_LEDs_Helper_t();
    _FX_LEDs_Helper_t(const _FX_LEDs_Helper_t&) = delete;
    _FX_LEDs_Helper_t& operator=(const _FX_LEDs_Helper_t&) = delete;

    void setParameters(Parameters* parameters) { mParameters = parameters; }
    // Half a second at the rate (none without a rate: a light then stays lit); every timer
    // stopped, every lit light's parameter back to 0 and every state byte cleared.
    void reset(int sampleRate);
    // The same, keeping the periods.
    void reset();
    // The light's parameter to on, its state byte stored, its timer started (on) or
    // stopped (off).
    void Flash(int light, bool on);
    // The lights the latest translation marked engaged are flashed.
    void FlashEngaged();
    void Sand(uint32_t frames);

    void clearMarkers() { mEngaged = 0; }
    void mark(int light) { mEngaged |= 1u << light; }
    bool marked(int light) const { return (mEngaged & (1u << light)) != 0; }
    bool lit(int light) const { return mState[light] != 0; }
    uint32_t period() const { return mTimers[0].period(); }

private:
    void onTimer(unsigned int light);

    Parameters* mParameters = nullptr;
    uint8_t mState[kLights] = {};
    SandGlass mTimers[kLights] {SandGlass(0), SandGlass(1), SandGlass(2), SandGlass(3), SandGlass(4), SandGlass(5)};
    uint32_t mEngaged = 0;
    Zorvanta::Ref<Zorvanta::Delegate1<unsigned int>> mExpiry;
};

class Strummer final : public IStrummer, public IScreamerOwner {
public:
    // The argument bit that lets a string stroke from the frets or the touch strip play
    // without a chord, and the mode-word bit of the timers' chord choices.
    static constexpr int64_t kArgTopBit = 0x80000000ll;
    static constexpr uint32_t kModeTopBit = 0x80000000u;
    // Direction reasons the direction memory keeps.
    static constexpr uint32_t kDirectionReasons = reason::kUp | reason::kDown | reason::kCentre | reason::kLeft
        | reason::kRight;
    // Fret-string rows: normal, direction pad, harmonics (green first). The first value is
    // a command, the others stroke codes for command 15.
    static constexpr int b2s[3][5] = {{18, 10, 9, 8, 7}, {16, 4, 3, 2, 1}, {30, 16, 15, 14, 13}};
    // The fret pairs that choose the Easy positions 1 to 4.
    static constexpr uint32_t twoButtonsSets[4] = {3, 6, 12, 24};
    // The diminished chord type.
    static constexpr int kDiminished = 65;

    // [control]
    Strummer();
    ~Strummer() override;

    // --- Picker ------------------------------------------------------------------------

    // [control] The base's, then the stroke player's synth, the lights' parameters and
    // _loadParams.
    void Init(IPickerLord* lord, Parameters* parameters, IGuitarSynth* synth) override;
    // [control] The base's; the timers and lights from the rate in force.
    void SetSong(ITransport* transport, IScore* score) override;
    // A chord given from outside (a regular chord; anything else is ignored), sent at
    // the effective position.
    void SetChord(const Kord& chord) override;
    void UpdateChord() override { }
    // Stroke 21 at 40 with a valid sounding chord, else stroke 28 at 60.
    void AuditChord() override;
    void Render(int frames) override;
    void OnEvent(const Event& event) override;
    void OnSongChanged() override { }
    void AllNotesOff() override;
    bool isVeloPlusOnWhammyOn() const override;
    void OnParChanged(ParId id, int value) override;
    // Song chords for the transport events 0 to 4; nothing without a song.
    void OnTransportEvent(ITransport::TransportE event) override;
    void _loadParams() override;
    // The timers and lights follow the rate; the continuous time counts at it.
    void OnSampleRate(int rate) override;

    // --- IStrummer ---------------------------------------------------------------------

    void SetCurrentChordMap(const ChordMap& tab) override;
    void AddStrumEventListener(StrumListener* listener) override;
    void RemoveStrumEventListener(StrumListener* listener) override;

    // --- IScreamerOwner ----------------------------------------------------------------

    bool isStrummerOn() const override { return _isStrummerOn(); }
    int chorderMode() const override { return mChorderMode; }
    ChorderMode_Easy_Data_t& easyData() override { return mP.easy; }
    void currentChord(int& root, int& type, int& bass) const override;
    bool chordsAllowed() const override { return flag(sflag::kChordsAllowed); }
    bool accentEngaged() const override { return flag(sflag::kAccent); }
    bool firstStrokeAfterChordChange() const override { return flag(sflag::kFirstAfterChange); }
    void clearFirstStrokeAfterChordChange() override { setFlag(sflag::kFirstAfterChange, false); }
    int64_t continuousTimeMs() const override { return mMilliseconds; }
    int veloOnButton(int velocity) override;
    Picker& picker() override { return *this; }

    // --- queries -----------------------------------------------------------------------

    // Parameter 0 on and the play mode not a solo mode.
    bool _isStrummerOn() const;
    int strumMode() const { return mP.strumMode; }
    // Milliseconds rendered, at the rate in force for each slice; 0 without a rate.
    int continuousTime() const { return static_cast<int>(mMilliseconds); }
    static bool isHarmonicsStroke(int stroke) { return stroke >= 7 && stroke <= 18; }
    static Kord toGChord(const AGTChord& chord, int position);
    // The first picking mode whose Easy-picking flag is set, else 2.
    int _getChorderEasyModePicking() const;

    // --- the steps, open to tests ------------------------------------------------------

    // The filter every command passes on its way into the list.
    void _addCommand(ToDoList& list, int command, int64_t argument = 1);
    void _processToDoList(ToDoList& list);
    // One event, already folded into the controller state, into commands.
    void _todoList(ToDoList& list);
    // Chooses the pressed chord from the buttons; out receives the combination used.
    AGTChord _getChord(uint32_t buttons, int* out, uint32_t modeWord);
    AGTChord _getChordSmart(uint32_t buttons, int* out, uint32_t latest, int& tabButton) const;
    // Sends a chord; the argument's high 32 bits are the position.
    void setChord(const AGTChord& chord, int64_t argument);
    int _getEffectiveChordPosition(const AGTChord& chord) const;
    void _setStrumMode(int mode);
    // The whammy as pitch bend (0 to 16383) or modulation (0 to 127) by the whammy mode.
    int _getWheelValue(int whammy) const;

    // --- state, for tests --------------------------------------------------------------

    uint32_t flags() const { return mP.flags; }
    bool flag(uint32_t bit) const { return (mP.flags & bit) != 0; }
    const ParamsStrummer_t& params() const { return mP; }
    const AGTChord& pressedChord() const { return mPressed; }
    const AGTChord& soundingChord() const { return mSounding; }
    bool sounded() const { return mSounded; }
    int chordPosition() const { return mChordPosition; }
    int transposition() const { return mTransposition; }
    int effectivePosition() const { return mEffectivePosition; }
    int chordTabButton() const { return mTabButton; }
    bool kick() const { return mKick; }
    const ChordMap& tab() const { return mTab; }
    const _FX_LEDs_Helper_t& lights() const { return mLights; }
    AScreamer& screamer() { return mScreamer; }
    const ToDoList& todo() const { return mToDo; }
    const SandGlass& fretUpTimer() const { return mFretUpTimer; }
    const SandGlass& noRegardTimer() const { return mNoRegardTimer; }
    const SandGlass& altBassTimer() const { return mAltBassTimer; }
    const SandGlass& holdDelayTimer() const { return mHoldDelayTimer; }

private:
    enum TimerId : unsigned int { kAltBassTimer = 1, kFretUpTimer, kNoRegardTimer, kHoldDelayTimer };
    enum Direction : int { kNoDirection = 0, kDown = 1, kUp = 2 };

    void setFlag(uint32_t bit, bool on) { mP.flags = on ? (mP.flags | bit) : (mP.flags & ~bit); }
    int par(ParId id) const;
    void setPar(ParId id, int value);
    void _initInternals();
    void _setTimers(int rate);
    void onTimer(unsigned int id);
    void fire(const StrumEvent& event);
    void fireChord();
    void copyPattern();
    void _setStrumModeParams_Controllers(int mode, int column, int value);
    void _setStrumModeParams_Strings(int mode, bool highest, int value);
    void applyStringRange();
    void transportCommand(int command);
    bool transportPlaying() const;
    int64_t samplePosition() const;
    int64_t chordArgument(const AGTChord& chord) const;
    int _getChordBulbs() const;
    int _EZmodeStrumTranslate(int command) const;

    // Chord choice (StrummerChords.cpp).
    // A tab entry that holds a playable chord (a regular chord of a known name).
    bool tabHas(uint32_t combination) const;
    AGTChord tabChord(uint32_t combination) const;
    AGTChord transposed(AGTChord chord) const;
    void _processDIMchord(AGTChord& chord, int tabButton) const;
    void _SetPressedChord(const AGTChord& chord, const AGTChord& next, uint32_t nextPosition, int event);
    void takeStrictChord();

    // Translation (StrummerTranslate.cpp).
    uint32_t held() const { return mState.native.buttons; }
    uint32_t heldFrets() const { return mState.native.buttons & reason::kFrets; }
    uint32_t reasons() const { return mState.native.reasons; }
    bool padEngaged() const;
    bool strumBarHeld() const;
    bool sensorTouched() const;
    bool backJustPressedAndHeld() const;
    bool backJustReleased() const;
    bool _isFlageoletByWhammy();
    bool _isFlageoletByBackHold();
    bool _isFlageoletByDirPad();
    bool _isFlageoletByStrumBarHold();
    bool _isFlageoletNeededByControllers();
    bool _isFlageoletNeeded(bool withFrets);
    bool _isSlowStrumNeeded();
    bool _isLowStringsNeeded();
    bool _doesBackButtonMakeFX();
    bool _doesBackButtonMakeFX_Slide();
    bool _isKick() const;
    bool _preTranslate(ToDoList& list);
    void _processEasyLayers(bool strumming);
    void _applyEasyModePosition(int position);
    void _applyEasyModeLayer(int layer, bool always);
    void _releaseStop(ToDoList& list);
    void _afterFretRelease();
    void _stringsFromFrets(ToDoList& list);
    void _strumming(ToDoList& list, int direction);
    void _bassAndStrum(ToDoList& list, int direction);
    void _picking(ToDoList& list, int direction);
    void _kick(ToDoList& list);
    void _slowStrum(ToDoList& list, int up, int64_t argument);
    void _playPatternStep(ToDoList& list);
    void _performAlternateBass(ToDoList& list);
    void _processPOVup_down(ToDoList& list, int direction);
    void resetDirectionMemory() { mDirection = ASpitefull<uint32_t>(); }

    ParamsStrummer_t mP;
    int mEffectivePosition = 1;
    bool mKick = false;
    int mChordPosition = 1;
    int mTransposition = 0;
    int mChorderMode = nsJT::cmChordTab;
    bool mEasyFretsSelectPositions = false;
    int mEasyPickingMode = 1;

    Zorvanta::Event1<const StrumEvent&> mStrumEvent;
    mutable Zorvanta::CriticalSection mListenerLock;
    AScreamer mScreamer;
    ToDoList mToDo;
    _FX_LEDs_Helper_t mLights;

    uint32_t mChoiceFrets = 0; // fret bits of the latest chord choice
    uint32_t mLatestFretReason = 0; // frets of the latest sounded choice
    uint32_t mHeldFrets = 0; // frets held after translation
    int mTabButton = -1;
    uint32_t mLatestFretReasons = 0;
    int mLatestCommand = -1;
    ASpitefull<uint32_t> mDirection; // _POVResonSpitful_t

    ChordMap mTab;
    int mTabRoot4 = -1;
    AGTChord mSounding;
    AGTChord mPressed;
    bool mSounded = false;

    int64_t mMilliseconds = 0;
    int64_t mMillisecondFrames = 0; // frames x 1000 not yet a whole millisecond
    SandGlass mAltBassTimer {kAltBassTimer};
    SandGlass mFretUpTimer {kFretUpTimer};
    SandGlass mNoRegardTimer {kNoRegardTimer};
    SandGlass mHoldDelayTimer {kHoldDelayTimer};
    Zorvanta::Ref<Zorvanta::Delegate1<unsigned int>> mTimerExpiry;

    bool mChordRefresh = false;
    bool mPatternPending = false;
    bool mSlideOn = false;
    // This event's translation.
    bool mFretPress = false;
    bool mFretRelease = false;
};

} // namespace Zuruvove
