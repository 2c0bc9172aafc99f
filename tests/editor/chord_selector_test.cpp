/*
 * Exercises the chord wheel without an engine: hit geometry, rotation, spelling, keys, mouse,
 * menus, closing and painting. The Wheel fixture opens a ChordSelector over a host pane and logs
 * its changed and closed events as strings. Tests send keys and clicks through the root pane, aim
 * them with angles and radii about the wheel's centre, and then compare the chord, the open cell
 * and the log. The key comes from the fake knobs, root in 13 and type in 14, so these are stored
 * before the wheel connects. Rotation and the deletion of a closed wheel happen only on ticks,
 * which the tests give by hand.
 */
#include "editor/ChordSelector.h"

#include "editor/EditorPictures.h"
#include "editor/FakeKnobs.h"
#include "editor/NoteNames.h"

#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::TestImage;
using kvtest::TestRootPane;

namespace {

// Root-view key codes and modifiers.
enum : int {
    // These are macOS virtual key codes, which go by the place of a key on the keyboard and not by
    // the alphabet: A is 0 and B is 11.
    kA = 0, kS = 1, kD = 2, kF = 3, kG = 5, kC = 8, kB = 11, kE = 14,
    k6 = 22, k5 = 23, kEquals = 24, k9 = 25, k7 = 26, kMinus = 27, k8 = 28,
    kM = 46, kReturn = 36, kEscape = 53, kLeft = 123, kRight = 124, kDown = 125, kUp = 126,
};
constexpr unsigned kShift = kModShift;
constexpr unsigned kCommand = kModCommand;

bool IsChord(const Kord& k, int root, int type, int bass, int position)
{
    return k.isRegularKord() && k.root() == root && k.type() == type && k.bass() == bass
        && k.position() == position;
}

std::string Describe(const Kord& k)
{
    // Fret chords and empty ones have no root or type worth printing, so both read "none" in a
    // failure message.
    if (!k.isRegularKord())
        return "none";
    return std::to_string(k.root()) + "/" + std::to_string(k.type()) + "/" + std::to_string(k.bass()) + "/"
        + std::to_string(k.position()) + " sign " + std::to_string(k.sign());
}

// A wheel opened anchored over a test pane the size of the root, as the song-track editor
// opens it, with its events logged ("changed 1", "closed 0").
struct Wheel : ::testing::Test {
    Pane host;
    TestRootPane root {Rect(0, 0, 360, 340)};
    ChordSelector* wheel = new ChordSelector;
    Ref<AliveFlag> alive = wheel->AliveToken();
    kvtest::FakeKnobs knobs;
    std::vector<std::string> events;

    void SetUp() override
    {
        host.Create(&root, root.Bounds());
        Listen();
    }
    void Listen()
    {
        // The delegates belong to one wheel, so they have to be added again for each new one.
        wheel->changed.Add(makeDelegate(this, &Wheel::onChanged));
        wheel->closed.Add(makeDelegate(this, &Wheel::onClosed));
    }
    // A fresh wheel after the last one closed and went.
    void NewWheel()
    {
        // The old pointer is dangling by now. Flag and pointer are replaced together, because
        // TearDown uses the flag to decide whether it may touch the wheel.
        wheel = new ChordSelector;
        alive = wheel->AliveToken();
        Listen();
    }
    void TearDown() override
    {
        // Tests may end with a wheel that is closed but not yet deleted. This tick lets it go; any
        // other wheel is still owned by the fixture and is deleted below.
        if (alive->IsAlive() && wheel->IsClosing())
            root.Tick();
        if (alive->IsAlive()) {
            wheel->Destroy();
            delete wheel;
        }
        host.Destroy();
    }
    void Open(const Kord& chord, Point at = Point(180, 200))
    {
        // Connecting comes first so that the key is known when the chord is set. Events raised
        // while opening are cleared at the end, and a test's log therefore starts empty.
        wheel->Connect(nullptr, &knobs);
        wheel->SetChord(chord);
        wheel->ownerIndex = 3;
        wheel->anchor = at;
        wheel->Create(&host, Rect());
        events.clear();
    }
    void onChanged(ChordSelector* w, bool sound)
    {
        // Catches an event from a wheel other than the current one, for instance after NewWheel.
        EXPECT_EQ(w, wheel);
        events.push_back(std::string("changed ") + (sound ? "1" : "0"));
    }
    void onClosed(ChordSelector* w, bool cancelled)
    {
        EXPECT_EQ(w, wheel);
        events.push_back(std::string("closed ") + (cancelled ? "1" : "0"));
    }
    // Reading also empties the log, so each check covers only what happened since the one before.
    std::vector<std::string> Events() { return std::exchange(events, {}); }

