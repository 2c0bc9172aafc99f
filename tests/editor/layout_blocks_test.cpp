/*
 * Drives the editor's tab strip, page controller, macro-mode buttons and table-built panels on a
 * test root pane, and checks their frames, selection, visibility and drawing. Input enters through
 * the root as clicks, presses and releases in its coordinates. Results are read back from the
 * panes or from a recording graphics context that keeps the draw calls. Where a test compares
 * bitmaps, it puts the images in a test folder before building the panes, so a recorded bitmap can
 * be matched by pointer. Panes live under a root declared before them and are destroyed while it
 * still exists.
 */
#include "editor/ControlPanel.h"
#include "editor/MacromodeButtons.h"
#include "editor/TabSwitch.h"

#include "editor/EditorPictures.h"

#include "ui/ColorTable.h"
#include "ui/ImageFolder.h"
#include "ui/Label.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/Slider.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::ImageFolder;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

// The root receives the click and has to find the pane under it, so the point is given in world
// coordinates. Neighbouring tabs share a few pixels at their edges; the centre keeps a click out
// of that shared band.
void ClickOn(TestRootPane& root, Pane& pane)
{
    const Point c = pane.BoundsInWorld().Center();
    root.Click(c.x, c.y);
}

} // namespace

TEST(TabSwitch, ThreeTabsIn250PixelsOverlapTheirNeighbours)
{
    TestRootPane root {Rect(0, 0, 300, 40)};
    TabSwitch strip;
    // Index 99 lies past the end at each of the three inserts. The count of 3 below shows that
    // such an index is accepted.
    for (const char* name : {"OUTPUT", "TUNE", "SETUP"})
        strip.InsertTab(name, nullptr, 99);
    strip.Create(&root, Rect(10, 0, 250, 20));
    ASSERT_EQ(strip.TabCount(), 3);
    // The frames fit this sum: 250 less one pixel per tab leaves 247 = 3 * 82 + 1, so w is 82 and
    // r is 1. Tab k starts at k * w + min(k, r) - 1 and is w + 3 wide, one more for the first r
    // tabs. Tab 0 therefore ends at 85, three pixels past the start of tab 1 at 82.
    EXPECT_EQ(strip.TabAt(0)->Frame(), Rect(-1, 0, 86, 20));
    EXPECT_EQ(strip.TabAt(1)->Frame(), Rect(82, 0, 85, 20));
    EXPECT_EQ(strip.TabAt(2)->Frame(), Rect(164, 0, 85, 20));

    // A tab added to a strip on screen is placed at once.
    strip.InsertTab("MIXER", nullptr, 0);
    EXPECT_EQ(strip.TabAt(0)->text(), "MIXER");
    // With four tabs the same sum is 250 - 4 = 246 = 4 * 61 + 2. Tab 3 comes after the two that
    // take the spare pixels, so it is 64 wide and starts at 184.
    EXPECT_EQ(strip.TabAt(3)->Frame(), Rect(3 * 61 + 2 - 1, 0, 64, 20)) << "w 61, r 2";
    strip.Destroy();
}

