/*
 * Drives the slot chooser FxControl and the manual chooser FxManual against a fake engine that
 * logs the calls it receives. A test puts state into the fake, sets up a chooser in the order
 * engine, effect list, window, and empties the log with Take. It then either fires a notice, as
 * the engine would, or picks a menu item or clicks, as a user would. The rule under test is that
 * notices only change what is shown, while user actions write to the engine. Writes also happen at
 * setup, when the current effect is not in the offered list or several manual effects are on.
 */
#include "editor/FxCatalogue.h"
#include "editor/FxControl.h"
#include "editor/EditorPictures.h"
#include "editor/FakeQel.h"
#include "editor/TestProxySite.h"
#include "ui/TestRootPane.h"
#include "ui/TooltipViewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::FakeQel;
using Calls = std::vector<std::string>;

namespace {

constexpr EQelPars kInstrumentKind = static_cast<EQelPars>(80);
constexpr int kSlot = 5;
// The calls that change engine state. Passing them to Take leaves out the reads a chooser makes,
// so tests can compare exact write lists. In an entry such as "FxControl_SetParam 5 0 -3" the
// numbers are slot, parameter and value.
const std::initializer_list<const char*> kWrites = {"FxControl_SetFx", "FxControl_SetOn", "FxControl_SetParam",
    "FxControl_SetAttr", "FxManual_SetOn", "FxManual_SetValue"};

// Everything the chooser shows of a parameter control: which are visible.
std::set<std::string> VisibleControls(SoloFx& fx)
{
    std::set<std::string> out;
    if (fx.ParamSlider().IsVisible())
        out.insert("slider");
    if (fx.ParamNumber().IsVisible())
        out.insert("number");
    // Parameter kinds 0 and 1 are the slider and the number field above; kinds 2 to 11 have a
    // combo each.
    for (int kind = 2; kind <= 11; ++kind) {
        if (fx.ValueCombo(kind).IsVisible())
            out.insert("combo" + std::to_string(kind));
    }
    return out;
}

// A slot chooser on an electric instrument, created on a root of its own.
struct SlotChooser : ::testing::Test {
    SlotChooser() { qel.Store(kInstrumentKind, 1); }

    // The engine must be bound before SetEffects, which may already write to it. The final Take
    // drops whatever setup logged, so a test that checks setup writes has to make these calls
    // itself. A maxParams of 0 reserves no room for parameters; with -1 the listed effects decide.
    void Make(std::vector<int> ids, Rect r = Rect(0, 0, 360, 22), int maxParams = -1)
    {
        fx.Init(&qel, kSlot);
        fx.SetEffects(static_cast<int>(ids.size()), ids.data(), maxParams);
        fx.Create(&root, r);
        qel.Take();
    }
    // The engine switches the slot to id (as another view or the engine itself would).
    void EngineSets(int id)
    {
        // Changing the fake's state alone reaches no chooser; the notice makes it read the slot
        // again. The second field is 1 for slots, while the manual chooser's tests send 0.
        qel.mSlotState[kSlot].fx = id;
        qel.FireFx({kSlot, 1, 1});
    }
    void EngineValues(int v0, int v1)
    {
        // Both values are in place before the single notice, so the chooser never shows a
        // half-changed pair.
        qel.mSlotState[kSlot].values[0] = v0;
        qel.mSlotState[kSlot].values[1] = v1;
        qel.FireFx({kSlot, 1, 0});
    }

    // Members are destroyed in reverse order: root first, then fx, and last qel, which so outlives
    // the chooser holding its address.
    FakeQel qel;
    FxControl fx;
    kvtest::TestRootPane root;
};

} // namespace

