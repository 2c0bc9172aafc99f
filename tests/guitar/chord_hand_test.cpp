// The chord hand: chord keys collected and released, the chord hold, one key at a time,
// the chord keys' transposition, chord-change keys, chords set from outside, the user
// chord map read without waiting, and chords recognised without touching shared knobs.
#include "GuitarKit.h"

#include "base/RealTime.h"
#include "chords/UserChordMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using kvtest::GuitarRig;
using V = std::vector<int>;

// Puts a guitar rig behind a few helpers, so that a test can play keys and read back the chord
// keys held. Knob 99 gets the chord mode in the constructor, before a key can arrive, and the
// clock starts at 1000 ms, from which the timing test counts.
struct Hand {
    explicit Hand(long chordMode = 2)
    {
        rig.SetKnob(99, chordMode);
        rig.context.mCurrMsec = 1000;
    }
    const CQBEngine& engine() const { return rig.engine.Engine(0); }
    void Key(int key, int velocity)
    {
        // Velocity 0 goes out with the release status 0x80, so Key(k, 0) is how the tests let a
        // key go.
        rig.engine.OnInput(
            MXMidiPkt(velocity ? 0x90 : 0x80, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)),
            false);
    }
    V Keys() const
    {
        V k;
        const CChordConstructor& cc = engine().chordConstructor();
        // Only the first gChordLen entries are read. Their order matters to the tests: it follows
        // the presses, and a key pressed again moves to the back.
        for (int i = 0; i < cc.gChordLen; ++i)
            k.push_back(cc.gChord[i].pitch);
        return k;
    }
    GuitarRig rig;
};

TEST(ChordHand, ASeventhKeyLetsTheOldestGoAndADoublePressNeedsTwoReleases)
{
    Hand h;
    for (int k : {48, 50, 52, 53, 55, 57, 59})
        h.Key(k, 90);
    // Six keys are kept, so the seventh press, 59, pushes out 48, the first one pressed.
    EXPECT_EQ(h.Keys(), (V {50, 52, 53, 55, 57, 59}));
    h.Key(50, 90); // pressed again before its release
    h.Key(50, 0);
    EXPECT_EQ(h.Keys().back(), 50) << "one release of two presses keeps the key";
    h.Key(50, 0);
    EXPECT_EQ(h.Keys(), (V {52, 53, 55, 57, 59}));
    h.Key(61, 0);
    EXPECT_EQ(h.Keys().size(), 5u) << "a key that is not held is ignored";
}

TEST(ChordHand, TheChordHoldKeepsTheChordUntilTheNextChordKey)
{
    Hand h;
    h.rig.SetKnob(391, 1);
    for (int k : {60, 64, 67})
        h.Key(k, 90);
    for (int k : {60, 64, 67})
        h.Key(k, 0);
    // All three releases have arrived by now, so only the hold set by knob 391 keeps these keys.
    EXPECT_EQ(h.Keys(), (V {60, 64, 67}));
    EXPECT_TRUE(h.engine().allHeld());
    h.Key(62, 90);
    EXPECT_EQ(h.Keys(), (V {62})) << "a new press starts a new chord";
    EXPECT_FALSE(h.engine().allHeld());
}

TEST(ChordHand, MonoHoldsOneKeyAtATimeAndTheTranspositionSparesKbdAsIs)
{
    Hand mono;
    mono.rig.SetKnob(393, 1);
    mono.Key(60, 90);
    mono.Key(64, 90);
    // Key 60 was never released, so 64 must have replaced it rather than joined it.
    EXPECT_EQ(mono.Keys(), (V {64}));

    for (long mode : {2L, 1L}) {
        Hand h(mode);
        h.rig.SetKnob(691, 2);
        h.Key(60, 90);
        EXPECT_EQ(h.Keys(), (V {mode == 1 ? 60 : 62})) << "chord mode " << mode;
        // The release carries the played key 60, not the stored 62. It needs the same shift as the
        // press, 60 + 2, or the key would stay held for good.
        h.Key(60, 0);
        EXPECT_TRUE(h.Keys().empty()) << "the release finds its transposed key";
    }
}

TEST(ChordHand, AChordChangeKeyCloserThan50msToTheLastOneIsIgnored)
{
    Hand h(0); // chart: the left hand's chord-change keys
    h.rig.SetKnob(76, 36);
    h.Key(40, 90);
    EXPECT_EQ(h.engine().lastChordChangeKey(), 40);
    h.rig.context.AdvanceMsec(49);
    h.Key(41, 90);
    EXPECT_EQ(h.engine().lastChordChangeKey(), 40);
    // The clock now stands at 1050, exactly 50 ms after key 40, so the limit itself is accepted.
    // Key 43 comes only 1 ms after the ignored 41, which shows that an ignored key does not
    // restart the interval.
    h.rig.context.AdvanceMsec(1);
    h.Key(43, 90);
    EXPECT_EQ(h.engine().lastChordChangeKey(), 43);
}

