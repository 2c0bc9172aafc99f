/*
 * Checks that the controller panel and the engine's parameters stay in step, using a fake engine
 * that logs calls, a root pane that replays clicks and menu answers, and recorded drawing. Data
 * runs both ways: a pick or press must reach the log as a captured write, and a changed parameter
 * must come back through the engine's notice and move the selection. The Panel fixture handles
 * construction and teardown order. Tests empty the log just before the step under test, since
 * their own SetPar calls are logged too.
 */
#include "editor/ElectricControllerPanel.h"

#include "editor/EditorPictures.h"
#include "editor/FakeQel.h"
#include "editor/PaneTreeDump.h"
#include "ui/ColorTable.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"
#include "ui/TooltipViewer.h"
#include "ui/Tooltips.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::FakeQel;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;
using Log = std::vector<std::string>;
using Row = ElectricControllerPanel::Row;

namespace {

// The offset of 10 keeps panel coordinates and root coordinates apart, so a mix-up of the two
// shows in the click and drawing tests.
constexpr Rect kPanelRect {10, 10, 200, 180};

// Lets the tests name parameters by the same plain numbers that appear in the engine's log.
EQelPars P(int n) { return static_cast<EQelPars>(n); }

// A status-line handler that keeps the notifiers it is given.
struct KeptTooltips : TooltipHandler {
    // Owns the raw pointers handed to AddTooltipNotifier, so clearing the vector deletes the
    // notifiers.
    std::vector<std::unique_ptr<TooltipNotifier>> notifiers;
    void AddTooltipNotifier(TooltipNotifier* n) override { notifiers.emplace_back(n); }
    void RemoveAllTooltipNotifiers() override { notifiers.clear(); }
};

// A panel of one variant on an electric (or acoustic) engine at the shipped defaults.
struct Panel {
    // The before callback runs ahead of the panel's construction, so values it puts in the engine
    // are what the panel finds on its first display.
    explicit Panel(int variant, bool electric = true, const std::function<void(FakeQel&)>& before = {})
    {
        engine.mElectric = electric;
        if (before)
            before(engine);
        panel = std::make_unique<ElectricControllerPanel>(&engine, variant);
        panel->Create(&root, kPanelRect);
    }
    // Destroy has to run here, while the root still exists: members go in reverse order, so root,
    // declared last, would be gone before the panel. The notifiers are dropped here for the same
    // reason, as tips would otherwise outlive the panel they came from.
    ~Panel()
    {
        panel->Destroy();
        tips.notifiers.clear();
    }
    // Picks the item with that text from the combo's menu, as the user does.
    void Pick(Combo& combo, const char* text)
    {
        int item = -1;
        for (int i = 0; i < combo.GetCount(); ++i) {
            if (combo.GetItemText(i) == String(text))
                item = i;
        }
        // A missing text ends this helper but not the calling test, which then goes on and fails
        // its own comparison of the writes.
        ASSERT_GE(item, 0) << text;
        // The answer is queued before the click because the menu opens and takes its answer during
        // the click.
        root.menuAnswers.push_back(item);
        const Point c = combo.BoundsInWorld().Center();
        root.Click(c.x, c.y);
    }
    // Take also empties the log, so a second call reports just what was written since the first.
    Log Writes() { return engine.Take({"SetPar", "SetParCapture"}); }
    // The log one user edit must leave: capture on, one write, capture off. Captured(5, 4) gives
    // "SetParCapture 5 on", "SetPar 5 4", "SetParCapture 5 off".
    static Log Captured(int par, int value)
    {
        const std::string p = std::to_string(par);
        return {"SetParCapture " + p + " on", "SetPar " + p + " " + std::to_string(value), "SetParCapture " + p + " off"};
    }

    FakeQel engine;
    KeptTooltips tips;
    std::unique_ptr<ElectricControllerPanel> panel;
    TestRootPane root {Rect(0, 0, 240, 220)};
};

} // namespace

