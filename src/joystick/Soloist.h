#pragma once
// Zuruvove::Soloist: the melody performer of the Joystick mode, playing in play modes 5
// (free solo) and 6 (melody). The five fret buttons choose single notes from a note table
// made of the current chord's voicing and the scale, laid out across the neck around a
// hand position; each fret button plays on a string of its own (channel 4 - key; key 0 of
// sub-mode 0 plays the bass string). The strum bar strikes the held frets, a fret pressed
// while another sounds hammers on, a released one pulls off, and the back button, whammy,
// tilt zones and direction pad switch the guitar engine's controller effects (the twelve
// solo effect groups, engine slots 24 to 35). The touch sensor taps. With a song, the
// melody mode follows its melody notes; this system gives none, so those paths stay idle.
//
// The note table (up to 35 entries, ascending, entry 0 = no note): the chord's voicing on
// the even entries from index 2, extended down and up by the chord type's tones; each odd
// entry the scale or voicing tone nearest the middle of its two neighbours. Keys read it
// at base + 2 x key + offset, the base lying just above the voicing's top note. Sub-mode 6
// uses ten entries of fixed blues steps above the chord's root instead.
//
// Threads: everything here runs on the audio thread [audio], inside the front object's
// Render, which also hands over parameter changes made elsewhere (they reach OnParChanged
// on the audio thread). Init and SetSong are [control], before playing. Nothing here
// allocates, waits or does I/O: the one diagnostic line ("Unexpected PlayOn") is kept in
// a fixed ring that the front object's control-side thread prints (WriteReports), dropping
// lines when the ring is full. The solo event's listener chain is changed on a control
// thread only; the soloist raises no solo event.
#include "base/Delegate.h"
#include "guitar/Chord.h"
#include "guitar/ChordConstructor.h"
#include "joystick/Config.h"
#include "joystick/HandOverRing.h"
#include "joystick/ITransport.h"
#include "joystick/Performers.h"

#include <atomic>
#include <cstdint>

namespace Zuruvove {

// The editor's view of the melody; none is built in this system.
class IChorderView;

// What the editor's melody view reads of the soloist. [audio]
class IMelody {
public:
    using MelodyNote = IScore::MelodyNote;
    // The song position the view shows, extrapolated up to 250 ms past the transport.
    virtual unsigned GetSamplePos() = 0;
    virtual int GetSampleRate() = 0;
    virtual int GetNotesNum() = 0;
    virtual bool GetNote(int index, MelodyNote& note) = 0;
    virtual void SetMelodyView(IChorderView* view) = 0;
    virtual int GetCipation() = 0;
    virtual bool IsOneButtonMode() = 0;
    // 0 off; play mode 5: 1 to 7 by sub-mode; play mode 6: 8, 9 (one button) or 10 (mute).
    virtual int GetMode() = 0;
    virtual bool IsAdLibitum() = 0;
    virtual bool IsMelodyOn() = 0;
    virtual double GetTempo() = 0;

protected:
    ~IMelody() = default;
};

class Soloist final : public ISoloist, public IMelody {
public:
    static constexpr int kTableSize = config::kSoloNoteTable;
    static constexpr int kKeys = config::kSoloKeys;
    static constexpr int kSensorKey = 5;
    static constexpr int kNotesPerKey = config::kNotesPerSoloKey;
    // The engine's controller-effect slot of solo effect group 0.
    static constexpr int kFirstGroupSlot = 24;
    static constexpr int kGroups = 12;
    // The pedal slot star power holds.
    static constexpr int kStarPowerPedal = 32768;

    Soloist();
    ~Soloist();

    // --- the performer --------------------------------------------------------------------

    // [control] The picker's, then the tonality and the table of C major at position 1.
    void Init(IPickerLord* lord, Parameters* parameters, IGuitarSynth* synth) override;
    // Regular chords with a root and a type only: at the solo position (parameter 75),
    // to the engine, and into the note table.
    void SetChord(const Kord& chord) override;
    // The note table again, from the held chord.
    void UpdateChord() override;
    void AuditChord() override { }
    // Steps the melody every 50 ms of engine time (only with a song).
    void Render(int frames) override;
    void OnEvent(const Event& event) override;
    // Takes the song's melody count and tempo.
    void OnSongChanged() override;
    // Ends every sounding note and clears every held, sounding and stroke set, the
    // hammer-on sources, star power and the pending flags.
    void AllNotesOff() override;
    // Parameter 54 is 9.
    bool isVeloPlusOnWhammyOn() const override;
    void OnParChanged(ParId id, int value) override;
    void OnTransportEvent(ITransport::TransportE event) override;

    // --- ISoloist -------------------------------------------------------------------------

