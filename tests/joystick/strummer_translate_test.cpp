// The strummer's controller translation: what one event, after what came before it, puts
// on the to-do list in each strum mode, and what the whammy sends straight away.
#include "StrumKit.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace strumkit;

namespace {

// The pad's values, as the cases use them: 0 centre, 1 left, 2 right, 3 up and 4 down.
Event Dir(int value) { return Ev(Event::kDirection, value); }
const Event kDown = Dir(4);
const Event kUp = Dir(3);
const Event kCentre = Dir(0);
const Event kRight = Dir(2);
Event Press(int b) { return Btn(b, true); }
Event Release(int b) { return Btn(b, false); }
// A fret's button number is also its bit in the tab's mask, so yellow, button 2, looks up entry 4,
// and green with red looks up entry 3. Back and start choose no chord.
constexpr int kGreen = 0, kRed = 1, kYellow = 2, kBack = 5, kStart = 6;

// Green G, red C, yellow D, green+red Em, each at position 1.
Zuruvove::ChordMap FourChords()
{
    return Tab({{1, 7, 0, -1, 1}, {2, 0, 0, -1, 1}, {4, 2, 0, -1, 1}, {3, 4, 1, -1, 1}});
}

// Two steps: strings 1, 2 and 3 together, then string 4 alone. The picking cases rely on this,
// with the first step giving three strokes and the second one.
const char* const kPatterns = "1+2+3-4 {Chord then string}\n";

} // namespace

TEST(StrummerTranslation, EachEventAddsTheCommandsOfItsStrumMode)
{
    struct Case {
        const char* what;
        // Parameter id and value, set before any event is played.
        std::vector<std::pair<int, int>> pars;
        std::vector<Event> before;
        Event last;
        // The commands in list order, each with its argument after a colon where one is shown. "1
        // 15:3 15:2 15:1" is the chord followed by three single-string strokes, from the highest
        // string number down.
        const char* commands;
    };
    // Command 1 shows up only when the chord differs from the one last sent, so cases that strum
    // in their earlier events expect the later stroke without it. A centre event between two
    // strokes returns the pad to rest, so that the next one counts as a new stroke.
    const std::vector<Case> cases = {
        {"a tilt adds nothing", {}, {Press(kGreen)}, Ev(Event::kTilt, 90), ""},
        {"strum down without a fret: muted", {}, {}, kDown, "10"},
        {"strum down with a fret: the chord, then the strum", {}, {Press(kGreen)}, kDown, "1 2"},
        {"strum up with a fret", {}, {Press(kGreen)}, kUp, "1 3"},
        {"the same chord again is not sent again", {}, {Press(kGreen), kDown, kCentre}, kUp, "3"},
        {"the whammy pressed: slow strums", {}, {Press(kGreen), Ev(Event::kWhammy, 40)}, kDown, "1 4"},
        {"back-button mode 107 kicks a bass and stroke 1", {{8, 8}}, {Press(kGreen)}, Press(kBack), "1 16 15:1"},
        {"back-button mode 11 accents a strum", {{8, 0}}, {Press(kGreen)}, Press(kBack), "1 2"},
        {"the kick flag plays the kick without a fret", {{53, 1}}, {Press(kGreen), Release(kGreen)}, Press(kBack),
            "15:33"},
        {"but not before any chord was chosen", {{53, 1}}, {}, Press(kBack), "12:33"},
        {"start and yellow choose strum mode 2", {}, {Press(kYellow)}, Press(kStart), "22:2"},
        {"start, red and yellow: position 2", {}, {Press(kRed), Press(kYellow)}, Press(kStart), "26:2"},
        {"the last fret released after a strum stops it", {}, {Press(kGreen), kDown, kCentre}, Release(kGreen), "14"},
        {"with sustain the strum rings on", {{7, 1}}, {Press(kGreen), kDown, kCentre}, Release(kGreen), ""},
        {"the pad in pattern mode steps the pattern", {}, {}, kRight, "20"},
        {"the pad in pattern mode, left", {}, {}, Dir(1), "20:-1"},
        {"the pad in string mode: a fret plays its string", {{10, 0}}, {kRight}, Press(kYellow), "15:3t"},
        {"the touch strip plays strings", {{57, 1}}, {Press(kGreen), kDown, kCentre}, Ev(Event::kTouch, 2), "15:3"},
        {"its first zone the bass", {{57, 1}}, {Press(kGreen), kDown, kCentre}, Ev(Event::kTouch, 0), "16"},
        {"back-button hold 1: a fret with back held plays a harmonic", {{9, 1}, {8, 6}}, {Press(kBack)},
            Press(kRed), "15:10t"},
        {"bass and strum: the down stroke is the bass", {{6, 1}}, {Press(kGreen)}, kDown, "1 16"},
        {"bass and strum: then strums", {{6, 1}}, {Press(kGreen), kDown, kCentre}, kDown, "2"},
        {"bass and strum, sustain, no fret: the bass stroke alternates", {{6, 1}, {7, 1}, {14, 1}},
            {Press(kGreen), kDown, kCentre, Release(kGreen), kDown, kCentre, kUp, kCentre}, kDown, "14 17"},
        {"picking: a step adds one stroke per string", {{6, 2}}, {Press(kGreen)}, kUp, "1 15:3 15:2 15:1"},
        {"picking: the next step", {{6, 2}}, {Press(kGreen), kUp, kCentre}, kUp, "15:4"},
        {"picking: the down stroke is the bass", {{6, 2}}, {Press(kGreen)}, kDown, "1 16"},
        {"picking without a fret: muted", {{6, 2}}, {}, kUp, "11"},
    };
    for (const Case& c : cases) {
        // The outcome depends on the chord last sent, the pattern step reached and the strokes
        // still ringing, so no case may inherit a rig from another.
        Rig rig;
        rig.parameters.patterns().readText(kPatterns, std::strlen(kPatterns));
        rig.SetTab(FourChords());
        rig.Warm();
        for (auto [id, value] : c.pars)
            rig.Set(id, value);
        for (const Event& e : c.before)
            rig.Play(e);
        // Only the commands of this last event are compared; those of the earlier events just
        // bring the strummer into the state the case needs.
        rig.Play(c.last);
        EXPECT_EQ(rig.Commands(), c.commands) << c.what;
    }
}