TEST(ChordsFromOutside, AChordValueBecomesTheExternalChordAndTheEmptyOneIsMarkedToo)
{
    Hand h(0);
    Zorvanta::AudioThreadScope audio; // chords from elsewhere wait for the audio thread
    h.rig.engine.SetChord(Kord(0, 0, -1, 1, 0, 0)); // C
    // A reference, so the checks after the second SetChord see the new state without fetching it
    // again.
    const CChordConstructor& ext = h.engine().externalChord();
    EXPECT_GE(ext.gVoicesLen, 3);
    EXPECT_EQ(ext.mRoot, 0);
    EXPECT_EQ(ext.mUpdate, 2) << "set from outside, no user map";
    EXPECT_EQ(h.engine().externalChanges(), 1);
    h.rig.engine.SetChord(Kord());
    EXPECT_EQ(ext.gVoicesLen, 0);
    EXPECT_EQ(ext.mUpdate & 2, 2);
}

TEST(ChordsFromOutside, TheUserMapIsOnlyTriedAndABusyMapLeavesTheEngineVoicing)
{
    GuitarRig rig;
    UserChordMap map("mine");
    UserChord barre;
    for (int s = 0; s < 6; ++s)
        barre.frets[s] = static_cast<int8_t>(s == 0 ? 8 : s == 5 ? 8 : 10); // a C barre chord at fret 8
    map.insert(StdChord(0, 0, -1, 1), barre, false);
    rig.engine.SetUserChordMap(map);
    {
        Zorvanta::AudioThreadScope audio;
        rig.engine.SetChord(0, 0, -1, 1, 0, 0);
    }
    // 3 is the 2 of a chord set from outside plus 1 for a hit in the user map.
    EXPECT_EQ(rig.engine.Engine(0).externalChord().mUpdate, 3) << "found in the user map";

    // The two flags fix the order of the threads: holding says that the reader exists, done lets
    // it go.
    std::atomic<bool> holding {false}, done {false};
    std::thread editor([&] {
        // The reader lives until the lambda ends, so the map stays busy during the whole second
        // SetChord.
        CQBEngine::UserChordMapReader reader(rig.engine.Engine(0));
        holding = true;
        while (!done)
            std::this_thread::yield();
    });
    while (!holding)
        std::this_thread::yield();
    {
        Zorvanta::AudioThreadScope audio;
        rig.engine.SetChord(0, 0, -1, 1, 0, 0);
    }
    // Set only after SetChord has returned. If SetChord waited for the map, this line would never
    // be reached and the test would hang instead of passing.
    done = true;
    editor.join();
    EXPECT_EQ(rig.engine.Engine(0).externalChord().mUpdate, 2) << "voiced by the engine, without waiting";
}

TEST(ChordsFromOutside, VoicingOptionsAreGivenToTheVoicingAndNeverWrittenToTheSharedKnobs)
{
    Hand h(0);
    std::vector<long> touched;
    h.rig.effect.insideChange = [&](long id) {
        if (id == 155 || id == 194)
            touched.push_back(id);
    };
    {
        Zorvanta::AudioThreadScope audio;
        h.rig.engine.SetChord(Kord(7, 0, -1, 3, 0, 0)); // G in position 3
    }
    EXPECT_EQ(h.engine().externalChord().mPosition, 3);
    h.rig.SetKnob(321, 1); // stroke keys recognise chords
    h.Key(80, 90);
    h.Key(95, 90); // more than an octave apart: the lower is the bass
    EXPECT_TRUE(touched.empty());
    // The value is checked as well as the callback, so a write that raised no notification would
    // also show, given that the chord came in with position 3.
    EXPECT_EQ(h.rig.Knob(155), 0);
}

} // namespace

// The editor's play-chord request: a key of the right hand is posted as the raw note
// key - 114, and "no key" as the key code 0x9A, never as -1 - 114.
TEST(ChordHand, ThePlayChordRequestNamesItsKeyOrTheCodeForNoKey)
{
    GuitarRig rig;
    auto engine = std::make_unique<CQBEngine>();
    engine->Init(&rig.effect.knobs, &rig.engine);
    // Worked values: 120 - 114 = 6 and 127 - 114 = 13.
    const std::pair<int, int> cases[] = {{-1, 0x9A}, {120, 6}, {127, 13}};
    for (auto [key, code] : cases)
        engine->OnPlayCurrentChord(key, -1);
    engine->OnPlayCurrentChord(60, 0);
    std::vector<MXMidiPkt> posted;
    rig.context.ring(1).TryDrain([&](const MXMidiPkt& p) { posted.push_back(p); });
    // An assertion that ends the test, because the lines below index four packets.
    ASSERT_EQ(posted.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(posted[i].mStatus, 0x10);
        EXPECT_EQ(posted[i].mData1, cases[i].second) << "key " << cases[i].first;
    }
    EXPECT_EQ(posted[3].mStatus, 0x00);
    EXPECT_EQ(posted[3].mData1, 0x99);
}