TEST_F(SlotChooser, EachParameterKindGetsItsControlBoundToItsParameter)
{
    Make({0, 2, 3, 7, 8, 13, 15, 28, 29, 30, 32, 33, 37, 38, 40, -1});
    struct Case {
        int id;
        std::set<std::string> controls;
        std::vector<std::pair<int, int>> bound; // kind, parameter
    };
    // The control follows the parameter's kind, not its place: the slider serves parameter 0 of
    // effect 28 but parameter 1 of effect 8. Where the bound list is empty, only visibility is
    // checked.
    const Case cases[] = {
        {0, {}, {}},
        {-1, {}, {}},
        {28, {"slider"}, {{0, 0}}},
        {7, {"number"}, {{1, 0}}},
        {13, {"combo2"}, {{2, 0}}},
        {29, {"combo3"}, {{3, 0}}},
        {30, {"combo4"}, {{4, 0}}},
        {32, {"combo5"}, {}},
        {33, {"combo6"}, {}},
        {37, {"combo7"}, {}},
        {38, {"combo8"}, {}},
        {3, {"combo11"}, {}},
        {2, {"slider", "combo9"}, {{0, 0}, {9, 1}}},
        {40, {"combo10", "number"}, {{1, 1}}},
        {15, {"number", "combo2"}, {{1, 0}, {2, 1}}},
        {8, {"number", "slider"}, {{1, 0}, {0, 1}}},
    };
    // One chooser passes through all cases in turn, so a control left visible by the effect before
    // would spoil the set comparison.
    for (const Case& c : cases) {
        EngineSets(c.id);
        EXPECT_EQ(VisibleControls(fx), c.controls) << c.id;
        EXPECT_STREQ(fx.EffectCombo().GetSelectionText().c_str(), FxName(c.id, 1)) << c.id;
        for (auto [kind, parameter] : c.bound)
            EXPECT_EQ(fx.BoundParameter(kind), parameter) << c.id << " kind " << kind;
        if (c.id == 30) {
            EXPECT_EQ(fx.ValueCombo(4).GetCount(), 20) << "the electric frets";
        }
    }
    EXPECT_EQ(fx.ValueCombo(7).GetCount(), 0) << "a combo turned off holds no items";
    // Showing what the engine reports writes nothing back.
    EXPECT_EQ(qel.Take(kWrites), Calls {});
}

TEST_F(SlotChooser, ValueCombosShowItemsForValuesAndTheUsersItemsWriteTheirValues)
{
    Make({30, 40, 13});
    EngineSets(30);
    // The item is the value plus one: 18 selects item 19, the last of 20, and 19 would need item
    // 20, so nothing is selected.
    const struct {
        int value;
        int item;
    } frets[] = {{-1, 0}, {0, 1}, {5, 6}, {18, 19}, {19, -1}};
    for (auto f : frets) {
        EngineValues(f.value, 0);
        EXPECT_EQ(fx.ValueCombo(4).GetSelection(), f.item) << f.value;
    }
    EXPECT_EQ(fx.ValueCombo(4).GetSelectionText(), "") << "a value outside the list selects nothing";
    EngineSets(40);
    // Effect 40 has two parameters: 1 goes to the octave combo, where 3 - 1 gives item 2, and 5
    // goes to the number field.
    EngineValues(1, 5);
    EXPECT_EQ(fx.ValueCombo(10).GetSelectionText(), "+1 octave");
    EXPECT_EQ(fx.ParamNumber().GetValue(), 5);
    EXPECT_EQ(qel.Take(kWrites), Calls {});

    fx.ValueCombo(10).OnMenu(6); // "-3 octaves"
    EXPECT_EQ(qel.Take(kWrites), Calls {"FxControl_SetParam 5 0 -3"});
    EngineSets(30);
    // Items 0 and 3 are written as -1 and 2, the same shift by one as when showing a value.
    fx.ValueCombo(4).OnMenu(0);
    fx.ValueCombo(4).OnMenu(3);
    EXPECT_EQ(qel.Take(kWrites), (Calls {"FxControl_SetParam 5 0 -1", "FxControl_SetParam 5 0 2"}));
    // The menu index counts within the offered list {30, 40, 13}, so 2 means effect 13.
    fx.EffectCombo().OnMenu(2);
    EXPECT_EQ(qel.Take(kWrites), Calls {"FxControl_SetFx 5 13"});
    EXPECT_EQ(fx.EffectCombo().GetSelectionText(), "Tremolo");
}

