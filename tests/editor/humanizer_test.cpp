/*
 * Checks the humaniser panel, and the compact control that opens it, against a fake engine that
 * logs the calls made to it. HumanizerFullPanel drives the panel alone on a test root;
 * HumanizerCompact places the small control on a page and opens the panel from there. A click or a
 * typed name becomes an engine call, which the tests read from the log, and the engine's report
 * then changes the panes. Preset notices and reports from another thread wait for the root's next
 * Tick, so a test ticks before it looks for their effect. Taking the log empties it, so a check
 * sees only what followed the last take.
 */
#include "editor/HumanizerPanel.h"

#include "editor/EditorPictures.h"
#include "editor/FakeQel.h"
#include "editor/PanelKit.h"
#include "editor/PaneTreeDump.h"
#include "ui/ColorTable.h"
#include "ui/NumEditor.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Zorvanta;
using namespace Zorvanta::humanizer;
using kvtest::DrawCall;
using kvtest::DefineHumaniseKnobs;
using kvtest::FakeQel;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;
using Log = std::vector<std::string>;

namespace {

struct HumanizerFullPanel : ::testing::Test {
    FakeQel engine;
    std::unique_ptr<HumanizerPanel> panel;
    TestRootPane root {Rect(0, 0, 800, 460)};

    void SetUp() override
    {
        // The panel shows knob values and the preset list as soon as it is created, so the engine
        // is filled first.
        DefineHumaniseKnobs(engine);
        panel = std::make_unique<HumanizerPanel>(&engine);
        panel->Create(&root, Rect(Point(10, 10), HumanizerPanel::PreferredBounds().GetSize()));
        engine.Take();
    }
    void TearDown() override
    {
        // Null once a test has reset the panel itself. Otherwise the panel is taken down here,
        // while the root and the engine it is attached to still exist.
        if (panel)
            panel->Destroy();
    }
    template <class T>
    T& Find(int id)
    {
        // The cast checks the pane's type along with its id, so a test that asks for a Slider
        // fails if the id belongs to another kind of pane.
        T* pane = dynamic_cast<T*>(panel->FindById(id));
        EXPECT_NE(pane, nullptr) << id;
        return *pane;
    }
    void ClickOn(Pane& pane)
    {
        // A Frame is relative to the parent, while root.Click wants root coordinates, hence the
        // world bounds.
        const Point c = pane.BoundsInWorld().Center();
        root.Click(c.x, c.y);
    }
    Log Knobs() { return engine.Take({"SetKnobValue"}); }
    // Keeps the order of the calls, so a test can tell a list read before a store from one read
    // after it.
    Log Presets() { return engine.Take({"EnumPresets", "SetPreset", "AddPreset", "RemovePreset"}); }
    std::string Items()
    {
        std::string s;
        for (int i = 0; i < panel->PresetBox().GetCount(); ++i)
            s += (i ? "|" : "") + std::string(panel->PresetBox().GetItemText(i).c_str());
        return s;
    }
};

} // namespace

