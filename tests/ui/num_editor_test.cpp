/*
 * Checks a number editor and its two-arrow spinner: stepping, repeating, range limits, layout and
 * drawing. Clicks enter at the root and reach the spinner inside the editor, whose value steps
 * while a listener logs begin, notify and end. Repeats run on the root's timers, which a test
 * advances with Tick(), so the timing is exact without waiting. The last tests take the spinner
 * and the note editor without the fixture.
 */
#include "ui/ColorTable.h"
#include "ui/ImageFolder.h"
#include "ui/NumEditor.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"
#include "ui/WidgetProbes.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::EventLog;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

// An editor at (10, 10, 60, 20): its spinner covers (55, 12) to (68, 28) in the root,
// the upper arrow above y 20.
struct Editor : ::testing::Test {
    kvtest::ImageFolder images; // none: the spinner draws triangles
    EventLog log;
    Ref<kvtest::LoggingRangeListener> listener {new kvtest::LoggingRangeListener("l", &log)};
    NumberEditor editor;
    TestRootPane root {Rect(0, 0, 200, 100)};

    void SetUp() override
    {
        editor.Create(&root, Rect(10, 10, 60, 20));
        editor.AddListener(listener);
    }
    void Up() { root.Click(60, 14); }
    void Down() { root.Click(60, 26); }
};

} // namespace