// The two classes count differently. The strip's Selected() is one-based and 0 means no tab, while
// the controller's index 0 is its first page. The strip may end with no page shown; the controller
// may not.
TEST(TabSwitch, ASecondClickHidesTheStripsPageButAPageControllerKeepsItsPage)
{
    TestRootPane root {Rect(0, 0, 400, 200)};
    Pane pageA, pageB;
    pageA.Create(&root, Rect(0, 40, 100, 100));
    pageB.Create(&root, Rect(0, 40, 100, 100));
    TabSwitch strip;
    strip.InsertTab("A", &pageA, 0);
    strip.InsertTab("B", &pageB, 1);
    strip.Create(&root, Rect(0, 0, 200, 20));
    strip.Select(0);

    // TabAt() counts from 0 and Selected() from 1, so a click on TabAt(1) gives 2.
    ClickOn(root, *strip.TabAt(1));
    EXPECT_EQ(strip.Selected(), 2);
    EXPECT_TRUE(pageB.IsVisible());
    EXPECT_FALSE(pageA.IsVisible());
    EXPECT_TRUE(strip.TabAt(1)->isSelected());
    ClickOn(root, *strip.TabAt(1));
    EXPECT_EQ(strip.Selected(), 0);
    EXPECT_FALSE(pageB.IsVisible());
    EXPECT_FALSE(strip.TabAt(1)->isSelected());
    strip.OnClick(&pageA);
    EXPECT_EQ(strip.Selected(), 0) << "a foreign pane selects none";
    // An index beyond the two tabs ends as no selection; it is not clamped to the last tab.
    strip.Select(7);
    EXPECT_EQ(strip.Selected(), 0);

    // The controller over two plain toggles: always one page.
    ToggleButton t1, t2;
    t1.Create(&root, Rect(250, 0, 40, 20));
    t2.Create(&root, Rect(300, 0, 40, 20));
    TabPageController pages;
    // The answers 1 and 2 are positions counted from 1. An index past the end, 5, and a negative
    // one, -1, both append.
    EXPECT_EQ(pages.InsertTab(&t1, &pageA, 5), 1);
    EXPECT_EQ(pages.InsertTab(&t2, &pageB, -1), 2);
    pages.Select(1);
    // Two clicks on the same toggle are the point here: on the strip the second one hid the page,
    // while the controller must leave t2 selected and pageB visible.
    ClickOn(root, t2);
    ClickOn(root, t2);
    EXPECT_EQ(pages.SelectedPage(), &pageB);
    EXPECT_TRUE(t2.isSelected());
    EXPECT_TRUE(pageB.IsVisible());
    EXPECT_FALSE(pageA.IsVisible());
    pages.OnClick(&pageA);
    EXPECT_EQ(pages.SelectedPage(), &pageA) << "a foreign button selects the first page";
    // Index 9 ends on 0 with t1 selected, so here 0 is a real page and does not mean none.
    pages.Select(9);
    EXPECT_EQ(pages.Selected(), 0);
    EXPECT_TRUE(t1.isSelected());
    strip.Destroy();
    t1.Destroy();
    t2.Destroy();
    pageA.Destroy();
    pageB.Destroy();
}

TEST(TabSwitch, TabsFillTheirFaceInsetByOnePixelInThePaletteOfTheirState)
{
    TestRootPane root {Rect(0, 0, 300, 40)};
    TabSwitch strip;
    strip.InsertTab("A", nullptr, 0);
    strip.InsertTab("B", nullptr, 1);
    strip.Create(&root, Rect(0, 0, 200, 20));
    // Select() is one-based, so this selects tab A. A must then show palette entry 7, and the
    // unselected B entry 3.
    strip.Select(1);
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    const auto fills = gc.Of(DrawCall::kFillRect);
    const Rect a = strip.TabAt(0)->BoundsInWorld();
    const Rect b = strip.TabAt(1)->BoundsInWorld();
    // The colour checks run only for a fill with the expected rectangle. Without these flags the
    // test would pass when no such fill was drawn at all.
    bool sawA = false, sawB = false;
    for (const DrawCall& c : fills) {
        // One pixel is left free on each side, so a face of 86 by 20 would be filled by 84 by 18.
        if (c.rect == Rect(a.x + 1, a.y + 1, a.width - 2, a.height - 2)) {
            sawA = true;
            EXPECT_EQ(c.color, colorTable.get_color(7));
        }
        if (c.rect == Rect(b.x + 1, b.y + 1, b.width - 2, b.height - 2)) {
            sawB = true;
            EXPECT_EQ(c.color, colorTable.get_color(3));
        }
    }
    EXPECT_TRUE(sawA && sawB);
    strip.Destroy();
}

// A group of six buttons over four image strips, one strip for each button state. The fixture
// records the selection notices in `fired` and the veto questions in `asked`; `allow` is the
// answer the veto handler gives.
struct MacroModes : ::testing::Test {
    ImageFolder images;
    TestRootPane root {Rect(0, 0, 800, 60)};
    std::unique_ptr<MacromodeButtonGroup> group;
    std::vector<int> fired;
    std::vector<std::pair<int, int>> asked;
    bool allow = true;
    Ref<Bitmap> strips[4];

