/*
 * Checks how the controls made by ModePanel's factories draw, size themselves and react to input.
 * A typical test puts bitmaps of known size in an ImageFolder, places a control on a TestRootPane,
 * paints the root into a recording context and compares the recorded blits or strings with exact
 * rectangles and colours. Where a test has both, the ImageFolder is declared before the controls,
 * so it is there when the factories run and is destroyed after them. The root likewise precedes
 * the controls placed on it, because they must be taken down while their parent still exists.
 */
#include "editor/ModePanel.h"

#include "ui/ColorTable.h"
#include "ui/ImageFolder.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"
#include "ui/WidgetProbes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Zorvanta;
using kvtest::Blit;
using kvtest::Blits;
using kvtest::DrawCall;
using kvtest::ImageFolder;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

// A widget made by a factory, created on the root and destroyed before it is deleted.
template<class W> struct Placed {
    std::unique_ptr<W> widget;
    // Takes ownership of the raw pointer a factory returns. The rectangle is in the root's
    // coordinates.
    Placed(W* w, Pane& root, const Rect& r)
        : widget(w)
    {
        widget->Create(&root, r);
    }
    // The body of a destructor runs before the members are destroyed, so the widget is still alive
    // here. The unique_ptr member also rules out copies, which keeps this to one Destroy() per
    // widget.
    ~Placed() { widget->Destroy(); }
    W* operator->() const { return widget.get(); }
};

// A new context for each call limits the result to a single paint, so the calls made before and
// after a state change can be compared directly.
std::vector<Blit> Painted(TestRootPane& root, Bitmap* image)
{
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    return Blits(gc, image);
}

// Keeps the strings in drawing order, which callers depend on: the embossed copy comes first and
// the caption itself last.
std::vector<DrawCall> Texts(TestRootPane& root)
{
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    return gc.Of(DrawCall::kString);
}

} // namespace

TEST(ModePanelMarks, EachStateDrawsItsFrameOfTheStripCentredInThePane)
{
    ImageFolder images;
    Ref<Bitmap> check = images.Put("check.png", 70, 14);
    Ref<Bitmap> radio = images.Put("radio.png", 84, 14);
    TestRootPane root(Rect(0, 0, 200, 100));
    Placed<ModePanel::CheckMark> checkMark(ModePanel::CreateCheckButton(), root, Rect(10, 10, 20, 23));
    Placed<ModePanel::RadioMark> radioMark(ModePanel::CreateRadioButton(), root, Rect(60, 10, 20, 23));

    // The check strip has 70 / 14 = 5 frames, and pressed gives frame 2 whether selected or not.
    // The radio strip has 84 / 14 = 6: 0 for normal, 1 for pressed or 2 for disabled, plus 3 when
    // selected. Disabled and selected is therefore 2 + 3 = 5.
    const struct {
        bool enabled, pressed, selected;
        int checkFrame, radioFrame;
    } cases[] = {
        {true, false, false, 0, 0},
        {true, false, true, 1, 3},
        {true, true, false, 2, 1},
        {true, true, true, 2, 4},
        {false, false, false, 3, 2},
        {false, false, true, 4, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "enabled " << c.enabled << " pressed " << c.pressed << " selected " << c.selected);
        // Each row sets both flags again on both marks, so no row depends on what the one before
        // it left behind.
        checkMark->SetEnabled(c.enabled);
        radioMark->SetEnabled(c.enabled);
        checkMark->setSelected(c.selected);
        radioMark->setSelected(c.selected);
        if (c.pressed)
            root.Press(20, 20);
        // With the 14 × 14 frame in the 20 × 23 pane at (10, 10), x is 10 + (20 - 14) / 2 = 13 and
        // y is 10 + 9 / 2 = 14.
        EXPECT_EQ(checkMark->get_state(), c.checkFrame);
        // Frames are 14 wide; the 14 × 14 frame sits centred in 20 × 23, rounded down.
        EXPECT_EQ(Painted(root, check.get()),
            (std::vector<Blit> {{Rect(14 * c.checkFrame, 0, 14, 14), Rect(13, 14, 14, 14)}}));
        // The press at (20, 20) lands on the check mark only. It has to end before the radio mark
        // at x 60..79 can be pressed and painted in its own pressed state.
        if (c.pressed) {
            root.Release(20, 20);
            root.Press(70, 20);
        }
        EXPECT_EQ(radioMark->get_state(), c.radioFrame);
        EXPECT_EQ(Painted(root, radio.get()),
            (std::vector<Blit> {{Rect(14 * c.radioFrame, 0, 14, 14), Rect(63, 14, 14, 14)}}));
        if (c.pressed)
            root.Release(70, 20);
    }
}