    // The root point at an angle and radius about the wheel's centre.
    Point At(double degrees, double radius) const
    {
        // Angles run counterclockwise from the right, while y on the screen grows downward, hence
        // the minus before the sine: 90 degrees lies above the centre.
        const double a = degrees * std::numbers::pi / 180.0;
        const Point c = wheel->Centre();
        return Point(static_cast<int>(std::lround(c.x + radius * std::cos(a))),
            static_cast<int>(std::lround(c.y - radius * std::sin(a))));
    }
    bool Inside(const GraphicsPath& path, double degrees, double radius) const
    {
        const double a = degrees * std::numbers::pi / 180.0;
        const Point c = wheel->Centre();
        // The point stays unrounded here, unlike in At. Probes half a degree from an edge are only
        // about 0.85 pixels away from it at radius 97, and rounding could move them across.
        return path.IsVisible(
            static_cast<float>(c.x + radius * std::cos(a)), static_cast<float>(c.y - radius * std::sin(a)));
    }
    Color ColorAt(const TestImage& image, double degrees, double radius) const
    {
        const Point p = At(degrees, radius);
        return image.ColorAt(p.x, p.y);
    }
    // The centre of wheel position k on a ring, as the wheel stands.
    Point OnPosition(int k, int ring) const { return At(wheel->Angle() + (3 - k) * 30.0, ring == 0 ? 52 : 76); }
    void Click(Point p, MouseButtons button = MouseButtons::Left, int clicks = 1)
    {
        root.Press(p.x, p.y, button, 0, clicks);
        root.Release(p.x, p.y, button);
    }
    // Runs the rotation to its end and answers the angles it went through.
    std::vector<int> Turn()
    {
        // Only ticks that move the wheel are recorded, so the list does not depend on how many
        // ticks a step takes. The limit of 100 ends the loop if the wheel never stops.
        std::vector<int> angles;
        for (int i = 0; i < 100 && wheel->IsTurning(); ++i) {
            const int before = wheel->Angle();
            root.Tick();
            if (wheel->Angle() != before)
                angles.push_back(wheel->Angle());
        }
        return angles;
    }
};

} // namespace

// --- Geometry -------------------------------------------------------------------------

TEST(ChordWheelHit, RingsAndPositionsFollowDistanceAndAngle)
{
    // The outer edge is at distance 88 and still belongs to the wheel; 88.1 lies just beyond it.
    const double r88p1 = 88.1;
    // Here y counts upward. The expected position is (90 - angle of the point + angle of the
    // wheel) / 30, modulo 12: a point at 0 degrees on a wheel turned by 120 gives 210 / 30 = 7.
    const struct {
        double x, y;
        int angle;
        bool on;
        int position, ring;
    } cases[] = {
        {0, 40, 0, true, 0, 0}, // distance 40: the inner ring
        {0, 64, 0, true, 0, 0}, // d² 4096: still inner
        {0, 88, 0, true, 0, 1}, // d² 7744: outer
        {0, r88p1, 0, false, 0, 1}, // off the wheel
        {0, 39.9, 0, false, 0, 0}, // the centre disc
        {50, 0, 0, true, 3, 0}, // 0°: position 3
        {-50, 0, 0, true, 9, 0}, // 180°: position 9
        {0, -76, 0, true, 6, 1}, // 270°: position 6
        {76 * 0.5, 76 * 0.8660254, 0, true, 1, 1}, // 60°: position 1
        {76 * 0.8660254, -76 * 0.5, 0, true, 4, 1}, // -30°: position 4
        // Turned by 120°: the position at the top is 4, at 0° it is 7.
        {0, 76, 120, true, 4, 1},
        {76, 0, 120, true, 7, 1},
        {-76, 0, 120, true, 1, 1},
        {76 * 0.5, 76 * 0.8660254, 120, true, 5, 1},
    };
    for (const auto& c : cases) {
        const ChordSelector::WheelHit hit = ChordSelector::HitWheel(c.x, c.y, c.angle);
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ") at " << c.angle);
        EXPECT_EQ(hit.onWheel, c.on);
        // Position and ring have no meaning off the wheel, so the values in those rows are not
        // compared.
        if (c.on) {
            EXPECT_EQ(hit.position, c.position);
            EXPECT_EQ(hit.ring, c.ring);
        }
    }
    // Each position is a fifth, 7 semitones, above the one before, and the inner ring lies 9
    // semitones higher. Position 11 inside gives 77 + 9 = 86, which is 2 modulo 12.
    EXPECT_EQ(ChordSelector::PitchClassAt(0, 1), 0);
    EXPECT_EQ(ChordSelector::PitchClassAt(0, 0), 9);
    EXPECT_EQ(ChordSelector::PitchClassAt(4, 1), 4);
    EXPECT_EQ(ChordSelector::PitchClassAt(11, 0), 2);
}

TEST_F(Wheel, PlacementCoversTheParentAroundTheAnchorAndClampsTheCentre)
{
    // The centre keeps 91 pixels from the sides, 110 from the top and 88 from the bottom. In the
    // 360 by 340 pane the anchor's x of 20 becomes 91 and its y of 400 becomes 252.
    Open(Kord(0, 0, -1, 1, 0, 0), Point(20, 400));
    EXPECT_EQ(wheel->Frame(), root.Bounds());
    EXPECT_EQ(wheel->Centre(), Point(91, 340 - 88));
    EXPECT_TRUE(wheel->HasFocus());

    // Without an owner index the wheel takes the rectangle given.
    ChordSelector plain;
    plain.Create(&host, Rect(10, 10, 300, 300));
    EXPECT_EQ(plain.Frame(), Rect(10, 10, 300, 300));
    // The centre is relative to the wheel's own frame: 150 is half its width, without the frame's
    // offset of 10.
    EXPECT_EQ(plain.Centre(), Point(150, 204));
    plain.Destroy();

    ChordSelector high;
    high.ownerIndex = 0;
    high.anchor = Point(350, 20);
    high.Create(&host, Rect());
    EXPECT_EQ(high.Centre(), Point(360 - 91, 110));
    high.Destroy();
}

