/*
 * Checks the column arithmetic of the harmony layout with plain numbers, then a radio item placed
 * on a test root. The item tests send presses in root coordinates and count the item's selected
 * event through a delegate that the fixture adds in SetUp and removes in TearDown. Being selected
 * by a press and showing as selected are separate: the press only fires the event, and SetSelected
 * changes the look.
 */
#include "editor/HarmonyLayout.h"
#include "editor/RadioItem.h"

#include "ui/ImageFolder.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::TestRootPane;

// A gap of 20 lies between the columns in each row, for example 279 + 90 + 20 = 389.
TEST(HarmonyColumns, TheMidiColumnsAreCentredInTheRoomLeftOfThePanel)
{
    const struct {
        int panelX, x1, width1, x2, width2;
    } cases[] = {
        {589, 279, 90, 389, 120}, // room 369: q 147, both columns clamped
        {320, 200, 40, 260, 60},  // room 100: -1 / 2 is 0
        {230, 200, 4, 224, 6},    // room 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panelX);
        const harmony::Columns col = harmony::MidiColumns(c.panelX);
        EXPECT_EQ(c.x1, col.x1);
        EXPECT_EQ(c.width1, col.width1);
        EXPECT_EQ(c.x2, col.x2);
        EXPECT_EQ(c.width2, col.width2);
    }
}

// Here the columns touch and the second ends at the given edge: 575 + 90 = 665 and 665 + 120 =
// 785.
TEST(HarmonyColumns, ThePatternColumnsEndAtTheRightEdge)
{
    const struct {
        int right, x1, width1, x2, width2;
    } cases[] = {
        {785, 575, 90, 665, 120},
        {300, 200, 40, 240, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        const harmony::Columns col = harmony::PatternColumns(c.right);
        EXPECT_EQ(c.x1, col.x1);
        EXPECT_EQ(c.width1, col.width1);
        EXPECT_EQ(c.x2, col.x2);
        EXPECT_EQ(c.width2, col.width2);
    }
}

namespace {

struct ItemOnRoot : ::testing::Test {
    kvtest::ImageFolder images;
    // The strip is 84 by 14, six square frames, and the mark is expected to be one frame wide.
    Ref<Bitmap> radio = images.Put("radio.png", 84, 14);
    TestRootPane root {Rect(0, 0, 300, 100)};
    RadioItem item;
    int fired = 0;
    BaseMemberDelegate1<ItemOnRoot, RadioItem*> onSelected;

    void SetUp() override
    {
        onSelected.mObject = this;
        onSelected.mMethod = &ItemOnRoot::Selected;
        item.selected.Add(&onSelected);
        item.Caption().setText("Octave");
        item.Create(&root, Rect(100, 40, 90, 23));
    }
    void TearDown() override
    {
        // The delegate is a member declared after the item and so destroyed before it; it has to
        // be unhooked while both exist.
        item.selected.Remove(&onSelected);
        item.Destroy();
    }
    void Selected(RadioItem* which)
    {
        EXPECT_EQ(&item, which);
        ++fired;
    }
};

} // namespace

TEST_F(ItemOnRoot, TheMarkTakesOneFrameOfItsStripAndTheCaptionTheRest)
{
    EXPECT_EQ(Rect(0, 0, 14, 14), item.Mark()->Frame());
    // The caption starts at 23 and takes the remaining 90 - 23 = 67.
    EXPECT_EQ(Rect(23, 0, 67, 23), item.Caption().Frame());
}

TEST_F(ItemOnRoot, ALeftPressAnywhereOnTheItemSelectsItAndARightPressDoesNothing)
{
    // The item lies at 100, 40, so this is 10, 20 within it, under the 14 high mark and left of
    // the caption.
    root.Press(110, 60); // below the mark: the item's empty part
    root.Release(110, 60);
    EXPECT_EQ(1, fired);
    root.Click(110, 60, MouseButtons::Right);
    EXPECT_EQ(1, fired);
    root.Click(150, 50); // the caption
    EXPECT_EQ(2, fired);
    root.Click(105, 45); // the mark
    EXPECT_EQ(3, fired);
    // The item shows nothing by itself.
    EXPECT_FALSE(item.IsSelected());
    EXPECT_FALSE(item.Mark()->isSelected());
    // Setting the state on the item has to pass it on to the mark.
    item.SetSelected(true);
    EXPECT_TRUE(item.IsSelected());
    EXPECT_TRUE(item.Mark()->isSelected());
}
