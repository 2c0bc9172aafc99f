#pragma once
// A recording stand-in for the guitar engine's IGuitarSynth, for tests of what plays the
// engine (the Joystick mode and its performers). It records every packet sent with
// OnMidiEvent, every knob written, chord set, Joystick mode and hand position, answers
// knob reads from what was written (0 otherwise), treats the keys it is told as stroke
// keys, and keeps the chord listeners so a test can fire them. For the soloist it also
// records controller effects, pedals, hammer-on reports, bend stops, pull-off stops and
// note transpositions; its clock, latest note time, tremolo, active effects and top note
// are set by the test; with a user voicing set, handleUserChord voices every chord with
// it (highest first) and countBass12 reports bassPitch; Pitch2Fret places a pitch on
// the preferred string of a standard-tuned guitar.
//
// The chord calls and the queued MIDI (SetChord, SetChordSafe, SelectChord,
// OnMidiEventSafe) also go into one ordered log, so a test can check what reached the
// engine in which order.
//
// Header-only; links nothing but the chord model. Recording grows vectors: call Reserve
// before counting allocations on the audio thread.
#include "chords/Kord.h"
#include "guitar/ChordConstructor.h"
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
        ctrlFx.reserve(n);
        pedals.reserve(n);
        hammerOnKeys.reserve(n);
        bendOffs.reserve(n);
        pullOffsDisabled.reserve(n);
        noteTrans.reserve(n);
        log.reserve(2 * n);
    }
    void Clear()
    {
        packets.clear();
        knobWrites.clear();
        chords.clear();
        joystickModes.clear();
        positions.clear();
        ctrlFx.clear();
        pedals.clear();
        hammerOnKeys.clear();
        bendOffs.clear();
        pullOffsDisabled.clear();
        noteTrans.clear();
        log.clear();
    }
    void FireRecognised(const Kord& chord)
    {
        for (auto& l : recognizeListeners)
            (*l)(chord);
    }

    void SetChord(const Kord& chord) override
    {
        chords.push_back(chord);
        log.push_back({Call::kSetChord, chord, 0});
    }
    void SetChordSafe(const Kord& chord) override
    {
        chords.push_back(chord);
        log.push_back({Call::kSetChordSafe, chord, 0});
    }
    void SelectChord(const Kord& chord) override { log.push_back({Call::kSelectChord, chord, 0}); }
    void OnMidiEvent(unsigned int packet) override { packets.push_back(packet); }
    void OnMidiEventSafe(unsigned int packet) override
    {
        packets.push_back(packet);
        log.push_back({Call::kOnMidiEventSafe, Kord(), packet});
    }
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
    void Pitch2Fret(int pitch, int& string, int& fret) const override
    {
        static constexpr int kOpen[6] = {64, 59, 55, 50, 45, 40};
        if (string < 0 || string > 5)
            string = 0;
        fret = pitch - kOpen[string];
    }
    int Fret2PitchX(int, int&) const override { return 0; }
    void DisableBendModul(int key) override { bendOffs.push_back(key); }
    int64_t GetMsecTime() const override { return msecTime; }
    void GetStdChord(Kord& chord) const override { chord = stdChord; }
    bool IsStrokeKey(int key) const override { return strokeKeys.count(key) != 0; }
    void setPosition(int fret) override { positions.push_back(fret); }
    int topNote() const override { return top; }
    int lowNote() const override { return 40; }
    void setNoteTrans(int key, int trans) override { noteTrans.emplace_back(key, trans); }
    void disablePullOff(int key) override { pullOffsDisabled.push_back(key); }
    void sustPedalBlink() override { }
    bool isTremolo() const override { return tremolo; }
    int64_t lastOnKeyTime() const override { return lastOnKey; }
    bool isFxActive(int fx) const override { return activeFx.count(fx) != 0; }
    void countBass12(short& a, short& b, short& c, const CChordConstructor*) const override
    {
        a = b = 0;
        c = bassPitch;
    }
    void doCtrlFX(int slot, int value) override { ctrlFx.emplace_back(slot, value); }
    bool readSustPedalIdx(short value, int slot) override
    {
        pedals.emplace_back(slot, value);
        return false;
    }
    void setJoystickMode(int mode) override { joystickModes.push_back(mode); }
    void setJsHammerOnKeys(bool on) override { hammerOnKeys.push_back(on ? 1 : 0); }
    void setJsGliss(int) override { }
    void initCC(CChordConstructor*) const override { }
    bool handleUserChord(CChordConstructor& cc, int, int, int, int, bool) const override
    {
        if (userVoicing.empty())
            return false;
        cc.gVoicesLen = 0;
        for (int p : userVoicing)
            if (cc.gVoicesLen < CChordConstructor::kLen)
                cc.gVoices[cc.gVoicesLen++].pitch = static_cast<int16_t>(p);
        return true;
    }

    struct Call {
        enum Kind { kSetChord, kSetChordSafe, kSelectChord, kOnMidiEventSafe };
        Kind kind;
        Kord chord; // the chord calls
        unsigned int packet; // OnMidiEventSafe
    };

    std::vector<unsigned int> packets;
    std::vector<Call> log;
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

    std::vector<std::pair<int, int>> ctrlFx; // slot, value
    std::vector<std::pair<int, int>> pedals; // slot, value
    std::vector<int> hammerOnKeys;
    std::vector<int> bendOffs;
    std::vector<int> pullOffsDisabled;
    std::vector<std::pair<int, int>> noteTrans;
    std::vector<int> userVoicing;
    std::set<int> activeFx;
    int64_t lastOnKey = -1;
    short bassPitch = 0;
    bool tremolo = false;
    int top = 83;
};

} // namespace kvtest
