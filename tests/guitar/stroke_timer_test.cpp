// Stroke keys and the engine timer: keys struck together make one stroke, a key that may
// not strum yet is only counted, tremolos repeat until release, what is due is done in
// time order and a long gap stays a few passes, the fretboard ring and the notes posted
// to be played later, a knob changed during a run of quiet steps; and the key dispatch
// ending another key's notes for a new chord.
#include "GuitarKit.h"
#include "StrumKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kvtest::GuitarRig;
using kvtest::StrumProbe;
using V = std::vector<int>;

// A rig whose chord keys hold C major, played through the adapter a millisecond at a time.
struct Player {
    Player()
    {
        rig.SetKnob(99, 2);
        rig.context.mCurrMsec = 1000;
        rig.engine.OnTimer(); // a new chord source starts the chord hand afresh
        for (int k : {60, 64, 67})
            Key(k, 90);
    }
    void Key(int key, int velocity)
    {
        rig.engine.OnInput(
            MXMidiPkt(velocity ? 0x90 : 0x80, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)),
            false);
    }
    // The note-ons of the next ms milliseconds, with the ms each came in.
    std::vector<std::pair<int, MXMidiPkt>> Run(int ms)
    {
        std::vector<std::pair<int, MXMidiPkt>> on;
        size_t seen = rig.context.output.size();
        for (int t = 1; t <= ms; ++t) {
            rig.context.AdvanceMsec(1);
            rig.engine.OnTimer();
            for (; seen < rig.context.output.size(); ++seen)
                if (rig.context.output[seen].IsNoteOn())
                    on.emplace_back(t, rig.context.output[seen]);
        }
        return on;
    }
    GuitarRig rig;
};

TEST(StrokeKeys, KeysStruckTogetherMakeOneStrokeAtTheHarderKeysVelocity)
{
    Player p;
    p.Key(80, 80);
    p.rig.context.AdvanceMsec(5);
    p.rig.engine.OnTimer();
    p.Key(82, 120); // 5 ms later, inside the 20 ms window
    const auto on = p.Run(60);
    EXPECT_EQ(on.size(), 5u) << "one strum of the five strings";
    int loudest = 0;
    for (const auto& n : on)
        loudest = std::max<int>(loudest, n.second.mData2);
    EXPECT_EQ(loudest, 120);
}

TEST(StrokeKeys, AKeyThatMayNotStrumYetIsCountedButNotScheduled)
{
    GuitarRig rig;
    StrumProbe e(rig);
    MXMidiPkt pkt(0x90, 80, 100);
    e.readStrokeKey(pkt, 0, false, 0);
    EXPECT_EQ(rig.Knob(313), 1);
    EXPECT_TRUE(e.keys().empty());
    MXMidiPkt off(0x80, 80, 0);
    e.readStrokeKey(off, 0, true, 0);
    EXPECT_EQ(rig.Knob(313), 0);
}

TEST(StrokeKeys, ATremoloRepeatsTheStrumUntilTheKeyIsReleased)
{
    Player p;
    p.rig.SetKnob(270, 0); // a tremolo from velocity 100, until release
    p.rig.SetKnob(268, 100);
    p.Key(80, 110);
    const auto on = p.Run(400);
    // A quarter at 120 bpm over 2^4: every 125 ms after the stroke at 10 ms.
    V strums;
    for (const auto& n : on)
        if (n.second.mData1 == 48) // the strum's first string
            strums.push_back(n.first);
    EXPECT_EQ(strums, (V {10, 135, 260, 385}));
    p.Key(80, 0);
    size_t later = 0;
    for (const auto& n : p.Run(300))
        later += n.second.mData1 == 48 ? 1 : 0;
    EXPECT_EQ(later, 0u) << "the release ends the tremolo";
}

// A probe whose sustain rules hold key 80 back while asked, counting how often they are.
class HeldBack : public StrumProbe {
public:
    using StrumProbe::StrumProbe;
    bool testSustain(int key) override
    {
        if (key != 80)
            return false;
        ++asked;
        return holding;
    }
    int asked = 0;
    bool holding = true;
};

TEST(EngineTimer, ALongGapWhileAKeyIsHeldBackTakesAFewPassesNotOnePerMillisecond)
{
    GuitarRig rig;
    rig.context.mCurrMsec = 1000;
    HeldBack e(rig);
    e.VoiceKeys({60, 64, 67}, 2);
    MXMidiPkt pkt(0x90, 80, 100);
    e.readStrokeKey(pkt, 0, true, 0);
    rig.context.AdvanceMsec(1000000); // a suspended host, some seventeen minutes
    e.OnTimer();
    EXPECT_LE(e.asked, 3);
    e.holding = false;
    rig.context.AdvanceMsec(2);
    e.OnTimer();
    EXPECT_FALSE(rig.context.output.empty()) << "played once the rules let it";
}

