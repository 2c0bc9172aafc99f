/*
 * Tests the chooser for velocity effects against a fake engine. A fixture puts the view and three
 * labels on a page; tests offer it a list of effect types, change engine parameters or click in
 * its combo, and then compare the combo's items, the controls and the log of parameter writes.
 * Engine notices go through the fixture's Follow into the view, so a write made by the view comes
 * back to it the same way as a change made elsewhere. The last test covers the status-line text
 * that NotifyingFxControl builds from a scaled value.
 */
#include "editor/VeloFxView.h"

#include "editor/EditorPictures.h"
#include "editor/FakeQel.h"
#include "editor/PanelKit.h"
#include "editor/ModePanel.h"
#include "ui/ColorTable.h"
#include "ui/Label.h"
#include "ui/NumEditor.h"
#include "ui/TestRootPane.h"
#include "ui/TooltipViewer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Zorvanta;
using kvtest::FakeQel;
using kvtest::TestRootPane;
using Log = std::vector<std::string>;

namespace {

EQelPars P(int n) { return static_cast<EQelPars>(n); }

using TestVeloFxView = kvtest::RowVeloFxView;

// Takes ownership of each notifier handed over, so a test can ask them for their texts by index;
// removing them deletes them.
struct KeptTooltips : TooltipHandler {
    std::vector<std::unique_ptr<TooltipNotifier>> notifiers;
    void AddTooltipNotifier(TooltipNotifier* n) override { notifiers.emplace_back(n); }
    void RemoveAllTooltipNotifiers() override { notifiers.clear(); }
};

// A page holding the chooser and the three labels it retitles; the engine's parameter
// notices reach the chooser as the page passes them on.
struct VeloFxChooser : ::testing::Test {
    // Declared first and so destroyed last: the view holds a pointer to it.
    FakeQel engine;
    KeptTooltips tips;
    Pane page;
    ALabel labels[3];
    TestVeloFxView view;
    TestRootPane root {Rect(0, 0, 260, 120)};
    Ref<Delegate1<EQelPars>> follow = MemberDelegate(this, &VeloFxChooser::Follow);

    void SetUp() override
    {
        page.Create(&root, Rect(0, 0, 260, 120));
        for (int i = 0; i < 3; ++i) {
            // The ids run from 181 to 183 in the order velo, time, steps, which is the order the
            // label tables below use.
            labels[i].SetId(181 + i);
            labels[i].Create(&page, Rect(10 + 70 * i, 90, 60, 20));
        }
        view.Construct(&engine);
        view.Create(&page, Rect(10, 10, 220, 60));
        engine.AddParChangedDelegate(follow.get());
        // Empties the call log, so that a test sees only calls made after the set-up.
        engine.Take();
    }
    void TearDown() override
    {
        // The delegate leaves the engine before the view is destroyed; a notice arriving in
        // between would otherwise reach a view that is being taken down.
        engine.RemoveParChangedDelegate(follow.get());
        tips.notifiers.clear();
        view.Destroy();
        page.Destroy();
    }
    void Follow(EQelPars p) { view.UpdateParameter(p); }
    void Offer(std::initializer_list<int> types)
    {
        // The list is copied because SetEffects wants a count and a pointer. An empty offer
        // arrives as a count of 0.
        const std::vector<int> list(types);
        view.SetEffects(static_cast<int>(list.size()), list.data());
    }
    // Chooses an item through the real menu path: the index is queued as the root's answer to the
    // next menu, and a click on the combo then opens that menu.
    void Pick(const char* text)
    {
        Combo& combo = *view.EffectCombo();
        for (int i = 0; i < combo.GetCount(); ++i) {
            if (combo.GetItemText(i) == String(text))
                root.menuAnswers.push_back(i);
        }
        // Exactly one answer may be queued. This catches a text that is missing or doubled in the
        // list as well as an answer left over from an earlier pick. A failure here returns from
        // Pick only, not from the test that called it.
        ASSERT_EQ(root.menuAnswers.size(), 1u) << text;
        const Point c = combo.BoundsInWorld().Center();
        root.Click(c.x, c.y);
    }
    Log Writes() { return engine.Take({"SetPar", "SetParCapture"}); }
    std::string Items()
    {
        std::string s;
        for (int i = 0; i < view.EffectCombo()->GetCount(); ++i)
            s += (i ? "|" : "") + std::string(view.EffectCombo()->GetItemText(i).c_str());
        return s;
    }
};

} // namespace

