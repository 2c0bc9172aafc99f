/*
 * Checks labels, editable labels and glass panes by what they draw and how they react to clicks.
 * Drawing goes into a recording context, and the tests read the recorded calls for colour,
 * rectangle, font and order. Measuring uses the test root's fixed text size, and editing uses a
 * scripted editor in place of a real one, so the expected numbers can be worked out by hand. Glass
 * cases put an image of known size in a temporary folder and compare the pieces copied from it.
 */
#include "ui/ColorTable.h"
#include "ui/ImageFolder.h"
#include "ui/Label.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/ScriptedTextEditor.h"
#include "ui/TestRootPane.h"
#include "ui/WidgetProbes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zorvanta;
using kvtest::Blit;
using kvtest::Blits;
using kvtest::DrawCall;
using kvtest::RecordingGraphicsContext;
using kvtest::ScriptedTextEditor;
using kvtest::TestRootPane;

namespace {

// Paints the whole root and returns the calls of one kind in the order they were made, so the
// result covers the labels of the root together. The context starts with magenta, a colour no
// label here sets, which makes a fallback to it easy to recognise.
std::vector<DrawCall> Texts(TestRootPane& root, kvtest::DrawCall::Kind kind = DrawCall::kString)
{
    RecordingGraphicsContext gc;
    gc.SetTextColor(Color::Magenta); // the colour a label falls back to
    root.PaintInto(gc);
    return gc.Of(kind);
}

} // namespace

TEST(Labels, ColourFallsBackToTheContextsAndADisabledLabelUsesPaletteTwoOverItsShadow)
{
    ALabel label;
    TestRootPane root(Rect(0, 0, 200, 100));
    label.Create(&root, Rect(10, 10, 80, 20));
    label.SetText("Tempo").SetTextColor(Color::Green);
    EXPECT_EQ(Texts(root).at(0).color, Color::Green);
    EXPECT_EQ(Texts(root).at(0).flags, 4);
    label.ClearTextColor();
    EXPECT_EQ(Texts(root).at(0).color, Color::Magenta);

    label.SetTextColor(Color::Green).SetEmbossedColor(Color::White);
    label.SetEnabled(false);
    // The embossed colour is drawn first, one pixel right and down, and the text goes over it.
    // Being disabled replaces the label's own green but leaves the white shadow as it was.
    const auto texts = Texts(root);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].color, Color::White);
    EXPECT_EQ(texts[0].rect, Rect(11, 11, 80, 20));
    EXPECT_EQ(texts[1].color, colorTable.get_color(2));
    EXPECT_EQ(texts[1].rect, Rect(10, 10, 80, 20));
}

TEST(Labels, BoldAndTurnedTextPickTheirFontsAndAnEmbossedLabelMeasuresOneMoreEachWay)
{
    ALabel label;
    TestRootPane root(Rect(0, 0, 200, 100));
    label.Create(&root, Rect(10, 10, 90, 30));
    label.SetText("abc").SetTextAttributeBold(true);
    EXPECT_EQ(Texts(root).at(0).fontStyle, Font::kBold);

    label.SetTextAngle(90.0f);
    // Turned text is recorded as a string at a point and not in a rectangle, hence the other kind.
    // The label is 90 wide and starts at 10, so x is 100 - 30 = 70; its bottom edge is 10 + 30 =
    // 40.
    const auto turned = Texts(root, DrawCall::kStringAt);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_EQ(turned[0].rect.Origin(), Point(10 + 90 - 30, 40)); // a third in from the right, at the bottom
    EXPECT_EQ(turned[0].fontFace, "Helvetica-Light");
    EXPECT_DOUBLE_EQ(turned[0].fontSize, 12.0); // 9 pt

    // The test root measures with six pixels a character; "9pt" text is 12 high.
    label.SetTextAngle(0).SetTextAttributeBold(false);
    ASSERT_TRUE(label.canMeasure());
    // Three characters of six pixels give 18. The shadow set further down adds its one pixel of
    // offset both ways, giving 19 by 13.
    label.measure(0, 0);
    EXPECT_EQ(label.MeasuredWidth(), 18);
    EXPECT_EQ(label.MeasuredHeight(), 12);
    label.SetEmbossedColor(Color::White);
    label.measure(0, 0);
    EXPECT_EQ(label.MeasuredWidth(), 19);
    EXPECT_EQ(label.MeasuredHeight(), 13);

    // Without a root there is no context to measure with.
    ALabel detached;
    // The two arguments come back as the measured size, which is how a label without a context
    // still has one.
    detached.measure(7, 9);
    EXPECT_EQ(detached.MeasuredWidth(), 7);
    EXPECT_EQ(detached.MeasuredHeight(), 9);
}

TEST(Labels, PatternAndCentredLabelsDrawTheirOwnWay)
{
    APatternLabel pattern;
    ATextLabel centred;
    TestRootPane root(Rect(0, 0, 200, 100));
    pattern.Create(&root, Rect(0, 0, 100, 20));
    centred.Create(&root, Rect(0, 30, 100, 20));
    pattern.SetText("Pattern: ", "Folk 1");
    centred.SetText("Centre");
    // The two parts are joined for Text, while the second stays available by itself through
    // PatternName.
    EXPECT_EQ(pattern.Text(), "Pattern: Folk 1");
    EXPECT_EQ(pattern.PatternName(), "Folk 1");
    const auto texts = Texts(root);
    ASSERT_EQ(texts.size(), 2u);
    // Index 1 is the centred label, because it was created after the pattern label and is painted
    // after it.
    EXPECT_EQ(texts[1].text, "Centre");
    EXPECT_EQ(texts[1].flags, 5);
    EXPECT_EQ(texts[1].color, colorTable.get_color(8));
}