// Item positions, texts and values are separate things here. "Mono Bend" is 3 on the bend rows but
// 4 on the wheel row, and the pitch list counts downwards: whole steps are 2 minus the value, so
// "12" is -10 and "1" is 1, followed by "1/2", "1/4" and "1/8" as 2, 3 and 4. Slide ranges are
// written as they read, "7" as 7.
TEST(ControllerPanel, PicksWriteTheValueOfTheirItemCapturedAndEngineValuesSelectTheirItem)
{
    const struct {
        Row row;
        // The mode decides which parameter the steps combo writes: on the bend row, mode 1 leads
        // to parameter 6 and mode 2 to parameter 7.
        int modeBefore; // the row's mode parameter before the pick (-100: leave it)
        bool steps; // the pick is in the steps combo
        const char* item;
        int par, value;
    } picks[] = {
        {ElectricControllerPanel::kBend, -100, false, "Velo Add", 5, 4},
        {ElectricControllerPanel::kBend, -100, false, "Mono Bend", 5, 3},
        {ElectricControllerPanel::kBend, -100, false, "Sustainer", 5, 5},
        {ElectricControllerPanel::kBendDown, -100, false, "same as up", 82, -1},
        {ElectricControllerPanel::kBendDown, -100, false, "Mono Bend", 82, 3},
        {ElectricControllerPanel::kWheel, -100, false, "Modulation", 8, 3},
        {ElectricControllerPanel::kWheel, -100, false, "Mono Bend", 8, 4},
        {ElectricControllerPanel::kAftertouch, -100, false, "Pitch", 11, 2},
        {ElectricControllerPanel::kAftertouch, -100, false, "Off", 11, 0},
        {ElectricControllerPanel::kAftertouch, -100, false, "Feedbacker", 11, 5},
        {ElectricControllerPanel::kBend, 2, true, "1/8", 7, 4},
        {ElectricControllerPanel::kBend, 2, true, "12", 7, -10},
        {ElectricControllerPanel::kBend, 1, true, "7", 6, 7},
        {ElectricControllerPanel::kBendDown, 5, true, "1/2", 84, 2},
        {ElectricControllerPanel::kWheel, 4, true, "1", 10, 1},
        {ElectricControllerPanel::kWheel, 1, true, "12", 9, 12},
        {ElectricControllerPanel::kAftertouch, 2, true, "1/4", 12, 3},
    };
    for (const auto& pick : picks) {
        // A fresh panel for each pick keeps one row's mode from leaking into the next case.
        Panel p(0);
        // Indexed by Row, so the order must match the enum: bend, bend down, wheel, aftertouch.
        constexpr int kModePar[] = {5, 82, 8, 11};
        if (pick.modeBefore != -100)
            p.engine.SetPar(P(kModePar[pick.row]), pick.modeBefore);
        // Drops the mode change made above, which would otherwise stand in front of the expected
        // three entries.
        p.engine.Take();
        Combo& combo = pick.steps ? p.panel->StepsCombo(pick.row) : p.panel->ModeCombo(pick.row);
        p.Pick(combo, pick.item);
        EXPECT_EQ(p.Writes(), Panel::Captured(pick.par, pick.value)) << pick.item;
        // The engine's notice, not the pick, moved the selection.
        EXPECT_EQ(combo.GetSelectionText(), String(pick.item)) << pick.item;
    }
}

