#pragma once
// Small helpers of the chord tests: voices and held keys from pitches, note names, and a
// chord constructor over a knob set of its own.
#include "guitar/ChordConstructor.h"
#include "guitar/GuitarKnobs.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace kvtest {

inline std::string NoteName(int pitchClass)
{
    static const char* const kNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    return pitchClass >= 0 && pitchClass < 12 ? kNames[pitchClass] : "?";
}

inline std::string Describe(const std::vector<int>& pitches)
{
    std::string s = "{";
    for (size_t i = 0; i < pitches.size(); ++i)
        s += (i ? ", " : "") + std::to_string(pitches[i]);
    return s + "}";
}

// Voices as they come from held keys, in the order given.
inline std::vector<VoiceT> Voices(const std::vector<int>& pitches)
{
    std::vector<VoiceT> v(pitches.size());
    for (size_t i = 0; i < pitches.size(); ++i) {
        v[i].pitch = static_cast<int16_t>(pitches[i]);
        v[i].origin = 1;
        v[i].keyIndex = static_cast<int16_t>(i);
        v[i].order = static_cast<int16_t>(i);
    }
    return v;
}

inline std::vector<int> Pitches(const CChordConstructor& cc)
{
    std::vector<int> p;
    for (int i = 0; i < cc.gVoicesLen; ++i)
        p.push_back(cc.gVoices[i].pitch);
    return p;
}

// The keys pressed since the last chord, in the order given, as a constructor's held
// keys. Takes no allocation, so that the real-time tests may hold keys too.
template<class Range> void HoldKeys(CChordConstructor& cc, const Range& pitches)
{
    cc.gChordLen = 0;
    for (int p : pitches) {
        ChordT& k = cc.gChord[cc.gChordLen++];
        k = ChordT {};
        k.pitch = static_cast<int16_t>(p);
        k.active = 1;
        k.newKey = 1;
        k.pressCount = 1;
    }
}

// The engine's answers to a chord constructor, set by the test; it remembers what it was
// asked.
struct ChordHostDouble : IChordHost {
    int GetIntervalMode() const override { return intervalMode; }
    int countHeld(short first, short exceptKey) const override
    {
        askedFirst = first;
        askedKey = exceptKey;
        return held;
    }
    int chordRootString(int pitch, int fretOffset) const override
    {
        askedPitch = pitch;
        askedFret = fretOffset;
        return rootString;
    }
    const FixedVoicingT* fixedVoicing() const override { return hasFixed ? &fixed : nullptr; }

    int intervalMode = 0;
    int held = 0;
    int rootString = 5;
    bool hasFixed = false;
    FixedVoicingT fixed;
    mutable int askedFirst = -1, askedKey = -1, askedPitch = -1, askedFret = -1;
};

// A constructor over its own knob set, without an engine.
struct ChordRig {
    ChordRig()
        : knobs(nullptr, nullptr)
    {
        cc.setKnobs(&knobs);
    }
    void Set(long id, long value) { knobs.p(id, value, true, true); }
    // The keys pressed since the last chord (HoldKeys).
    void Hold(std::initializer_list<int> pitches) { HoldKeys(cc, pitches); }
    void Hold(const std::vector<int>& pitches) { HoldKeys(cc, pitches); }
    short Make(short mode, short key = -1) { return cc.makeChord(key, mode, false, 0, -1, false, -1, true); }
    std::vector<int> Pitches() const { return kvtest::Pitches(cc); }

    CGuitarKnobs knobs;
    CChordConstructor cc;
};

} // namespace kvtest