    void SetTonality(char root, TonalityTypeT type) override { setTonality(root, type); }
    // [control]
    void AddSoloEventListener(SoloListener* listener) override { mSoloEvent.Add(listener); }
    void RemoveSoloEventListener(SoloListener* listener) override { mSoloEvent.Remove(listener); }
    // [audio] Lines wait; [control, one thread at a time] prints them to standard error.
    bool HasReports() const override { return !mReports.empty(); }
    void WriteReports() override;

    // --- IMelody --------------------------------------------------------------------------

    unsigned GetSamplePos() override;
    int GetSampleRate() override { return sampleRate(); }
    int GetNotesNum() override { return mMelodyCount; }
    bool GetNote(int index, MelodyNote& note) override;
    void SetMelodyView(IChorderView* view) override { mView = view; }
    int GetCipation() override;
    bool IsOneButtonMode() override;
    int GetMode() override;
    bool IsAdLibitum() override;
    bool IsMelodyOn() override { return mMelodyOn; }
    double GetTempo() override { return mTempo; }

    // --- the soloist's own ----------------------------------------------------------------

    // The tonality from outside, used while parameter 81 is -1; rebuilds the table then.
    void setTonality(int root, TonalityTypeT type);
    // Rebuilds the table at a position above 0.
    void RebuldChord(int position);
    // The engine's hand position and the table from parameter 75.
    void SetDefaultPosition();
    // The note table of a chord (root 0..11, type 0..70, bass -1 or a pitch class,
    // position 0..8). Types above 70 are ignored; a chord that did not change is rebuilt
    // only when asked.
    void setSChord(int root, int type, int bass, int position, bool rebuild);

    // The note of a key at an offset: its table entry, or the nearest note above (up) or
    // below an empty one; 0 when there is none.
    int Note(int offset, int key, bool up = true) const;
    // From a key's entry in one direction (+1, -1): the first note beyond the pitch.
    int FindNote(int from, int direction, int key) const;
    // A fret offset kept within the table: for a key so that its entry exists, for none
    // (key < 0) so that the five keys' window does.
    int FixScaleTranspose(int offset, int key) const;
    // The table offset strokes take from the sub-mode and star power.
    int CountDir() const;

    // A note on a key's string (keys 0 to 5); a key still sounding is ended first, with a
    // warning line.
    void PlayOn(int key, int note, int velocity);
    // Ends the key's notes and takes it out of every set.
    void PlayOff(int key);
    void PlayHammerOn(int key, int velocity, int source, int distance);
    // Strikes the held frets (or the newly pressed ones) at velocity; shift moves a slide.
    void Stroke(bool down, int velocity, int shift, bool fromFret);
    // The hand position from the note of key 3.
    void MovePos();
    // A muted strum of the previous stroke's notes (keys 156, 157).
    void sendMute(bool down);
    // A strum of the held chord (keys 158, 159).
    void sendStrum(bool down);
    // Pitch bend from the whammy by parameter 54 (1 to 4).
    void doWhammyPitch(int value);
    // Asks the front object to echo tilt while the soloist needs it.
    void updateEnableTiltEvents();

    // --- read back, for tests and the editor ------------------------------------------------

    struct NoteTable {
        int16_t notes[kTableSize] = {};
        int length = 0;
        int lowest = 0;
        int base = 0;
        int bass = 0;
    };
    const NoteTable& noteTable() const { return mTable; }
    int subMode() const { return mSubMode; }
    int position() const { return mChord.position; }
    int fretOffset() const { return mOffset; }
    int slideState() const { return mSlide.state; }
    // The notes a key sounds; -1 ends the list.
    const int16_t* keyNotes(int key) const { return mKeys[key < 0 || key >= kKeys ? 0 : key].notes; }
    uint32_t hammerOnFrets() const { return mHammer; }
    uint32_t heldFrets() const { return mHeld; }
    bool tapping() const { return mTapping; }
    int starPower() const { return mStarPower; }
    int tonalityRoot() const { return mTonRoot; }
    int tonalityType() const { return mTonType; }
    int chordChanges() const { return mChordChanges; }

private:
    struct KeyState {
        int16_t notes[kNotesPerKey] = {-1, -1, -1, -1};
        int channel = -1;
        int offset = 0; // the table offset its note was taken at
        int source = -1; // the fret it hammers on from
        int distance = 0; // while it is a source, its hammer-on's distance
    };
    struct HeldChord {
        int root = -1;
        int type = -1;
        int bass = -1;
        int position = 1;
    };
    // The slide: 0 idle, 1 armed by a stroke, 2 a neighbour of a struck fret pressed,
    // 3 sliding, 4 released.
    struct Slide {
        int state = 0;
        uint32_t armFrets = 0;
        bool armDown = true;
        int anchor = -1;
        int step = 0;
        int pressed = -1;
        int startOffset = 0;
        int startCount = 0;
        bool lastDown = true;
        bool pending = false;
    };
    struct Report {
        int key = 0;
        int held = 0;
        int note = 0;
    };