// The reverse direction: the engine moves first and the combos follow. Aftertouch values 0 and 1
// both show "Off", although picking "Off" writes 0, so the mapping from value to item cannot
// simply be inverted.
TEST(ControllerPanel, EngineValuesSelectTheItemTheyStandForAndUnknownValuesSelectNothing)
{
    Panel p(0);
    const struct {
        int par, value;
        Row row;
        const char* shown; // nullptr: no selection
    } cases[] = {
        {5, 4, ElectricControllerPanel::kBend, "Velo Add"},
        {5, 3, ElectricControllerPanel::kBend, "Mono Bend"},
        {82, -1, ElectricControllerPanel::kBendDown, "same as up"},
        {82, 4, ElectricControllerPanel::kBendDown, "Velo Add"},
        {11, 1, ElectricControllerPanel::kAftertouch, "Off"},
        {11, 0, ElectricControllerPanel::kAftertouch, "Off"},
        {11, 4, ElectricControllerPanel::kAftertouch, "Sustainer"},
        {8, 4, ElectricControllerPanel::kWheel, "Mono Bend"},
    };
    for (const auto& c : cases) {
        p.engine.SetPar(P(c.par), c.value);
        EXPECT_EQ(p.panel->ModeCombo(c.row).GetSelectionText(), String(c.shown)) << c.par << " " << c.value;
    }

    // The Harmony page's lists hold neither "Mono Bend" nor "Sustainer".
    Panel harmony(1);
    harmony.engine.SetPar(P(5), 3);
    // A mode missing from the list clears the selection instead of leaving the previous item
    // showing, and the steps list is emptied with it.
    EXPECT_EQ(harmony.panel->ModeCombo(ElectricControllerPanel::kBend).GetSelection(), -1);
    EXPECT_EQ(harmony.panel->StepsCombo(ElectricControllerPanel::kBend).GetCount(), 0);
    harmony.engine.SetPar(P(11), 5);
    EXPECT_EQ(harmony.panel->ModeCombo(ElectricControllerPanel::kAftertouch).GetSelection(), -1);

    // An acoustic instrument has no sustainer or feedbacker.
    Panel acoustic(0, false);
    // The values are in list order, not numeric order: 4 (Velo Add) comes before 3 (Mono Bend), so
    // an item's index must not be used as its value.
    EXPECT_EQ(acoustic.panel->ModeValues(ElectricControllerPanel::kBend), (std::vector<int> {0, 1, 2, 4, 3}));
    EXPECT_EQ(acoustic.panel->ModeValues(ElectricControllerPanel::kAftertouch), (std::vector<int> {0, 2, 3}));
}

// Both ranges are set before the mode, so switching modes has to fetch the stored range that
// belongs to the new list. Slide reads parameter 6, where 5 shows "5"; the pitch list reads
// parameter 7, where -4 shows "6" because 2 - (-4) = 6.
TEST(ControllerPanel, StepsListsFollowTheRowsModeAndSelectTheirRangesItem)
{
    Panel p(0);
    Combo& steps = p.panel->StepsCombo(ElectricControllerPanel::kBend);
    p.engine.SetPar(P(6), 5);
    p.engine.SetPar(P(7), -4);
    p.engine.SetPar(P(5), 1);
    EXPECT_EQ(steps.GetCount(), 12);
    EXPECT_EQ(steps.GetSelectionText(), "5");
    p.engine.SetPar(P(5), 3); // Mono Bend takes the pitch list
    // Fifteen items cover the values -10 to 4: twelve whole steps and three fractions.
    EXPECT_EQ(steps.GetCount(), 15);
    EXPECT_EQ(steps.GetSelectionText(), "6");
    p.engine.SetPar(P(7), 4);
    EXPECT_EQ(steps.GetSelectionText(), "1/8");
    p.engine.SetPar(P(5), 4); // Velo Add has no steps
    EXPECT_EQ(steps.GetCount(), 0);
    p.engine.Take();
    // Calls the handler directly on the emptied combo. With no item selected there is no value to
    // write, so the engine must be left alone.
    steps.mSelectionChanged(&steps);
    EXPECT_TRUE(p.Writes().empty());

    Combo& aftertouch = p.panel->StepsCombo(ElectricControllerPanel::kAftertouch);
    p.engine.SetPar(P(12), 3);
    p.engine.SetPar(P(11), 2);
    EXPECT_EQ(aftertouch.GetCount(), 5);
    EXPECT_EQ(aftertouch.GetSelectionText(), "1/4");

    // "As for up" in the bend-down pitch range selects nothing.
    p.engine.SetPar(P(82), 2);
    // One below -10, the value of the list's last whole step "12", and so outside the list.
    p.engine.SetPar(P(84), -11);
    EXPECT_EQ(p.panel->StepsCombo(ElectricControllerPanel::kBendDown).GetSelection(), -1);
    p.engine.SetPar(P(84), 0);
    EXPECT_EQ(p.panel->StepsCombo(ElectricControllerPanel::kBendDown).GetSelectionText(), "2");
}

