// The strummer's chord choice: the tab entry for the frets held, a subset of them, the
// nearest entry; chords from outside; the position a chord is sent at; the audit.
#include "StrumKit.h"

#include <gtest/gtest.h>

using namespace strumkit;
using Zuruvove::AGTChord;
using Zuruvove::Strummer;

namespace {

struct Choice {
    AGTChord chord;
    // The start value -2 is also what the cases expect when no entry is chosen. It differs from
    // -1, which the smart choice gives when there is no subset to try.
    int out = -2;
};

Choice Choose(Rig& rig, uint32_t frets, uint32_t modeWord)
{
    Zorvanta::AudioThreadScope audio;
    Choice c;
    c.chord = rig.strummer._getChord(frets, &c.out, modeWord);
    return c;
}

} // namespace

// Frets are bits. With 7 held, entry 5 shares 1 and 4 while 12 shares just 4, so 5 wins. With 3
// held, 6 and 26 both share fret 2, but 6 lacks one fret (4) and 26 lacks two (8 and 16). Entries
// 6 and 5 tie on both counts, so the lower number decides. For a guess that is taken, extraButtons
// counts the frets the entry needs beyond those held.
TEST(StrummerChordChoice, TheNearestEntryHasTheMostSharedFretsThenTheFewestMissingThenTheLowestCombination)
{
    struct Case {
        const char* what;
        std::vector<TabEntry> tab;
        uint32_t frets;
        uint32_t modeWord;
        int out;
        int extraButtons;
    };
    const uint32_t kTop = Strummer::kModeTopBit;
    const std::vector<Case> cases = {
        {"most shared", {{5, 7, 0, -1, 1}, {12, 2, 0, -1, 1}}, 7, 4, 5, 0},
        {"then fewest missing", {{6, 7, 0, -1, 1}, {26, 2, 0, -1, 1}}, 3, 2, 6, 1},
        {"then the lowest combination", {{6, 7, 0, -1, 1}, {5, 2, 0, -1, 1}}, 3, 3, 5, 1},
        {"only entries sharing the fret pressed", {{1, 7, 0, -1, 1}, {24, 2, 0, -1, 1}}, 3, 2, -2, 5},
        // A timer's choice: the guess is found but the pressed chord (empty) stays.
        {"with the top bit every entry", {{2, 7, 0, -1, 1}, {1, 2, 0, -1, 1}}, 16, kTop | 16, 1, 5},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.SetTab(Tab(c.tab));
        const Choice got = Choose(rig, c.frets, c.modeWord);
        EXPECT_EQ(got.out, c.out) << c.what;
        // No entry here equals the frets held, so whatever is found is a guess and not valid. The
        // 5 in extraButtons goes with an empty chord.
        EXPECT_FALSE(got.chord.valid) << c.what;
        EXPECT_EQ(got.chord.extraButtons, c.extraButtons) << c.what;
        EXPECT_EQ(rig.strummer.chordTabButton(), c.out == -2 ? -1 : c.out) << c.what;
    }
}

TEST(StrummerChordChoice, AnExactEntryIsValidAndTheTimersKeepThePressedChordForAGuess)
{
    Rig rig;
    rig.SetTab(Tab({{1, 7, 0, -1, 1}, {3, 4, 1, -1, 2}}));
    rig.Set(48, 2);
    Choice c = Choose(rig, 3, 2);
    EXPECT_TRUE(c.chord.valid);
    EXPECT_EQ(c.out, 3);
    EXPECT_EQ(c.chord.root, 6) << "transposed by parameter 48";
    // The shift is already part of the root, 4 + 2 = 6, so none is left to apply.
    EXPECT_EQ(c.chord.transposition, 0);
    EXPECT_EQ(c.chord.position, 2);

    // A timer's choice (the top bit) finds only a guess for blue: the pressed chord stays.
    c = Choose(rig, 8, Strummer::kModeTopBit);
    // Neither entry contains blue. Entry 1 needs one fret that is not held and entry 3 needs two,
    // so 1 is the guess.
    EXPECT_EQ(c.out, 1);
    EXPECT_EQ(rig.strummer.pressedChord().root, 6);
    EXPECT_TRUE(rig.strummer.pressedChord().valid);

    // Nothing sharing the fret just pressed: the pressed chord becomes empty.
    c = Choose(rig, 8, 8);
    EXPECT_EQ(rig.strummer.pressedChord().root, -1);
    EXPECT_FALSE(rig.strummer.pressedChord().valid);

    // All frets released in the tab mode: no chord, which counts as valid.
    c = Choose(rig, 0, 1);
    EXPECT_EQ(c.chord.root, AChord_t::kNoChord);
    EXPECT_TRUE(c.chord.valid);
}