TEST_F(Wheel, TypeCellsAndTheAlternativesOfType60ComeFromTheStoredPaths)
{
    Open(Kord(2, 60, -1, 1, 0, 0));
    // Type cell 0: the sector from 150° to 135° between radii 88 and 106.
    const GraphicsPath& cell0 = wheel->CellPath(0);
    auto inside = [&](const GraphicsPath& path, double degrees, double radius) {
        return Inside(path, degrees, radius);
    };
    // The probes lie half a degree or half a pixel to either side of each edge, so even a small
    // shift of the cell makes one of them fail.
    EXPECT_TRUE(inside(cell0, 149.5, 97));
    EXPECT_TRUE(inside(cell0, 135.5, 97));
    EXPECT_TRUE(inside(cell0, 142.5, 88.5));
    EXPECT_TRUE(inside(cell0, 142.5, 105.5));
    EXPECT_FALSE(inside(cell0, 150.5, 97));
    EXPECT_FALSE(inside(cell0, 134.5, 97));
    EXPECT_FALSE(inside(cell0, 142.5, 87.5));
    EXPECT_FALSE(inside(cell0, 142.5, 106.5));
    // Cells are 15 degrees wide and run clockwise from 150, so cell 7 covers 150 - 7 * 15 = 45
    // down to 30.
    EXPECT_TRUE(inside(wheel->CellPath(7), 31, 97)) << "cell 7 ends at 30°";

    // 9sus4 opens cell 5 on the major ring, its alternatives "2", "7" and "9" raised to
    // end at 40.125°: 85.125° down to 40.125° in three 15° cells.
    EXPECT_EQ(wheel->Ring(), 1);
    EXPECT_EQ(wheel->OpenCell(), 5);
    // Entry 0 is the cell's main type and the alternatives count from 1, so 3 means the third
    // alternative, "9". The label lookup below adds 1 to the index for the same reason.
    EXPECT_EQ(wheel->SelectedEntry(), 3);
    ASSERT_EQ(wheel->AlternativeCount(), 3);
    const char* labels[3];
    for (int j = 0; j < 3; ++j)
        labels[j] = gChordTable[chordMenu[1][5][j + 1]];
    EXPECT_STREQ(labels[0], "2");
    EXPECT_STREQ(labels[1], "7");
    EXPECT_STREQ(labels[2], "9");
    EXPECT_TRUE(inside(wheel->AlternativePath(0), 84.9, 115));
    EXPECT_FALSE(inside(wheel->AlternativePath(0), 85.4, 115));
    EXPECT_TRUE(inside(wheel->AlternativePath(2), 40.4, 115));
    EXPECT_FALSE(inside(wheel->AlternativePath(2), 39.9, 115));
    // The alternatives end before radius 124.5; at 115 the same angle was still inside.
    EXPECT_FALSE(inside(wheel->AlternativePath(2), 40.4, 124.5));

    // On the minor ring it opens cell 5 too, with the same alternatives.
    wheel->SetChord(Kord(9, 36, -1, 1, 0, 0));
    // Type 60 is found on both rings. The plain minor chord first moves the wheel to ring 0, and
    // setting type 60 afterwards has to leave it there.
    EXPECT_EQ(wheel->Ring(), 0);
    wheel->SetChord(Kord(9, 60, -1, 1, 0, 0));
    EXPECT_EQ(wheel->Ring(), 0);
    EXPECT_EQ(wheel->OpenCell(), 5);
    EXPECT_TRUE(inside(wheel->AlternativePath(2), 40.4, 115));
}

TEST_F(Wheel, AlternativesFollowTheRingOfTheirCellWhenOnlyTheRingChanges)
{
    // Cell 4 has two alternatives on the major ring (from 97.5°) and one on the minor
    // ring (from 90°, right above the cell).
    Open(Kord(0, 11, -1, 1, 0, 0)); // add9, major ring
    // The open cell is number 4 before and after the change of chord. Paths rebuilt only when that
    // number changes would keep the two alternatives of the major ring.
    EXPECT_EQ(wheel->OpenCell(), 4);
    ASSERT_EQ(wheel->AlternativeCount(), 2);
    wheel->SetChord(Kord(9, 44, -1, 1, 0, 0)); // m(add9)
    EXPECT_EQ(wheel->Ring(), 0);
    EXPECT_EQ(wheel->OpenCell(), 4);
    ASSERT_EQ(wheel->AlternativeCount(), 1);
    EXPECT_TRUE(Inside(wheel->AlternativePath(0), 82.5, 115)) << "over its cell, from 90° to 75°";
    EXPECT_FALSE(Inside(wheel->AlternativePath(0), 93, 115)) << "where the major ring's first one stood";
}

// --- Rotation -------------------------------------------------------------------------

