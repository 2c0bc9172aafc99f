/*
 * Checks the layout, state and painting of the joystick editor's widgets, and the ranking of chord
 * types and keys. Tests put values into fake parameters or a fake engine's slots, drive a widget
 * by setter, menu or click, then read back both the widget and the fakes. The effect chooser gets
 * the closest look, because its choice is spread over a slot's effect, the slot's on flag and
 * parameter 50. Tests that need generated images create them first, so that they are destroyed
 * after the panes drawn with them.
 */
#include "editor/ZuruvoveFx.h"
#include "editor/ZuruvoveViewControllers.h"
#include "editor/ZuruvoveWidgets.h"

#include "chords/Kord.h"
#include "editor/EditorPictures.h"
#include "editor/FakeFxControl.h"
#include "editor/FakeQel.h"
#include "editor/FakeZuruvove.h"
#include "editor/JoystickWidgetsPage.h"
#include "ui/ColorTable.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"
#include "ui/WidgetProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Zorvanta;
namespace zv = Zorvanta::Zuruvove;
using kvtest::FakeFxControl;
using kvtest::FakeQel;
using kvtest::FakeZuruvovePars;
using kvtest::TestRootPane;
using kvtest::TestZuruvoveMaster;

namespace {

using RecordingZuruvoveFx = zv::ZuruvoveFxT<FakeFxControl>;
using RecordingEffectSwitch = zv::EffectSwitchT<FakeFxControl>;

// Keeps the sender of each call in order, so that a test can check both how many commands came and
// which pane they name.
struct Commands : Inner_delegate<Delegate1<Pane*>> {
    void operator()(Pane* p) override { from.push_back(p); }
    std::vector<Pane*> from;
};

} // namespace

TEST(ZuruvoveWidgets, RectanglesSitOnTheTwentySevenPixelCells)
{
    // Flat and box controls are inset by 2 on every side of a cell 27 high: x and y go from 8 to
    // 10, the width from 72 to 68 and the height from 27 to 23.
    EXPECT_EQ(zv::FlatRect(72, 8, 8), Rect(10, 10, 68, 23));
    EXPECT_EQ(zv::BoxRect(72, 8, 8), Rect(10, 10, 68, 23));
    // A button takes its whole cell without an inset, so the position stays (40, 8) and the height
    // is the full 27.
    EXPECT_EQ(zv::ButtonRect(24, 40, 8), Rect(40, 8, 24, 27));
}

TEST(ZuruvoveWidgets, TheNumberAndSliderPairSplitsTwoFifthsAndMovesTogether)
{
    FakeZuruvovePars pars;
    FakeQel qel;
    TestZuruvoveMaster master(&pars, &qel);
    zv::WidgetKeeper keeper(&master);
    TestRootPane root(Rect(0, 0, 200, 40));
    const zv::NumSlider pair = zv::CreateNumSlider(46, &root, Rect(0, 0, 100, 23), keeper);
    // Two fifths of 100 give the editor 40. The slider's frame starts after a gap of 2, at 42, and
    // takes the remaining 58. The slider sits 2 inside that frame, which leaves 54 by 19, and its
    // position is relative to the frame and not to the root.
    EXPECT_EQ(static_cast<Pane*>(pair.editor)->Frame(), Rect(0, 0, 40, 23));
    EXPECT_EQ(pair.frame->Frame(), Rect(42, 0, 58, 23));
    EXPECT_EQ(pair.slider->Frame(), Rect(2, 2, 54, 19));
    EXPECT_EQ(pair.slider->Parent(), pair.frame);

    EXPECT_EQ(pair.editor->GetValue(), 99) << "46's default";
    EXPECT_EQ(pair.slider->GetValue(), 99);
    master.Join();
    // One change of the parameter must reach both halves, since neither is told by the other here:
    // the test sets only parameter 46.
    pars.SetPar(46, 30);
    EXPECT_EQ(pair.editor->GetValue(), 30);
    EXPECT_EQ(pair.slider->GetValue(), 30);
}