TEST(ModePanelMarks, AClickLeavesTheStateToTheOwner)
{
    ImageFolder images;
    images.Put("check.png", 70, 14);
    TestRootPane root(Rect(0, 0, 100, 50));
    Placed<ModePanel::CheckMark> mark(ModePanel::CreateCheckButton(), root, Rect(0, 0, 20, 23));
    int commands = 0;
    // Counts commands through a pointer to the test's own variable. Equality is by identity, so
    // removing the listener can match this object and no other.
    struct Count : Object_<Delegate1<Pane*>> {
        int* n;
        explicit Count(int* c)
            : n(c)
        {
        }
        bool equals_to(const AbstractDelegate& other) const override { return this == &other; }
        void operator()(Pane*) override { ++*n; }
    };
    Ref<Count> count(new Count(&commands));
    mark->AddCommandListener(count.get());
    root.Click(10, 10);
    EXPECT_EQ(commands, 1);
    // The command went out, yet the mark stayed unselected: whoever listens has to call
    // setSelected.
    EXPECT_FALSE(mark->isSelected());
    // Locals are destroyed in reverse order, so the counter and the listener go before the mark.
    // Detaching here leaves the mark no listener that points to a dead counter.
    mark->RemoveCommandListener(count.get());
}

TEST(ModePanelMarks, WithoutTheirImagesMarksAndTabsDrawAsPlainButtons)
{
    ImageFolder images; // empty: no strip, no tab faces
    TestRootPane root(Rect(0, 0, 300, 100));
    Placed<ModePanel::CheckMark> check(ModePanel::CreateCheckButton(), root, Rect(0, 0, 20, 23));
    Placed<ModePanel::RadioMark> radio(ModePanel::CreateRadioButton(), root, Rect(30, 0, 20, 23));
    Placed<ModePanel::TabButton> tab(ModePanel::CreateTabButton("Song"), root, Rect(100, 0, 130, 30));
    EXPECT_EQ(check->image(), nullptr);
    EXPECT_EQ(radio->image(), nullptr);
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    EXPECT_TRUE(gc.Of(DrawCall::kBitmap).empty());
    std::vector<std::string> captions;
    for (const DrawCall& c : gc.Of(DrawCall::kString))
        captions.push_back(c.text);
    // The exact list also shows that the two marks draw no text; both strings come from the tab.
    EXPECT_EQ(captions, (std::vector<std::string> {"Song", "Song"})) << "embossed, then the caption";
    // With no image to measure, the tab keeps the frame it was given.
    tab->SizeToContent();
    EXPECT_EQ(tab->Frame(), Rect(100, 0, 130, 30));
}

TEST(ModePanelDrawing, BitmapsAreCentredInTheAreaSizeWithoutItsOriginAndRoundedTowardZero)
{
    ImageFolder images;
    Ref<Bitmap> strip = images.Put("strip.png", 40, 6);
    // The position is half of the area size minus the source size. The first row gives (30 - 10) /
    // 2 = 10 and (20 - 6) / 2 = 7, with the origin (5, 7) left out. In the last row the source is
    // larger than the area: (8 - 11) / 2 is -1.5, which becomes -1, where rounding down would give
    // -2.
    const struct {
        Rect area, source;
        Point at;
    } cases[] = {
        {Rect(5, 7, 30, 20), Rect(10, 0, 10, 6), Point(10, 7)},
        {Rect(100, 100, 31, 9), Rect(0, 0, 10, 6), Point(10, 1)},
        {Rect(0, 0, 8, 4), Rect(0, 0, 11, 6), Point(-1, -1)},
    };
    for (const auto& c : cases) {
        RecordingGraphicsContext gc;
        ModePanel::draw_bitmap_centered(gc, c.area, strip.get(), c.source);
        EXPECT_EQ(Blits(gc), (std::vector<Blit> {{c.source, Rect(c.at, c.source.GetSize())}}));
    }
    RecordingGraphicsContext none;
    // A null bitmap is accepted and leaves the context without a single call.
    ModePanel::draw_bitmap_centered(none, Rect(0, 0, 10, 10), nullptr, Rect(0, 0, 4, 4));
    EXPECT_TRUE(none.calls.empty());
}