TEST_F(Wheel, TheWheelTurnsTheShorterWayToTheKeyInClampedSteps)
{
    // Root 9 with type 36 is A minor, which shares position 0 with C major, so the wheel opens
    // unturned.
    knobs.Store(13, 9);
    knobs.Store(14, 36);
    Open(Kord(0, 0, -1, 1, 0, 0));
    EXPECT_EQ(wheel->Angle(), 0) << "A minor: C major at the top";

    wheel->SetKey(Kord(4, 0, -1, 1, 0, 0), true); // E major, place 4
    // The way of 120 degrees is divided into six steps of 20. The turns of 60 and 30 degrees
    // further down also take six steps, of 10 and 5.
    EXPECT_EQ(wheel->AngleStep(), 20);
    EXPECT_EQ(Turn(), (std::vector<int> {20, 40, 60, 80, 100, 120}));
    EXPECT_EQ(wheel->AngleStep(), 0);
    EXPECT_FALSE(wheel->IsTurning());

    wheel->SetKey(Kord(2, 36, -1, 1, 0, 0), false); // D minor: place 11, 330°
    // With false as the second argument the wheel jumps to its angle without turning.
    EXPECT_EQ(wheel->Angle(), 330);
    wheel->SetKey(Kord(7, 0, -1, 1, 0, 0), true); // G major: 30°
    // From 330 to 30 the shorter way is 60 degrees forward through 0, not 300 back, so the step is
    // positive. The return trip has the same size with a negative step.
    EXPECT_EQ(wheel->AngleStep(), 10);
    EXPECT_EQ(Turn(), (std::vector<int> {340, 350, 0, 10, 20, 30}));
    wheel->SetKey(Kord(2, 36, -1, 1, 0, 0), true);
    EXPECT_EQ(wheel->AngleStep(), -10);
    EXPECT_EQ(Turn(), (std::vector<int> {20, 10, 0, 350, 340, 330}));

    // One place away: steps of 5, up to a target of 0 through 360, and back down.
    wheel->SetKey(Kord(0, 0, -1, 1, 0, 0), true);
    EXPECT_EQ(wheel->AngleStep(), 5);
    // The last step reaches 360, which must be stored as 0, or the wheel would not recognise its
    // target.
    EXPECT_EQ(Turn(), (std::vector<int> {335, 340, 345, 350, 355, 0}));
    wheel->SetKey(Kord(4, 36, -1, 1, 0, 0), true); // E minor: place 1
    EXPECT_EQ(wheel->AngleStep(), 5);
    EXPECT_EQ(Turn().back(), 30);
    wheel->SetKey(Kord(0, 0, -1, 1, 0, 0), true);
    EXPECT_EQ(wheel->AngleStep(), -5);
    EXPECT_EQ(Turn().back(), 0);

    // A key set where the wheel already stands stops it there.
    wheel->SetKey(Kord(7, 0, -1, 1, 0, 0), true);
    root.Tick(4);
    // One step of 5 has been made, so the wheel is caught in the middle of a turn before the next
    // key is set.
    EXPECT_EQ(wheel->Angle(), 5);
    wheel->SetKey(Kord(0, 0, -1, 1, 0, 0), false);
    wheel->SetKey(Kord(0, 0, -1, 1, 0, 0), true);
    // The jump has already put the wheel at 0, so the animated call finds no distance to cover and
    // must not leave the old step of 5 running.
    EXPECT_EQ(wheel->AngleStep(), 0);
    Turn();
    EXPECT_EQ(wheel->Angle(), 0);
}

TEST_F(Wheel, ARightClickOnACellMakesItsChordTheKeyInTheKnobsAndTurnsTheWheel)
{
    Open(Kord(0, 0, -1, 1, 0, 0));
    knobs.writes.clear();
    // Position 4 of the inner ring is pitch class (4 * 7 + 9) modulo 12 = 1.
    Click(OnPosition(4, 0), MouseButtons::Right); // C# minor: place 4
    EXPECT_EQ(knobs.writes, (std::vector<std::string> {"13=1", "14=36"}));
    EXPECT_TRUE(IsChord(wheel->Key(), 1, 36, -1, 1));
    EXPECT_TRUE(IsChord(wheel->chord, 0, 0, -1, 1)) << "the chord stays";
    // Choosing a key is not a change of chord, so the owner is told nothing.
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Turn().back(), 120);

    // Without a knob set only the wheel's key changes.
    wheel->Connect(nullptr, nullptr);
    // The wheel now stands at 120 degrees. OnPosition works from the current angle, so the click
    // still lands on G.
    Click(OnPosition(1, 1), MouseButtons::Right); // G
    EXPECT_EQ(knobs.writes.size(), 2u);
    EXPECT_TRUE(IsChord(wheel->Key(), 7, 0, -1, 1));
}

// --- Spelling -------------------------------------------------------------------------

TEST_F(Wheel, AMinorKeyTakesItsNeighboursFromItsOwnPlaceSoGMinorSpellsFSharpMinor)
{
    knobs.Store(13, 7);
    knobs.Store(14, 36);
    Open(Kord(6, 36, -1, 1, 0, 0));
    EXPECT_EQ(wheel->Key().sign(), -1) << "G minor is written with flats";
    // G minor stands at position 10 and F# minor at position 3, far outside its neighbours, so the
    // flats of the key do not reach it.
    EXPECT_FALSE(wheel->UsesFlats(6, 0)) << "F#m, the chord on the leading note (Gbm before)";
    EXPECT_EQ(wheel->chord.sign(), 1);
    // Bb shares position 10 with G minor, and Eb and C minor stand next to it at position 9, so
    // all three take the key's flats.
    EXPECT_TRUE(wheel->UsesFlats(10, 1)) << "Bb";
    EXPECT_TRUE(wheel->UsesFlats(3, 1)) << "Eb";
    EXPECT_TRUE(wheel->UsesFlats(0, 0)) << "Cm, the subdominant, is a neighbour";

    // Far from the key the place decides; the place of F#/Gb follows the preference.
    knobs.Store(13, 0);
    knobs.Store(14, 0);
    // The knobs are read when connecting, so the new key counts only after a second Connect.
    wheel->Connect(nullptr, &knobs);
    // With C major as the key, D and G# minor at positions 2 and 5 take sharps, and Db and Ab at 7
    // and 8 take flats. Position 6 lies between them and follows knob 0, where 1 means flats.
    EXPECT_FALSE(wheel->UsesFlats(2, 1)) << "D";
    EXPECT_FALSE(wheel->UsesFlats(11, 0)) << "G#m";
    EXPECT_TRUE(wheel->UsesFlats(1, 1)) << "Db";
    EXPECT_TRUE(wheel->UsesFlats(8, 1)) << "Ab";
    EXPECT_FALSE(wheel->UsesFlats(6, 1));
    knobs.Store(0, 1);
    wheel->Connect(nullptr, &knobs);
    EXPECT_TRUE(wheel->UsesFlats(6, 1));
}