// With the bend-down slide range at 0, the row displays the up range from parameter 6 instead.
// That substitution is for display alone: storing 5 in parameter 83 would cut the link, and later
// changes of the up range would no longer show.
TEST(ControllerPanel, ShowingTheBendDownSlideAsForUpWritesNothingAndShowsTheUpRange)
{
    Panel p(0, true, [](FakeQel& e) {
        // Store sets a value without a log entry or a notice, so anything found in the log
        // afterwards was written by the panel.
        e.Store(P(82), 1);
        e.Store(P(83), 0);
        e.Store(P(6), 5);
    });
    // Nothing has emptied the log yet, so this covers construction and Create as well.
    EXPECT_TRUE(p.Writes().empty()) << "a mere display changed the engine";
    Combo& down = p.panel->StepsCombo(ElectricControllerPanel::kBendDown);
    EXPECT_EQ(down.GetSelectionText(), "5");
    EXPECT_EQ(p.engine.mPars[83], 0);
    // The up range moves, and the row standing for it follows.
    p.engine.SetPar(P(6), 8);
    EXPECT_EQ(down.GetSelectionText(), "8");
    // The single entry is the test's own SetPar; following the up range added none.
    EXPECT_EQ(p.Writes(), (Log {"SetPar 6 8"}));
}

TEST(ControllerPanel, FeedbackerShowsTheFeedbackComboInPlaceOfTheAftertouchSteps)
{
    Panel p(0);
    Combo& steps = p.panel->StepsCombo(ElectricControllerPanel::kAftertouch);
    Combo& feedback = p.panel->FeedbackCombo();
    EXPECT_TRUE(steps.IsVisible());
    EXPECT_FALSE(feedback.IsVisible());
    // Equal frames mean the two combos trade places by visibility alone, with no new layout.
    EXPECT_EQ(feedback.Frame(), steps.Frame());

    // Set while the feedback combo is still hidden, so it must already hold the right item, value
    // 3 as "5''", when mode 5 reveals it.
    p.engine.SetPar(P(95), 3);
    p.engine.SetPar(P(11), 5);
    EXPECT_FALSE(steps.IsVisible());
    EXPECT_TRUE(feedback.IsVisible());
    EXPECT_EQ(feedback.GetSelectionText(), "5''");
    p.engine.Take();
    p.Pick(feedback, "8'");
    EXPECT_EQ(p.Writes(), Panel::Captured(95, 2));

    p.engine.SetPar(P(11), 2);
    EXPECT_TRUE(steps.IsVisible());
    EXPECT_FALSE(feedback.IsVisible());
}