TEST(ModePanelTabs, TheSelectedTabShowsTheLeftHalfOfItsImageAndTheOthersTheRight)
{
    ImageFolder images;
    Ref<Bitmap> tabs = images.Put("mode-tabs.png", 260, 30);
    TestRootPane root(Rect(0, 0, 400, 100));
    // The tab is as large as half the image, 260 / 2 = 130 by 30, so the blit covers its frame
    // exactly. A new tab is unselected and takes its source from x = 130.
    Placed<ModePanel::TabButton> tab(ModePanel::CreateTabButton("MIDI"), root, Rect(40, 20, 130, 30));
    EXPECT_EQ(
        Painted(root, tabs.get()), (std::vector<Blit> {{Rect(130, 0, 130, 30), Rect(40, 20, 130, 30)}}));
    tab->setSelected(true);
    EXPECT_EQ(Painted(root, tabs.get()), (std::vector<Blit> {{Rect(0, 0, 130, 30), Rect(40, 20, 130, 30)}}));
    const std::vector<DrawCall> captions = Texts(root);
    ASSERT_FALSE(captions.empty());
    // The last string is the caption, drawn over its embossed copy.
    EXPECT_EQ(captions.back().text, "MIDI");
    EXPECT_EQ(captions.back().fontStyle, Font::kBold);
    EXPECT_FALSE(tab->buttonFlags() & Button::kPushButton);
}

TEST(ModePanelTabs, SizeToContentTakesHalfTheImageAroundTheTabsCentre)
{
    ImageFolder images;
    images.Put("mode-tabs.png", 260, 30);
    TestRootPane root(Rect(0, 0, 400, 100));
    Placed<ModePanel::TabButton> tab(ModePanel::CreateTabButton("MIDI"), root, Rect(200, 10, 150, 40));
    tab->SizeToContent();
    // The old frame's centre is (200 + 75, 10 + 20) = (275, 30). Half the image is 130 × 30, so
    // the new corner is (275 - 65, 30 - 15) = (210, 15).
    EXPECT_EQ(tab->Frame(), Rect(210, 15, 130, 30));
}

TEST(ModePanelButtons, ASelectedButtonFillsItsInsetRectangleWithPalette7AndOtherwisePalette3)
{
    ImageFolder images;
    TestRootPane root(Rect(0, 0, 120, 60));
    Placed<ModePanel::TheButton> button(ModePanel::CreateButton("Latch"), root, Rect(10, 10, 53, 27));
    button->setSelected(true);
    // Reads real pixels instead of recorded calls, since the extent of the fill is what matters
    // here.
    kvtest::TestImage shot = root.Paint();
    const Color selected = colorTable.get_color(7);
    EXPECT_EQ(shot.ColorAt(12, 12), selected) << "the inset rectangle's corner";
    // The inset rectangle ends 2 pixels before the button's edge, and its last pixel lies one
    // further in, hence the 3: (60, 34).
    EXPECT_EQ(shot.ColorAt(10 + 53 - 3, 10 + 27 - 3), selected) << "its opposite corner";
    EXPECT_NE(shot.ColorAt(11, 11), selected) << "the 2-pixel border is not filled";
    button->setSelected(false);
    shot = root.Paint();
    EXPECT_EQ(shot.ColorAt(12, 12), colorTable.get_color(3));
}

