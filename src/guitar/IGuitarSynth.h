#pragma once
// IGuitarSynth: the guitar engine's service interface, answered by name "IGuitarSynth"
// and used by the Joystick mode, the editor and the front object. Nearly every operation
// acts on the main performance engine. GuitarEngine implements it; see GuitarEngine.h for
// how calls from different threads are handed over.
//
// Thread roles: every operation is [any]. On the audio thread an operation takes effect
// at once. Off it, SetChord and OnMidiEvent are queued for the engine's next step on the
// audio thread (so a chord the editor picks lands at a block boundary, in order with the
// packets posted around it), SetChordSafe and OnMidiEventSafe post into the context's
// input ring, and every other operation waits for the engine's lock, which the audio
// thread holds only while the engine works.
#include "base/Delegate.h"

#include <cstdint>

class CChordConstructor;
class Kord;

using ChordListener = Zorvanta::Ref<Zorvanta::Delegate1<const Kord&>>;

class IGuitarSynth {
public:
    // Makes the chord the engine's current chord.
    virtual void SetChord(const Kord& chord) = 0;
    // Packs the chord and posts it to the engine's input ring; dropped when the ring is
    // full or the chord has no packet form.
    virtual void SetChordSafe(const Kord& chord) = 0;
    // Shows a regular chord as the recognised one and tells the chord listeners.
    virtual void SelectChord(const Kord& chord) = 0;
    // One MIDI message, status in the low byte, then data 1, data 2, straight into the
    // main engine's packet dispatch (no direct mode, indicators or input transposition).
    virtual void OnMidiEvent(unsigned int packet) = 0;
    // The same four bytes posted to the engine's input ring, for the next block.
    virtual void OnMidiEventSafe(unsigned int packet) = 0;
    // Sets a guitar knob; notifications run only when the value changes.
    virtual void SetPar(int id, int value) = 0;
    virtual int GetPar(int id) const = 0;
    // Listeners hear every chord recognised from held keys, and every chord set for the
    // Joystick mode; they run on the audio thread.
    virtual void AddChordRecognizeListener(ChordListener listener) = 0;
    virtual void RemoveChordRecognizeListener(ChordListener listener) = 0;
    virtual void AddZuruvoveChordListener(ChordListener listener) = 0;
    virtual void RemoveZuruvoveChordListener(ChordListener listener) = 0;
    // Pitch to string and fret, the given string preferred.
    virtual void Pitch2Fret(int pitch, int& string, int& fret) const = 0;
    // The sampler key of a fretboard position; fret is lowered when the pitch would pass
    // the string's highest.
    virtual int Fret2PitchX(int string, int& fret) const = 0;
    // Ends bend and modulation on the notes of a key.
    virtual void DisableBendModul(int key) = 0;
    // The context's current millisecond time.
    virtual int64_t GetMsecTime() const = 0;
    // The current chord as a regular chord with accidentals.
    virtual void GetStdChord(Kord& chord) const = 0;
    virtual bool IsStrokeKey(int key) const = 0;
    // Moves the hand position to a fret.
    virtual void setPosition(int fret) = 0;
    // The highest solo note: 86 with the electric model, else 83; the lowest: 40.
    virtual int topNote() const = 0;
    virtual int lowNote() const = 0;
    // An extra transposition of one key's notes, until the key is pressed again.
    virtual void setNoteTrans(int key, int trans) = 0;
    // The next release of the key does not pull off.
    virtual void disablePullOff(int key) = 0;
    // Briefly releases and presses the sustain again.
    virtual void sustPedalBlink() = 0;
    virtual bool isTremolo() const = 0;
    // The time of the last spaced solo key-on; -1 when none.
    virtual int64_t lastOnKeyTime() const = 0;
    // Whether effect fx (0..41) is on in the main engine.
    virtual bool isFxActive(int fx) const = 0;
    // The first and second bass voice and the bass pitch of a constructor's voicing.
    virtual void countBass12(short& bass1, short& bass2, short& pitch, const CChordConstructor* cc) const = 0;
    // Switches the controller effect of a slot: value 127 on, 0 off.
    virtual void doCtrlFX(int slot, int value) = 0;
    // The sustain pedal of a slot: value 127 down, 0 up. Slots 15 apart share a pedal.
    virtual bool readSustPedalIdx(short value, int slot) = 0;
    // How the Joystick mode plays the engine: 0 off, 1 solo, 2 or 3 chords.
    virtual void setJoystickMode(int mode) = 0;
    virtual void setJsHammerOnKeys(bool on) = 0;
    virtual void setJsGliss(int value) = 0;
    // Gives a chord constructor the engine's knob set before it is used.
    virtual void initCC(CChordConstructor* cc) const = 0;
    // Voices the chord from the user chord map when the map holds it; true when it did.
    virtual bool handleUserChord(
        CChordConstructor& cc, int root, int type, int bass, int position, bool keepInput) const = 0;

protected:
    ~IGuitarSynth() = default;
};