    void SetUp() override
    {
        // The order is the state index the tests use: 0 off, 1 on, 2 off and pushed, 3 on and
        // pushed. The strips are put in the folder before the group exists, so they are there
        // whenever it loads them.
        const char* names[] = {"mm-off.png", "mm-on.png", "mm-off-pushed.png", "mm-on-pushed.png"};
        for (int s = 0; s < 4; ++s)
            strips[s] = images.Put(names[s], 786, 34);
        group = std::make_unique<MacromodeButtonGroup>(6, "mm");
        group->Create(&root, Rect(7, 3, 786, 34));
        group->mSelectionChanged.Add(MemberDelegate(this, &MacroModes::OnSelection).get());
    }
    void TearDown() override { group->Destroy(); }
    void OnSelection(int i) { fired.push_back(i); }
    // Returning true lets the change from `from` to `to` go ahead; false stops it.
    bool OnVeto(int from, int to)
    {
        asked.emplace_back(from, to);
        return allow;
    }
};

TEST_F(MacroModes, SixButtonsOf131PixelsTheLastOf132EachDrawingItsSliceOfItsStateStrip)
{
    ASSERT_EQ(group->ButtonCount(), 6);
    for (int k = 0; k < 6; ++k) {
        // Six times 131 is 786, the full strip width. The last button is 132 wide and so ends at
        // 787, one pixel beyond it.
        EXPECT_EQ(group->ButtonAt(k)->Frame(), Rect(131 * k, 0, k == 5 ? 132 : 131, 34));
        EXPECT_EQ(group->ButtonAt(k)->StripOffset(), 131 * k);
    }
    group->SetSelection(2);
    // The button is held down during the paint, so the pushed state shows while the selection is
    // still 2. The y of 20 lies inside the group, which spans 3 to 37.
    root.Press(group->ButtonAt(4)->BoundsInWorld().Center().x, 20);
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    const auto bitmaps = gc.Of(DrawCall::kBitmap);
    ASSERT_EQ(bitmaps.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        const DrawCall& c = bitmaps[static_cast<size_t>(k)];
        // Button 2 is selected, button 4 is pressed but not selected, and the other four are
        // plain.
        const int state = k == 2 ? 1 : k == 4 ? 2 : 0;
        EXPECT_EQ(c.bitmap, strips[state].get()) << k;
        // The last button is a pixel wider than the strip has left: its slice ends with
        // the image.
        EXPECT_EQ(c.source, Rect(131 * k, 0, 131, 34)) << k;
        EXPECT_EQ(c.rect, Rect(7 + 131 * k, 3, 131, 34)) << k;
    }
    root.Release(group->ButtonAt(4)->BoundsInWorld().Center().x, 20);
    EXPECT_EQ(group->GetSelection(), 4);
    // Only the click is recorded. The earlier SetSelection(2) left no entry, so setting the
    // selection from code does not notify.
    EXPECT_EQ(fired, std::vector<int> {4});
    // Pressed and selected draws the fourth strip.
    root.Press(group->ButtonAt(4)->BoundsInWorld().Center().x, 20);
    RecordingGraphicsContext again;
    root.PaintInto(again);
    EXPECT_EQ(again.Of(DrawCall::kBitmap)[4].bitmap, strips[3].get());
    root.Release(group->ButtonAt(4)->BoundsInWorld().Center().x, 20);
}

TEST_F(MacroModes, AnIndexOutOfRangeClearsTheSelectionAndGetSelectionAnswersTheCount)
{
    // The button count, 6, is the answer for no selection, because 0 to 5 are valid buttons.
    // SetSelection() takes that same 6 as a way to clear.
    EXPECT_EQ(group->GetSelection(), 6) << "none at first";
    EXPECT_TRUE(group->SetSelection(3));
    EXPECT_EQ(group->GetSelection(), 3);
    EXPECT_TRUE(group->SetSelection(6));
    EXPECT_EQ(group->GetSelection(), 6);
    group->SetSelection(-4);
    for (int k = 0; k < 6; ++k)
        EXPECT_FALSE(group->ButtonAt(k)->isSelected());
    group->OnMacromodeButton(&root);
    EXPECT_TRUE(fired.empty()) << "a foreign pane is ignored";
}