TEST(ModePanelButtons, AnImageNameGivesAnIconWhenItLoadsAndABoldCaptionWhenItDoesNot)
{
    ImageFolder images;
    Ref<Bitmap> play = images.Put("song-play.png", 20, 96);
    TestRootPane root(Rect(0, 0, 300, 60));

    // The four flags are tested as one group: a button with a caption has all of them, a button
    // with an icon none.
    const uint32_t kTextStyle
        = Button::kBold | Button::kBoldWhileHilited | Button::kHiliteColorSet | Button::kEmbossed;
    // Only song-play.png is in the folder. The name of an image that does not load becomes the
    // caption, just like ordinary text, and a null name gives an empty caption that still has the
    // text style.
    const struct {
        const char* text;
        bool icon;
        const char* caption;
    } cases[] = {
        {"song-play.png", true, ""},
        {"song-stop.png", false, "song-stop.png"},
        {"Latch", false, "Latch"},
        {nullptr, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // The second argument must not show up anywhere; the caption check below would catch it.
        Placed<ModePanel::TheButton> button(
            ModePanel::CreateButton(c.text, "ignored"), root, Rect(0, 0, 33, 27));
        EXPECT_STREQ(button->text().c_str(), c.caption);
        EXPECT_EQ(button->buttonFlags() & kTextStyle, c.icon ? 0u : kTextStyle);
        // An icon strip's first frame (20 × 16) sits centred, rounded up.
        EXPECT_EQ(Painted(root, play.get()),
            c.icon ? (std::vector<Blit> {{Rect(0, 0, 20, 16), Rect(7, 6, 20, 16)}}) : std::vector<Blit> {});
    }
}

TEST(ModePanelLabels, TheVerticalCentreCodeOneBecomesFlagFour)
{
    const struct {
        unsigned h, v;
        // The flags are h | v, after bit 1 of v has been replaced by 4. So v = 9, which is 8 + 1,
        // becomes 8 + 4 = 12, while a 1 in h stays: {1, 1} gives 1 + 4 = 5.
        int flags;
    } cases[] = {{1, 1, 5}, {2, 4, 6}, {0, 4, 4}, {5, 4, 5}, {1, 0, 1}, {0, 1, 4}, {2, 8, 10}, {0, 9, 12}};
    for (const auto& c : cases) {
        std::unique_ptr<ALabel> label(ModePanel::CreateLabel("Velo:", c.h, c.v));
        EXPECT_EQ(label->TextAlignment(), c.flags) << c.h << ", " << c.v;
        std::unique_ptr<APatternLabel> pattern(ModePanel::CreatePatternLabel("Pattern: ", c.h, c.v));
        EXPECT_EQ(pattern->TextAlignment(), c.flags) << c.h << ", " << c.v;
        EXPECT_STREQ(pattern->Text().c_str(), "Pattern: ");
    }
}

TEST(ModePanelLabels, LabelTextIsPalette1EmbossedInPalette14)
{
    TestRootPane root(Rect(0, 0, 200, 50));
    Placed<ALabel> label(ModePanel::CreateLabel("Chord", 0, 4), root, Rect(0, 0, 100, 23));
    const std::vector<DrawCall> texts = Texts(root);
    // Exactly two strings are expected, the embossed copy in palette 14 first, so that the text in
    // palette 1 ends up on top.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].color, colorTable.get_color(14));
    EXPECT_EQ(texts[1].color, colorTable.get_color(1));
    EXPECT_EQ(texts[1].text, "Chord");
}

TEST(ModePanelCombos, TheStyledComboCentresItsTextAndShowsTheArrowHalfForItsState)
{
    ImageFolder images;
    images.Put("combo-triangle.png", 18, 8); // the combo asks for "combo-triangle", a cache entry of its own
    TestRootPane root(Rect(0, 0, 200, 50));
    Placed<Combo> combo(ModePanel::CreateComboBox(), root, Rect(0, 0, 100, 23));
    combo->AddStrings("Half-tempo", "Tempo 1:1", nullptr);
    // Selections count from 0, so 1 picks "Tempo 1:1".
    combo->SetSelection(1);
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    const std::vector<Blit> blits = Blits(gc);
    ASSERT_EQ(blits.size(), 1u);
    // The image is 18 wide and holds two arrows of 9 × 8; an enabled combo shows the left one.
    EXPECT_EQ(blits[0].source, Rect(0, 0, 9, 8));
    const std::vector<DrawCall> texts = gc.Of(DrawCall::kString);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, "Tempo 1:1");
    EXPECT_EQ(texts.back().flags & 0xF, 5);
    EXPECT_EQ(texts.back().color, colorTable.get_color(1));
    EXPECT_TRUE(combo->HasBackgroundColor());
    EXPECT_EQ(combo->BackgroundColor(), colorTable.get_color(3));

    combo->SetEnabled(false);
    // Disabling moves the source to the right half and must leave the destination where it was.
    // The test has no pointer to the combo's own cache entry, so it passes null in place of an
    // image.
    EXPECT_EQ(Painted(root, nullptr), (std::vector<Blit> {{Rect(9, 0, 9, 8), blits[0].destination}}));
    // Null is passed through, so the styling can be applied to a combo that was not created.
    EXPECT_EQ(ModePanel::InitStyleComboBox(nullptr), nullptr);
}

TEST(ModePanelNumberBoxes, NumberBoxesSitOnPalette3)
{
    // The background is readable straight from the object, so no pane is needed.
    std::unique_ptr<NumberEditor> box(ModePanel::CreateNumberBox());
    EXPECT_TRUE(box->HasBackgroundColor());
    EXPECT_EQ(box->BackgroundColor(), colorTable.get_color(3));
}