// The list is the 31 types of the chord images; the user chord bank editor offers all but
// the last, "aug".
TEST(ZuruvoveChordKey, TypesRankByTheImageOrderAndKeysByPositionRootBassAndType)
{
    const std::vector<int> order(gChordIndex, gChordIndex + kChordIndexSize);
    EXPECT_EQ(order, (std::vector<int> {0, 68, 1, 12, 11, 58, 69, 7, 22, 8, 9, 2, 59, 60, 3, 4, 6, 14, 15, 13, 16,
                         36, 37, 39, 53, 42, 44, 46, 41, 65, 66}));
    // Sorting a copy puts equal types side by side, where adjacent_find can see them. The original
    // order stays untouched for the comparisons below.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no type twice";
    EXPECT_EQ(std::vector<int>(gChordIndex, gChordIndex + kUserBankChordTypes),
        std::vector<int>(order.begin(), order.end() - 1));
    EXPECT_EQ(gChordIndex[kUserBankChordTypes], 66);

    EXPECT_EQ(type_index(68), 1);
    // Type 5 is not in the list. Its index is 31 + 5 = 36, which puts it behind all listed types,
    // whose ranks run from 0 to 30.
    EXPECT_EQ(type_index(5), 36);
    EXPECT_EQ(type_index(0), 0);
    const Kord plain(2, 0, -1, 1, 0, 0);
    const Kord withBass(2, 0, 4, 1, 0, 0);
    // The three literal keys have the form 1 + 5 * 102 * n. Here n is 13 * 2 = 26; with bass 4 it
    // is 26 + 5 = 31, because the missing bass, -1, counts as 0 and bass 4 as 5.
    EXPECT_EQ(chord_key(plain, false), 13261);
    EXPECT_EQ(chord_key(withBass, false), 15811);
    // With the flag set, the bass takes the leading place: n is 13 * 5 + 3 = 68. A chord without a
    // bass falls back to its first value, 2, which gives 13 * 3 = 39 on the next line.
    EXPECT_EQ(chord_key(withBass, true), 34681);
    EXPECT_EQ(chord_key(plain, true), 1 + 5 * ((13 * 2 + 13) * Key_N));
    EXPECT_EQ(int_size(std::vector<int>(3)), 3);
}

TEST(ZuruvoveChordKeyDeathTest, ANegativeTypeAndAnOversizedSizeStopTheProgram)
{
    EXPECT_DEATH(type_index(-1), "chordType >= 0");
    // The size is 2147483648, one more than INT_MAX. The shift is done in size_t because the same
    // shift on a 32-bit int could not hold the result.
    EXPECT_DEATH(int_size(size_t {1} << 31), "value <= INT_MAX");
}

TEST(ZuruvoveFxChooser, SlowStrumSwitchesTheSlotOffForParameter50AndARealEffectBack)
{
    FakeQel qel;
    FakeZuruvovePars pars;
    pars.Store(50, 0);
    qel.mSlotState[3].fx = 7;
    qel.mSlotState[3].on = true;
    RecordingZuruvoveFx fx(&qel, 3, &pars);
    const int ids[] = {7, 12};
    fx.SetEffects(2, ids);
    // The chooser puts the pseudo effect -100 in front of the ids it is given. With no third
    // argument, maxParams stays at -1.
    EXPECT_EQ(fx.effects, (std::vector<int> {-100, 7, 12}));
    EXPECT_EQ(fx.maxParams, -1);
    EXPECT_EQ(fx.GetFx(), 7);

    // Choosing -100 writes to two places: the slot is switched off and parameter 50 becomes 1. The
    // chooser still reports itself as on, so IsOn does not simply repeat the slot's flag.
    fx.SetFx(-100);
    EXPECT_FALSE(qel.mSlotState[3].on);
    EXPECT_EQ(qel.mSlotState[3].fx, 7) << "the slot keeps its effect";
    EXPECT_EQ(pars.GetPar(50), 1);
    EXPECT_EQ(fx.GetFx(), -100);
    EXPECT_TRUE(fx.IsOn());
    EXPECT_NE(std::find(fx.shown.begin(), fx.shown.end(), "change -100"), fx.shown.end());

    fx.SetFx(12);
    EXPECT_EQ(qel.mSlotState[3].fx, 12);
    EXPECT_TRUE(qel.mSlotState[3].on);
    EXPECT_EQ(pars.GetPar(50), 0);
    EXPECT_EQ(fx.GetFx(), 12);

    // Off stays off across a choice.
    fx.SetOn(false);
    // With the chooser off, picking -100 must not set parameter 50 to 1, or the choice itself
    // would switch Slow Strum on.
    fx.SetFx(-100);
    EXPECT_FALSE(qel.mSlotState[3].on);
    EXPECT_EQ(pars.GetPar(50), 0);
    EXPECT_FALSE(fx.IsOn());
}