// --- Keyboard -------------------------------------------------------------------------

TEST_F(Wheel, LetterKeysMakeTriadsRaisedWithShiftAndLoweredWithCommand)
{
    // Starts from a minor seventh with a bass in position 2, so each letter key must also reset
    // the type, the bass and the position.
    Open(Kord(9, 39, 4, 2, 0, 0));
    // A modifier that leads to a spelling not offered is passed over. With both held, E becomes Eb
    // because there is no E#, and C becomes C# because there is no Cb.
    const struct {
        int key;
        unsigned modifiers;
        int root, sign;
    } cases[] = {
        {kE, kShift, 4, 0}, // no E#
        {kC, kCommand, 0, 0}, // no Cb
        {kB, kShift, 11, 0}, // no B#
        {kB, kCommand, 10, -1},
        {kE, kShift | kCommand, 3, -1},
        {kC, kShift | kCommand, 1, 1},
        {kF, kShift, 6, 1},
        {kA, 0, 9, 0},
        {kD, kCommand, 1, -1},
        {kG, kShift, 8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " modifiers " << c.modifiers);
        EXPECT_TRUE(root.KeyDown(c.key, c.modifiers));
        EXPECT_TRUE(IsChord(wheel->chord, c.root, 0, -1, 1)) << Describe(wheel->chord);
        // A sign of 0 in the table means that the spelling is not compared.
        if (c.sign != 0) {
            EXPECT_EQ(wheel->chord.sign(), c.sign);
        }
        EXPECT_EQ(Events(), std::vector<std::string> {"changed 1"});
    }
    EXPECT_EQ(root.Key(kKeyUp, kC), false) << "key-ups are not taken";
}

TEST_F(Wheel, TypeKeysToggleTheirTypeAndFollowTheRing)
{
    // The bass 7 and position 3 are there to be dropped: the first type key must clear both.
    Open(Kord(2, 0, 7, 3, 0, 0));
    root.KeyDown(k7);
    EXPECT_TRUE(IsChord(wheel->chord, 2, 2, -1, 1)) << "D7, no bass, position 1";
    // A type key pressed while its type is already set goes back to the triad.
    root.KeyDown(k7);
    EXPECT_TRUE(IsChord(wheel->chord, 2, 0, -1, 1)) << "and the triad again";
    root.KeyDown(kM);
    EXPECT_TRUE(IsChord(wheel->chord, 2, 36, -1, 1));
    root.KeyDown(k6);
    EXPECT_TRUE(IsChord(wheel->chord, 2, 37, -1, 1)) << "m6 on a minor chord";
    // Types replace each other and do not add up: the minor sixth, 37, becomes the minor ninth,
    // 46, and the wheel stays on the minor ring.
    root.KeyDown(k9);
    EXPECT_TRUE(IsChord(wheel->chord, 2, 46, -1, 1));
    root.KeyDown(kM);
    EXPECT_TRUE(IsChord(wheel->chord, 2, 0, -1, 1)) << "m9 is on the minor ring: M makes the major triad";
    root.KeyDown(kS);
    EXPECT_TRUE(IsChord(wheel->chord, 2, 58, -1, 1));
    root.KeyDown(k5);
    EXPECT_TRUE(IsChord(wheel->chord, 2, 68, -1, 1));
    // Each of the eight key presses above reports exactly one change.
    EXPECT_EQ(Events().size(), 8u);

    // Without a chord the type keys make one on C.
    wheel->SetChord(Kord());
    root.KeyDown(k7);
    EXPECT_TRUE(IsChord(wheel->chord, 0, 2, -1, 1));
}

TEST_F(Wheel, UpAndDownMoveTheRootOrWithCommandThePositionAndNeedAChord)
{
    // Root 11 goes up to 0 and, two steps down, through 11 to 10. Type, bass and position are
    // carried along, unlike with the letter keys.
    Open(Kord(11, 2, 4, 2, 0, 0));
    EXPECT_TRUE(root.KeyDown(kEquals));
    EXPECT_TRUE(IsChord(wheel->chord, 0, 2, 4, 2));
    EXPECT_TRUE(root.KeyDown(kMinus));
    EXPECT_TRUE(root.KeyDown(kMinus));
    EXPECT_TRUE(IsChord(wheel->chord, 10, 2, 4, 2));
    EXPECT_TRUE(root.KeyDown(kEquals, kCommand));
    EXPECT_TRUE(root.KeyDown(kEquals, kCommand));
    EXPECT_TRUE(root.KeyDown(kEquals, kCommand));
    // Three presses from position 2 stop at 4, the highest. The press that could not move still
    // counts among the seven events below.
    EXPECT_EQ(wheel->chord.position(), 4);
    EXPECT_TRUE(root.KeyDown(78, kCommand)); // keypad minus
    EXPECT_EQ(wheel->chord.position(), 3);
    EXPECT_EQ(Events().size(), 7u);

    wheel->SetChord(Kord());
    // Without a chord there is nothing to move, and the key is reported as not taken.
    EXPECT_FALSE(root.KeyDown(kEquals));
    EXPECT_FALSE(root.KeyDown(kLeft));
    EXPECT_TRUE(Events().empty());
}

