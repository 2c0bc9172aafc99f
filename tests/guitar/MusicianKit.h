#pragma once
// A musician at the keyboard: a GuitarRig whose clock the test advances a millisecond at
// a time, stepping the engine's timer as the front object does, with the fretboard
// display and the articulation names the engine reports, and what came out when.
#include "ChordKit.h"
#include "GuitarKit.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace kvtest {

// The fretboard display the engine feeds: which string and fret each note is on.
struct Fretboard : IPlaybackEventListener {
    void OnEvent(SPlaybackEvent e) override { events.push_back(e); }
    void OnStroke(const char* name) override { strokes.emplace_back(name); }
    void AllDisplayNotesOff() override { }
    std::vector<SPlaybackEvent> events;
    std::vector<std::string> strokes;
};

struct Heard {
    int ms; // after the stroke key was struck
    MXMidiPkt pkt;
};

struct Musician {
    Musician()
    {
        rig.SetKnob(99, 2); // chord keys read as a keyboard player means them
        rig.engine.SetEventListener(&fretboard);
        rig.context.mCurrMsec = 1000;
        Step(1);
    }
    void Key(int key, int velocity)
    {
        rig.engine.OnTimer();
        rig.engine.OnInput(
            MXMidiPkt(velocity ? 0x90 : 0x80, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)),
            false);
    }
    void Hold(std::initializer_list<int> keys)
    {
        for (int k : keys)
            Key(k, 90);
    }
    void Lift(std::initializer_list<int> keys)
    {
        for (int k : keys)
            Key(k, 0);
    }
    // Strikes a stroke key and listens for ms milliseconds, a timer step each one.
    std::vector<Heard> Strike(int key, int velocity, int ms = 60)
    {
        rig.context.output.clear();
        fretboard.events.clear();
        Key(key, velocity);
        return Listen(ms);
    }
    std::vector<Heard> Listen(int ms)
    {
        std::vector<Heard> heard;
        size_t seen = 0;
        for (int t = 0; t <= ms; ++t) {
            for (; seen < rig.context.output.size(); ++seen)
                heard.push_back({t, rig.context.output[seen]});
            Step(1);
        }
        for (; seen < rig.context.output.size(); ++seen)
            heard.push_back({ms, rig.context.output[seen]});
        return heard;
    }
    void Step(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            rig.context.AdvanceMsec(1);
            rig.engine.OnTimer();
        }
    }
    static std::vector<Heard> NoteOns(const std::vector<Heard>& heard)
    {
        std::vector<Heard> on;
        for (const Heard& h : heard)
            if (h.pkt.IsNoteOn())
                on.push_back(h);
        return on;
    }
    // The voicing the chord constructor gives held keys in the musician's chord mode,
    // from the lowest string up, as a down-stroke plays it.
    static std::vector<int> Voicing(std::initializer_list<int> keys)
    {
        kvtest::ChordRig chord;
        chord.Hold(keys);
        chord.Make(2);
        std::vector<int> v = chord.Pitches();
        std::reverse(v.begin(), v.end());
        return v;
    }
    static std::vector<int> Pitches(const std::vector<Heard>& notes)
    {
        std::vector<int> p;
        for (const Heard& h : notes)
            p.push_back(h.pkt.mData1);
        return p;
    }

    GuitarRig rig;
    Fretboard fretboard;
};

} // namespace kvtest