TEST(ZuruvoveFxChooser, ItsRangeFaceShowsParameter50OnlyWhileTheSlotIsOff)
{
    FakeQel qel;
    FakeZuruvovePars pars;
    pars.Store(50, 1);
    {
        RecordingZuruvoveFx fx(&qel, 4, &pars);
        EXPECT_EQ(fx.GetFx(), -100) << "slot off and 50 = 1 is the pseudo effect's choice";
    }
    qel.mSlotState[4] = {9, true, {}, {}};
    RecordingZuruvoveFx fx(&qel, 4, &pars);
    // Parameter 50 still holds 1 here, but the slot is on with effect 9, and a slot that is on
    // takes precedence when the chooser reads its state.
    EXPECT_EQ(fx.GetFx(), 9);
    fx.shown.clear();
    fx.SetValue(1);
    EXPECT_TRUE(fx.shown.empty()) << "the slot is on: its effect stands";

    qel.mSlotState[4].on = false;
    pars.Store(50, 0);
    // SetValue goes by the stored parameter and not by its argument: 1 is passed while 50 holds 0,
    // so effect 9 stays chosen. Once 50 holds 1 as well, the same call selects -100.
    fx.SetValue(1);
    EXPECT_EQ(fx.GetFx(), 9) << "50 does not hold 1: a default pushed at Init chooses nothing";
    fx.shown.clear();
    pars.Store(50, 1);
    fx.SetValue(1);
    EXPECT_EQ(fx.shown.front(), "change -100");
    EXPECT_EQ(fx.GetFx(), -100);
    EXPECT_EQ(fx.GetValue(), 1);
    // Neither call moves the value: it stays 1 although the new range starts at 5 and the new
    // default is 3.
    fx.SetRange(5, 9);
    fx.SetDefaultValue(3);
    EXPECT_EQ(fx.GetValue(), 1);
}

TEST(ZuruvoveFxChooser, TheEffectSwitchGivesItsControlTheListAndTheWholePane)
{
    FakeQel qel;
    TestRootPane root(Rect(0, 0, 300, 60));
    const int ids[] = {1, 2, 5};
    // The switch is for slot 6 and takes three ids and a parameter limit of 1. Its control's list
    // gets no -100 in front, unlike the chooser built with parameters above.
    RecordingEffectSwitch effect(&qel, 6, 3, ids, 1);
    effect.Create(&root, Rect(10, 10, 200, 27), Color());
    EXPECT_EQ(effect.Control().effects, (std::vector<int> {1, 2, 5}));
    EXPECT_EQ(effect.Control().maxParams, 1);
    EXPECT_EQ(effect.Control().Slot(), 6);
    EXPECT_EQ(effect.Control().Frame(), Rect(0, 0, 200, 27));
    effect.SetEnabled(false);
    EXPECT_FALSE(effect.Control().IsEnabled());
    effect.SetEnabled(true);
    EXPECT_TRUE(effect.Control().IsEnabled());
    effect.Destroy();
}

TEST(ZuruvoveFxChooser, OnTheEffectChooserSlowStrumIsTheFirstChoiceOfTheCombo)
{
    kvtest::GeneratedImages images;
    FakeQel qel;
    qel.Store(static_cast<EQelPars>(80), 1);
    qel.mSlotState[3].fx = 7;
    qel.mSlotState[3].on = true;
    FakeZuruvovePars pars;
    pars.Store(50, 0);
    zv::ZuruvoveFx fx(&qel, 3, &pars);
    TestRootPane root(Rect(0, 0, 380, 40));
    const int ids[] = {7, 13};
    fx.SetEffects(2, ids);
    fx.Create(&root, Rect(8, 8, 360, 23));
    ASSERT_EQ(fx.EffectCombo().GetCount(), 3);
    EXPECT_EQ(fx.EffectCombo().GetItemText(0), String("Slow Strum"));
    EXPECT_EQ(fx.EffectCombo().GetSelection(), 1);

    // OnMenu takes a position in the combo and not an effect id: 0 is Slow Strum, 1 is effect 7
    // and 2 is effect 13.
    fx.EffectCombo().OnMenu(0);
    EXPECT_FALSE(qel.mSlotState[3].on);
    EXPECT_EQ(pars.GetPar(50), 1);
    EXPECT_EQ(fx.EffectCombo().GetSelection(), 0);
    EXPECT_TRUE(fx.CheckBox().isSelected());
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "joystick-slow-strum"));

    fx.EffectCombo().OnMenu(2);
    EXPECT_EQ(qel.mSlotState[3].fx, 13);
    EXPECT_TRUE(qel.mSlotState[3].on);
    EXPECT_EQ(pars.GetPar(50), 0);
    EXPECT_EQ(fx.EffectCombo().GetSelection(), 2);
    EXPECT_TRUE(fx.CheckBox().isSelected());
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "joystick-slow-strum-tremolo"));
    fx.Destroy();
}