// The dumps pin each variant's layout to a stored text of the same number. The pedal combo is then
// tried on variant 2, where an acoustic engine gets 5 items instead of 9.
TEST(ControllerPanel, EachVariantHasItsRowsAndOnlyTheThirdThePedal)
{
    for (int variant : {0, 1, 2}) {
        Panel p(variant);
        EXPECT_TRUE(kvtest::MatchesDump(kvtest::DumpPaneTree(*p.panel), "controller_panel_" + std::to_string(variant)));
    }
    Panel pedal(2);
    EXPECT_EQ(pedal.panel->PedalCombo().GetCount(), 9);
    EXPECT_EQ(pedal.panel->PedalCombo().GetItemText(4), "Open Strings Lock");
    pedal.engine.SetPar(P(85), 6);
    EXPECT_EQ(pedal.panel->PedalCombo().GetSelectionText(), "Wah: Auto Positive");
    pedal.engine.Take();
    pedal.Pick(pedal.panel->PedalCombo(), "Chucka Mute");
    EXPECT_EQ(pedal.Writes(), Panel::Captured(85, 2));
    Panel acoustic(2, false);
    EXPECT_EQ(acoustic.panel->PedalCombo().GetCount(), 5);
}

TEST(ControllerPanel, CurvesShowTheEngineValueAndAPressInACellWritesItsIndex)
{
    // Declared before the panel so that it is in place when the panel is built and goes away after
    // it.
    kvtest::GeneratedImages images;
    Panel p(0);
    auto& switcher = p.panel->Switcher();
    // 4 and -1 lie outside the four curves and must clear the lit cell; ending on 0 shows that the
    // switcher recovers from an unknown value.
    for (int value : {2, 4, -1, 0}) {
        p.engine.Store(P(13), value);
        p.engine.FireParChanged(P(13));
        EXPECT_EQ(switcher.Curve(), value >= 0 && value <= 3 ? value : -1) << value;
    }
    const Point origin = switcher.PositionInWorld();
    const struct {
        int x;
        int written; // -1: nothing
    } presses[] = {{2, 0}, {27, 0}, {29, -1}, {32, 1}, {70, 2}, {117, 3}, {119, -1}};
    for (const auto& press : presses) {
        p.engine.Take();
        p.root.Click(origin.x + press.x, origin.y + 14);
        EXPECT_EQ(p.Writes(), press.written < 0 ? Log {} : Panel::Captured(13, press.written)) << press.x;
    }
    // The last press missed, so the curve written by the press at 117 stays.
    EXPECT_EQ(switcher.Curve(), 3);

    // The lit cell is cut from the pressed twin, one pixel around the cell.
    RecordingGraphicsContext gc;
    p.root.PaintInto(gc);
    std::vector<DrawCall> bitmaps;
    for (const DrawCall& c : gc.Of(DrawCall::kBitmap)) {
        // Keeps the bitmaps drawn in the switcher's strip, 28 pixels high, and leaves out those
        // elsewhere on the panel.
        if (c.rect.x >= origin.x && c.rect.y >= origin.y && c.rect.y < origin.y + 28)
            bitmaps.push_back(c);
    }
    ASSERT_EQ(bitmaps.size(), 2u);
    // Cell 3 starts at 2 + 3 * 30 = 92, so one pixel of margin gives x = 91 and a size of 26 + 2 =
    // 28.
    EXPECT_EQ(bitmaps[1].source, Rect(91, 0, 28, 28));
    EXPECT_EQ(bitmaps[1].rect.Origin(), Point(origin.x + 91, origin.y));
}

TEST(ControllerPanel, TheCurveImagesLiveWhileASwitcherDoes)
{
    // The count is shared by the whole program, so starting from zero also requires that earlier
    // tests took their switchers down.
    EXPECT_EQ(ElectricControllerPanel::CurveSwitcher::InstanceCount(), 0);
    {
        Panel a(0);
        Panel b(1);
        EXPECT_EQ(ElectricControllerPanel::CurveSwitcher::InstanceCount(), 2);
    }
    EXPECT_EQ(ElectricControllerPanel::CurveSwitcher::InstanceCount(), 0);
}