// The third argument holds the frets that were down before. With 0 the subsets of 3 are tried and
// 1 comes first, leaving one held fret over. With 1 the new fret is 3 without 1, which is 2, and
// that has an entry of its own, so the result is valid.
TEST(StrummerChordChoice, TheSmartChoiceTakesTheFirstSubsetWithAnEntryOrTheFretsNewlyPressed)
{
    Rig rig;
    rig.SetTab(Tab({{1, 7, 0, -1, 1}, {2, 0, 0, -1, 1}}));
    int out = -2;
    int button = -1;
    AGTChord c = rig.strummer._getChordSmart(3, &out, 0, button);
    EXPECT_EQ(c.root, 7) << "green, the first subset";
    EXPECT_FALSE(c.valid);
    EXPECT_EQ(c.extraButtons, 1);
    EXPECT_EQ(button, 1);

    c = rig.strummer._getChordSmart(3, &out, 1, button);
    EXPECT_EQ(c.root, 0) << "red, pressed after green";
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(out, 2);

    c = rig.strummer._getChordSmart(2, &out, 0, button);
    EXPECT_EQ(out, -1) << "one fret is no subset";
    EXPECT_EQ(c.root, -1);
}

TEST(StrummerChordChoice, ATabEntryThatIsNotARegularChordIsNeverPlayedAsOne)
{
    Rig rig;
    Zuruvove::ChordMap tab = Tab({{2, 0, 0, -1, 1}});
    // Entry 1 becomes a fret chord and entry 4 gets a root outside 0 to 11, so neither can be
    // taken. The regular entry 2 shares no fret with 1 or 4 and cannot step in as a guess.
    tab[1].setFretKord(3, 2, 0, 0, 0, 3);
    tab[4] = Kord(40, 0, -1, 1, 0, 0); // no such root
    rig.SetTab(tab);
    for (uint32_t frets : {1u, 4u}) {
        const Choice c = Choose(rig, frets, frets);
        EXPECT_FALSE(c.chord.valid) << frets;
        EXPECT_EQ(c.out, -2) << frets;
    }
    rig.Warm();
    rig.Press(0);
    rig.Down();
    EXPECT_TRUE(rig.synth.chords.empty());
    EXPECT_EQ(rig.Notes(), (std::vector<int> {156})) << "muted";
}

// Own positions 3 and 4 are added counting from one: 2 + 3 - 1 = 4 and 4 + 4 - 1 = 7. In these
// cases an own position of 1 or 2 leaves the chord position as it is, so 3 with 2 gives 3. In mode
// 2, the tab mode, the chord's own position stands alone.
TEST(StrummerChordPositions, TheEffectivePositionAddsTheChordPositionExceptInTheTabMode)
{
    struct Case {
        int playMode, chordPosition, own, effective;
    };
    const std::vector<Case> cases = {
        {3, 2, 3, 4}, {2, 2, 3, 3}, {3, 3, 2, 3}, {3, 1, 1, 1}, {4, 4, 4, 7}, {1, 3, 1, 3},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.Set(Zuruvove::par::kPlayMode, c.playMode);
        rig.Set(Zuruvove::par::kChordPosition, c.chordPosition);
        AGTChord chord;
        chord.setChord(7, 0, -1, c.own);
        EXPECT_EQ(rig.strummer._getEffectiveChordPosition(chord), c.effective)
            << c.playMode << " " << c.chordPosition << " " << c.own;
    }
}

TEST(StrummerChordPositions, ChordsAreSentAtTheirEffectivePositionAndADiminishedTabChordAtTheFirst)
{
    Rig rig;
    rig.SetTab(Tab({{1, 7, 0, -1, 3}, {2, 1, Strummer::kDiminished, -1, 3}}));
    rig.Warm();
    rig.Press(0);
    rig.Down();
    ASSERT_FALSE(rig.synth.chords.empty());
    EXPECT_EQ(rig.synth.chords.back().position(), 3) << "the tab's own position in the tab mode";
    rig.Release(0);
    rig.Press(1);
    rig.Down();
    EXPECT_EQ(rig.synth.chords.back().type(), Strummer::kDiminished);
    EXPECT_EQ(rig.synth.chords.back().position(), 1);

    // Chords from outside in the strict mode, moved by the chord position; the position
    // the engine gets is at most 4.
    rig.Set(Zuruvove::par::kPlayMode, 3);
    rig.Set(Zuruvove::par::kChordPosition, 2);
    Zorvanta::AudioThreadScope audio;
    rig.strummer.SetChord(Kord(9, 1, -1, 1, 0, 0));
    EXPECT_EQ(rig.synth.chords.back().root(), 9);
    // 2 + 1 - 1 = 2. The later chord would come to 4 + 3 - 1 = 6 and is cut to 4.
    EXPECT_EQ(rig.synth.chords.back().position(), 2);
    EXPECT_EQ(rig.strummer.pressedChord().outside, 1);
    EXPECT_TRUE(rig.strummer.flag(Zuruvove::sflag::kOutside));
    rig.Set(Zuruvove::par::kChordPosition, 4);
    rig.strummer.SetChord(Kord(2, 0, -1, 3, 0, 0));
    EXPECT_EQ(rig.synth.chords.back().position(), 4);
    const size_t sent = rig.synth.chords.size();
    Kord fret;
    fret.setFretKord(3, 2, 0, 0, 0, 3);
    rig.strummer.SetChord(fret);
    EXPECT_EQ(rig.synth.chords.size(), sent) << "a fret chord from outside is not taken";
}

