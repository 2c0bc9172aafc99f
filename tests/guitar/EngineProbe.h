#pragma once
// A performance engine whose seams (the readers and services other parts of the engine
// fill) log their calls, for tests of the code that calls them. It runs over a GuitarRig's
// knob set with the rig's GuitarEngine as its host, so what it outputs lands in the rig's
// context double, and the voiced chord it plays can be set by the test.
#include "GuitarKit.h"

#include "guitar/QBEngine.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

class EngineProbe : public CQBEngine {
public:
    explicit EngineProbe(GuitarRig& rig)
    {
        Init(&rig.effect.knobs, &rig.engine);
        SetEventListener(&displays);
        calls.clear(); // what Init itself calls

    }

    struct Displays : IPlaybackEventListener {
        void OnEvent(SPlaybackEvent e) override { events.push_back(e); }
        void OnStroke(const char* name) override { strokes.emplace_back(name); }
        void AllDisplayNotesOff() override { ++allOff; }
        std::vector<SPlaybackEvent> events;
        std::vector<std::string> strokes;
        int allOff = 0;
    } displays;

    // The calls the seams heard, as "name(arg,arg)".
    std::vector<std::string> calls;
    // Answers of the seams that answer.
    bool volumePedalTakes = false;
    bool ctrlFxStarts = false;
    // The voiced chord: pitches from high to low and the voice each is played by.
    std::vector<int> chordPitches;
    std::vector<int> chordSlots;
    int heldCount = 0;
    int bassNote = -1;

    void Log(const char* name, std::initializer_list<int> args)
    {
        std::string s = name;
        s += '(';
        bool first = true;
        for (int a : args) {
            if (!first)
                s += ',';
            s += std::to_string(a);
            first = false;
        }
        s += ')';
        calls.push_back(s);
    }
    bool Heard(const std::string& call) const
    {
        for (const std::string& c : calls)
            if (c == call)
                return true;
        return false;
    }
    void SetChordVoices(std::vector<int> pitches)
    {
        chordPitches = std::move(pitches);
        chordSlots.assign(chordPitches.size(), -1);
    }

    // Packets as the front door sees them.
    void Note(int status, int key, int velocity) { OnInput(MXMidiPkt(status, key, velocity), false); }
    void Control(int controller, int value, int channel = 0)
    {
        OnInput(MXMidiPkt(0xB0 | channel, controller, value), false);
    }

    using CQBEngine::knobs;

    void allKeysUp(bool clear) override { Log("allKeysUp", {clear}); }
    void resetVudoDed() override { Log("resetVudoDed", {}); }
    void SetChord(int root, int type, int bass, int position, int sign, int bassSign) override
    {
        Log("SetChord", {root, type, bass, position, sign, bassSign});
    }
    void readStrumming(MXMidiPkt& p) override { Log("readStrumming", {p.mStatus, p.mData1}); }
    void readChordChange(MXMidiPkt& p, int l, int r, int f) override
    {
        Log("readChordChange", {p.mStatus, p.mData1, l, r, f});
    }
    void readResetKey(MXMidiPkt& p) override { Log("readResetKey", {p.mStatus, p.mData1}); }
    bool readChord(MXMidiPkt& p) override
    {
        Log("readChord", {p.mStatus, p.mData1});
        return true;
    }
    void readRecognizeChord(MXMidiPkt& p) override { Log("readRecognizeChord", {p.mStatus, p.mData1}); }
    void doInputCurve(MXMidiPkt& p) override { Log("doInputCurve", {p.mData1}); }
    void readStrokeKey(MXMidiPkt& p, int forced, bool flag, int channel) override
    {
        Log("readStrokeKey", {p.mStatus, p.mData1, forced, flag, channel});
    }
    bool doCtrlFX(int slot, int value) override
    {
        Log("doCtrlFX", {slot, value});
        return ctrlFxStarts;
    }
    bool readSustPedal(short value, int bits) override
    {
        Log("readSustPedal", {value, bits});
        return true;
    }
    void readBender(int value, int channel) override { Log("readBender", {value, channel}); }
    void readModul(int value, int channel, bool fx) override { Log("readModul", {value, channel, fx}); }
    void readAtch(const MXMidiPkt& p) override { Log("readAtch", {p.mData1}); }
    bool readVolumePedal(const MXMidiPkt& p) override
    {
        Log("readVolumePedal", {p.mData2});
        return volumePedalTakes;
    }
    bool readEffect(int effect, int value) override
    {
        Log("readEffect", {effect, value});
        return true;
    }
    void sendPersonalBend(int key, int note, bool force) override
    {
        Log("sendPersonalBend", {key, note, force});
    }

    int chordVoiceCount(const CChordConstructor&) const override
    {
        return static_cast<int>(chordPitches.size());
    }
    int chordVoicePitch(const CChordConstructor&, int v) const override
    {
        return v >= 0 && v < static_cast<int>(chordPitches.size()) ? chordPitches[v] : -1;
    }
    int chordVoiceSlot(int v) const override
    {
        return v >= 0 && v < static_cast<int>(chordSlots.size()) ? chordSlots[v] : -1;
    }
    void setChordVoiceSlot(int v, int slot) override
    {
        if (v >= 0 && v < static_cast<int>(chordSlots.size()))
            chordSlots[v] = slot;
    }
    int chordHeldCount() const override { return heldCount; }
    int chordBassNote() const override { return bassNote; }
    void setChordBassNote(int pitch, int) override { bassNote = pitch; }
};

// A rig and a probe engine over it, with what the engine put out.
template<class Probe = EngineProbe> struct ProbeRig {
    GuitarRig rig;
    std::unique_ptr<Probe> engine = std::make_unique<Probe>(rig);

    std::vector<MXMidiPkt>& out() { return rig.context.output; }
    std::vector<std::string>& calls() { return engine->calls; }
    std::vector<MXMidiPkt> Notes() const
    {
        std::vector<MXMidiPkt> notes;
        for (const MXMidiPkt& p : rig.context.output)
            if (p.IsNote())
                notes.push_back(p);
        return notes;
    }
    void Reset()
    {
        out().clear();
        rig.context.indicators.clear();
        calls().clear();
    }
};

} // namespace kvtest