TEST_F(VeloFxChooser, ShowingAPageKeepsTheFirstOfferedActiveEffectAndSwitchesEveryOtherOff)
{
    engine.Store(P(24), 1); // Bend
    engine.Store(P(64), 1); // Velo Mute
    engine.Store(P(25), 90);
    Offer({kVeloSlideUp, kVeloBend, kVeloMute});
    EXPECT_EQ(Items(), "Off|Slide Up|Bend|Velo Mute");
    EXPECT_EQ(view.Offered(), (1u << kVeloSlideUp) | (1u << kVeloBend) | (1u << kVeloMute));
    // Bend and Velo Mute are both on. Bend comes first in the offer and stays, so the one write
    // switches Velo Mute off. Store leaves no SetPar in the log, so the values prepared above do
    // not show up here.
    EXPECT_EQ(Writes(), (Log {"SetPar 64 0"}));
    EXPECT_EQ(view.EffectCombo()->GetSelectionText(), "Bend");
    EXPECT_EQ(view.CurrentEffect(), &veloEffects[kVeloBend]);
    EXPECT_EQ(view.VelocityControl()->GetValue(), 90);
    EXPECT_EQ(view.ActiveSet(), 1u << kVeloBend);

    // A page that offers nothing shows only "Off" and leaves nothing on.
    engine.Store(P(116), 2);
    Offer({});
    EXPECT_EQ(Items(), "Off");
    // Parameter 116 goes before 24 although its number is higher, because the walk follows the
    // effect types and not the parameter numbers.
    EXPECT_EQ(Writes(), (Log {"SetPar 116 0", "SetPar 24 0"})) << "in type order";
    EXPECT_EQ(view.ActiveSet(), 0u);
    EXPECT_EQ(view.CurrentEffect(), nullptr);
    EXPECT_EQ(view.EffectCombo()->GetSelectionText(), "Off");
}