TEST_F(SlotChooser, AnUnofferedEffectIsReplacedWhenTheChooserIsSetUpAndOnlyShownAfterwards)
{
    // Effect 0 is not in the list below, so SetEffects itself writes the first listed one, 15,
    // before any window exists. The on flag is left alone, which the check box shows later.
    qel.mSlotState[kSlot].fx = 0;
    qel.mSlotState[kSlot].on = true;
    fx.Init(&qel, kSlot);
    const int ids[] = {15, 40};
    fx.SetEffects(2, ids, -1);
    EXPECT_EQ(qel.Take(kWrites), Calls {"FxControl_SetFx 5 15"});
    fx.Create(&root, Rect(0, 0, 360, 22));
    EXPECT_EQ(fx.EffectCombo().GetSelection(), 0) << "the returning notice selects the first offered effect";
    EXPECT_EQ(VisibleControls(fx), (std::set<std::string> {"number", "combo2"}));

    // Later notices never write: another view set the slot to an effect this list lacks.
    EngineSets(28);
    // Effect 28 does have a slider parameter, but as it is not offered nothing is selected, its
    // name appears in angle brackets and no parameter control is shown.
    EXPECT_EQ(fx.EffectCombo().GetSelection(), -1);
    EXPECT_EQ(fx.EffectCombo().GetSelectionText(), "<< Violining >>");
    EXPECT_EQ(VisibleControls(fx), std::set<std::string> {});
    EXPECT_TRUE(fx.CheckBox().isSelected());
    qel.mSlotState[kSlot].on = false;
    qel.FireFx({kSlot, 1, 0});
    EXPECT_FALSE(fx.CheckBox().isSelected()) << "the check box still follows the on flag";
    // The proxy's bind broadcast neither.
    qel.FireFx({SoloFx::kAllFx, 0, 1});
    EXPECT_EQ(qel.Take(kWrites), Calls {});
    EXPECT_EQ(fx.EffectCombo().GetSelectionText(), "<< Violining >>");
}

TEST_F(SlotChooser, PseudoAndUnknownEffectsShowNoParameterControls)
{
    qel.mSlotState[kSlot].fx = -2;
    qel.mSlotState[kSlot].on = true;
    // Both odd ids are in the list, so they are selected as normal items. The missing controls
    // come from their having no parameters, not from their being unoffered.
    Make({-2, 1000, 15});
    EXPECT_EQ(fx.EffectCombo().GetSelectionText(), "velo>");
    EXPECT_EQ(VisibleControls(fx), std::set<std::string> {});
    EXPECT_TRUE(fx.CheckBox().isSelected());
    EngineSets(1000);
    EXPECT_EQ(fx.EffectCombo().GetSelectionText(), "(unknown effect)");
    EXPECT_EQ(VisibleControls(fx), std::set<std::string> {});
    EXPECT_EQ(qel.Take(kWrites), Calls {});
}

TEST_F(SlotChooser, AnEmptyListShowsOnlyTheComboAndCheckBoxAndAsksTheEngineNothing)
{
    fx.Init(&qel, kSlot);
    qel.Take();
    fx.SetEffects(0, nullptr, -1);
    fx.Create(&root, Rect(0, 0, 360, 22));
    // Take without a filter returns reads too, so this proves that neither SetEffects nor Create
    // calls the engine when the count is 0. The ids pointer may then be null.
    EXPECT_EQ(qel.Take(), Calls {});
    EXPECT_TRUE(fx.EffectCombo().IsVisible());
    EXPECT_TRUE(fx.CheckBox().IsVisible());
    EXPECT_EQ(VisibleControls(fx), std::set<std::string> {});
}

TEST_F(SlotChooser, TheCheckBoxAndTheAttributeButtonsChangeOnlyWhenTheEngineReports)
{
    // Through the editor's proxy, whose effect notices can be held back.
    kvtest::TestProxySite site;
    site.Create(&root, Rect(0, 200, 10, 10));
    site.Connect(&qel, nullptr, nullptr);
    ToggleButton toggle, pedal, key;
    toggle.Create(&root, Rect(400, 0, 12, 12));
    pedal.Create(&root, Rect(420, 0, 12, 12));
    key.Create(&root, Rect(440, 0, 12, 12));
    // This chooser talks to the proxy, not to the fake directly, so its notices can be suspended
    // while its writes still arrive in qel's log.
    FxControl chooser(&site.qel, kSlot);
    const int ids[] = {15};
    chooser.SetEffects(1, ids, -1);
    chooser.Create(&root, Rect(0, 0, 360, 22));
    chooser.SetToggleButton(&toggle);
    chooser.SetPedalButton(&pedal);
    chooser.SetKeyButton(&key);
    qel.Take();

    // With notices held back, the clicks must reach the engine yet leave all buttons unchanged. A
    // button that flipped itself on a click would fail the checks that follow.
    site.qel.SuspendFxNotifications();
    root.Click(405, 5);
    root.Click(445, 5);
    const Rect check = chooser.CheckBox().Frame();
    root.Click(check.x + check.width / 2, check.y + check.height / 2);
    EXPECT_EQ(qel.Take(kWrites),
        (Calls {"FxControl_SetAttr 5 0 1", "FxControl_SetAttr 5 2 1", "FxControl_SetOn 5 1"}));
    EXPECT_FALSE(toggle.isSelected());
    EXPECT_FALSE(key.isSelected());
    EXPECT_FALSE(chooser.CheckBox().isSelected());

    site.qel.ResumeFxNotifications();
    // A single notice brings the toggle, the key and the check box up to date together. The pedal
    // was not clicked and stays off.
    qel.FireFx({kSlot, 1, 0});
    EXPECT_TRUE(toggle.isSelected());
    EXPECT_FALSE(pedal.isSelected());
    EXPECT_TRUE(key.isSelected());
    EXPECT_TRUE(chooser.CheckBox().isSelected());
    // The click sends the opposite of the state shown, now 0. Notices flow again, so the button
    // follows at once.
    root.Click(405, 5);
    EXPECT_EQ(qel.Take(kWrites), Calls {"FxControl_SetAttr 5 0 0"});
    EXPECT_FALSE(toggle.isSelected());

    // The chooser goes before the buttons and the proxy, because it was given pointers to them.
    chooser.Destroy();
    for (ToggleButton* b : {&toggle, &pedal, &key})
        b->Destroy();
    site.Destroy();
}