TEST(EditLabels, ThePressOpensAnEditorOverTheShownPartAndConfirmingKeepsTheText)
{
    Pane parent;
    EditLabel label;
    Pane other;
    TestRootPane root(Rect(0, 0, 300, 100));
    parent.Create(&root, Rect(100, 10, 60, 40));
    label.Create(&parent, Rect(20, 5, 80, 20)); // only 40 of its 80 columns show
    other.Create(&root, Rect(0, 60, 50, 20));
    label.SetText("Bank 4");

    root.Click(130, 20);
    ScriptedTextEditor* editor = ScriptedTextEditor::Open();
    ASSERT_NE(editor, nullptr);
    // The label starts at (120, 15) in the root and would reach x = 200, but its parent ends at
    // 160, so 40 by 20 is visible. The editor sits one pixel inside that: (121, 16), 38 by 18.
    EXPECT_EQ(editor->openedAt, Rect(121, 16, 38, 18));
    EXPECT_EQ(editor->openedWith, "Bank 4");
    EXPECT_TRUE(label.HasFocus());
    editor->Type("something else");
    // Return closes the editor, and the label still shows its old text: what was typed does not
    // reach it by itself.
    editor->PressReturn();
    EXPECT_FALSE(label.IsEditing());
    EXPECT_EQ(label.Text(), "Bank 4");

    // Losing the focus closes an open editor.
    root.Click(130, 20);
    ASSERT_TRUE(label.IsEditing());
    // This point lies in the other pane, so the press moves the focus away from the label.
    root.Click(10, 70);
    EXPECT_FALSE(label.IsEditing());
    EXPECT_EQ(ScriptedTextEditor::Open(), nullptr);

    // So does destroying the label.
    root.Click(130, 20);
    ASSERT_TRUE(label.IsEditing());
    // Destroyed on purpose while the editor is open. The label object itself remains, so its font
    // can still be read afterwards.
    label.Destroy();
    EXPECT_EQ(ScriptedTextEditor::Open(), nullptr);
    EXPECT_STREQ(label.GetFont()->FontFace(), "Helvetica Neue");
}

// At width 40 the first 4 columns are copied once and the 12 middle ones twice, reaching 28. The
// last piece takes columns 8 to 19, which are 8 more of the middle and the 4 of the right end, and
// fills 28 to 39 exactly.
TEST(Glass, WiderPanesRepeatTheMiddleAndEndAtTheRightEdgeAndAMissingImageFillsPaletteThree)
{
    struct Case {
        int width;
        std::vector<Blit> pieces;
    };
    // A glass image of 20 × 10: 4 columns at each end, 12 in the middle.
    const Case cases[] = {
        {20, {{{0, 0, 20, 10}, {0, 0, 20, 10}}}},
        {40, {{{0, 0, 4, 10}, {0, 0, 4, 10}}, {{4, 0, 12, 10}, {4, 0, 12, 10}}, {{4, 0, 12, 10}, {16, 0, 12, 10}},
                 {{8, 0, 12, 10}, {28, 0, 12, 10}}}},
        {15, {{{0, 0, 7, 10}, {0, 0, 7, 10}}, {{8, 0, 7, 10}, {8, 0, 7, 10}}}},
    };
    // The image folder, pane and root are made anew for a case, so no pane or recorded call
    // carries over to the next width.
    for (const Case& c : cases) {
        kvtest::ImageFolder images;
        images.Put("glass.png", 20, 10);
        GlassPane pane;
        TestRootPane root(Rect(0, 0, 100, 50));
        pane.Create(&root, Rect(0, 0, c.width, 10));
        RecordingGraphicsContext gc;
        root.PaintInto(gc);
        const auto pieces = Blits(gc);
        EXPECT_EQ(pieces, c.pieces) << c.width;
        // Stops the test here when nothing was drawn, as back() on an empty vector is undefined.
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces.back().destination.Right(), c.width);
    }
    kvtest::ImageFolder empty;
    GlassPane bare;
    GlassBackground background;
    TestRootPane root(Rect(0, 0, 100, 50));
    bare.Create(&root, Rect(5, 5, 30, 10));
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    background.Draw(gc, &bare);
    // The root's paint and the direct Draw call share one recording, and together they may leave
    // only one fill, over the pane's place in the root, and no bitmap.
    ASSERT_EQ(gc.Of(DrawCall::kFillRect).size(), 1u);
    EXPECT_EQ(gc.Of(DrawCall::kFillRect)[0].rect, Rect(5, 5, 30, 10));
    EXPECT_EQ(gc.Of(DrawCall::kFillRect)[0].color, colorTable.get_color(3));
    EXPECT_TRUE(gc.Of(DrawCall::kBitmap).empty());
}
