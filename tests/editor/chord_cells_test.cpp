/*
 * Draws chord cells and button strips on a test root pane and compares the recorded draw calls
 * with expected texts, rectangles, colours and bulb rows. A cell has its name above and its bulbs
 * below; the settings in KordParameters are read while painting, so a test may change
 * transposition, flats or colours after the cell exists. A name is recorded as two runs of texts,
 * the shadow first and then the face, and the indexes in the tests depend on that order. The bulbs
 * show a fret combination as bits, bit 0 being bulb 0.
 */
#include "editor/ChordCells.h"
#include "editor/ChordMapView.h"

#include "editor/EditorPictures.h"
#include "editor/FakeKnobs.h"
#include "ui/ColorTable.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

// The texts a pane tree drew, in order.
std::vector<std::string> Texts(const RecordingGraphicsContext& gc)
{
    std::vector<std::string> out;
    for (const DrawCall& c : gc.Of(DrawCall::kStringAt))
        out.push_back(c.text);
    return out;
}

// A cell on a root, for drawing.
struct CellOnRoot {
    explicit CellOnRoot(const Kord& chord, Rect r = Rect(0, 0, 174, 44))
    {
        cell.SetBulbChord(1, chord);
        cell.Create(&root, r);
    }
    std::vector<std::string> Drawn()
    {
        RecordingGraphicsContext gc;
        root.PaintInto(gc);
        return Texts(gc);
    }

    // Declared before the cell, which is given its address. The cell works through that pointer,
    // so a test changes on.parameters and then paints.
    KordParameters parameters;
    KordCell cell {&parameters};
    TestRootPane root {Rect(0, 0, 200, 60)};
};

} // namespace

TEST(ChordCells, KnownChordsHaveARootOrAreFretChords)
{
    Kord fret;
    fret.setFretKord(0, 1, 0, 2, 3, -1);
    // A fret chord counts as known although it has no root; a regular chord needs a root of 0 or
    // more, and -1 stands for none.
    EXPECT_TRUE(isKnownChord(fret));
    EXPECT_TRUE(isKnownChord(Kord(0, 0, -1, 1, 0, 0)));
    EXPECT_TRUE(isKnownChord(Kord(4, -1, -1, 1, 0, 0))) << "a root without a type";
    EXPECT_FALSE(isKnownChord(Kord()));
    EXPECT_FALSE(isKnownChord(Kord(-1, 0, -1, 1, 0, 0)));
}