TEST(ControllerPanel, LinesJoinThePBLabelToBothBendCombosOnlyInTheSoloVariant)
{
    Panel solo(0);
    RecordingGraphicsContext gc;
    solo.root.PaintInto(gc);
    // 10 + 44 - 17 = 37 in root coordinates. Three points and this starting x tell the two elbows
    // from other polylines.
    const int x = kPanelRect.x + 44 - 17;
    std::vector<DrawCall> lines;
    for (const DrawCall& c : gc.Of(DrawCall::kPolyline)) {
        if (c.points.size() == 3 && c.points[0].x == x)
            lines.push_back(c);
    }
    ASSERT_EQ(lines.size(), 2u);
    const int y = kPanelRect.y + 38;
    // With y = 48, the first elbow runs from (37, 65) up to (37, 59) and right to (53, 59). The
    // second mirrors it one row of 28 pixels lower, from (37, 81) down to (37, 87) and right to
    // (53, 87).
    EXPECT_EQ(lines[0].points, (std::vector<Point> {{x, y + 17}, {x, y + 11}, {x + 16, y + 11}}));
    EXPECT_EQ(lines[1].points, (std::vector<Point> {{x, y + 28 + 5}, {x, y + 28 + 11}, {x + 16, y + 28 + 11}}));
    EXPECT_EQ(lines[0].color, colorTable.get_color(3));

    Panel harmony(1);
    RecordingGraphicsContext other;
    harmony.root.PaintInto(other);
    for (const DrawCall& c : other.Of(DrawCall::kPolyline))
        EXPECT_NE(c.points[0].x, x);
}

TEST(ControllerPanel, StatusLinesNameEachComboAndConnectionFollowsCreateAndDestroy)
{
    // Held by pointer so the fixture can be torn down in the middle of the test.
    auto p = std::make_unique<Panel>(2);
    EXPECT_EQ(p->engine.ParListeners(), 1);
    EXPECT_EQ(p->engine.AllParsListeners(), 1);
    p->engine.SetPar(P(5), 2);
    p->panel->SetViewer(p->tips);
    std::vector<std::string> lines;
    for (auto& n : p->tips.notifiers)
        lines.push_back(n->generateTooltip().c_str());
    // An assertion that stops the test, because the lines below are read by fixed index.
    ASSERT_EQ(lines.size(), 8u) << "no line for the bend-down row it does not show";
    EXPECT_EQ(lines[0], "P.B.: Pitch");
    EXPECT_EQ(lines[1], "P.B. steps: 2");
    EXPECT_EQ(lines[2], "M.W.: Off");
    EXPECT_EQ(lines[6], "A.T. semitones: 8");
    EXPECT_EQ(lines[7], "Pedal: Sustain");
    p.reset();

    // Outlives the panel, and the counts are read while the panel object still exists: Destroy
    // itself must disconnect, not the destructor.
    FakeQel engine;
    {
        TestRootPane root;
        ElectricControllerPanel panel(&engine, 1);
        panel.Create(&root, kPanelRect);
        panel.Destroy();
        EXPECT_EQ(engine.ParListeners(), 0);
        EXPECT_EQ(engine.AllParsListeners(), 0);
    }
}

TEST(ControllerPanelDeathTest, ANullEngineStops)
{
    // The child process must die with "mEngine" in its error output, so a crash for another reason
    // does not pass.
    EXPECT_DEATH(ElectricControllerPanel(nullptr, 0), "mEngine");
}

TEST(ControllerPanel, PicturesOfTheThreeVariants)
{
    kvtest::GeneratedImages images;
    for (int variant : {0, 1, 2}) {
        Panel p(variant);
        p.root.SetBackgroundColor(colorTable.get_color(9));
        // Modes are set through SetPar, so the pictures show the panel after the engine's notices,
        // with curve 1 lit.
        p.engine.SetPar(P(5), 2);
        p.engine.SetPar(P(82), 1);
        p.engine.SetPar(P(8), 3);
        p.engine.SetPar(P(13), 1);
        EXPECT_TRUE(kvtest::WriteEditorPicture(p.root.Paint(), "controller_panel_" + std::to_string(variant)));
    }
}