TEST_F(VeloFxChooser, OfferedListsSkipBadAndRepeatedTypesAndHoldAtMostFourteen)
{
    // Of these six, -1, 15 and 99 are no types and the second 3 is a repeat. That leaves 3 and 0,
    // in the order offered, behind the "Off" item.
    Offer({3, -1, 15, 3, 99, 0});
    EXPECT_EQ(Items(), "Off|Hammer On 2|Slide Up");
    EXPECT_EQ(view.ItemCount(), 3);

    Offer({14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    EXPECT_EQ(view.ItemCount(), 15);
    // Item 0 is "Off", so item 14 is the fourteenth type taken: counting down from 14, that is
    // type 1, and type 0 no longer fits.
    EXPECT_EQ(view.ItemEffect(14), 1);
    EXPECT_FALSE(view.Offered() & 1u) << "a fifteenth type is not offered";
}

TEST_F(VeloFxChooser, AnEffectOnButNotOfferedShowsBetweenChevronsWithNoSelection)
{
    Offer({kVeloHammerOn1, kVeloBend});
    // Value 2 of parameter 116 means Hammer On 2 and value 1 means Hammer On 1. The two effects
    // share one select parameter, so offering only the first leaves the second without an item.
    engine.SetPar(P(116), 2);
    Combo& combo = *view.EffectCombo();
    EXPECT_EQ(combo.GetSelection(), -1);
    EXPECT_EQ(combo.GetSelectionText(), "<< Hammer On 2 >>");
    EXPECT_EQ(view.CurrentEffect(), nullptr);
    // Showing the page again switches it off.
    engine.Take();
    Offer({kVeloHammerOn1, kVeloBend});
    EXPECT_EQ(Writes(), (Log {"SetPar 116 0"}));
    EXPECT_EQ(combo.GetSelectionText(), "Off");
    // Going off by itself shows the current effect again.
    engine.SetPar(P(116), 2);
    engine.SetPar(P(116), 0);
    EXPECT_EQ(combo.GetSelectionText(), "Off");
}

TEST_F(VeloFxChooser, ChoosingAnEffectSwitchesTheCurrentOneOffFirstOnlyForAnotherSelectParameter)
{
    Offer({kVeloSlideUp, kVeloHammerOn1, kVeloHammerOn2, kVeloBend});
    engine.SetPar(P(116), 2);
    engine.Take();
    Pick("Hammer On 1");
    // Both effects live in parameter 116, so going from 2 to 1 is a single captured write. A 0 in
    // between would be a needless step.
    EXPECT_EQ(Writes(), (Log {"SetParCapture 116 on", "SetPar 116 1", "SetParCapture 116 off"}));
    EXPECT_EQ(view.CurrentEffect(), &veloEffects[kVeloHammerOn1]);

    engine.SetPar(P(116), 0);
    engine.SetPar(P(17), 1);
    engine.Take();
    Pick("Bend");
    // Slide Up is selected by 17 and Bend by 24. The old effect is written to 0 and its capture
    // released before the new one is captured, so the two captures do not overlap.
    EXPECT_EQ(Writes(), (Log {"SetParCapture 17 on", "SetPar 17 0", "SetParCapture 17 off", "SetParCapture 24 on",
                            "SetPar 24 1", "SetParCapture 24 off"}));
    EXPECT_EQ(view.EffectCombo()->GetSelectionText(), "Bend");

    Pick("Off");
    EXPECT_EQ(Writes(), (Log {"SetParCapture 24 on", "SetPar 24 0", "SetParCapture 24 off"}));
    EXPECT_EQ(view.EffectCombo()->GetSelectionText(), "Off");
}

TEST_F(VeloFxChooser, EachEffectGivesItsControlsItsRangesAndThePageLabelsTheirNames)
{
    // The row order matters. Strum 2 renames the labels, and the rows after it show that the plain
    // names come back. A range of 0 to 0 belongs to a control the effect has no parameter for.
    const struct {
        int type;
        int velo[2], time[2], steps[2];
        const char* labels[3];
    } cases[] = {
        {kVeloStrum2, {1, 127}, {1, 5}, {1, 127}, {"velo low", "strings #", "velo high"}},
        {kVeloMute, {1, 127}, {0, 0}, {0, 0}, {"velo", "time", "steps"}},
        {kVeloSlideUp, {1, 127}, {40, 200}, {1, 3}, {"velo", "time", "steps"}},
        {kVeloSlowStrumLow, {1, 127}, {45, 300}, {0, 0}, {"velo", "time", "steps"}},
    };
    Offer({kVeloSlideUp, kVeloSlowStrumLow, kVeloMute, kVeloStrum2});
    for (const auto& c : cases) {
        view.setEffect(c.type);
        EXPECT_EQ(view.velocity->Minimum(), c.velo[0]) << c.type;
        EXPECT_EQ(view.velocity->Maximum(), c.velo[1]) << c.type;
        EXPECT_EQ(view.TimeControl()->Minimum(), c.time[0]) << c.type;
        EXPECT_EQ(view.TimeControl()->Maximum(), c.time[1]) << c.type;
        EXPECT_EQ(view.steps->Minimum(), c.steps[0]) << c.type;
        EXPECT_EQ(view.steps->Maximum(), c.steps[1]) << c.type;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(labels[i].Text(), String(c.labels[i])) << c.type << " " << i;
    }
    // The last row left Slow Strum Low current. Its time parameter lies three after its select
    // parameter 44, just as Bend has 24 and 27.
    EXPECT_EQ(view.TimeControl()->DefaultValue(), engine.GetDefVal(P(44 + 3)));
}

TEST_F(VeloFxChooser, DragsWriteTheCurrentEffectsParameterCapturedAndTheStatusLineFollows)
{
    Offer({kVeloBend});
    engine.SetPar(P(24), 1);
    engine.SetPar(P(25), 64);
    view.SetViewer(tips);
    ASSERT_EQ(tips.notifiers.size(), 4u);
    EXPECT_EQ(tips.notifiers[0]->generateTooltip(), "Velo FX: Bend");
    EXPECT_EQ(tips.notifiers[1]->generateTooltip(), "Bend: velo 64");
    EXPECT_EQ(tips.notifiers[2]->generateTooltip(), String("Bend: time ") + std::to_string(engine.GetPar(P(27))).c_str() + "ms");

    // A drag of the time slider: capture, values, release.
    engine.Take();
    Slider& time = *view.TimeControl();
    const Point start = time.BoundsInWorld().Origin();
    root.Press(start.x + 50, start.y + 10);
    root.DragTo(start.x + 70, start.y + 10);
    root.Release(start.x + 70, start.y + 10);
    const Log writes = Writes();
    // The checks below read the front and the second entry, so a shorter log has to end the test
    // here.
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes.front(), "SetParCapture 27 on");
    // Only the start of the entry is compared, as the value depends on how the slider maps pixels
    // to milliseconds.
    EXPECT_EQ(writes[1].rfind("SetPar 27 ", 0), 0u) << writes[1];
    EXPECT_EQ(writes.back(), "SetParCapture 27 off");

    // Following the engine only shows.
    engine.SetPar(P(26), 2);
    EXPECT_EQ(view.steps->GetValue(), 2);
    // The one entry is the test's own SetPar. A second one would mean that the view writes back
    // what it is told.
    EXPECT_EQ(Writes(), (Log {"SetPar 26 2"}));
}

TEST(VeloFxViewAlone, WithoutAnEngineTheListShowsAndEveryValueReadsZero)
{
    TestRootPane root;
    TestVeloFxView view;
    // With no engine the view must still build its list and accept a choice; there is nothing to
    // write to and nothing to read from.
    view.Construct(nullptr);
    view.Create(&root, Rect(0, 0, 220, 60));
    const int offer[] = {kVeloBend, kVeloMute};
    view.SetEffects(2, offer);
    EXPECT_EQ(view.EffectCombo()->GetCount(), 3);
    view.changeEffect(1);
    view.setEffect(kVeloBend);
    // Read as 0, clamped into the control's range.
    EXPECT_EQ(view.VelocityControl()->GetValue(), 1);
    EXPECT_EQ(view.CurrentEffect(), &veloEffects[kVeloBend]);
    view.Destroy();
}

TEST_F(VeloFxChooser, PictureOfAnOfferedList)
{
    kvtest::GeneratedImages images;
    root.SetBackgroundColor(colorTable.get_color(9));
    labels[0].SetTextColor(colorTable.get_color(1));
    labels[1].SetTextColor(colorTable.get_color(1));
    labels[2].SetTextColor(colorTable.get_color(1));
    engine.Store(P(112), 2);
    Offer({kVeloSlideUp, kVeloBend, kVeloStrum2});
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "velo_fx_view"));
}