TEST(ChordCells, NamesFollowTheTranspositionAndAnExplicitAccidentalForcesItsSpelling)
{
    // Root plus transposition gives the pitch class: 0 + 1 = 1 is C# or Db by showFlats, and 11 -
    // 11 = 0 is C. A sign of 1 or -1 stored in the chord overrules showFlats.
    const struct {
        int root, sign, transposition;
        bool showFlats;
        std::vector<std::string> texts; // root, accidental, suffix; shadow then face
    } cases[] = {
        {0, 0, 1, false, {" C", "#", " "}},
        {0, 0, 1, true, {" D", "b", " "}},
        {1, -1, 0, false, {" D", "b", " "}}, // the stored flat wins
        {1, 1, 0, true, {" C", "#", " "}}, // and the stored sharp
        {11, 0, -11, true, {" C", "", " "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.root << " " << c.sign << " " << c.transposition);
        CellOnRoot on(Kord(c.root, 0, -1, 1, c.sign, 0));
        on.parameters.transposition = c.transposition;
        on.parameters.showFlats = c.showFlats;
        const std::vector<std::string> drawn = on.Drawn();
        // A missing accidental is still drawn as an empty text, so the count stays at 2 * 3 and
        // the halves can be compared by position.
        ASSERT_EQ(drawn.size(), 6u) << "shadow and face, three texts each";
        EXPECT_EQ(std::vector<std::string>(drawn.begin(), drawn.begin() + 3), c.texts);
        EXPECT_EQ(std::vector<std::string>(drawn.begin() + 3, drawn.end()), c.texts);
    }
}

TEST(ChordCells, TheBassFollowsASlashAndItsAccidentalSitsOnTheBaseline)
{
    CellOnRoot on(Kord(1, 36, 8, 1, 1, 1));
    on.cell.SetFontSize(10);
    RecordingGraphicsContext gc;
    on.root.PaintInto(gc);
    // Holds both runs in spite of its name: indexes 0 to 4 are the shadow and 5 to 9 the face.
    const std::vector<DrawCall> face = gc.Of(DrawCall::kStringAt);
    ASSERT_EQ(face.size(), 10u);
    // The face: " C", "#" raised by big - small (12 - 10), "m", "/G", "#" on the baseline.
    const int y = face[5].rect.y;
    EXPECT_EQ(face[5].text, " C");
    EXPECT_EQ(face[6].text, "#");
    EXPECT_EQ(face[6].rect.y, y - 2);
    EXPECT_EQ(face[7].text, "m");
    EXPECT_EQ(face[8].text, "/G");
    EXPECT_EQ(face[8].fontSize, 12);
    EXPECT_EQ(face[9].text, "#");
    EXPECT_EQ(face[9].rect.y, y);
    EXPECT_EQ(face[5].fontSize, 12);
    EXPECT_EQ(face[6].fontSize, 10);
    EXPECT_EQ(face[0].rect.y, y + 1) << "the shadow one pixel lower";
    // chordName spells by its argument alone: the chord stores sharps for root and bass, yet true
    // gives Db and Ab. It also appends the position, which the painted texts above leave out.
    EXPECT_EQ(on.cell.Name().chordName(false), "C#m/G#(I)");
    EXPECT_EQ(on.cell.Name().chordName(true), "Dbm/Ab(I)");
}

TEST(ChordCells, PositionLabelsTakeTheDefaultOnlyWhenItIsAPosition)
{
    // Position 0 means that the chord has none, so the default is used if it lies in 1 to 4. A
    // negative position is labelled by its size, -2 as II, and ignores the default.
    const struct {
        int position, defaultPosition;
        const char* label;
    } cases[] = {
        {0, 3, "(III)"},
        {-2, 3, "(II)"},
        {4, 1, "(IV)"},
        {0, 0, ""},
        {0, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.defaultPosition);
        CellOnRoot on(Kord(0, 0, -1, c.position, 0, 0));
        on.parameters.showPosition = true;
        on.parameters.defaultPosition = c.defaultPosition;
        const std::vector<std::string> drawn = on.Drawn();
        // With showPosition on, a run has four texts. The label is drawn even when empty, so
        // drawn.back() is the face's label in all five cases.
        ASSERT_EQ(drawn.size(), 8u);
        EXPECT_EQ(drawn.back(), c.label);
    }
}

// Tabs come from files and states: nothing out of range reaches a name table.
TEST(ChordCells, FieldsOutOfRangeDrawNothing)
{
    // The first four chords have one bad field apiece: root 12, type 71, bass 12 and root -1. One
    // bad field suppresses the whole name, not just its own part.
    for (const Kord& k : {Kord(12, 0, -1, 1, 0, 0), Kord(0, 71, -1, 1, 0, 0), Kord(0, 0, 12, 1, 0, 0), Kord(-1, 0, -1, 1, 0, 0),
             Kord()}) {
        CellOnRoot on(k);
        EXPECT_TRUE(on.Drawn().empty());
        EXPECT_EQ(on.cell.Name().chordName(false), "");
    }
    // Type -1 is no error like those above: the root is drawn, and the suffix is empty where type
    // 0 draws a space.
    CellOnRoot typeless(Kord(2, -1, -1, 1, 0, 0));
    const std::vector<std::string> drawn = typeless.Drawn();
    EXPECT_EQ(drawn, (std::vector<std::string> {" D", "", "", " D", "", ""})) << "no suffix";
}

TEST(ChordCells, DisabledChordsAreRegularWithRootAndTypeAndANegativePosition)
{
    KordParameters p;
    KordCell cell(&p);
    cell.SetBulbChord(3, Kord(0, 0, -1, -2, 0, 0));
    EXPECT_TRUE(cell.isDisabled());
    cell.SetBulbChord(3, Kord(0, -1, -1, -2, 0, 0));
    EXPECT_FALSE(cell.isDisabled());
    cell.SetBulbChord(3, Kord(0, 0, -1, 2, 0, 0));
    EXPECT_FALSE(cell.isDisabled());
    // The key and the lit bulbs are the same bits: combination 3 lights bulbs 0 and 1.
    EXPECT_EQ(cell.BulbKey(), 3u);
    EXPECT_EQ(cell.Bulbs().Lit(), 3u);
}

TEST(ChordCells, TheBulbAreaIsThreeTenthsOfTheCellUnlessGiven)
{
    CellOnRoot on(Kord(0, 0, -1, 1, 0, 0), Rect(0, 0, 120, 38));
    // One pixel is left free around the content. Three tenths of 38 is 11 rounded down, so the
    // bulbs start at 38 - 1 - 11 = 26 and the name gets the remaining 36 - 11 = 25.
    EXPECT_EQ(on.cell.Bulbs().Frame(), Rect(1, 26, 118, 11));
    EXPECT_EQ(on.cell.Name().Frame(), Rect(1, 1, 118, 25));
    KordParameters p;
    KordCell given(&p);
    // The third argument replaces the three tenths: 13 high, starting at 44 - 1 - 13 = 30. This
    // holds without a bulb image too.
    given.SetBulbs(nullptr, 2, 13);
    given.Create(&on.root, Rect(0, 0, 174, 44));
    EXPECT_EQ(given.Bulbs().Frame(), Rect(1, 30, 172, 13));
    given.Destroy();
}

TEST(ButtonsViewStrip, ShrinksTheBulbsToTheWidthAndLightsHeldFretsInTheirColours)
{
    // Five bulbs of 13 with four gaps of 2 take 73 of the 83 pixels, which leaves 5 on either
    // side; the top is (23 - 13) / 2 = 5.
    EXPECT_EQ(BulbView::Layout(83, 23).d, 13);
    EXPECT_EQ(BulbView::Layout(83, 23).left, 5);
    EXPECT_EQ(BulbView::Layout(83, 23).top, 5);

    TestRootPane root(Rect(0, 0, 83, 23));
    ButtonsView strip;
    strip.Create(&root, Rect(0, 0, 83, 23));
    strip.SetButton(7, true);
    EXPECT_EQ(strip.Buttons(), 0x80u);
    EXPECT_EQ(strip.Bulbs().Lit(), 0u) << "only frets light bulbs";
    // Numbers outside the 32-bit mask are ignored. Shifting by 32 or -1 would be undefined, so
    // this check has to come before the shift.
    strip.SetButton(32, true);
    strip.SetButton(-1, true);
    EXPECT_EQ(strip.Buttons(), 0x80u);

    strip.SetButton(2, true);
    const kvtest::TestImage image = root.Paint();
    // Bulb 2's square is (5 + 15 * 2, 5, 13, 13): its middle is the fret's yellow.
    EXPECT_EQ(image.ColorAt(41, 11), Color(255, 255, 0));
    EXPECT_NE(image.ColorAt(11, 11), Color(0, 200, 100)) << "green is not held";
    EXPECT_TRUE(kvtest::WriteEditorPicture(image, "chord_cells_held_buttons"));
    // Button 7 is still held here, so the bulbs go dark on the fret bits alone.
    strip.SetButton(2, false);
    EXPECT_EQ(strip.Bulbs().Lit(), 0u);
    strip.Destroy();
}

TEST(ButtonsViewStrip, AStripTooSmallForBulbsDrawsNone)
{
    TestRootPane root(Rect(0, 0, 20, 6));
    ButtonsView strip;
    strip.Create(&root, Rect(0, 0, 20, 6));
    // A held fret makes sure that a bulb would be visible if one were laid out.
    strip.SetButton(0, true);
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    EXPECT_TRUE(gc.Of(DrawCall::kFillOval).empty());
    EXPECT_TRUE(gc.Of(DrawCall::kFrameOval).empty());
    strip.Destroy();
}

TEST(ChordCells, StripRowsFollowTheCellStateAndTheColourSetting)
{
    kvtest::GeneratedImages images;
    const struct {
        int position; // negative: disabled
        bool selected, showColors;
        // A disabled cell uses rows 2 and 3, selected or not. Otherwise a lit bulb i takes its own
        // row 4 + i when the cell is selected or showColors is on, and row 0 when neither holds;
        // the unlit rows are 9, 1 and 1.
        std::vector<int> rows; // bulbs 0 to 4 of combination 5 (bits 0 and 2)
    } cases[] = {
        {-1, false, true, {2, 3, 2, 3, 3}},
        {-1, true, true, {2, 3, 2, 3, 3}},
        {1, true, false, {4, 9, 6, 9, 9}},
        {1, false, true, {4, 1, 6, 1, 1}},
        {1, false, false, {0, 1, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.selected << " " << c.showColors);
        Ref<Bitmap> strip = Bitmap::Create("ct-bulbs-21x8");
        ASSERT_TRUE(strip);
        CellOnRoot on(Kord(0, 0, -1, 1, 0, 0), Rect(0, 0, 120, 33));
        // CellOnRoot has already created the cell, so it is taken down and given its image and
        // area height before it is created again.
        on.cell.Destroy();
        on.cell.SetBulbs(strip.get(), 2, 12);
        on.cell.Create(&on.root, Rect(0, 0, 120, 33));
        on.cell.SetBulbChord(5, Kord(0, 0, -1, c.position, 0, 0));
        on.cell.SetSelected(c.selected);
        on.parameters.showColors = c.showColors;
        RecordingGraphicsContext gc;
        on.root.PaintInto(gc);
        const std::vector<DrawCall> bitmaps = gc.Of(DrawCall::kBitmap);
        // Unlit bulbs are bitmaps as well, so there are five whatever the combination.
        ASSERT_EQ(bitmaps.size(), 5u);
        std::vector<int> rows;
        for (const DrawCall& b : bitmaps) {
            EXPECT_EQ(b.source.height, 8);
            rows.push_back(b.source.y / 8);
        }
        EXPECT_EQ(rows, c.rows);
        // Margin (118 - 5 * 21 - 4 * 2) / 2 = 2, the bulbs 2 above the area's foot.
        EXPECT_EQ(bitmaps[0].rect, Rect(1 + 2, 20 + 12 - 2 - 8, 21, 8));
        EXPECT_EQ(bitmaps[1].rect.x, 1 + 2 + 23);
        on.cell.Destroy();
    }
}

TEST(ChordCells, RectangleBulbsAreColouredForTheActiveCombinationEvenWithColoursOff)
{
    CellOnRoot on(Kord(0, 0, -1, 1, 0, 0), Rect(0, 0, 64, 40));
    on.cell.SetBulbChord(3, Kord(0, 0, -1, 1, 0, 0));
    // Equal to the cell's key 3, which is what makes this combination the active one; bulbs 0 and
    // 1 then get their fret colours and bulb 2 stays grey.
    on.parameters.activeButtons = 3;
    RecordingGraphicsContext gc;
    on.root.PaintInto(gc);
    std::vector<DrawCall> fills;
    // The bulb area is 12 high and a bulb 3 less; the height tells bulbs from background fills.
    for (const DrawCall& c : gc.Of(DrawCall::kFillRect))
        if (c.rect.height == 12 - 3)
            fills.push_back(c);
    ASSERT_EQ(fills.size(), 5u);
    // (62 - 12) / 5 = 10 wide at 2 + 12 i, plus the pane's x of 1.
    EXPECT_EQ(fills[0].rect, Rect(3, 28, 10, 9));
    EXPECT_EQ(fills[0].color, Color(0, 200, 100));
    EXPECT_EQ(fills[1].color, Color(224, 0, 0));
    EXPECT_EQ(fills[2].color, Color::Grey);
}

TEST(FakeKnobsDouble, AnEqualValueRaisesNoEventAndAChangeMayComeFromAnotherThread)
{
    kvtest::FakeKnobs knobs;
    struct Heard : Inner_delegate<Delegate1<int>> {
        void operator()(int knob) override { knobs.push_back(knob); }
        std::vector<int> knobs;
    } heard;
    knobs.KnobChanged().Add(&heard);
    knobs.SetPar(3, 0);
    EXPECT_TRUE(heard.knobs.empty());
    // The event has been handled by the time the call returns, so heard can be read without a
    // lock.
    knobs.SetParOnThread(3, 2);
    EXPECT_EQ(heard.knobs, std::vector<int> {3});
    EXPECT_EQ(knobs.Par(3), 2);
    // The knobs call this very object, and heard is destroyed before knobs, so it must be taken
    // off the list first.
    knobs.KnobChanged().Remove(&heard);
}