TEST(EngineTimer, WhatFallsDueIsDoneInTimeOrderWithinOneStep)
{
    GuitarRig rig;
    rig.context.mCurrMsec = 1000;
    StrumProbe e(rig);
    e.VoiceKeys({60, 64, 67}, 2);
    e.key(70).down = 1;
    e.playVoiceOn(70, 40, 3, 90, 20, 0, 0, 0, 5, -1, 0, false); // percussion voice, off after 5 ms
    MXMidiPkt pkt(0x90, 80, 100);
    e.readStrokeKey(pkt, 0, true, 0); // due after 10 ms
    rig.context.output.clear();
    rig.context.AdvanceMsec(40); // one step late for both
    e.OnTimer();
    ASSERT_GE(rig.context.output.size(), 2u);
    EXPECT_EQ(rig.context.output[0], MXMidiPkt(0x83, 40, 1)) << "the note-off due at 5 ms comes first";
    EXPECT_EQ(rig.context.output[1], MXMidiPkt(0x90, 48, 76)) << "then the stroke due at 10 ms";
    for (int ms = 0; ms < 20; ++ms) {
        rig.context.AdvanceMsec(1);
        e.OnTimer();
    }
    EXPECT_EQ(rig.context.NoteOns(), 5) << "its strum, spread from the step that played it";
}

TEST(EngineTimer, FretboardNotesPlayAtTheNextStepAndAFullRingDropsTheRest)
{
    GuitarRig rig;
    StrumProbe e(rig);
    for (int i = 0; i < 120; ++i)
        e.postFretboardEvent(0x90, i % 6, i % 12);
    e.OnTimer();
    int notes = 0;
    for (const MXMidiPkt& p : rig.context.output)
        notes += p.IsNoteOn() && p.mData2 == 110 ? 1 : 0;
    EXPECT_EQ(notes, 100);
}

TEST(EngineTimer, NotesPostedToBePlayedLaterArePlayedByTheNextStep)
{
    Player p;
    p.rig.engine.OnMidiEventSafe(0x50u | 80u << 8 | 100u << 16); // a stroke key, later
    p.rig.context.BeginRun();
    EXPECT_EQ(p.Run(40).size(), 5u);
}

TEST(EngineTimer, AKnobChangedDuringARunOfQuietStepsIsServedAtTheNextStep)
{
    // Channel 1's volume (knob 1473) goes out when it changes, whether the change was
    // announced to the engine or only counted.
    for (const bool announced : {true, false}) {
        Player p;
        p.rig.SetKnob(1463, 1);
        p.Run(20); // the set-up served, then nothing to do
        const size_t before = p.rig.context.output.size();
        p.Run(20);
        ASSERT_EQ(p.rig.context.output.size(), before) << "a quiet run";
        if (announced)
            p.rig.SetKnob(1473, 100);
        else
            p.rig.effect.knobs.p_dontnotify(1473, 100, false);
        p.Run(1);
        bool volume = false;
        for (size_t i = before; i < p.rig.context.output.size(); ++i) {
            const MXMidiPkt& pkt = p.rig.context.output[i];
            volume = volume || (pkt.mStatus == 0xB0 && pkt.mData1 == 7 && pkt.mData2 == 100);
        }
        EXPECT_TRUE(volume) << (announced ? "announced" : "counted only");
    }
}

// A strummed key 80 that holds the automatic pedal, released; keys 81 and 82 may take the
// pedal over, 81 held longer.
TEST(KeyDispatch, AReleaseHoldingTheAutomaticPedalHandsItToTheOldestHeldKeyAndEndsNothingYet)
{
    for (bool heirs : {true, false}) {
        SCOPED_TRACE(heirs);
        GuitarRig rig;
        rig.context.mCurrMsec = 1000;
        StrumProbe engine {rig};
        engine.SetVoices({64, 60, 55});
        engine.Strum(80, 100);
        ASSERT_GT(engine.keys()[80].playedLen, 0);
        if (heirs) {
            for (int k : {81, 82}) {
                engine.setHandover(k, true);
                engine.key(k).listTime = k == 81 ? 900 : 950;
            }
            engine.key(81).down = 1;
            engine.key(82).releaseHeld = 1;
        }
        KeysT& r = engine.key(80);
        r.autoPedal = r.autoPedalSent = 1;
        r.down = 0;
        engine.doKey(80);
        if (heirs) {
            EXPECT_EQ(engine.keys()[81].autoPedal, 1);
            EXPECT_EQ(engine.keys()[82].autoPedal, 0);
            EXPECT_GT(engine.keys()[80].playedLen, 0) << "still sounding";
            EXPECT_TRUE(TLInList(engine.keys(), 80)) << "its release comes back at the next step";
        } else {
            EXPECT_EQ(engine.keys()[80].playedLen, 0) << "no heir: the notes end at once";
        }
    }
}

TEST(KeyDispatch, AHeldScrapeKeyLetsGoBeforeAnotherKeyPlays)
{
    GuitarRig rig;
    rig.context.mCurrMsec = 1000;
    StrumProbe engine {rig};
    KeysT& scrape = engine.key(182);
    scrape.down = 1;
    scrape.pressCount = 1;
    KeysT& r = engine.key(80);
    r.down = 1;
    r.velocity = r.rawVelocity = 100;
    engine.doKey(80);
    EXPECT_EQ(engine.keys()[182].down, 0);
}

TEST(KeyDispatch, ANewChordEndsTheNotesOfAStrumKeyStillHeld)
{
    Player p;
    p.Key(80, 100);
    p.Run(40);
    for (int k : {60, 64, 67})
        p.Key(k, 0);
    for (int k : {57, 60, 64})
        p.Key(k, 90);
    p.Key(81, 100);
    p.Run(40);
    EXPECT_EQ(p.rig.engine.Engine(0).keys()[80].playedLen, 0) << "key 80 still down, its C major gone";
    EXPECT_GT(p.rig.engine.Engine(0).keys()[81].playedLen, 0);
}

} // namespace