TEST(StrummerTranslation, TheWhammyBendsOrModulatesOnChannelTwo)
{
    struct Case {
        int parameter; // of strum mode 0
        int whammy;
        uint32_t packet;
    };
    // A bend carries its low seven bits first, so the value is the last number * 128 plus the
    // middle one. The centre is 64 * 128 = 8192, and half the range up adds 4096, giving 96 * 128
    // = 12288. The full range up would reach 16384, one more than 14 bits hold, hence 127 and 127.
    // The 1 in 0xE1 and 0xB1 is channel two, counted from zero.
    const std::vector<Case> cases = {
        {1, 127, P(0xE1, 0, 96)}, // mode 2, half range up: 12288
        {3, 127, P(0xE1, 0, 32)}, // mode 3, half range down: 4096
        {2, 127, P(0xE1, 127, 127)}, // mode 101, full range up, clamped to 16383
        {4, 127, P(0xE1, 0, 0)}, // mode 102, full range down
        {1, 0, P(0xE1, 0, 64)}, // at rest: the centre
        {5, 100, P(0xB1, 1, 100)}, // mode 1: modulation
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.Set(11, c.parameter);
        // Setting the parameter may send packets of its own, and the check below reads the first
        // one, so they are dropped here.
        rig.Take();
        rig.Play(Ev(Event::kWhammy, c.whammy));
        const auto packets = rig.Take();
        // Has to end the test when nothing was sent, because front() on an empty vector is
        // undefined.
        ASSERT_FALSE(packets.empty()) << c.parameter;
        EXPECT_EQ(packets.front(), c.packet) << c.parameter;
        // The light follows the whammy's position: a bend at the centre means the bar is at rest
        // and the light is off, while the other cases, modulation included, turn it on.
        EXPECT_EQ(rig.parameters.GetPar(88), c.packet == P(0xE1, 0, 64) ? 0 : 1) << "the whammy light";
    }
}
