/*
 * Tests WahWahController on the panel that the layout table builds, with a fake engine behind it.
 * The controller is given the engine first and the panel's controls second; after that, engine
 * notices drive the switch, the mode combo, the four mode panes and the controller-number editor,
 * while clicks and menu choices go out as engine calls. Tests therefore change either the engine's
 * state or a control and look at the other side.
 */
#include "editor/WahWahController.h"

#include "editor/ControlPanel.h"
#include "editor/FakeQel.h"
#include "editor/LayoutTables.h"

#include "ui/ImageFolder.h"
#include "ui/TestRootPane.h"
#include "ui/TooltipViewer.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using namespace Zorvanta;
using kvtest::FakeQel;
using kvtest::TestRootPane;
using Log = std::vector<std::string>;

namespace {

// The WAH panel as the layout table builds it.
struct WahPanel : ::testing::Test {
    kvtest::ImageFolder images;
    TestRootPane root {Rect(0, 0, 300, 160)};
    std::unique_ptr<Pane> panel;
    FakeQel engine;
    // Held by pointer so that a test can end the controller's life while the panel and the engine
    // are still there.
    std::unique_ptr<WahWahController> wah = std::make_unique<WahWahController>();

    void SetUp() override
    {
        panel.reset(ControlPanel::CreateView(&root, Electric::samplerPanels[6]));
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override
    {
        // The controller goes before the panel, since it refers to the panel's controls. After a
        // test that has already reset it this does nothing.
        wah.reset();
        panel->Destroy();
    }
    void Wire(IQel* target)
    {
        wah->Setup(target);
        wah->AddControls(panel.get(), 0, nullptr);
    }
    bool Shown(int id) { return panel->FindById(id)->IsVisible(); }
    // Panes 60 to 63 belong to modes 0 to 3, one character each, so "0010" means that only the
    // pane of mode 2 is visible.
    std::string ShownModes()
    {
        std::string s;
        for (int id = 60; id <= 63; ++id)
            s += Shown(id) ? '1' : '0';
        return s;
    }
    void ClickOn(Pane& pane)
    {
        const Point c = pane.BoundsInWorld().Center();
        root.Click(c.x, c.y);
    }
};

} // namespace

TEST_F(WahPanel, ShowsOnlyTheCurrentModesPaneAndAModeOutOfRangeHidesThemAll)
{
    engine.mManualState[32].on = true;
    // Value 0 of manual effect 32 is the mode. It is set before Wire, so the pane shown afterwards
    // proves that wiring up reads the current state.
    engine.mManualState[32].values[0] = 2;
    Wire(&engine);
    ASSERT_NE(wah->ModeCombo(), nullptr);
    EXPECT_EQ(wah->ModeCombo()->GetCount(), 4);
    EXPECT_EQ(wah->ModeCombo()->GetItemText(3), "MODULATION");
    EXPECT_EQ(ShownModes(), "0010");
    EXPECT_EQ(wah->ModeCombo()->GetSelection(), 2);
    EXPECT_TRUE(wah->Switch()->isSelected());

    // 4 is the first value past the last mode. Out-of-range modes also clear the combo's
    // selection, and the valid call after the loop shows that the panel recovers.
    for (int mode : {4, -1, 99}) {
        wah->updateMode(false, mode);
        EXPECT_EQ(ShownModes(), "0000") << mode;
        EXPECT_EQ(wah->ModeCombo()->GetSelection(), -1) << mode;
    }
    wah->updateMode(true, 0);
    EXPECT_EQ(ShownModes(), "1000");
}

TEST_F(WahPanel, OnlyTheWahsManualNotificationOrAllEffectsRefresh)
{
    Wire(&engine);
    EXPECT_EQ(ShownModes(), "1000");
    // The fake's state is changed directly and no notice goes out, so the panel can only catch up
    // through the notices fired below.
    engine.mManualState[32].values[0] = 3;
    engine.mManualState[32].on = true;
    engine.FireFx({31, 0, 0});
    engine.FireFx({32, 1, 0});
    EXPECT_EQ(ShownModes(), "1000") << "another effect, or controller effect 32, changes nothing";
    EXPECT_FALSE(wah->Switch()->isSelected());
    // INT_MAX as the effect number stands for all effects.
    engine.FireFx({INT_MAX, 0, 0});
    EXPECT_EQ(ShownModes(), "0001");
    EXPECT_TRUE(wah->Switch()->isSelected());
    engine.FxManual_SetValue(32, 0, 1);
    EXPECT_EQ(ShownModes(), "0100") << "the manual effect's own notice";

    // Choosing in the combo writes the mode.
    engine.Take();
    wah->ModeCombo()->OnMenu(2);
    EXPECT_EQ(engine.Take({"FxManual_SetValue"}), Log {"FxManual_SetValue 32 0 2"});
}

TEST_F(WahPanel, WithAnEngineTheSwitchFollowsTheNoticeWithoutOneItToggles)
{
    Wire(&engine);
    ToggleButton& sw = *wah->Switch();
    EXPECT_FALSE(sw.isSelected());
    engine.Take();
    ClickOn(sw);
    EXPECT_EQ(engine.Take({"FxManual_SetOn"}), Log {"FxManual_SetOn 32 1"});
    EXPECT_TRUE(sw.isSelected()) << "the engine's notice came back";

    wah->Setup(nullptr);
    EXPECT_EQ(engine.FxListeners(), 0);
    EXPECT_EQ(engine.ParListeners(), 0);
    EXPECT_EQ(engine.AllParsListeners(), 0);
    engine.Take();
    ClickOn(sw);
    // The switch was on, so the first click without an engine turns it off and the second turns it
    // on again, with no call reaching the old engine.
    EXPECT_FALSE(sw.isSelected());
    ClickOn(sw);
    EXPECT_TRUE(sw.isSelected());
    EXPECT_TRUE(engine.Take().empty());
}

TEST_F(WahPanel, TheControllerNumberEditorWritesWahCtrlBracketedAndFollowsIt)
{
    engine.Store(WahWahController::kWahCtrl, 11);
    Wire(&engine);
    NumEditor* editor = wah->ControllerNumber();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetValue(), 11);
    engine.Take();
    // The editor is reached through its NumEditor interface, which has no geometry, so it is cast
    // across to the pane that implements it.
    const Rect b = dynamic_cast<Pane*>(editor)->BoundsInWorld();
    // Show the MIDI-controller pane, where the editor lives, and step it up.
    wah->updateMode(false, 0);
    // The point near the right edge and the top is the editor's step-up arrow: 11 becomes 12 in
    // the write checked next.
    root.Click(b.x + b.width - 8, b.y + 6);
    EXPECT_EQ(engine.Take({"SetParCapture", "SetPar"}),
        (Log {"SetParCapture 94 on", "SetPar 94 12", "SetParCapture 94 off"}));
    engine.SetPar(WahWahController::kWahCtrl, 64);
    EXPECT_EQ(editor->GetValue(), 64);

