/*
 * Checks a setup panel on a small root pane: the ids and frames of its controls, and the calls
 * they cause on an engine double. SetQel_Sampler binds the panel to an engine, after which
 * parameter changes move the keyboard-limit combos, and menu choices or spinner clicks write
 * parameters back. Binding another engine, or null, takes the panel's listeners off the previous
 * one. That has to happen before an engine is destroyed. The last test paints the panel into a
 * picture.
 */
#include "editor/SetupPanel.h"

#include "editor/FakeQel.h"
#include "editor/EditorPictures.h"

#include "ui/FakeTextBackend.h"
#include "ui/Label.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::FakeQel;
using kvtest::TestRootPane;
using Log = std::vector<std::string>;

namespace {

constexpr auto kKbdLeft = static_cast<EQelPars>(3);
constexpr auto kKbdRight = static_cast<EQelPars>(4);

struct SetupPanelTest : ::testing::Test {
    TestRootPane root {Rect(0, 0, 260, 140)};
    SetupPanel panel;
    FakeQel engine;
    std::vector<bool> sharps;

    void SetUp() override
    {
        panel.Create(&root, Rect(Point(6, 8), SetupPanel::kSize));
        // The delegate is a temporary, so the list has to keep a reference of its own for OnSharps
        // to be reached later.
        panel.mSharpsChosen.Add(MemberDelegate(this, &SetupPanelTest::OnSharps).get());
    }
    void TearDown() override
    {
        // The engine is declared after the panel and therefore destroyed before it, so the panel
        // must let go of it here.
        panel.SetQel_Sampler(nullptr, nullptr);
        panel.Destroy();
    }
    void OnSharps(bool s) { sharps.push_back(s); }
    template <class T>
    T& Find(int id)
    {
        T* pane = dynamic_cast<T*>(panel.FindById(id));
        EXPECT_NE(pane, nullptr) << id;
        return *pane;
    }
    void ClickOn(int id)
    {
        // The root takes clicks in its own coordinates, so the centre comes from the world bounds
        // and not from the frame, which leaves out the panel's offset of (6, 8).
        const Point c = panel.FindById(id)->BoundsInWorld().Center();
        root.Click(c.x, c.y);
    }
};

} // namespace

TEST_F(SetupPanelTest, ThePaneIdsAndRectanglesAreTheRootsContract)
{
    const struct {
        int id;
        Rect r;
    } panes[] = {
        {SetupPanel::kLeftLimit, {16, 33, 40, 23}},
        {SetupPanel::kRightLimit, {61, 33, 40, 23}},
        {SetupPanel::kDetectTime, {123, 33, 50, 23}},
        {SetupPanel::kFlats, {190, 31, 23, 27}},
        {SetupPanel::kSharps, {214, 31, 23, 27}},
        {SetupPanel::kPitchBendSwitch, {8, 63, 23, 23}},
        {SetupPanel::kQuickLoad, {6, 87, 63, 27}},
        {SetupPanel::kReset, {70, 87, 63, 27}},
        {SetupPanel::kOutputMode, {138, 89, 52, 23}},
        {SetupPanel::kMidiChannel, {195, 89, 50, 23}},
    };
    for (const auto& p : panes) {
        Pane* pane = panel.FindById(p.id);
        ASSERT_NE(pane, nullptr) << p.id;
        EXPECT_EQ(pane->Frame(), p.r) << p.id;
    }
    // Bare numbers pin the values of the ids; the table above would still pass if the constants
    // were renumbered.
    EXPECT_NE(dynamic_cast<Combo*>(panel.FindById(66)), nullptr);
    EXPECT_NE(dynamic_cast<ToggleButton*>(panel.FindById(70)), nullptr);
    ASSERT_EQ(panel.LabelCount(), 5);
    EXPECT_EQ(panel.LabelAt(3)->Text(), "P.B./M.W.");
    EXPECT_EQ(panel.LabelAt(3)->TextAlignment(), 4);
    EXPECT_EQ(panel.LabelAt(0)->TextAlignment(), 5);
    // Flag bit 0 stands for the vertical-centre flag.
    EXPECT_EQ(panel.create_label("x", Rect(0, 0, 10, 10), 2, 1)->TextAlignment(), 6);
    EXPECT_EQ(Find<Combo>(72).GetItemText(0), "C0");
    EXPECT_EQ(Find<Combo>(73).GetItemText(2), "C7");
    EXPECT_TRUE(Find<ToggleButton>(74).isSelected()) << "flats at first";
}