TEST_F(SlotChooser, HeightThirtyFiveLaysOutOneRowAndThirtySixTwo)
{
    FxControl two;
    two.Init(&qel, kSlot);
    const int ids[] = {28, 15};
    two.SetEffects(2, ids, -1);
    two.Create(&root, Rect(0, 100, 360, 36));
    Make({28, 15}, Rect(0, 0, 360, 35));
    // One row: check box (0, 1, 35, 34), the effect combo in half of what is left.
    EXPECT_EQ(fx.CheckBox().Frame(), Rect(0, 1, 35, 34));
    // The combo starts at 34, one pixel inside the 35 wide check box, and takes half of the
    // remaining 326, which is 163. Neighbours overlap by one pixel: the slider ends at 197 + 131 =
    // 328 and the number field starts at 327.
    EXPECT_EQ(fx.EffectCombo().Frame(), Rect(34, 0, 163, 35));
    EXPECT_EQ(fx.ParamSlider().Frame(), Rect(197, 1, 131, 35));
    EXPECT_EQ(fx.ParamNumber().Frame(), Rect(327, 1, 33, 35));
    // Two rows of 19 at s = 18.
    EXPECT_EQ(two.CheckBox().Frame(), Rect(0, 0, 19, 19));
    // Here s is half the height of 36. Rows 19 high start at 0 and 18, so they share a pixel line,
    // and the combo takes the full rest, 360 - 18 = 342.
    EXPECT_EQ(two.EffectCombo().Frame(), Rect(18, 0, 342, 19));
    EXPECT_EQ(two.ParamSlider().Frame(), Rect(18, 18, 310, 19));
    EXPECT_EQ(two.ParamNumber().Frame(), Rect(327, 18, 33, 19));
    EXPECT_EQ(two.ValueCombo(3).Frame(), Rect(18, 18, 324, 19));
    EXPECT_EQ(two.ValueCombo(6).Frame(), Rect(44, 18, 278, 19));
    two.Destroy();
}

TEST_F(SlotChooser, NoParameterRoomGivesTheEffectComboTheWholeWidth)
{
    // Both effects have parameters, yet a limit of 0 gives the combo everything right of the check
    // box: 360 - 21 = 339.
    Make({28, 15}, Rect(0, 0, 360, 22), 0);
    EXPECT_EQ(fx.EffectCombo().Frame(), Rect(21, 0, 339, 22));
    FxControl pseudo;
    pseudo.Init(&qel, 6);
    const int ids[] = {-1, -2};
    pseudo.SetEffects(2, ids, -1);
    pseudo.Create(&root, Rect(0, 30, 360, 22));
    EXPECT_EQ(pseudo.EffectCombo().Frame(), Rect(21, 0, 339, 22)) << "no listed effect has parameters";
    pseudo.Destroy();
}