TEST(HumanizerHelpers, MeanColourTruncatesAndMakeRectSpansBothCornersInclusively)
{
    // Each channel is halved as an integer: (10 + 21 / 2 would mislead) red is (10 + 11) / 2 = 10,
    // green (21 + 20) / 2 = 20 and blue 255 / 2 = 127.
    EXPECT_EQ(mean_color(Color(10, 21, 255), Color(11, 20, 0)), Color(10, 20, 127));
    // Both corners belong to the rectangle, whichever comes first: from x 4 to x 10 is 10 - 4 + 1
    // = 7 columns, and a single point gives 1 by 1.
    const struct {
        Point a, b;
        Rect r;
    } cases[] = {
        {{3, 4}, {3, 4}, {3, 4, 1, 1}},
        {{10, 2}, {4, 8}, {4, 2, 7, 7}},
        {{4, 8}, {10, 2}, {4, 2, 7, 7}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeRect(c.a, c.b), c.r);
    EXPECT_NE(MakeRect({4, 2}, {10, 8}), Rect::FromCorners(4, 2, 10, 8)) << "the toolkit's far corner is outside";
}

TEST_F(HumanizerFullPanel, EveryKnobHasItsPanesWithTheirIdsOnce)
{
    // The last four ids are the button pairs of the two choice knobs. A button's id is the knob
    // plus 2000 plus the value it writes, so 3268 writes 0 and 3269 writes 1 to knob 1268.
    std::vector<int> once = {int(kMasterKnob), int(kStrengthKnob), int(kStrengthKnob + kEditorIdOffset),
        int(kPresetKnob), kDeleteId, kResetId, 3268, 3269, 3297, 3298};
    for (const Element& e : elements) {
        if (&e == &elements[2])
            continue; // the grid has no cell for it
        for (long k : {e.onOff, e.bar})
            once.push_back(int(k));
        // A value knob has two panes, a slider under the knob's own id and a number editor at that
        // id plus kEditorIdOffset, so both ids are expected.
        for (long k : {e.value1, e.value2}) {
            once.push_back(int(k));
            once.push_back(int(k + kEditorIdOffset));
        }
    }
    // The extra value row, again a slider and its editor.
    once.push_back(1260);
    once.push_back(2260);
    for (int id : once)
        EXPECT_EQ(kvtest::CountPaneId(*panel, id), 1) << id;
    EXPECT_EQ(kvtest::CountPaneId(*panel, 1268), 0) << "a choice is two buttons";
    for (int id : {1263, 1264, 1265, 1266})
        EXPECT_EQ(kvtest::CountPaneId(*panel, id), 0) << id;
    EXPECT_NE(dynamic_cast<EditCombo*>(panel->FindById(int(kPresetKnob))), nullptr);
    EXPECT_NE(dynamic_cast<ProgressBar*>(panel->FindById(1295)), nullptr);
    EXPECT_EQ(Find<Pane>(1295).Frame(), Rect(127, 31, 101, 20)) << "the long name's bar sits below it";
    EXPECT_EQ(Find<NumEditor>(1255 + kEditorIdOffset).Frame(), Rect(134, 31, 46, 20));
    EXPECT_EQ(Items(), "Clean|Warm");
    EXPECT_EQ(panel->PresetBox().GetSelectionText(), "Clean");
    EXPECT_EQ(panel->CurrentPreset(), "Clean");
}

// The mark comes from comparing values with the preset's snapshot, not from remembering that
// something was touched: 1255 goes from 20 to 40 and gains the star, then back to 20 and loses it.
// The marked text matches no item in the list, so the selection is -1 while it shows.
TEST_F(HumanizerFullPanel, AChangedKnobMarksThePresetAndChangingItBackRemovesTheMarkButBarsNeverMark)
{
    EditCombo& box = panel->PresetBox();
    engine.SetKnobValue(1255, 40);
    EXPECT_EQ(box.GetSelection(), -1);
    EXPECT_EQ(box.GetSelectionText(), "Clean *");
    EXPECT_EQ(Find<Slider>(1255).GetValue(), 40);
    EXPECT_EQ(Find<NumEditor>(2255).GetValue(), 40);
    engine.SetKnobValue(1255, 20);
    EXPECT_EQ(box.GetSelectionText(), "Clean");

    engine.SetKnobValue(1257, 30); // a bar
    EXPECT_EQ(box.GetSelectionText(), "Clean");
    engine.SetKnobValue(kStrengthKnob, 80); // not in the snapshot either
    EXPECT_EQ(box.GetSelectionText(), "Clean");
    engine.SetKnobValue(1260, 5); // an extra value row is
    EXPECT_EQ(box.GetSelectionText(), "Clean *");
}

TEST_F(HumanizerFullPanel, SwitchesAndChoicesWriteTheEngineAndShowOnlyWhatItReports)
{
    auto& onOff = Find<ToggleButton>(1254);
    ClickOn(onOff);
    EXPECT_EQ(Knobs(), (Log {"SetKnobValue 1254 1"}));
    EXPECT_TRUE(onOff.isSelected()) << "the engine's report selected it";

    // The two buttons of a choice exclude each other. The engine's report of 1 has to select one
    // and clear the other, without a click on either.
    auto& mute = Find<ToggleButton>(3268);
    auto& bridge = Find<ToggleButton>(3269);
    EXPECT_TRUE(mute.isSelected());
    engine.SetKnobValue(1268, 1);
    EXPECT_TRUE(bridge.isSelected());
    EXPECT_FALSE(mute.isSelected());
    // Drops the test's own write to 1268, so the next check sees only the one the click makes.
    engine.Take();
    ClickOn(mute);
    EXPECT_EQ(Knobs(), (Log {"SetKnobValue 1268 0"}));
    ClickOn(Find<ToggleButton>(3298));
    EXPECT_EQ(Knobs(), (Log {"SetKnobValue 1297 1"}));

    // An editor writes the knob of its id less 1000.
    auto& editor = Find<NumEditor>(1273 + kEditorIdOffset);
    // SetValue alone does not stand for a user's edit here; the Notify call hands the change to
    // the panel as the editor would.
    editor.SetValue(33);
    panel->Notify(&editor);
    EXPECT_EQ(Knobs(), (Log {"SetKnobValue 1273 33"}));
    EXPECT_TRUE(HumanizerPanel::isAnyEffectTurnedOn(&engine));
}

// A change away from the default sets the pulse to kPulseSteps and each Tick takes one off. The
// brightness factor is sqrt((2 * pulse + 10) / 30): at pulse 10 it is sqrt(30 / 30) = 1, the full
// highlight, and at 0 it is sqrt(10 / 30), about 0.58, where the bar comes to rest.
TEST_F(HumanizerFullPanel, ABarPulsesTenStepsAfterEachChangeAwayFromItsDefault)
{
    auto& bar = Find<ProgressBar>(1257);
    EXPECT_FALSE(bar.IsEnabled());
    engine.SetKnobValue(1257, 0);
    EXPECT_FALSE(bar.Pulsing()) << "at its default";

    engine.SetKnobValue(1257, 25);
    EXPECT_EQ(bar.Pulse(), kPulseSteps);
    EXPECT_TRUE(bar.Pulsing());
    const Rect area = bar.BoundsInWorld();
    std::vector<Color> fills;
    // Paints before it ticks, so the first picture has the full pulse and the last has none left:
    // kPulseSteps + 1 pictures in all.
    for (int step = 0; step <= kPulseSteps; ++step) {
        RecordingGraphicsContext gc;
        root.PaintInto(gc);
        for (const DrawCall& c : gc.Of(DrawCall::kFillRect)) {
            // The intersection equals the fill only when the fill lies wholly inside the bar. With
            // the height of 6, this leaves out backgrounds and the fills of other panes.
            if (Rect::Intersection(c.rect, area) == c.rect && c.rect.height == 6)
                fills.push_back(c.color);
        }
        bar.Tick();
    }
    // One fill for each picture; the loop below indexes by step and needs exactly that many.
    ASSERT_EQ(fills.size(), size_t(kPulseSteps + 1));
    const Color hilite = colorTable.get_color(17);
    for (int step = 0; step <= kPulseSteps; ++step) {
        const int pulse = kPulseSteps - step;
        Color expected = hilite;
        expected.MultiplyBrightness(std::sqrt((2.0f * pulse + 10.0f) / 30.0f));
        EXPECT_EQ(fills[size_t(step)], expected) << step;
    }
    EXPECT_NEAR(fills.back().RedValue(), hilite.RedValue() * std::sqrt(1.0f / 3), 1e-5);
    EXPECT_FALSE(bar.Pulsing());

    // The root's timer runs it down by itself: 25 ms steps on 10 ms ticks.
    engine.SetKnobValue(1257, -10);
    // Ten ticks are 100 ms, at most four steps, so some pulse is left. Twenty more make 300 ms,
    // enough for ten steps even if each one waits for the third tick, at 30 ms.
    root.Tick(10);
    EXPECT_GT(bar.Pulse(), 0);
    root.Tick(20);
    EXPECT_EQ(bar.Pulse(), 0);
    EXPECT_FALSE(bar.Pulsing());
}

// With equal ends there is no span to scale the value by, so no fill may be drawn. The frame is
// inset by 3 at each side and is 6 high in the middle: 101 - 6 = 95 wide, and (20 - 6) / 2 = 7
// below the top.
TEST(HumanizerBar, ABarWithAnEmptyRangeDrawsOnlyItsFrame)
{
    TestRootPane root;
    ProgressBar bar;
    bar.SetRange(5, 5);
    bar.Create(&root, Rect(10, 10, 101, 20));
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    EXPECT_TRUE(gc.Of(DrawCall::kFillRect).empty());
    ASSERT_EQ(gc.Of(DrawCall::kFrameRect).size(), 1u);
    EXPECT_EQ(gc.Of(DrawCall::kFrameRect)[0].rect, Rect(13, 17, 95, 6));
    bar.Destroy();
}

TEST_F(HumanizerFullPanel, AnExistingNameAnsweredNoStoresNothingAndRebuildsTheList)
{
    root.alertAnswers = {0};
    panel->PresetBox().SetEditorText("Warm");
    ASSERT_EQ(root.alerts.size(), 1u);
    EXPECT_EQ(root.alerts[0].message, "The preset with this name already exists. Do you want to overwrite it?");
    EXPECT_EQ(root.alerts[0].title, "Kavelin");
    EXPECT_EQ(root.alerts[0].kind, 1);
    // The first read looks for the name, the second rebuilds the list. The rebuild follows a
    // refusal too, since the typed text has to give way to the stored names.
    EXPECT_EQ(Presets(), (Log {"EnumPresets 3", "EnumPresets 3"}));
    EXPECT_EQ(Items(), "Clean|Warm");

    root.alertAnswers = {1};
    panel->PresetBox().SetEditorText("Warm");
    EXPECT_EQ(Presets(), (Log {"EnumPresets 3", "AddPreset 3 Warm", "EnumPresets 3"}));
    EXPECT_EQ(panel->PresetBox().GetSelectionText(), "Warm");
}

TEST_F(HumanizerFullPanel, ATypedNameIsTrimmedAndABlankOneStoresNothing)
{
    panel->PresetBox().SetEditorText("   ");
    // A blank name skips the search for a duplicate, which leaves only the read that rebuilds the
    // list.
    EXPECT_EQ(Presets(), (Log {"EnumPresets 3"})) << "no AddPreset(3, \"\")";
    EXPECT_TRUE(root.alerts.empty());
    EXPECT_EQ(Items(), "Clean|Warm");

    panel->PresetBox().SetEditorText("  Bright \t");
    EXPECT_EQ(Presets(), (Log {"EnumPresets 3", "AddPreset 3 Bright", "EnumPresets 3"}));
    EXPECT_TRUE(root.alerts.empty()) << "a new name asks nothing";
    EXPECT_EQ(Items(), "Clean|Warm|Bright");
}

// Delete and reset each read the list at once, and the engine's own notice causes a second read at
// the next tick. Each tick is therefore followed by its own take; without it the deferred read
// would turn up in a later check.
TEST_F(HumanizerFullPanel, DeletingAsksResetReturnsToTheEngineResetAndPresetNoticesWaitForTheNextTick)
{
    root.alertAnswers = {1};
    ClickOn(Find<Pane>(kDeleteId));
    EXPECT_EQ(root.alerts.at(0).message, "Are you sure want to remove this preset?");
    EXPECT_EQ(Presets(), (Log {"RemovePreset 3 Clean", "EnumPresets 3"}));
    EXPECT_EQ(Items(), "Warm");
    // The removed preset was the current one, so nothing is selected, and the second click on
    // delete has nothing to ask about.
    EXPECT_EQ(panel->PresetBox().GetSelection(), -1);
    root.Tick();
    EXPECT_EQ(Presets(), (Log {"EnumPresets 3"})) << "the engine's notice, deferred";
    ClickOn(Find<Pane>(kDeleteId));
    EXPECT_TRUE(Presets().empty()) << "nothing selected: nothing asked";

    ClickOn(Find<Pane>(kResetId));
    EXPECT_EQ(Presets(), (Log {"SetPreset 3 (null)", "EnumPresets 3"}));
    root.Tick();
    EXPECT_EQ(Presets(), (Log {"EnumPresets 3"})) << "the engine's notice, deferred";

    engine.FireAllPresetsChanged(kPresetKind);
    EXPECT_TRUE(Presets().empty());
    root.Tick();
    EXPECT_EQ(Presets(), (Log {"EnumPresets 3"}));
}

TEST_F(HumanizerFullPanel, ChoosingAPresetLoadsItWithoutMarkingIt)
{
    // Picks the second menu item, Warm, when the click opens the menu.
    root.menuAnswers = {1};
    const Rect box = panel->PresetBox().BoundsInWorld();
    root.Click(box.Right() - 4, box.y + box.height / 2); // the arrow opens the menu
    EXPECT_EQ(Presets(), (Log {"SetPreset 3 Warm"}));
    EXPECT_EQ(panel->CurrentPreset(), "Warm");
    root.Tick();
    EXPECT_EQ(panel->PresetBox().GetSelectionText(), "Warm");
}

// Notices raised on the engine's thread are queued in the hand-off and applied by the root's tick.
// Panes may only be touched there, so the slider still shows 20 while the hand-off has work
// pending.
TEST_F(HumanizerFullPanel, KnobChangesFromAnotherThreadAreShownOnTheUiThreadAtTheNextTick)
{
    auto& slider = Find<Slider>(1255);
    FakeQel::OnThread("automation", [&] {
        engine.SetKnobValue(1255, 70);
        engine.SetKnobValue(1257, 12);
    });
    EXPECT_EQ(slider.GetValue(), 20) << "no pane was touched on the engine's thread";
    EXPECT_NE(panel->HandOff().Pending(), 0u);
    root.Tick();
    EXPECT_EQ(slider.GetValue(), 70);
    // The tick that delivers the change lasts 10 ms, too short for a first 25 ms step, so the
    // pulse is still at its full count.
    EXPECT_EQ(Find<ProgressBar>(1257).Pulse(), kPulseSteps);
    EXPECT_EQ(panel->PresetBox().GetSelectionText(), "Clean *");

    // Destroyed, the panel has let go of the engine; a late notice changes nothing.
    panel->Destroy();
    EXPECT_EQ(engine.AllListeners(), 0);
    panel.reset();
    // Runs whatever might still be queued, now that the panel object is gone.
    root.Tick();
}

namespace {

// A page holding the compact control at the bottom of a wide editor.
struct HumanizerCompact : ::testing::Test {
    kvtest::GeneratedImages images; // before the switch loads its image
    FakeQel engine;
    Pane page;
    HumanizerMini mini;
    TestRootPane root {Rect(0, 0, 900, 600)};

    void SetUp() override
    {
        DefineHumaniseKnobs(engine);
        page.Create(&root, Rect(20, 0, 880, 600));
        // Init hands over the engine before Create builds the child panes.
        mini.Init(&engine);
        mini.Create(&page, Rect(300, 520, 118, 27));
        engine.Take();
    }
    void TearDown() override
    {
        // The child goes before its page. One test destroys mini itself, so Destroy has to bear a
        // second call.
        mini.Destroy();
        page.Destroy();
    }
    void ClickOn(Pane& pane)
    {
        const Point c = pane.BoundsInWorld().Center();
        root.Click(c.x, c.y);
    }
};

} // namespace

TEST_F(HumanizerCompact, ClickingTheOffSwitchWithEveryElementOffTurnsHumaniseOnAndOpensThePanelAbove)
{
    EXPECT_EQ(mini.Switch()->Frame(), Rect(4, 4, 18, 18));
    EXPECT_EQ(mini.HumanizeButton()->Frame(), Rect(27, 0, 89, 27));
    ClickOn(*mini.Switch());
    EXPECT_EQ(engine.Take({"SetKnobValue"}), (Log {"SetKnobValue 1251 1"}));
    ASSERT_NE(mini.Panel(), nullptr);
    // The panel is centred in the root, not over the control: (900 - 772) / 2 = 64. Its bottom
    // edge meets the control's top at 520.
    EXPECT_EQ(mini.Panel()->BoundsInWorld(), Rect(64, 520 - 434, 772, 434)) << "centred, directly above";
    EXPECT_TRUE(mini.HumanizeButton()->isSelected());
    EXPECT_TRUE(mini.Switch()->isSelected());

    // With an element on, closing leaves it shown on, and a click switches it off.
    engine.SetKnobValue(1258, 1);
    ClickOn(*mini.HumanizeButton()); // the pop-up takes the click outside it and closes
    root.Tick();
    EXPECT_EQ(mini.Panel(), nullptr);
    EXPECT_FALSE(mini.HumanizeButton()->isSelected());
    EXPECT_TRUE(mini.Switch()->isSelected());
    engine.Take();
    ClickOn(*mini.Switch());
    EXPECT_EQ(engine.Take({"SetKnobValue"}), (Log {"SetKnobValue 1251 0"}));
    EXPECT_FALSE(mini.Switch()->isSelected());
    EXPECT_EQ(mini.Panel(), nullptr);
    // The panel had a delegate on the master knob as well; the one left is the control's, which
    // must keep following the engine.
    EXPECT_EQ(engine.KnobDelegates(kMasterKnob), 1) << "the closed panel took only its own delegate";
}

TEST_F(HumanizerCompact, UpdateShowsOffWhileNoElementIsOnButAReportOfTheMasterShowsOn)
{
    engine.SetKnobValue(kMasterKnob, 0);
    // Writes the stored value directly, past SetKnobValue, so no report reaches the control and
    // only Update can show the change.
    engine.mKnobs[kMasterKnob].value = 1; // on, nobody told
    mini.Update();
    EXPECT_FALSE(mini.Switch()->isSelected());
    engine.SetKnobValue(kMasterKnob, 1);
    EXPECT_TRUE(mini.Switch()->isSelected());
    engine.mKnobs[1280].value = 1;
    mini.Update();
    EXPECT_TRUE(mini.Switch()->isSelected());

    // The button opens and closes the panel.
    ClickOn(*mini.HumanizeButton());
    ASSERT_NE(mini.Panel(), nullptr);
    EXPECT_NE(mini.Popup(), nullptr);
    // Called directly because an open pop-up takes a click outside itself, so a real click would
    // never reach the button.
    mini.buttonClicked(mini.HumanizeButton());
    EXPECT_EQ(mini.Panel(), nullptr);
    EXPECT_FALSE(mini.Popup()->IsOpen()) << "no empty pop-up is left";
}

TEST_F(HumanizerCompact, AMasterChangeFromAnotherThreadIsShownAtTheNextTick)
{
    FakeQel::OnThread("host state", [&] { engine.SetKnobValue(kMasterKnob, 1); });
    EXPECT_FALSE(mini.Switch()->isSelected());
    root.Tick();
    EXPECT_TRUE(mini.Switch()->isSelected());
    mini.Destroy();
    EXPECT_EQ(engine.KnobDelegates(kMasterKnob), 0);
}

TEST_F(HumanizerCompact, PicturesOfTheCompactControlAndTheOpenPanel)
{
    root.SetBackgroundColor(colorTable.get_color(9));
    // Sets switches, a slider, a choice and one bar in each direction before the panel opens, so
    // the second picture shows it starting from changed values.
    engine.SetKnobValue(1254, 1);
    engine.SetKnobValue(1255, 45);
    engine.SetKnobValue(1257, 18);
    engine.SetKnobValue(1292, 1);
    engine.SetKnobValue(1295, -30);
    engine.SetKnobValue(1268, 1);
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "humanizer_mini"));
    ClickOn(*mini.HumanizeButton());
    ASSERT_NE(mini.Panel(), nullptr);
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "humanizer_panel"));
}