TEST_F(SetupPanelTest, TheKeyboardLimitsFollowTheEngineAndTheCombosSetThem)
{
    panel.SetQel_Sampler(&engine, nullptr);
    auto& left = Find<Combo>(72);
    auto& right = Find<Combo>(73);
    // The left combo starts at 24 and has one item per 12 keys: 36 gives (36 - 24) / 12 = 1. 60
    // would give 3, past the last index of 2, so it changes nothing.
    engine.SetPar(kKbdLeft, 36);
    EXPECT_EQ(left.GetSelection(), 1) << "C1";
    engine.SetPar(kKbdLeft, 60);
    EXPECT_EQ(left.GetSelection(), 1) << "index 3 is no item: the selection stays";
    // The right combo starts at 72, so 96 gives (96 - 72) / 12 = 2.
    engine.SetPar(kKbdRight, 96);
    EXPECT_EQ(right.GetSelection(), 2) << "C7";
    engine.Take();
    right.OnMenu(0);
    EXPECT_EQ(engine.Take({"SetPar"}), Log {"SetPar 4 72"}) << "C5 is 72";
    // The same rule backwards: 24 + 2 * 12 = 48.
    left.OnMenu(2);
    EXPECT_EQ(engine.Take({"SetPar"}), Log {"SetPar 3 48"});

    // All parameters at once.
    engine.Store(kKbdLeft, 24);
    // The notice names no parameter, so the panel has to read the limits again: 24 gives index 0.
    engine.FireAllParsChanged();
    EXPECT_EQ(left.GetSelection(), 0);
}

TEST_F(SetupPanelTest, SharpsTwiceFiresOnceAndFlatsThenFiresFalse)
{
    ClickOn(SetupPanel::kSharps);
    ClickOn(SetupPanel::kSharps);
    // The handler hears changes, not clicks: sharps are already selected at the second click, so
    // it adds no entry.
    EXPECT_EQ(sharps, std::vector<bool> {true});
    EXPECT_TRUE(Find<ToggleButton>(75).isSelected());
    EXPECT_FALSE(Find<ToggleButton>(74).isSelected());
    ClickOn(SetupPanel::kFlats);
    EXPECT_EQ(sharps, (std::vector<bool> {true, false}));
    EXPECT_TRUE(panel.Sharps() == false);

    int resets = 0;
    struct Counter : Inner_delegate<Delegate> {
        int* n;
        void operator()() override { ++*n; }
    } counter;
    counter.n = &resets;
    // No handler is set yet, so this click must pass without effect. The count of 1 below comes
    // from the second click.
    ClickOn(SetupPanel::kReset);
    panel.SetResetHandler(&counter);
    ClickOn(SetupPanel::kReset);
    EXPECT_EQ(resets, 1);
    // The counter is local to this test while the panel lives on into TearDown, so the panel must
    // drop it first.
    panel.SetResetHandler(nullptr);
}

TEST_F(SetupPanelTest, RebindingLeavesTheFirstEngineWholeAndNullStopsEveryCall)
{
    FakeQel second;
    panel.SetQel_Sampler(&engine, nullptr);
    EXPECT_EQ(engine.ParListeners(), 1);
    EXPECT_EQ(engine.AllParsListeners(), 1);
    panel.SetQel_Sampler(&second, nullptr);
    EXPECT_EQ(engine.ParListeners(), 0);
    EXPECT_EQ(engine.AllParsListeners(), 0);
    EXPECT_EQ(second.ParListeners(), 1);

    // The detect-time box writes the new engine's ChdDtctT, bracketed; the first hears nothing.
    engine.Take();
    second.Take();
    auto& box = Find<NumberEditor>(SetupPanel::kDetectTime);
    box.SetRange(0, 100);
    const Rect b = box.BoundsInWorld();
    const Point up(b.x + b.width - 8, b.y + 6); // the spinner's upper arrow
    root.Click(up.x, up.y);
    EXPECT_TRUE(engine.Take().empty());
    const Log calls = second.Take({"SetParCapture", "SetPar"});
    // Fatal, because front() and back() need entries. Two is the least a bracket can have; the
    // writes in between are not pinned down.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), "SetParCapture 51 on");
    EXPECT_EQ(calls.back(), "SetParCapture 51 off");

    // Also needed for the lifetime: the second engine is a local and is gone by the time TearDown
    // touches the panel.
    panel.SetQel_Sampler(nullptr, nullptr);
    EXPECT_EQ(second.ParListeners(), 0);
    // The controls still take input without an engine, but the menu choice and the spinner click
    // below must reach nobody.
    second.Take();
    Find<Combo>(72).OnMenu(1);
    root.Click(up.x, up.y);
    EXPECT_TRUE(second.Take().empty());
}

TEST(SetupPanelPicture, ThePanelIsLegible)
{
    kvtest::GeneratedImages images; // before the panel: its check mark loads its strip when made
    TestRootPane root {Rect(0, 0, 260, 140)};
    root.SetBackgroundColor(Color(52, 52, 52));
    SetupPanel panel;
    FakeQel engine;
    panel.Create(&root, Rect(Point(6, 8), SetupPanel::kSize));
    panel.SetQel_Sampler(&engine, nullptr);
    engine.SetPar(kKbdLeft, 36);
    engine.SetPar(kKbdRight, 84);
    auto* output = dynamic_cast<Combo*>(panel.FindById(SetupPanel::kOutputMode));
    auto* channel = dynamic_cast<Combo*>(panel.FindById(SetupPanel::kMidiChannel));
    ASSERT_TRUE(output && channel);
    // One item each, added by the test, so that both combos have text to show in the picture.
    output->AddString("Stereo");
    output->SetSelection(0);
    channel->AddString("1");
    channel->SetSelection(0);
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "setup-panel"));
    // The engine was declared after the panel and is destroyed first, so the panel is unbound
    // before the scope ends.
    panel.SetQel_Sampler(nullptr, nullptr);
    panel.Destroy();
}