TEST_F(SlotChooser, TheStatusLineNamesTheEffectAndItsValues)
{
    Make({15, 40, 30, 28});
    EngineSets(15);
    EngineValues(3, 4);
    // Values of list kinds are given as their item text: 4 is the item "16th" in the duration
    // list.
    EXPECT_EQ(fx.GetTooltipText(), "Trill, steps: 3, duration: 16th");
    EngineSets(40);
    EngineValues(1, 5);
    EXPECT_EQ(fx.GetTooltipText(), "Transpose, +1 octave, steps: 5");
    EngineSets(28);
    EngineValues(700, 0);
    EXPECT_EQ(fx.GetTooltipText(), "Violining, time: 700 ms");
    EngineSets(30);
    // Frets have their own wording here: -1 uses the list's range text, but 0 and 12 read "open"
    // and "fret 12" without the capitals and stars of the combo items.
    const struct {
        int value;
        const char* text;
    } frets[] = {{-1, "FretPosition, D#5 ... C6"}, {0, "FretPosition, open"}, {12, "FretPosition, fret 12"}};
    for (auto f : frets) {
        EngineValues(f.value, 0);
        EXPECT_EQ(fx.GetTooltipText(), f.text);
    }

    // The tooltip sends the line again after each change the user makes.
    struct Lines : Object_<Delegate1<String>> {
        void operator()(String s) override { seen.push_back(s.c_str()); }
        std::vector<std::string> seen;
    };
    TooltipViewer viewer;
    fx.AddToTooltipHandler(&viewer);
    FxTooltip tooltip(&fx);
    Ref<Lines> lines(new Lines);
    tooltip.AddTooltipListener(lines.get());
    // Item 1 writes value 0, which differs from the 12 set last. Exactly one line must arrive,
    // already holding the new value.
    fx.ValueCombo(4).OnMenu(1);
    EXPECT_EQ(lines->seen, std::vector<std::string> {"FretPosition, open"});
    tooltip.RemoveTooltipListener(lines.get());
}

TEST(SoloFxDeathTest, BindingTwiceOrToNothingAndATooltipForNoChooserStopTheProgram)
{
    FakeQel qel;
    // The statement runs in a child process, so the stop does not end the test run. The second
    // argument is a pattern that must match the child's error output, here the text of the failed
    // condition.
    EXPECT_DEATH(
        {
            FxControl fx;
            fx.Init(&qel, 1);
            fx.Init(&qel, 1);
        },
        "mEngine == nullptr");
    EXPECT_DEATH({ FxControl fx(nullptr, 1); }, "engine != nullptr");
    EXPECT_DEATH({ FxTooltip t(nullptr); }, "chooser != nullptr");
}

TEST(FxManualRefresh, KeepsOneListedEffectOnAndNeverSwitchesTheWahWahOff)
{
    // The manual effects switched off, in increasing order, all but keep and the wah-wah.
    auto offsBut = [](int keep) {
        Calls out;
        for (int m = 0; m < 42; ++m) {
            if (m != keep && m != 32)
                out.push_back("FxManual_SetOn " + std::to_string(m) + " 0");
        }
        return out;
    };
    Calls takeOver = offsBut(17);
    // Effect 13 is switched off by the sweep and then on again, since it takes over from 17. The
    // new effect goes on before the old one goes off.
    takeOver.insert(takeOver.end(), {"FxManual_SetOn 13 1", "FxManual_SetOn 17 0"});
    struct Case {
        std::vector<int> on;
        int current;
        Calls writes;
        std::vector<int> stillOn;
    };
    // In the first case 15 is the only listed effect that is on, so it stays and the rest are
    // swept, 40 writes in all, including effects already off. With nothing on but the wah-wah, or
    // nothing at all, the chooser shows the first listed effect, 13, without switching it on.
    const Case cases[] = {
        {{17, 15, 20, 32}, 15, offsBut(15), {15, 32}},
        {{32}, 13, {}, {32}},
        {{}, 13, {}, {}},
        // An effect the list lacks hands its on state to the first listed one.
        {{17}, 13, takeOver, {13}},
    };
    for (const Case& c : cases) {
        FakeQel qel;
        qel.Store(kInstrumentKind, 1);
        for (int m : c.on)
            qel.mManualState[static_cast<size_t>(m)].on = true;
        kvtest::TestRootPane root;
        FxManual fx(&qel);
        const int ids[] = {13, 15, 40};
        // Drops calls made by the constructor, so the log compared below holds just those of
        // SetEffects and Create.
        qel.Take();
        fx.SetEffects(3, ids, -1);
        fx.Create(&root, Rect(0, 0, 300, 22));
        EXPECT_EQ(fx.Current(), c.current);
        EXPECT_EQ(qel.Take(kWrites), c.writes);
        // Checks the resulting state of all 42 effects as well, since the right writes in a wrong
        // order could leave another effect on.
        for (int m = 0; m < 42; ++m) {
            const bool on = std::find(c.stillOn.begin(), c.stillOn.end(), m) != c.stillOn.end();
            EXPECT_EQ(qel.mManualState[static_cast<size_t>(m)].on, on) << m;
        }
        EXPECT_EQ(fx.EffectCombo().GetSelectionText(), FxName(c.current, 1));
        fx.Destroy();
    }
}