TEST_F(Editor, TheSpinnerStepsOnceAClickAndEachStepIsOneWholeUserChange)
{
    ASSERT_EQ(editor.Spinner().Frame(), Rect(45, 2, 13, 16));
    editor.SetRange(0, 20);
    editor.SetValue(5);
    editor.SetValue(50); // clamped
    EXPECT_EQ(editor.GetValue(), 20);
    // SetValue() clamps and tells no listener; the events below come from clicks.
    EXPECT_TRUE(log.empty());
    editor.SetValue(5);
    Up();
    EXPECT_EQ(log, (EventLog {"l begin", "l notify 6", "l end"}));
    log.clear();
    Down();
    Down();
    EXPECT_EQ(editor.GetValue(), 4);
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(Editor, AReversedRangeSwapsTheArrowsAndABoundStartsNothing)
{
    editor.SetRange(10, 1);
    EXPECT_EQ(editor.Minimum(), 1);
    EXPECT_EQ(editor.Maximum(), 10);
    EXPECT_EQ(editor.GetValue(), 10);
    // The bounds are sorted, and the given order survives as the reversed flag, so the upper arrow
    // lowers: 10 to 9.
    EXPECT_TRUE(editor.Spinner().IsReversed());
    Up();
    EXPECT_EQ(editor.GetValue(), 9);

    // At the top the rising arrow (now the lower one) does nothing at all.
    editor.SetValue(10);
    log.clear();
    root.Press(60, 26);
    root.Tick(100);
    root.Release(60, 26);
    EXPECT_EQ(editor.GetValue(), 10);
    EXPECT_TRUE(log.empty());
    // A press that can't step must also start no timer, or the repeat would go on trying at the
    // bound.
    EXPECT_EQ(root.Timers().size(), 0u);
}

TEST_F(Editor, HoldingAnArrowStepsAtThePressAfter500msAndThenEvery100msUntilTheRelease)
{
    editor.SetRange(0, 99);
    root.Press(60, 14);
    EXPECT_EQ(editor.GetValue(), 1);
    // A tick stands for 10 ms, so the first repeat falls on tick 50 and the later ones 10 ticks
    // apart.
    root.Tick(49);
    EXPECT_EQ(editor.GetValue(), 1);
    root.Tick(1);
    EXPECT_EQ(editor.GetValue(), 2);
    EXPECT_TRUE(editor.Spinner().IsRepeating());
    root.Tick(9);
    EXPECT_EQ(editor.GetValue(), 2);
    root.Tick(1);
    EXPECT_EQ(editor.GetValue(), 3);
    root.Tick(30);
    EXPECT_EQ(editor.GetValue(), 6);
    root.Release(60, 14);
    root.Tick(100);
    EXPECT_EQ(editor.GetValue(), 6);
    EXPECT_EQ(root.Timers().size(), 0u);

    // The repeat stops at the bound, and when the pointer leaves the spinner.
    editor.SetValue(97);
    root.Press(60, 14);
    root.Tick(100);
    // The press gives 98 and tick 50 gives 99; the bound then stops the rest.
    EXPECT_EQ(editor.GetValue(), 99);
    root.Release(60, 14);
    editor.SetValue(50);
    root.Press(60, 14);
    root.Tick(60);
    EXPECT_EQ(editor.GetValue(), 53);
    root.DragTo(150, 80);
    root.Tick(100);
    EXPECT_EQ(editor.GetValue(), 53);
    root.Release(150, 80);

    // A spinner destroyed while held never steps again.
    root.Press(60, 14);
    // Destroying must remove the timer too, since a later tick would otherwise reach a destroyed
    // spinner.
    editor.Destroy();
    root.Tick(100);
    EXPECT_EQ(root.Timers().size(), 0u);
}

TEST_F(Editor, TheSpinnerShowsOnlyForARangeUnlessViewOnlyAndTheTextAreaGivesWayToIt)
{
    EXPECT_TRUE(editor.Spinner().IsVisible());
    EXPECT_EQ(editor.TextArea(), Rect(2, 2, 43, 16));
    editor.SetRange(3, 3);
    EXPECT_FALSE(editor.Spinner().IsVisible());
    EXPECT_EQ(editor.TextArea(), Rect(2, 2, 56, 16));
    editor.SetViewOnly(false);
    // SetViewOnly(false) shows the spinner even for the range 3 to 3; SetVisible(true) applies the
    // range rule again and hides it.
    EXPECT_TRUE(editor.Spinner().IsVisible());
    editor.SetVisible(true);
    EXPECT_FALSE(editor.Spinner().IsVisible());
    editor.SetRange(0, 9);
    editor.SetViewOnly(true);
    EXPECT_FALSE(editor.Spinner().IsVisible());

    NumEditor viewOnly(true);
    viewOnly.Create(&root, Rect(0, 50, 60, 20));
    EXPECT_FALSE(viewOnly.Spinner().IsVisible());
    // The fixture's root outlives this local, so the editor has to be detached before it goes out
    // of scope.
    viewOnly.Destroy();
}

TEST_F(Editor, TheValueIsDrawnRightAlignedWithItsUnitsOverAShadowAndTheTrianglesShowWhichWayItCanGo)
{
    editor.SetRange(0, 10);
    editor.SetUnits("ms");
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    const auto texts = gc.Of(DrawCall::kString);
    // The shadow comes first, one pixel right of and below the text, so the text is drawn over it:
    // the text area starts at (12, 12) in the root.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "0 ms");
    EXPECT_EQ(texts[0].color, colorTable.get_color(14));
    EXPECT_EQ(texts[0].rect, Rect(13, 13, 43, 16));
    EXPECT_EQ(texts[1].flags, 6);
    EXPECT_EQ(texts[1].color, colorTable.get_color(1));
    // No glass image: the glass fills palette colour 3.
    EXPECT_EQ(gc.Of(DrawCall::kFillRect).at(0).color, colorTable.get_color(3));
    // At the minimum only the up arrow is live; w = 13, h = 16, the spinner at (55, 12).
    const auto fills = gc.Of(DrawCall::kFillPolygon);
    // The triangles mirror each other about y 20, the spinner's middle, with bases 2 and tips 5
    // away from it. Colour 1 marks the arrow that can step, colour 2 the one that can't.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].points, (std::vector<Point> {{61, 18}, {64, 15}, {67, 18}}));
    EXPECT_EQ(fills[0].color, colorTable.get_color(1));
    EXPECT_EQ(fills[1].points, (std::vector<Point> {{61, 22}, {64, 25}, {67, 22}}));
    EXPECT_EQ(fills[1].color, colorTable.get_color(2));
    EXPECT_EQ(gc.Of(DrawCall::kPolygon).size(), 2u);
}

TEST(Spinner, TheArrowsImageIsCutInFourFramesPlacedAtTheTopAndTheBottom)
{
    kvtest::ImageFolder images;
    Ref<Bitmap> arrows = images.Put("up-down-arrows.png", 18, 12);
    ScrollButton spinner;
    TestRootPane root(Rect(0, 0, 100, 100));
    spinner.Create(&root, Rect(0, 0, 13, 30));
    spinner.SetRange(0, 5);
    spinner.SetPosition(5);
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    // The upper half of the image holds the up arrow and the lower half the down arrow. At the
    // maximum, up can't step and comes from the right column, while down comes from the left.
    EXPECT_EQ(kvtest::Blits(gc), (std::vector<kvtest::Blit> {{{9, 0, 9, 6}, {3, 3, 9, 6}}, {{0, 6, 9, 6}, {3, 21, 9, 6}}}));
}

TEST(NoteNames, NamesCarryTheSharpAndTheOctaveFromMinusTwoAndOutOfRangeValuesAreClamped)
{
    // 61 / 12 is 5, rest 1: the second name, C#, and octave 5 - 2 = 3. The clamp makes -5 into 0
    // and 200 into 127.
    const std::pair<int, const char*> cases[] = {{0, "C-2"}, {11, "B-2"}, {12, "C-1"}, {23, "B-1"}, {24, "C0"},
        {60, "C3"}, {61, "C#3"}, {69, "A3"}, {70, "A#3"}, {127, "G8"}, {-5, "C-2"}, {200, "G8"}};
    for (const auto& [value, name] : cases)
        EXPECT_EQ(NoteName(value), name) << value;

    kvtest::ImageFolder images;
    NoteNumEditor editor;
    TestRootPane root(Rect(0, 0, 100, 100));
    editor.Create(&root, Rect(0, 0, 60, 20));
    editor.SetRange(0, 127);
    editor.SetValue(61);
    EXPECT_EQ(editor.GetTextValue(), "C#3");
    editor.SetEnabled(false);
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    const auto texts = gc.Of(DrawCall::kString);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "C#3");
    EXPECT_EQ(texts[1].color, colorTable.get_color(1)); // also while disabled
}