    TooltipViewer viewer;
    wah->SetViewer(viewer);
    ASSERT_EQ(viewer.NotifierCount(), 3);
    viewer.RemoveAllTooltipNotifiers();
}

TEST_F(WahPanel, ALayoutWithoutANumberEditorAt48IgnoresWahCtrl)
{
    // A layout whose pane 48 is a combo.
    static const ViewDescription odd[] = {
        {42, ViewDescription::kSwitch, 0, 0, 18, 18, nullptr},
        {48, ViewDescription::kCombo, 20, 0, 40, 20, nullptr},
    };
    ControlPanel other;
    other.Create(&root, Rect(0, 0, 100, 30));
    other.AddViews(2, odd);
    wah->Setup(&engine);
    wah->AddControls(&other, 0, nullptr);
    // Pane 48 exists but is not a number editor, so the controller takes nothing from it instead
    // of treating the combo as one.
    EXPECT_EQ(wah->ControllerNumber(), nullptr);
    EXPECT_EQ(wah->ModeCombo(), nullptr);
    engine.SetPar(WahWahController::kWahCtrl, 5); // nothing to show it: no crash, no call back
    // The panel is local and goes before the controller does, so the controller has to let go of
    // its controls first.
    wah->ClearControls();
    wah->updateMode(true, 1);
    EXPECT_FALSE(dynamic_cast<ToggleButton*>(other.FindById(42))->isSelected()) << "forgotten";
    other.Destroy();
}

TEST_F(WahPanel, DestroyingTheControllerLeavesTheEngine)
{
    Wire(&engine);
    EXPECT_EQ(engine.FxListeners(), 1);
    wah.reset();
    // The three counts cover the three kinds of listener the controller adds: effect, single
    // parameter and all parameters.
    EXPECT_EQ(engine.FxListeners(), 0);
    EXPECT_EQ(engine.ParListeners(), 0);
    EXPECT_EQ(engine.AllParsListeners(), 0);
}