TEST_F(MacroModes, AVetoOfFalseChangesNothingAndFiresNothing)
{
    group->SetSelection(1);
    // The veto handler is added after the starting selection is set, so `asked` can hold only what
    // the clicks cause.
    group->mVeto.Add(makeDelegate(this, &MacroModes::OnVeto));
    allow = false;
    ClickOn(root, *group->ButtonAt(3));
    // The question carries the old index first and then the new one.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>> {{1, 3}}));
    EXPECT_EQ(group->GetSelection(), 1);
    EXPECT_TRUE(fired.empty());
    allow = true;
    ClickOn(root, *group->ButtonAt(3));
    EXPECT_EQ(group->GetSelection(), 3);
    EXPECT_EQ(fired, std::vector<int> {3});
}

TEST(MacroPanel, IsOpaqueDarkGreyHiddenAndOwnsItsPanes)
{
    TestRootPane root {Rect(0, 0, 200, 200)};
    auto* panel = new MacroPanel();
    EXPECT_TRUE(panel->IsOpaque());
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_EQ(panel->BackgroundColor(), Color(52, 52, 52));
    panel->Create(&root, Rect(0, 0, 100, 100));
    auto* child = new Pane();
    child->Create(panel, Rect(0, 0, 10, 10));
    // The token is held by its own reference and can still be asked after the child is gone; the
    // child pointer itself must not be used then.
    const Ref<AliveFlag> alive = child->AliveToken();
    panel->AddControlledPane(child);
    // Destroying the panel also ends the controlled child, so the test must not delete it. The
    // panel was made with new and still needs its own delete.
    panel->Destroy();
    EXPECT_FALSE(alive->IsAlive());
    delete panel;
}

namespace {

const LabelInfo kCaption {{0, ViewParameters::kLabelInfo}, "freq", 8};
// The fields are id, type, x, y, width, height and parameters. Type 5 is the entry for which no
// view is made. The count of 4 in the two panel records that use this table must follow its
// length.
const ViewDescription kChildren[] = {
    {-1, ViewDescription::kVerticalLabel, 2, 2, 15, 60, &kCaption},
    {45, ViewDescription::kVSlider, 20, 2, 15, 70, nullptr},
    {77, 5, 40, 2, 10, 10, nullptr},
    {46, ViewDescription::kCombo, 40, 2, 50, 20, nullptr},
};
const PanelInfo kNoImage {{0, ViewParameters::kPanelInfo}, kChildren, 4, nullptr, 1};
const PanelInfo kTiled {{0, ViewParameters::kPanelInfo}, kChildren, 4, "tile.png", 1};
const PanelInfo kStretched {{0, ViewParameters::kPanelInfo}, nullptr, 0, "tile.png", 2};

} // namespace

