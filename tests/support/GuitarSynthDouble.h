#pragma once
// A recording stand-in for the guitar engine's IGuitarSynth, for tests of what plays the
// engine (the Joystick mode and its performers). It records every packet sent with
// OnMidiEvent, every knob written, chord set, Joystick mode and hand position, answers
// knob reads from what was written (0 otherwise), treats the keys it is told as stroke
// keys, and keeps the chord listeners so a test can fire them.
//
// Header-only; links nothing but the chord model. Recording grows vectors: call Reserve
// before counting allocations on the audio thread.
#include "chords/Kord.h"
#include "guitar/IGuitarSynth.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace kvtest {

class GuitarSynthDouble : public IGuitarSynth {
public:
    void Reserve(size_t n)
    {
        packets.reserve(n);
        knobWrites.reserve(n);
        chords.reserve(n);
        joystickModes.reserve(n);
        positions.reserve(n);
    }
    void Clear()
    {
        packets.clear();
        knobWrites.clear();
        chords.clear();
        joystickModes.clear();
        positions.clear();
    }
    void FireRecognised(const Kord& chord)
    {
        for (auto& l : recognizeListeners)
            (*l)(chord);
    }

    void SetChord(const Kord& chord) override { chords.push_back(chord); }
    void SetChordSafe(const Kord& chord) override { chords.push_back(chord); }
    void SelectChord(const Kord&) override { }
    void OnMidiEvent(unsigned int packet) override { packets.push_back(packet); }
    void OnMidiEventSafe(unsigned int packet) override { packets.push_back(packet); }
    void SetPar(int id, int value) override
    {
        knobWrites.emplace_back(id, value);
        knobs[id] = value;
    }
    int GetPar(int id) const override
    {
        auto it = knobs.find(id);
        return it == knobs.end() ? 0 : it->second;
    }
    void AddChordRecognizeListener(ChordListener listener) override { recognizeListeners.push_back(listener); }
    void RemoveChordRecognizeListener(ChordListener listener) override
    {
        for (auto it = recognizeListeners.begin(); it != recognizeListeners.end(); ++it) {
            if (it->get() == listener.get()) {
                recognizeListeners.erase(it);
                return;
            }
        }
    }
    void AddZuruvoveChordListener(ChordListener listener) override { zuruvoveListeners.push_back(listener); }
    void RemoveZuruvoveChordListener(ChordListener) override { }
    void Pitch2Fret(int, int& string, int& fret) const override { string = fret = 0; }
    int Fret2PitchX(int, int&) const override { return 0; }
    void DisableBendModul(int) override { }
    int64_t GetMsecTime() const override { return msecTime; }
    void GetStdChord(Kord& chord) const override { chord = stdChord; }
    bool IsStrokeKey(int key) const override { return strokeKeys.count(key) != 0; }
    void setPosition(int fret) override { positions.push_back(fret); }
    int topNote() const override { return 83; }
    int lowNote() const override { return 40; }
    void setNoteTrans(int, int) override { }
    void disablePullOff(int) override { }
    void sustPedalBlink() override { }
    bool isTremolo() const override { return false; }
    int64_t lastOnKeyTime() const override { return -1; }
    bool isFxActive(int) const override { return false; }
    void countBass12(short& a, short& b, short& c, const CChordConstructor*) const override { a = b = c = 0; }
    void doCtrlFX(int, int) override { }
    bool readSustPedalIdx(short, int) override { return false; }
    void setJoystickMode(int mode) override { joystickModes.push_back(mode); }
    void setJsHammerOnKeys(bool) override { }
    void setJsGliss(int) override { }
    void initCC(CChordConstructor*) const override { }
    bool handleUserChord(CChordConstructor&, int, int, int, int, bool) const override { return false; }

    std::vector<unsigned int> packets;
    std::vector<std::pair<int, int>> knobWrites;
    std::map<int, int> knobs;
    std::vector<Kord> chords;
    std::vector<int> joystickModes;
    std::vector<int> positions;
    std::vector<ChordListener> recognizeListeners;
    std::vector<ChordListener> zuruvoveListeners;
    std::set<int> strokeKeys;
    Kord stdChord;
    int64_t msecTime = 0;
};

} // namespace kvtest