TEST(StrummerChordPositions, TheAuditPlaysTheChordOrAMutedStrokeWithoutOne)
{
    Rig rig;
    {
        Zorvanta::AudioThreadScope audio;
        rig.strummer.AuditChord();
    }
    auto packets = rig.Take();
    ASSERT_FALSE(packets.empty());
    // Without a chord the audit plays stroke 28 at 60; with one, below, it plays stroke 21 at 40.
    EXPECT_EQ(packets.front(), P(0x90, Key(28), 60));

    rig.SetTab(Tab({{1, 7, 0, -1, 1}}));
    rig.Press(0);
    rig.Down();
    // Drops the packets of the stroke itself, so that the first one read below is the audit's.
    rig.Take();
    {
        Zorvanta::AudioThreadScope audio;
        rig.strummer.AuditChord();
    }
    packets = rig.Take();
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.front(), P(0x90, Key(21), 40));
}

TEST(StrummerChordChoice, FiftyMillisecondsAfterAFretIsReleasedTheFretsStillHeldChooseTheChord)
{
    Rig rig;
    rig.SetTab(Tab({{1, 7, 0, -1, 1}, {3, 4, 36, -1, 1}}));
    rig.Warm();
    rig.Press(0);
    rig.Press(1);
    rig.Down();
    EXPECT_EQ(rig.synth.chords.back().root(), 4);
    rig.Release(1);
    // 44100 / 20 is 2205 samples, or 50 ms. One sample short of that the old chord still stands;
    // the next sample completes the wait and entry 1 is chosen for the fret still held.
    rig.Render(44100 / 20 - 1);
    EXPECT_EQ(rig.strummer.pressedChord().root, 4);
    rig.Render(1);
    EXPECT_EQ(rig.strummer.pressedChord().root, 7);
    rig.Down();
    EXPECT_EQ(rig.synth.chords.back().root(), 7);
}

namespace {

// A transport worked by hand: the test calls the stored listener itself, and doCommand just notes
// the command. It holds a single listener without owning it, so removal clears it whichever one is
// passed.
class SongTransport final : public ITransport {
public:
    unsigned GetSamplePos() override { return position; }
    void SetSamplePos(unsigned p) override { position = p; }
    int GetSampleRate() override { return 44100; }
    int GetTempo() override { return 120; }
    bool isPlaying() override { return playing; }
    void AddTrasportEventListener(Listener* l) override { listener = l; }
    void RemoveTrasportEventListener(Listener*) override { listener = nullptr; }
    void doCommand(enCommands c) override { commands.push_back(c); }
    unsigned position = 0;
    bool playing = false;
    Listener* listener = nullptr;
    std::vector<int> commands;
};

// Chord 0 starts at sample 0 and chord 1 at 88200, two seconds at 44100 samples a second. For
// other indices GetChord returns false and leaves its outputs untouched.
class TwoChordSong final : public IScore {
public:
    double GetTempo() override { return 120; }
    int GetMelodyNotesNum() override { return 0; }
    bool GetMelodyNote(int, MelodyNote&) override { return false; }
    int GetChordIndex(ITransport::TransportE) override { return 0; }
    bool GetChord(int index, Kord& chord, uint32_t& position) override
    {
        if (index < 0 || index > 1)
            return false;
        chord = index == 0 ? Kord(9, 36, -1, 1, 0, 0) : Kord(5, 0, -1, 1, 0, 0);
        position = index == 0 ? 0 : 88200;
        return true;
    }
};

} // namespace

TEST(StrummerSong, TheSongsChordIsSentAtTheDefaultPositionAndTransportCommandsGoToTheTransport)
{
    Rig rig;
    SongTransport transport;
    TwoChordSong song;
    rig.strummer.SetSong(&transport, &song);
    ASSERT_NE(transport.listener, nullptr);
    rig.Set(Zuruvove::par::kChordPosition, 2);
    {
        // Calling the listener makes the strummer send the song's current chord, index 0, and look
        // ahead to index 1 for the next chord and its position.
        Zorvanta::AudioThreadScope audio;
        (*transport.listener)(ITransport::kDefaultPosition);
    }
    ASSERT_FALSE(rig.synth.chords.empty());
    EXPECT_EQ(rig.synth.chords.back().root(), 9);
    EXPECT_EQ(rig.synth.chords.back().position(), 2);
    EXPECT_EQ(rig.strummer.params().strict.nextChord.root, 5);
    EXPECT_EQ(rig.strummer.params().strict.nextChordPos, 88200);

    // Start with the strum bar held: commands 2 (up) and 3 (down).
    rig.Play({Ev(Event::kDirection, 3), Btn(6, true), Btn(6, false), Ev(Event::kDirection, 4), Btn(6, true)});
    // Direction 3 with button 6 gives command 2, and direction 4 gives 3. The button is let go in
    // between so that the second press counts as a new one.
    EXPECT_EQ(transport.commands, (std::vector<int> {2, 3}));
    // transport and song are declared after rig and so are destroyed before it; detaching them
    // here keeps the strummer from being left with dangling pointers.
    rig.strummer.SetSong(nullptr, nullptr);
}