TEST_F(Wheel, EightSwapsBothAccidentalsAndAsksNotToSound)
{
    Open(Kord(6, 0, 1, 1, 1, 1));
    EXPECT_TRUE(root.KeyDown(k8));
    EXPECT_EQ(wheel->chord.sign(), -1);
    EXPECT_EQ(wheel->chord.bassSign(), -1);
    // F# over C# turns into Gb over Db, the same pitches written differently, so the event asks
    // the owner not to play the chord again.
    EXPECT_EQ(Events(), std::vector<std::string> {"changed 0"});
    EXPECT_TRUE(root.KeyDown(67)); // keypad *
    EXPECT_EQ(wheel->chord.sign(), 1);
}

TEST_F(Wheel, ArrowsWalkTheCircleWithoutAnOpenCellAndTheCellsWithOne)
{
    Open(Kord(0, 0, -1, 2, 0, 0));
    // The rows form one walk, each starting where the last one ended, so they cannot be reordered.
    // Position 2 has to survive all of it.
    const struct {
        int key;
        int root, type;
        int cell, entry;
        const char* what;
    } steps[] = {
        {kRight, 7, 0, -1, 0, "a fifth up"},
        {kLeft, 0, 0, -1, 0, "a fifth down"},
        {kDown, 0, 0, -1, 0, "no move"},
        {kUp, 0, 68, 0, 0, "cell 0"},
        {kUp, 0, 68, 0, 0, "cell 0 has no alternative"},
        {kLeft, 0, 68, 0, 0, "no cell left of 0"},
        {kRight, 0, 1, 1, 0, "cell 1"},
        {kRight, 0, 2, 2, 0, "cell 2"},
        {kUp, 0, 3, 2, 1, "its first alternative"},
        {kRight, 0, 4, 2, 2, "the next"},
        {kUp, 0, 4, 2, 2, "no move up from an alternative"},
        {kLeft, 0, 3, 2, 1, "back"},
        {kLeft, 0, 3, 2, 1, "not below the first alternative"},
        {kDown, 0, 2, 2, 0, "the main type"},
        {kDown, 0, 0, -1, 0, "the triad"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_TRUE(root.KeyDown(s.key));
        EXPECT_TRUE(IsChord(wheel->chord, s.root, s.type, -1, 2)) << Describe(wheel->chord);
        EXPECT_EQ(wheel->OpenCell(), s.cell);
        EXPECT_EQ(wheel->SelectedEntry(), s.entry);
        // A fresh press reports a change even in the rows where nothing moves; only an
        // auto-repeat, below, stays silent.
        EXPECT_EQ(Events(), std::vector<std::string> {"changed 1"});
    }
    // An auto-repeat that cannot move stays quiet.
    EXPECT_TRUE(root.Key(kKeyRepeat, kDown));
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(root.Key(kKeyRepeat, k7)) << "only arrows repeat";
}

// --- Closing --------------------------------------------------------------------------

TEST_F(Wheel, EscapeCancelsReturnAcceptsAndTheWheelIsGoneAtTheNextTick)
{
    Open(Kord(0, 0, -1, 1, 0, 0));
    EXPECT_TRUE(root.KeyDown(kEscape));
    EXPECT_EQ(Events(), std::vector<std::string> {"closed 1"});
    // Deletion waits for the tick because the wheel is still inside its own key handler when it
    // closes.
    EXPECT_TRUE(alive->IsAlive());
    root.Tick();
    EXPECT_FALSE(alive->IsAlive());
    EXPECT_EQ(host.SubpaneCount(), 0);

    NewWheel();
    Open(Kord(0, 0, -1, 1, 0, 0));
    EXPECT_TRUE(root.KeyDown(kReturn));
    // The wheel is left closing here, and TearDown gives the tick that removes it.
    EXPECT_EQ(Events(), std::vector<std::string> {"closed 0"});
}

TEST_F(Wheel, TwoEscapesAndAClickBeforeTheNextTickCloseOnceAndReachNoDeletedWheel)
{
    Open(Kord(0, 0, -1, 1, 0, 0));
    const Point outside(5, 5);
    root.KeyDown(kEscape);
    root.KeyDown(kEscape);
    root.KeyDown(kReturn);
    Click(outside);
    // The point is worked out from the wheel, which is still alive until the tick below although
    // it is closed.
    Click(OnPosition(2, 1));
    EXPECT_EQ(Events(), std::vector<std::string> {"closed 1"});
    root.Tick();
    ASSERT_FALSE(alive->IsAlive());
    // Input after the wheel is gone goes nowhere (AddressSanitizer would see a freed wheel).
    root.KeyDown(kEscape);
    // Uses the fixed point, because OnPosition would read the deleted wheel.
    Click(outside);
    root.Tick(3);
    EXPECT_TRUE(Events().empty());
}

TEST_F(Wheel, AClickOutsideAcceptsAndADoubleClickOnTheChosenChordToo)
{
    Open(Kord(7, 0, -1, 1, 0, 0));
    Click(OnPosition(1, 1)); // G, the chosen chord
    // A single click on the chord already chosen reports it again, while the double click closes
    // the wheel without another change event.
    EXPECT_EQ(Events(), std::vector<std::string> {"changed 1"});
    Click(OnPosition(1, 1), MouseButtons::Left, 2);
    EXPECT_EQ(Events(), std::vector<std::string> {"closed 0"});

    NewWheel();
    Open(Kord(7, 0, -1, 1, 0, 0));
    Click(Point(4, 330));
    EXPECT_EQ(Events(), std::vector<std::string> {"closed 0"});
}

// --- Mouse on the cells and caps ------------------------------------------------------

TEST_F(Wheel, CellsChooseChordsTypesAndAlternatives)
{
    Open(Kord(0, 0, -1, 1, 0, 0));
    Click(OnPosition(2, 0)); // B minor
    EXPECT_TRUE(IsChord(wheel->chord, 11, 36, -1, 1));
    EXPECT_EQ(wheel->Ring(), 0);
    // The middle of cell 2: cell 0 is centred on 142.5 degrees and each further cell lies 15
    // degrees on, which gives 112.5.
    Click(At(142.5 - 15 * 2, 97)); // cell 2 on the minor ring: m7
    EXPECT_TRUE(IsChord(wheel->chord, 11, 39, -1, 1));
    EXPECT_EQ(wheel->OpenCell(), 2);
    Click(At(142.5 - 15 * 2, 97)); // again: the triad
    EXPECT_TRUE(IsChord(wheel->chord, 11, 36, -1, 1));
    Click(At(142.5 - 15 * 2, 97));
    // The next lines take the second alternative's path, so the test must stop here if there are
    // fewer.
    ASSERT_EQ(wheel->AlternativeCount(), 2);
    RectF alt;
    // A sector this narrow contains the centre of its bounds, which makes that a usable point to
    // click.
    wheel->AlternativePath(1).GetBounds(&alt);
    const Point onAlt(static_cast<int>(alt.CentreX()), static_cast<int>(alt.CentreY()));
    Click(onAlt);
    EXPECT_TRUE(IsChord(wheel->chord, 11, 53, -1, 1)) << "m7(11)";
    Click(onAlt);
    EXPECT_TRUE(IsChord(wheel->chord, 11, 39, -1, 1)) << "the selected alternative again: the main type";
    EXPECT_EQ(Events().size(), 6u);

    // Without a chord the cells are taken but change nothing.
    wheel->SetChord(Kord());
    Click(At(142.5, 97));
    EXPECT_EQ(wheel->chord.kind(), Kord::kEmpty);
    EXPECT_TRUE(Events().empty());
    // A click on a cell that has nothing to change still belongs to the wheel and must not count
    // as a click outside, which would close it.
    EXPECT_FALSE(wheel->IsClosing());
}

TEST_F(Wheel, TheCentreCapsOfferPositionsAndBassesAtTheirOwnBounds)
{
    Open(Kord(2, 2, -1, 1, 0, 0));
    // Answers are item indexes from 0, so 2 picks "III" and the chord ends in position 3.
    root.menuAnswers = {2};
    // Radius 30 is within the centre disc, which ends at 40. Its upper half opens the positions
    // and its lower half, at -90, the basses.
    Click(At(90, 30));
    ASSERT_EQ(root.menus.size(), 1u);
    const auto& positions = root.menus[0];
    ASSERT_EQ(positions.items.size(), 4u);
    EXPECT_EQ(positions.items[0].Text(), "I");
    EXPECT_TRUE(positions.items[0].IsChecked());
    EXPECT_EQ(positions.items[3].Text(), "IV");
    EXPECT_EQ(positions.rect, BoundingRect(wheel->PositionSegment()));
    EXPECT_TRUE(IsChord(wheel->chord, 2, 2, -1, 3));
    EXPECT_EQ(Events(), std::vector<std::string> {"changed 1"});

    // Set on the chord directly, without an event, so that the bass menu spells its names with
    // flats.
    wheel->chord.setSign(-1); // flats
    root.menuAnswers = {7}; // id 8: pitch class 6
    Click(At(-90, 30));
    ASSERT_EQ(root.menus.size(), 2u);
    const auto& basses = root.menus[1];
    // The twelve pitch classes come after "/", which stands for no bass, so pitch class n is item
    // n + 1.
    ASSERT_EQ(basses.items.size(), 13u);
    EXPECT_EQ(basses.items[0].Text(), "/");
    EXPECT_TRUE(basses.items[0].IsChecked());
    EXPECT_EQ(basses.items[2].Text(), "/Db");
    EXPECT_EQ(basses.items[12].Text(), "/B");
    EXPECT_EQ(basses.rect, BoundingRect(wheel->BassSegment()));
    // Choosing a bass turns the seventh chord back into a triad but keeps position 3.
    EXPECT_TRUE(IsChord(wheel->chord, 2, 0, 6, 3)) << "the triad over Gb";
    EXPECT_EQ(wheel->chord.bassSign(), -1);
    EXPECT_EQ(Events(), std::vector<std::string> {"changed 1"});

    // No choice, and no chord: nothing changes and the wheel stays open.
    Click(At(-90, 30));
    // The menu did open, but no answer was left for it. Without a chord, below, it does not open
    // at all and the count stays at 3.
    EXPECT_EQ(root.menus.size(), 3u);
    wheel->SetChord(Kord());
    Click(At(90, 30));
    EXPECT_EQ(root.menus.size(), 3u);
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(wheel->IsClosing());
}

TEST(ChordWheelNames, BassNamesAndWideNames)
{
    // The second argument picks sharps with 0 and flats with 1. A missing bass is "/" in the
    // narrow form and "/bass" in the wide one, and a note past 11 gives an empty name.
    EXPECT_EQ(bassname(-1, 0), "/");
    EXPECT_EQ(bassname(6, 0), "/F#");
    EXPECT_EQ(bassname(6, 1), "/Gb");
    EXPECT_EQ(notenamew(10, 1), L"Bb");
    EXPECT_EQ(bassnamew(1, 0), L"/C#");
    EXPECT_EQ(bassnamew(-1, 0), L"/bass");
    EXPECT_EQ(notenamew(12, 0), L"");
}

TEST_F(Wheel, FretChordsAndValuesOutsideTheTablesCountAsNoChordOrShowNothing)
{
    Open(Kord(0, 0, -1, 1, 0, 0));
    Kord fret;
    // A fret chord is set but is not a regular one, so keys and cells that work from root and type
    // must leave it alone.
    fret.setFretKord(0, 1, 0, 2, 3, -1);
    wheel->SetChord(fret);
    EXPECT_FALSE(root.KeyDown(kLeft));
    EXPECT_FALSE(root.KeyDown(kEquals));
    Click(At(142.5, 97));
    Click(At(90, 30));
    EXPECT_TRUE(root.menus.empty());
    EXPECT_TRUE(Events().empty());
    root.Paint();

    // Stored chords with fields past the tables: drawn without a name, never indexed.
    const Kord odd[] = {Kord(12, 71, 40, 9, 0, 0), Kord(-3, 5, -7, -2, 1, 1), Kord(11, 70, 11, 0, -1, -1)};
    for (const Kord& k : odd) {
        wheel->SetChord(k);
        root.Paint();
        // The keys run on the same odd values as the painting, since walking the circle and
        // opening a cell also look up the root and type.
        root.KeyDown(kRight);
        root.KeyDown(kUp);
        root.KeyDown(k8);
    }
    EXPECT_FALSE(wheel->IsClosing());
    EXPECT_TRUE(root.KeyDown(kG));
    EXPECT_TRUE(IsChord(wheel->chord, 7, 0, -1, 1)) << "a letter always makes a chord";
}

// --- Rendering ------------------------------------------------------------------------

namespace {

// The limits leave room for smoothed edges, so a pixel need not be pure black or white to count.
bool IsBlack(Color c) { return c.R() < 40 && c.G() < 40 && c.B() < 40; }
bool IsWhite(Color c) { return c.R() > 235 && c.G() > 235 && c.B() > 235; }
bool IsLight(Color c) { return c.R() > 160 && c.G() > 160 && c.B() > 160; }
int CountIn(const TestImage& image, const Rect& r, bool (*test)(Color))
{
    int n = 0;
    // The right and bottom edges are not included, so a 24 by 14 rectangle tests 336 pixels.
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x)
            n += test(image.ColorAt(x, y)) ? 1 : 0;
    return n;
}

} // namespace