TEST(FxManualRefresh, NoticesOfTheCurrentEffectOnlyShowItsValues)
{
    FakeQel qel;
    qel.Store(kInstrumentKind, 1);
    // Effect 40 must be on before SetEffects, or the chooser would settle on 13 and the notices
    // below would not concern its current effect.
    qel.mManualState[40].on = true;
    kvtest::TestRootPane root;
    FxManual fx(&qel);
    const int ids[] = {13, 40};
    fx.SetEffects(2, ids, -1);
    fx.Create(&root, Rect(0, 0, 300, 22));
    qel.Take();
    qel.mManualState[40].values[0] = -1;
    qel.mManualState[40].values[1] = 7;
    // For the manual chooser the first field is the effect id, not a slot.
    qel.FireFx({40, 0, 0});
    EXPECT_EQ(fx.GetTooltipText(), "Transpose, -1 octave, steps: 7");
    // A second effect goes on elsewhere. At setup this would have started the sweep, but a notice
    // must not make the chooser write.
    qel.mManualState[5].on = true;
    qel.FireFx({SoloFx::kAllFx, 0, 1});
    EXPECT_EQ(qel.Take(kWrites), Calls {});
    fx.EffectCombo().OnMenu(0);
    // A user's pick touches just the new and the old effect, in that order; effect 5 stays on.
    EXPECT_EQ(qel.Take(kWrites), (Calls {"FxManual_SetOn 13 1", "FxManual_SetOn 40 0"}));
    EXPECT_EQ(fx.Current(), 13);
    fx.Destroy();
}

TEST(FxChooserPictures, OneAndTwoRowChoosersDrawTheirControlsLegibly)
{
    kvtest::GeneratedImages images;
    FakeQel qel;
    qel.Store(kInstrumentKind, 1);
    kvtest::TestRootPane root(Rect(0, 0, 380, 260));
    root.SetBackgroundColor(Color(60, 60, 60));
    const struct {
        int fx;
        int v0, v1;
        int height;
    } rows[] = {{28, 1200, 0, 22}, {15, 3, 4, 22}, {40, 1, 5, 22}, {-2, 0, 0, 22}, {30, 5, 0, 22}, {15, 3, 4, 44},
        {2, 64, 2, 44}};
    const int ids[] = {28, 15, 40, -2, 30, 2};
    // Holding pointers keeps each chooser at a fixed address when the vector grows, which matters
    // because it is already attached to root.
    std::vector<std::unique_ptr<FxControl>> choosers;
    int y = 4;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const int slot = static_cast<int>(i);
        // The slot is filled before its chooser is set up, and every effect in rows is also in
        // ids. No chooser therefore replaces its effect, which the empty write list at the end
        // relies on.
        qel.mSlotState[i].fx = rows[i].fx;
        qel.mSlotState[i].on = i % 2 == 0;
        qel.mSlotState[i].values[0] = rows[i].v0;
        qel.mSlotState[i].values[1] = rows[i].v1;
        qel.mSlotState[i].attrs[3] = i == 2 ? -1 : 0;
        auto fx = std::make_unique<FxControl>(&qel, slot);
        fx->SetEffects(static_cast<int>(std::size(ids)), ids, -1);
        fx->Create(&root, Rect(4, y, 372, rows[i].height));
        if (i == 4)
            fx->SetEnabled(false);
        // Each chooser starts 6 pixels below the one before. The last starts at 194 and ends at
        // 238, inside the root's height of 260.
        y += rows[i].height + 6;
        choosers.push_back(std::move(fx));
    }
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "fx-choosers"));
    EXPECT_EQ(qel.Take(kWrites), Calls {});
    for (auto& fx : choosers)
        fx->Destroy();
}