    // A short message for the engine: status in the low byte, then data 1 and data 2.
    static constexpr uint32_t Message(int status, int d1, int d2)
    {
        return static_cast<uint32_t>(status & 0xFF) | (static_cast<uint32_t>(d1 & 0xFF) << 8)
            | (static_cast<uint32_t>(d2 & 0xFF) << 16);
    }

    int par(ParId id) const;
    void setPar(ParId id, int value);
    int knob(int id) const;
    void send(uint32_t packet);
    bool soloing() const;
    bool melodyMode() const;
    int keyIndex(int key) const;
    int channelFor(int key) const;
    int velocity(int stroke);
    bool sounding() const;

    // The table.
    void buildFixedSteps(int root, int type);
    bool voiceChord(int root, int type, int bass, int position);
    void layOutTable(int root, int type, int position);
    int passingTone(int lo, int hi, const bool* candidates) const;
    void moveHand(int positions);

    // Events.
    void onFretPress(int fret);
    void onFretRelease(int fret);
    void onBackButton(bool pressed);
    void onDirection(int direction);
    void onWhammy(int value);
    void onTilt(int tilt);
    void onSensor(int zone);
    bool hammerAllowed(int fret) const;
    bool inHammerWindow() const;
    int hammerSourceFor(int fret) const;
    void updateTapping();
    void endKeys(uint32_t keys);
    void endStrum();
    void endMute();

    // Slides.
    void slideStroke(bool down, int shift, uint32_t struck);
    void slidePress(int fret, bool hammered);
    void slideRelease(int fret);

    // Effect groups.
    bool groupEnabled(int group) const;
    bool groupActive(int group) const { return (mActiveGroups >> group) & 1; }
    void switchGroup(int group, bool on);
    void updateGroups();
    void resetStarPower();
    void starPedal(bool down);
    void dirPadOff();
    void writeGroups(ParId id, int value);
    void resetTiltModulation();
    void setHammerOnKeys(uint32_t keys);

    // The melody.
    void FindMelody();
    void UpdateMelodyOn();
    void stepMelody();
    unsigned transportPos() const;
    bool melodyNote(int index, MelodyNote& note) const;
    int64_t msToSamples(int ms) const;
    bool expects(int key) const { return mMelodyOn && ((mExpected >> key) & 1); }

    void report(int key, int held, int note);

    Zorvanta::Event1<const SoloEvent&> mSoloEvent;

    // The song.
    double mTempo = 120;
    int mMelodyCount = 0;
    int mMelodyIndex = -1;
    uint32_t mExpected = 0;
    int mMaster = -1;
    bool mMelodyOn = false;
    bool mTransportPlaying = false;
    int64_t mLastMelodyStep = 0;
    IChorderView* mView = nullptr;

    // Tonality: the parameters' or (parameter 81 at -1) the one from outside.
    int mTonRoot = 0;
    int mTonType = kMajor;
    int mOutsideRoot = 0;
    int mOutsideType = kMajor;

    int mSubMode = 0;
    HeldChord mChord;
    int mChordChanges = 0;
    bool mNewChord[2] = {false, false};
    NoteTable mTable;
    int mOffset = 0;

    KeyState mKeys[kKeys];
    // Bit i for key i.
    uint32_t mHeld = 0;
    uint32_t mStroked = 0;
    uint32_t mKept = 0;
    uint32_t mHammer = 0;
    uint32_t mSources = 0;
    uint32_t mSensorKeys = 0;
    uint32_t mLastStroke = 0;
    uint32_t mPrevStroke = 0;
    uint32_t mHammerKeysSent = 0;

    // The solo effects.
    int mStarPower = -1;
    int mDirPadGroup = -1;
    int mZoneGroup = -1;
    uint32_t mActiveGroups = 0;
    bool mStarPedal = false;
    bool mDirPedal = false;
    int mStartTilt = 64;
    int mModulation = 0;
    bool mTapping = false;
    bool mTiltEcho = false;
    int mDirection = 0;
    int mSensorZone = Event::kNoTouch;
    bool mLastDown = true;
    bool mBackHeld = false;
    // The strum key sounding (158, 159 or a back-button strum), who started it, and the
    // mute key sounding.
    int mStrumKey = -1;
    bool mStrumByWhammy = false;
    bool mStrumByBack = false;
    int mMuteKey = -1;

    Slide mSlide;

    CChordConstructor mCC;
    CChord mVoiced;

    HandOverRing<Report, config::kSoloReportRing> mReports;
};

} // namespace Zuruvove