TEST(ControlPanel, AnUnknownTypeMakesNoViewAndAPanelWithoutImageHasNoBackground)
{
    ImageFolder images;
    TestRootPane root {Rect(0, 0, 300, 200)};
    ControlPanel top;
    top.Create(&root, Rect(0, 0, 300, 200));
    // The refused type must also leave nothing attached to the parent, hence the subpane count of
    // 0.
    EXPECT_EQ(ControlPanel::CreateView(&top, kChildren[2]), nullptr);
    EXPECT_EQ(top.SubpaneCount(), 0);
    const ViewDescription nested {60, ViewDescription::kPanel, 10, 10, 100, 80, &kNoImage};
    top.AddView(nested);
    top.AddView(kChildren[2]);
    ASSERT_EQ(top.ViewCount(), 1);
    auto* panel = dynamic_cast<ControlPanel*>(top.ViewAt(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Id(), 60);
    EXPECT_EQ(panel->Frame(), Rect(10, 10, 100, 80));
    EXPECT_EQ(panel->Image(), nullptr);
    // Four descriptions give three views, since the entry of type 5 is skipped and the ones after
    // it are still built.
    EXPECT_EQ(panel->ViewCount(), 3);
    auto* label = dynamic_cast<ALabel*>(panel->ViewAt(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), "freq");
    EXPECT_EQ(label->TextAlignment(), 8);
    EXPECT_NE(dynamic_cast<Slider*>(panel->FindById(45)), nullptr);
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    EXPECT_TRUE(gc.Of(DrawCall::kBitmap).empty()) << "no background, and no images to draw";
    top.Destroy();
}

TEST(ControlPanel, TilingCoversThePaneClippedAtItsEdgesAndStretchingFillsIt)
{
    ImageFolder images;
    Ref<Bitmap> tile = images.Put("tile.png", 40, 30);
    TestRootPane root {Rect(0, 0, 300, 200)};
    ControlPanel top;
    top.Create(&root, Rect(0, 0, 300, 200));
    top.AddView(ViewDescription {-1, ViewDescription::kPanel, 10, 20, 100, 70, &kTiled});
    top.AddView(ViewDescription {-1, ViewDescription::kPanel, 150, 20, 100, 70, &kStretched});
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    std::vector<Rect> tiles;
    Rect stretched;
    // Both panels use the same bitmap. A drawn width of 40, the tile's own, marks a tile; another
    // width is the stretched image.
    for (const DrawCall& c : gc.Of(DrawCall::kBitmap))
        if (c.bitmap == tile.get()) {
            if (c.rect.width == 40)
                tiles.push_back(c.rect);
            else
                stretched = c.rect;
        }
    // Columns start at 10, 50 and 90 and rows at 20, 50 and 80. The last tile reaches 130 by 110,
    // past the panel's edges at 110 and 90, so the clip has to cut it.
    ASSERT_EQ(tiles.size(), 9u) << "3 columns by 3 rows";
    EXPECT_EQ(tiles.front(), Rect(10, 20, 40, 30));
    EXPECT_EQ(tiles.back(), Rect(90, 80, 40, 30));
    for (const DrawCall& c : gc.Of(DrawCall::kBitmap))
        if (c.bitmap == tile.get() && c.rect.width == 40) {
            EXPECT_LE(c.clip.x + c.clip.width, 110);
            EXPECT_LE(c.clip.y + c.clip.height, 90);
        }
    EXPECT_EQ(stretched, Rect(150, 20, 100, 70));
    top.Destroy();
}

TEST(ControlPanel, CaptionsDefaultToWhiteTextAndTheColourIsRestoredAfter)
{
    TestRootPane root {Rect(0, 0, 300, 200)};
    ControlPanel top;
    top.Create(&root, Rect(0, 0, 300, 200));
    static const LabelInfo plain {{0, 7}, "ignored", 4}; // a record of another kind
    static const ViewDescription caption {-1, ViewDescription::kLabel, 5, 5, 80, 20, &plain};
    top.AddView(caption);
    static_cast<ALabel*>(top.ViewAt(0))->SetText("Hello");
    RecordingGraphicsContext gc(Rect(0, 0, 300, 200));
    // An unusual colour is set first, so that the white of the caption and the restored colour can
    // be told apart.
    gc.SetTextColor(Color(1, 2, 3));
    top.Draw(gc);
    const auto texts = gc.Of(DrawCall::kString);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].color, Color::White);
    EXPECT_EQ(gc.TextColor(), Color(1, 2, 3));
    top.Destroy();
}

TEST(MacroModesPicture, TheGeneratedStripsShowTheSixModesOneSelectedOnePressed)
{
    kvtest::GeneratedImages images;
    TestRootPane root {Rect(0, 0, 800, 44)};
    root.SetBackgroundColor(Color(52, 52, 52));
    MacromodeButtonGroup group(6, "macromodes-v4");
    group.Create(&root, Rect(7, 5, 786, 34));
    for (int s = 0; s < MacromodeImageSet::kStates; ++s)
        EXPECT_TRUE(Bitmap_isValid(group.Images().images[s].get())) << s;
    group.SetSelection(1);
    // The picture is taken between press and release, with button 1 selected and button 3 held.
    // The file is written but not compared with a stored image.
    root.Press(group.ButtonAt(3)->BoundsInWorld().Center().x, 20);
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "macro-modes"));
    root.Release(group.ButtonAt(3)->BoundsInWorld().Center().x, 20);
    group.Destroy();
}
