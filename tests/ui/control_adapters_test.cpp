/*
 * Runs a ControlAdapterHost between real controls and a recording site and checks both directions.
 * The fixture gives five controls their ids, hands the host its site, then binds the controls
 * through a table of records. Values travel from the site to the controls when the host updates,
 * and gestures sent through the root pane come back as text entries in the site's log, which Take
 * hands over and empties. The order of ids, site and records matters, because a record finds its
 * pane by id and a check box needs a site when it is bound.
 */
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/ControlAdapters.h"
#include "ui/ImageFolder.h"
#include "ui/NumEditor.h"
#include "ui/RecordingControlSite.h"
#include "ui/Slider.h"
#include "ui/TestRootPane.h"
#include "ui/TooltipViewer.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::RecordingControlSite;
using kvtest::TestRootPane;
using Log = std::vector<std::string>;

namespace {

enum : int32_t { kFret = 10, kMute = 11, kFeel = 12, kCapo = 13 };

// Each item carries its own terminator, and the literal's implicit one adds an empty string that
// ends the list. The items stay separate literals so that "\0" followed by "4T" is not read as the
// octal escape "\04".
const char kFeels[] = "4th\0"
                      "4T\0"
                      "8th\0";

// A slider and a check box on "Fret noise", an inverted check box, a combo with its items
// and a number editor; then records that bind nothing: an unknown pane, an unknown kind
// and two panes of the wrong class.
const ControlDescrT kTable[] = {
    {1, kFret, "Fret noise", nullptr, ControlDescrT::kSlider, 0},
    {2, kFret, "Fret noise", nullptr, ControlDescrT::kCheckBox, 0},
    {3, kMute, "Mute", nullptr, ControlDescrT::kCheckBox, 1},
    {4, kFeel, "Feel", nullptr, ControlDescrT::kCombo, reinterpret_cast<intptr_t>(kFeels)},
    {5, kCapo, "Capo", nullptr, ControlDescrT::kNumberEditor, 0},
    {99, kCapo, "missing", nullptr, ControlDescrT::kSlider, 0},
    {1, kCapo, "odd kind", nullptr, 999, 0},
    {1, kCapo, "a slider is no editor", nullptr, ControlDescrT::kNumberEditor, 0},
    {4, kCapo, "a combo is no slider", nullptr, ControlDescrT::kSlider, 0},
};

// Members die in reverse order, so the root goes first and the host goes before the controls and
// the site it was given.
struct Panel : ::testing::Test {
    kvtest::ImageFolder images; // none: thumbs count 5 pixels
    RecordingControlSite site;
    HSlider slider;
    ToggleButton check;
    ToggleButton inverted;
    BCombo combo;
    NumberEditor capo;
    ControlAdapterHost host;
    TestRootPane root {Rect(0, 0, 400, 200)};

    void SetUp() override
    {
        // The third argument is the maximum and the last the current value, so the slider starts
        // at 20 of 100.
        site.Define(kFret, 0, 100, 50, 20);
        site.params[kFret].state = true;
        site.Define(kMute, 0, 1, 0, 0);
        site.Define(kFeel, 0, 2, 0, 1);
        site.Define(kCapo, 0, 12, 0, 7);
        // 105 pixels less the 5-pixel thumb leave a track of 100, so one pixel of drag is one step
        // of the 0 to 100 range.
        slider.Create(&root, Rect(0, 0, 105, 20));
        check.Create(&root, Rect(0, 30, 20, 20));
        inverted.Create(&root, Rect(30, 30, 20, 20));
        combo.Create(&root, Rect(0, 60, 100, 20));
        capo.Create(&root, Rect(0, 90, 60, 20));
        // Ids 1 to 5 in this order match the first column of kTable, so they must be set before
        // AddControls looks the panes up.
        int id = 1;
        for (Pane* p : std::initializer_list<Pane*> {&slider, &check, &inverted, &combo, &capo})
            p->SetId(id++);
        host.Setup(&site);
        host.AddControls(&root, static_cast<int>(std::size(kTable)), kTable);
        // Drops whatever binding has logged, so each test sees its own entries alone.
        site.Take();
    }
};

} // namespace

TEST_F(Panel, EveryGoodRecordMakesOneAdapterSortedByParameterAndEveryControlShowsItsValue)
{
    // Nine records less the four that bind nothing.
    ASSERT_EQ(host.AdapterCount(), 5);
    // Neighbours may be equal, since two adapters share kFret; the check is that no adapter sorts
    // before its predecessor.
    for (int i = 1; i < host.AdapterCount(); ++i)
        EXPECT_FALSE(ControlAdapterHost::LessById(host.AdapterAt(i), host.AdapterAt(i - 1)));
    EXPECT_EQ(slider.GetValue(), 20);
    EXPECT_EQ(slider.Maximum(), 100);
    EXPECT_TRUE(check.isSelected());
    EXPECT_TRUE(inverted.isSelected()); // checked while the parameter is 0
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetSelection(), 1);
    EXPECT_EQ(capo.GetValue(), 7);
    EXPECT_EQ(capo.Maximum(), 12);

    // Both controls of one parameter follow it.
    site.params[kFret].value = 80;
    // The check box follows the parameter's state and the slider its value, so both are changed to
    // see both controls move.
    site.params[kFret].state = false;
    host.UpdateParameter(kFret);
    EXPECT_EQ(slider.GetValue(), 80);
    EXPECT_FALSE(check.isSelected());
    // Adding no records only shows the parameters again.
    site.params[kCapo].value = 3;
    host.AddControls(&root, 0, nullptr);
    EXPECT_EQ(host.AdapterCount(), 5);
    EXPECT_EQ(capo.GetValue(), 3);
}