TEST_F(Wheel, PaintsTheChosenCellTheOpenTypeCellTheTopSectorAndTheBassCap)
{
    kvtest::GeneratedImages images;
    host.SetBackgroundColor(Color(70, 110, 150));
    knobs.Store(13, 4);
    knobs.Store(14, 0);
    Open(Kord(6, 2, 1, 2, 0, 0)); // F#7/C#, key E major (turned at once)
    // All the angles sampled below assume this rotation, so the test stops if the wheel has not
    // reached it on opening.
    ASSERT_EQ(wheel->Angle(), 120);
    const TestImage image = root.Paint();
    EXPECT_TRUE(kvtest::WriteEditorPicture(image, "chord-wheel"));

    // F# sits at position 6 on the outer ring, at 30°: black, with white text.
    const Point cell = OnPosition(6, 1);
    // Sampled near the edge of the cell, which spans 45 to 15 degrees, to stay clear of the white
    // label at its middle.
    EXPECT_TRUE(IsBlack(ColorAt(image, 42, 80)));
    EXPECT_GT(CountIn(image, Rect(cell.x - 12, cell.y - 7, 24, 14), IsLight), 4) << "the label";
    // The top sector, 45° to 135°, is white between labels and dividers; the ring grey
    // elsewhere.
    EXPECT_TRUE(IsWhite(ColorAt(image, 98, 86)));
    EXPECT_TRUE(IsWhite(ColorAt(image, 128, 86)));
    EXPECT_TRUE(IsWhite(ColorAt(image, 80, 42)));
    EXPECT_EQ(ColorAt(image, -22, 86).R(), 196);
    // The open type cell (cell 2, 120° to 105°) is black, the others grey.
    EXPECT_TRUE(IsBlack(ColorAt(image, 119, 90)));
    EXPECT_EQ(ColorAt(image, 134, 90).R(), 224);
    // The bass cap is black for a chord with a bass; the position cap grey.
    EXPECT_TRUE(IsBlack(ColorAt(image, -60, 37)));
    EXPECT_EQ(ColorAt(image, 60, 37).R(), 224);

    // Without a bass the cap is grey.
    wheel->SetChord(Kord(6, 2, -1, 2, 0, 0));
    // The first image is a snapshot, so the changed chord shows only in a new painting.
    const TestImage plain = root.Paint();
    EXPECT_EQ(ColorAt(plain, -60, 37).R(), 224);
}

TEST_F(Wheel, APictureOfTheWheelTurningToASharpKeyWithAnAlternativeChosen)
{
    kvtest::GeneratedImages images;
    host.SetBackgroundColor(Color(70, 110, 150));
    knobs.Store(13, 0);
    // Type 41 is an alternative in the cell of the minor seventh, so the pictures show the outer
    // row of cells as well.
    Open(Kord(9, 41, -1, 1, 0, 0)); // Am7(b5)
    wheel->SetKey(Kord(2, 0, -1, 1, 0, 0), true); // D major
    // Two ticks leave the wheel between its old angle and the 60 degrees of D major, so that the
    // first picture catches it on the way. Turn then completes the rotation for the second.
    root.Tick(4);
    root.Tick(4);
    EXPECT_TRUE(wheel->IsTurning());
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "chord-wheel-turning"));
    Turn();
    EXPECT_EQ(wheel->Angle(), 60);
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "chord-wheel-turned"));
}