namespace {

// A provider whose values are tenths of a second.
struct Tenths : IDescriptionProvider {
    const char* label = "delay";
    void GetDescription(int, String& title, String& l, String& unit, int& scale) override
    {
        title = "Echo";
        l = label;
        unit = "s";
        // Makes a value of 25 read as 2.5.
        scale = 10;
    }
};

} // namespace

TEST(NotifyingFxControl, ScaledValuesKeepTheirSignWhateverTheQuotient)
{
    TestRootPane root;
    NumberEditor editor;
    editor.SetRange(-100, 100);
    editor.Create(&root, Rect(0, 0, 60, 20));
    Tenths provider;
    NotifyingFxControl line(&editor, &provider, &editor, 2);
    // -5 / 10 is 0 in integer arithmetic, which has no sign to print, so the minus has to be put
    // there separately. For -15 the quotient is -1 and the remainder -5, and the remainder must be
    // printed without its own sign.
    const struct {
        int value;
        const char* text;
    } cases[] = {{25, "Echo: delay 2.5s"}, {-5, "Echo: delay -0.5s"}, {-15, "Echo: delay -1.5s"}, {0, "Echo: delay 0.0s"}};
    for (const auto& c : cases) {
        editor.SetValue(c.value);
        EXPECT_EQ(line.generateTooltip(), String(c.text)) << c.value;
    }
    provider.label = "";
    EXPECT_EQ(line.generateTooltip(), "Echo 0.0s");
    NotifyingFxControl bare(&editor, nullptr, &editor, 1);
    EXPECT_EQ(bare.generateTooltip(), "");
    editor.Destroy();
}