TEST_F(Panel, UserChangesReachTheSiteBracketedAndTheCheckBoxesFollowOnlyTheSite)
{
    // Where the press lands does not matter and it logs no set of its own; the value moves by the
    // distance dragged, from 20 to 30.
    root.Press(2, 10);
    root.DragTo(12, 10); // 10 of the 100 pixels the track is long: +10
    root.Release(12, 10);
    EXPECT_EQ(site.Take(), (Log {"begin 10", "set 10 30", "end 10"}));

    root.Click(10, 40);
    EXPECT_EQ(site.Take(), (Log {"state 10 off"}));
    EXPECT_TRUE(check.isSelected()); // until the site says otherwise
    // The inverted box was checked at 0, so unchecking it sends 1. Check boxes send a single entry
    // with no begin and end around it.
    root.Click(40, 40);
    EXPECT_EQ(site.Take(), (Log {"set 11 1"}));
    // The site now holds the new state and value, and this update is what carries them back into
    // the boxes.
    host.UpdateAllParameters();
    EXPECT_FALSE(check.isSelected());
    EXPECT_FALSE(inverted.isSelected());

    // Answers the menu that the combo's click opens; the answer 2 is the value sent to the site.
    root.menuAnswers = {2};
    root.Click(10, 70);
    EXPECT_EQ(site.Take(), (Log {"begin 12", "set 12 2", "end 12"}));
    root.Click(55, 95); // the capo's upper arrow
    EXPECT_EQ(site.Take(), (Log {"begin 13", "set 13 8", "end 13"}));
}

TEST_F(Panel, SetupRebindsEveryAdapterAndWithoutASiteGesturesGoNowhere)
{
    host.Setup(nullptr);
    root.Click(10, 40);
    root.Click(40, 40);
    // Answer 0 differs from the item shown, 1, so the combo has a real change that would be logged
    // if a site were bound.
    root.menuAnswers = {0};
    root.Click(10, 70);
    root.Click(55, 95);
    root.Press(2, 10);
    root.DragTo(30, 10);
    root.Release(30, 10);
    host.UpdateAllParameters();
    EXPECT_EQ(site.Take(), Log {});

    RecordingControlSite other;
    other.Define(kFret, 0, 10, 5, 9);
    other.Define(kCapo, 0, 12, 0, 11);
    host.Setup(&other);
    EXPECT_EQ(slider.Maximum(), 10); // the slider reads its new site at once
    EXPECT_EQ(slider.GetValue(), 9);
    host.UpdateParameter(kCapo);
    EXPECT_EQ(capo.GetValue(), 11);
    root.Click(10, 40);
    EXPECT_EQ(other.Take(), (Log {"state 10 off"}));
    EXPECT_EQ(site.Take(), Log {});

    // The second site is local and dies before the fixture's host, so the adapters are dropped
    // while it still exists.
    host.ClearControls();
    EXPECT_EQ(host.AdapterCount(), 0);
    root.Click(10, 40);
    EXPECT_EQ(other.Take(), Log {});
}

TEST_F(Panel, EachControlGetsItsStatusLineNotifier)
{
    TooltipViewer viewer;
    viewer.Create(&root, Rect(0, 180, 400, 20));
    host.SetViewer(viewer);
    EXPECT_EQ(viewer.NotifierCount(), 5);
    // The slider shows its bare name, while the check box adds its state and the combo its
    // selected item, here index 1. A point over no control empties the line.
    root.MoveTo(50, 10);
    EXPECT_STREQ(viewer.Text(), "Fret noise");
    root.MoveTo(10, 40);
    EXPECT_STREQ(viewer.Text(), "Fret noise: On");
    root.MoveTo(50, 70);
    EXPECT_STREQ(viewer.Text(), "Feel: 4T");
    root.MoveTo(300, 150);
    EXPECT_STREQ(viewer.Text(), "");
    // The viewer dies before the fixture's controls, so its notifiers are taken off while both
    // sides still exist.
    viewer.RemoveAllTooltipNotifiers();
    viewer.Destroy();
}

TEST(ControlBinding, ACheckBoxBoundWithoutASiteIsAFaultInDebugAndIgnoredInRelease)
{
    ToggleButton check;
    TestRootPane root(Rect(0, 0, 100, 100));
    check.Create(&root, Rect(0, 0, 20, 20));
    check.SetId(2);
    ControlAdapterHost host;
    // In a debug build the call dies in a child process, so this host is untouched; in release it
    // runs right here and has to bind nothing. The count is 0 either way.
    EXPECT_DEBUG_DEATH(host.AddControl(&root, kTable[1]), "mSite");
    EXPECT_EQ(host.AdapterCount(), 0);
}