TEST(ZuruvoveButtons, AClickOnTheLabelOrTheMarkIsOneClickOfTheControl)
{
    kvtest::GeneratedImages images;
    Commands commands;
    TestRootPane root(Rect(0, 0, 200, 40));
    std::unique_ptr<zv::CheckRadioButton> check(zv::CreateCheckButton("Alt.Bass", &root, Rect(10, 5, 100, 27)));
    check->AddCommandListener(&commands);
    // The mark keeps the first 27 pixels, as wide as the control is high, and the label gets the
    // other 100 - 27 = 73.
    EXPECT_EQ(check->Label().Frame(), Rect(27, 0, 73, 27));
    EXPECT_EQ(check->TextButton().Frame(), check->Label().Frame());

    // In root coordinates the label covers x from 37 to 109, so 80 hits it. The second click, at x
    // = 23, falls in the middle of the mark. Both must name the outer control as sender.
    root.Click(80, 18);
    root.Click(10 + 27 / 2, 18);
    EXPECT_EQ(commands.from, (std::vector<Pane*> {check.get(), check.get()}));
    EXPECT_FALSE(check->isSelected()) << "its owner sets its state";
    check->setSelected(true);
    EXPECT_TRUE(check->Mark().isSelected());
    EXPECT_TRUE(check->TextButton().isSelected());
    check->RemoveCommandListener(&commands);
    check->Destroy();
}

TEST(ZuruvoveButtons, ASelectedButtonFillsItsInsetWithPalette7)
{
    TestRootPane root(Rect(0, 0, 120, 60));
    zv::TheButton button;
    button.setText("Edit");
    button.Create(&root, Rect(10, 10, 53, 27));
    button.setSelected(true);
    kvtest::TestImage shot = root.Paint();
    // The two points are the first and last pixels of the area inset by 2: (12, 12) and (60, 34).
    // Checking both corners catches a fill that is too small or shifted.
    EXPECT_EQ(shot.ColorAt(12, 12), colorTable.get_color(7));
    EXPECT_EQ(shot.ColorAt(10 + 53 - 3, 10 + 27 - 3), colorTable.get_color(7));
    button.setSelected(false);
    shot = root.Paint();
    EXPECT_EQ(shot.ColorAt(12, 12), colorTable.get_color(3));
    EXPECT_TRUE(button.buttonFlags() & Button::kBold);
    button.Destroy();
}

TEST(ZuruvoveButtons, TheSettingsGearSitsCentredAndMovesOnePixelWhileSelected)
{
    kvtest::GeneratedImages images;
    TestRootPane root(Rect(0, 0, 60, 50));
    std::unique_ptr<zv::SettingsButton> settings(zv::CreateSettingsButton("Settings"));
    settings->Create(&root, Rect(10, 5, 29, 33));
    Ref<Bitmap> gear = CreateBitmap(zv::SettingsButton::kIcon);
    ASSERT_TRUE(gear);
    ASSERT_EQ(gear->Width(), 17);
    // Returns an empty Rect unless the gear is drawn exactly once, so a missing or doubled gear
    // fails the comparison too.
    const auto gearAt = [&] {
        kvtest::RecordingGraphicsContext gc;
        root.PaintInto(gc);
        const std::vector<kvtest::Blit> blits = kvtest::Blits(gc, gear.get());
        return blits.size() == 1 ? blits[0].destination : Rect();
    };
    // Centring a 17 pixel icon in 29 by 33 leaves (29 - 17) / 2 = 6 and (33 - 17) / 2 = 8.
    // Selection adds 1 to each.
    EXPECT_EQ(gearAt(), Rect(10 + 6, 5 + 8, 17, 17));
    settings->setSelected(true);
    EXPECT_EQ(gearAt(), Rect(10 + 7, 5 + 9, 17, 17));
    const kvtest::TestImage selected = root.Paint();
    EXPECT_TRUE(kvtest::WriteEditorPicture(selected, "joystick-settings-selected"));
    settings->Destroy();
}

TEST(ZuruvovePictures, TheStrumModeGroupAndItsNeighboursAreDrawn)
{
    kvtest::GeneratedImages images;
    TestRootPane root(Rect(0, 0, kvtest::JoystickWidgetsPage::kWidth, kvtest::JoystickWidgetsPage::kHeight));
    kvtest::JoystickWidgetsPage page;
    page.Create(&root, root.Bounds());
    EXPECT_EQ(page.pattern->GetSelectionText(), String("Travis Picking"));
    EXPECT_FALSE(page.firstString->IsEnabled());
    EXPECT_TRUE(page.hands[1]->isSelected()) << "69's default, 1";
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "joystick-widgets"));
    // Setting parameter 6 to 0 on the page's own parameters is enough to enable the first string
    // control; nothing is called on the control itself.
    page.pars.SetPar(6, 0);
    EXPECT_TRUE(page.firstString->IsEnabled());
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "joystick-widgets-strum"));
    page.Destroy();
}
