/*
 * Drives the Solo page against a fake engine and checks both directions: a user's gesture becomes
 * a list of parameter writes, and a parameter notice makes the page read the engine and refresh
 * its controls. A test usually empties the engine's log with Take(), makes one gesture, and
 * compares Writes() with the exact calls expected. Controls are then put out of step on purpose,
 * so that updateParameter() has something to correct. Later tests cover the effect lists, the
 * key-switch window's lifetime, layout and drawing, and the pattern mode's smaller page.
 */
#include "editor/SoloPage.h"

#include "editor/PageKit.h"
#include "ui/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::TestRootPane;

namespace {

using Calls = std::vector<std::string>;
// Lets the tests name a parameter by the same number that appears in the logged calls, as P(72)
// and "SetPar 72 4".
EQelPars P(int n) { return static_cast<EQelPars>(n); }

// Where the shell puts the page: low enough for the key-switch window to open above it.
constexpr Rect kPageRect {0, 400, 785, 176};

// A Solo page whose key-switch window can fail to come.
class NoWindowSoloPage : public SoloPage {
protected:
    // Stands for a failed creation, so the click handler has to cope with null after the button
    // has already been pressed.
    KeySwitchWindow* MakeKeySwitchWindow(IQel*, int, const int*) override { return nullptr; }
};

// The Solo page driven as the shell drives it, then shown.
struct Solo : kvtest::DrivenPage<SoloPage> {
    // A null p means an ordinary SoloPage. The before function receives the engine, for tests that
    // need parameter values in place when the page comes up.
    explicit Solo(const std::function<void(kvtest::FakeQel&)>& before = {}, SoloPage* p = nullptr,
        const Rect& where = kPageRect)
        : DrivenPage(p ? p : new SoloPage, where, before)
    {
    }
    // A drag of editor through values, as the editor tells its listener.
    void Drag(NumberEditor& editor, std::initializer_list<int> values)
    {
        // The begin and end calls frame the whole drag, not one value; they are what the page
        // turns into the capture on and off writes.
        page->BeginNotify(&editor);
        for (int v : values) {
            // The editor is set before the notice because the notice carries no value: the page
            // asks the editor for it.
            editor.SetValue(v);
            page->Notify(&editor);
        }
        page->EndNotify(&editor);
    }
};

} // namespace

TEST(SoloPage, TogglesWriteTheOppositeOfWhatTheyShowAndChangeOnlyWhenNotified)
{
    Solo s;
    const struct {
        ToggleButton& toggle;
        int parameter;
    } toggles[] = {{s.page->Legato(), 59}, {s.page->HammerOn(), 71}, {s.page->BassZone(), 77},
        {s.page->PedalMono(), 70}};
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.parameter);
        // The engine and the toggle both start at 1, so the click has to write 0.
        s.Report(t.parameter, 1);
        ASSERT_TRUE(t.toggle.isSelected());
        // Empties the log, so that Writes() below holds just what the click caused.
        s.engine.Take();
        s.ClickOn(t.toggle);
        const Calls writes = s.Writes();
        const std::string bare = "SetPar " + std::to_string(t.parameter) + " 0";
        if (t.parameter == 77) // the bass zone is captured while pressed
            EXPECT_EQ((Calls {"SetParCapture 77 on", bare, "SetParCapture 77 off"}), writes);
        else
            EXPECT_EQ((Calls {bare}), writes);
        // The click has written 0, but the toggle still shows 1. The page waits for the engine's
        // notice instead of trusting its own write, so the display follows what the engine really
        // holds.
        EXPECT_TRUE(t.toggle.isSelected());
        s.page->updateParameter(P(t.parameter));
        EXPECT_FALSE(t.toggle.isSelected());
        // The second click starts from an unselected toggle and so writes 1, the opposite
        // direction of the same rule.
        s.ClickOn(t.toggle);
        EXPECT_EQ(1, s.engine.GetPar(P(t.parameter)));
    }
}

TEST(SoloPage, AStepsDragWritesBothStepParametersCapturingOnlyTheFirst)
{
    Solo s;
    s.engine.Take();
    // Two values give four writes, 72 before 73 for 4 and then for 5. The capture calls name 72
    // alone, so nothing may expect a capture of 73.
    s.Drag(s.page->HammerSteps(), {4, 5});
    EXPECT_EQ((Calls {"SetParCapture 72 on", "SetPar 72 4", "SetPar 73 4", "SetPar 72 5", "SetPar 73 5",
                  "SetParCapture 72 off"}),
        s.Writes());
    // A notice of 73 alone shows 72.
    s.engine.SetPar(P(72), 3);
    // Three different numbers tell the sources apart: the editor holds 9, parameter 73 gets 11 and
    // parameter 72 holds 3. The 3 shown afterwards can only have come from 72.
    s.page->HammerSteps().SetValue(9);
    s.Report(73, 11);
    EXPECT_EQ(3, s.page->HammerSteps().GetValue());
}

TEST(SoloPage, TheKeyAndThresholdEditorsAreCapturedOverTheirDrags)
{
    Solo s;
    const struct {
        NumberEditor& editor;
        int parameter;
        int value;
    } editors[] = {{s.page->VeloUpThreshold(), 92, 100}, {s.page->VeloDownThreshold(), 93, 20},
        {s.page->UpperKey(), 78, 52}};
    for (const auto& e : editors) {
        SCOPED_TRACE(e.parameter);
        s.engine.Take();
        s.Drag(e.editor, {e.value});
        const std::string p = std::to_string(e.parameter);
        EXPECT_EQ((Calls {"SetParCapture " + p + " on", "SetPar " + p + " " + std::to_string(e.value),
                      "SetParCapture " + p + " off"}),
            s.Writes());
        // Moves the editor one off, for instance from 100 to 99, so that the refresh must read 100
        // back from the engine to pass.
        e.editor.SetValue(e.value - 1);
        s.page->updateParameter(P(e.parameter));
        EXPECT_EQ(e.value, e.editor.GetValue());
    }
    // Other controls are not its editors.
    NumberEditor stranger;
    s.engine.Take();
    // The page tells its editors by the sender's address. An unknown sender must cause no write at
    // the beginning, middle or end of a drag.
    s.Drag(stranger, {3});
    EXPECT_TRUE(s.Writes().empty());
    EXPECT_EQ(40, s.page->UpperKey().Minimum());
    EXPECT_EQ(76, s.page->UpperKey().Maximum());
    EXPECT_EQ(12, s.page->HammerSteps().Maximum());
}

TEST(SoloPage, TheLowerKeyOfTheSixStringKindsWritesWhatItsItemsReadBack)
{
    Solo s;
    Combo& combo = s.page->LowerKey();
    ASSERT_EQ(3, combo.GetCount());
    EXPECT_STREQ("E1", combo.GetItemText(0).c_str());
    EXPECT_STREQ("C1", combo.GetItemText(2).c_str());
    for (int item = 0; item < 3; ++item) {
        SCOPED_TRACE(item);
        s.engine.Take();
        combo.OnMenu(item);
        // The items stand two apart in the parameter: items 0, 1 and 2 write 0, 2 and 4.
        EXPECT_EQ((Calls {"SetPar 86 " + std::to_string(2 * item)}), s.Writes());
        // Clears the selection first; otherwise the item just chosen would still be showing and
        // the read back would prove nothing.
        combo.setSelection(-1, true);
        s.page->updateParameter(P(86));
        EXPECT_EQ(item, combo.GetSelection());
    }
    // Values no item stands for, as another view or an old song may leave them.
    const struct {
        // Reading back halves the value and drops the remainder: 1 gives item 0, 3 gives item 1
        // and 4 gives item 2. An odd value therefore shows the item below it instead of an empty
        // combo.
        int value, item;
    } shown[] = {{1, 0}, {3, 1}, {4, 2}};
    for (const auto& c : shown) {
        s.Report(86, c.value);
        EXPECT_EQ(c.item, combo.GetSelection()) << c.value;
    }
}

// Here the items stand for 0 and 5, not for multiples of two, so reading back has to match
// exactly; halving the value would pick a wrong item.
TEST(SoloPage, TheEightStringLowerKeysClampToTheEnginesRangeAndShowNoSelection)
{
    // The engine reports instrument kind 2 (outside what the double's table allows).
    Solo s([](kvtest::FakeQel& e) { e.Store(P(80), 2); });
    Combo& combo = s.page->LowerKey();
    ASSERT_EQ(2, combo.GetCount());
    EXPECT_STREQ("E0", combo.GetItemText(0).c_str());
    EXPECT_STREQ("B-1", combo.GetItemText(1).c_str());
    s.engine.Take();
    combo.OnMenu(1);
    // The log keeps the 5 that was asked for, although the engine stores less. The page must not
    // take its own write as proof of the new value.
    EXPECT_EQ((Calls {"SetPar 86 5"}), s.Writes());
    // The engine holds 4, which no item stands for: nothing is selected, no text stays.
    EXPECT_EQ(4, s.engine.GetPar(P(86)));
    s.page->updateParameter(P(86));
    EXPECT_EQ(-1, combo.GetSelection());
    EXPECT_STREQ("", combo.GetSelectionText().c_str());
    // Store puts in 12 without the limit that cut the 5 down, to show that a large value also ends
    // as no selection and not as an index past the two items.
    s.engine.Store(P(86), 12);
    s.page->updateParameter(P(86));
    EXPECT_EQ(-1, combo.GetSelection());
    s.Report(86, 0);
    EXPECT_EQ(0, combo.GetSelection());
    // An instrument of the six-string kinds brings their keys back.
    s.Report(80, 1);
    // The report of parameter 80 alone rebuilds the item list, from two entries back to three.
    EXPECT_EQ(3, combo.GetCount());
}

// The first item is a display choice only, and parameter 86 keeps its 4 meanwhile. That is why
// turning the mode off brings item 2 back without a new report of 86.
TEST(SoloPage, TheBassModeDisablesTheLowerKeyAndShowsItsFirstItem)
{
    Solo s;
    s.Report(86, 4);
    EXPECT_EQ(2, s.page->LowerKey().GetSelection());
    s.Report(103, 1);
    EXPECT_FALSE(s.page->LowerKey().IsEnabled());
    EXPECT_EQ(0, s.page->LowerKey().GetSelection());
    s.Report(103, 0);
    EXPECT_TRUE(s.page->LowerKey().IsEnabled());
    EXPECT_EQ(2, s.page->LowerKey().GetSelection());
}

TEST(SoloPage, TheCapoOnSlideComboFollowsItsParameterWithThePagesCaptions)
{
    Solo s;
    Combo& combo = s.page->SlideToCapo();
    EXPECT_STREQ("Ignore", combo.GetItemText(1).c_str());
    s.engine.Take();
    combo.OnMenu(2);
    // Item index and parameter value are the same here, unlike the lower key with its steps of
    // two.
    EXPECT_EQ((Calls {"SetPar 88 2"}), s.Writes());
    combo.setSelection(0, true);
    s.page->updateParameter(P(88));
    EXPECT_EQ(2, combo.GetSelection());
    s.Report(88, 1);
    EXPECT_EQ(1, combo.GetSelection());
}

TEST(SoloPage, TheEffectListsReachTheirChoosersAndTheKeySwitchListIsCopied)
{
    Solo s;
    SoloEffectPage* lists = s.page->GetSoloEffectPage();
    // The effect lists arrive through the SoloEffectPage interface. It must be the page itself,
    // since the setters called on it below are checked on the page's own choosers.
    ASSERT_EQ(static_cast<SoloEffectPage*>(s.page.get()), lists);
    const int up[] = {17, 19};
    const int down[] = {19};
    const int manual[] = {3, 4, 1};
    const int sustain[] = {1, 2};
    const int modulation[] = {21, 22, 23};
    lists->SetVeloUpEffects(2, up);
    lists->SetVeloDownEffects(1, down);
    lists->SetManualEffects(3, manual);
    lists->SetSustainEffects(2, sustain);
    lists->SetModulationEffects(3, modulation);
    EXPECT_EQ((std::vector<int> {17, 19}), s.page->VeloUpFx().Effects());
    EXPECT_EQ((std::vector<int> {19}), s.page->VeloDownFx().Effects());
    EXPECT_EQ((std::vector<int> {3, 4, 1}), s.page->PermanentFx().Effects());
    EXPECT_EQ((std::vector<int> {1, 2}), s.page->PedalFx().Effects());
    EXPECT_EQ((std::vector<int> {21, 22, 23}), s.page->ModulationFx().Effects());
    // The slot numbers keep the choosers apart in the engine. Two choosers with the same slot
    // would act on each other's effect.
    EXPECT_EQ(1, s.page->VeloUpFx().Slot());
    EXPECT_EQ(2, s.page->VeloDownFx().Slot());
    EXPECT_EQ(0, s.page->PedalFx().Slot());
    EXPECT_EQ(36, s.page->ModulationFx().Slot());
    // The pedal chooser works with buttons that belong to the page, so it must hold these very
    // objects and not copies or others that look alike.
    EXPECT_EQ(&s.page->PedalToggle(), s.page->PedalFx().ToggleBtn());
    EXPECT_EQ(&s.page->PedalSustain(), s.page->PedalFx().PedalBtn());

    std::vector<int> keys = {3, 4, 5};
    lists->SetKeySwitchEffects(3, keys.data());
    // Overwrites the caller's array after the call. A page that had kept the pointer would now
    // show three zeros.
    keys.assign(3, 0);
    EXPECT_EQ((std::vector<int> {3, 4, 5}), s.page->KeySwitchEffects());
    // A shorter list replaces the old one entirely: the result is {0}, with no 4 or 5 left behind
    // from before.
    lists->SetKeySwitchEffects(1, keys.data());
    EXPECT_EQ((std::vector<int> {0}), s.page->KeySwitchEffects());
}

TEST(SoloPage, TheKeySwitchWindowOpensCentredAboveItsButtonAndClosesWhenThePageHides)
{
    Solo s;
    const int keys[] = {3, 4};
    // The window needs its effect list beforehand, because it is made at the moment of the click.
    s.page->SetKeySwitchEffects(2, keys);
    ToggleButton& button = s.page->KeySwitchButton();
    EXPECT_EQ(Rect(8, 148, 148, 27), button.Frame());
    s.ClickOn(button);
    ASSERT_NE(nullptr, s.page->KeySwitches());
    EXPECT_TRUE(button.isSelected());
    const Rect window = s.page->KeySwitches()->BoundsInWorld();
    // With numbers: x is 0 + 53 / 2 = 26 in whole pixels, and y is 400 + 148 - 407 = 141. The
    // bottom is then 141 + 407 = 548, exactly the button's top, so the two touch without
    // overlapping.
    EXPECT_EQ(Rect(kPageRect.x + (785 - 732) / 2, kPageRect.y + 148 - 407, 732, 407), window);
    EXPECT_EQ(window.Bottom(), button.BoundsInWorld().y);

    // Hiding the page has to take down three things together: the window, the pop-up that carries
    // it and the button's selected state.
    s.page->SetVisible(false);
    EXPECT_EQ(nullptr, s.page->KeySwitches());
    EXPECT_EQ(nullptr, s.page->KeySwitchPopup());
    EXPECT_FALSE(button.isSelected());

    // The toolkit closing the pop-up (Escape) closes the window too.
    s.page->SetVisible(true);
    s.ClickOn(button);
    ASSERT_NE(nullptr, s.page->KeySwitches());
    // The pop-up goes without the page asking for it. The page has to hear of this and clear its
    // pointers, or its next use of the window would touch a destroyed pane.
    s.page->KeySwitchPopup()->Destroy();
    EXPECT_EQ(nullptr, s.page->KeySwitches());
    EXPECT_FALSE(button.isSelected());
}

TEST(SoloPage, ANullKeySwitchWindowOpensNothingAndLeavesTheButtonUnselected)
{
    Solo s({}, new NoWindowSoloPage);
    // The click selects the button before the window is known to exist, so the failure has to
    // unselect it again. No empty pop-up may stay behind either.
    s.ClickOn(s.page->KeySwitchButton());
    EXPECT_EQ(nullptr, s.page->KeySwitches());
    EXPECT_EQ(nullptr, s.page->KeySwitchPopup());
    EXPECT_FALSE(s.page->KeySwitchButton().isSelected());
}

TEST(SoloPage, TheLayoutAndTooltipsMatchTheirTables)
{
    Solo s([](kvtest::FakeQel& e) { e.SetPar(P(86), 2); });
    SoloPage& p = *s.page;
    EXPECT_EQ(Rect(10, 28, 144, 42), p.VeloUpFx().Frame());
    EXPECT_EQ(Rect(111, 75, 43, 23), p.VeloUpThreshold().Frame());
    EXPECT_EQ(Rect(10, 75, 43, 23), p.VeloDownThreshold().Frame());
    EXPECT_EQ(Rect(10, 103, 144, 42), p.VeloDownFx().Frame());
    EXPECT_EQ(Rect(164, 28, 144, 42), p.PermanentFx().Frame());
    EXPECT_EQ(Rect(164, 103, 144, 42), p.PedalFx().Frame());
    EXPECT_EQ(Rect(407, 103, 144, 42), p.ModulationFx().Frame());
    EXPECT_EQ(Rect(326, 38, 60, 23), p.SlideToCapo().Frame());
    EXPECT_EQ(Rect(406, 36, 84, 27), p.Legato().Frame());
    EXPECT_EQ(Rect(406, 64, 42, 27), p.HammerOn().Frame());
    EXPECT_EQ(Rect(450, 66, 38, 23), p.HammerSteps().Frame());
    EXPECT_EQ(Rect(496, 36, 84, 27), p.BassZone().Frame());
    EXPECT_EQ(Rect(498, 66, 38, 23), p.LowerKey().Frame());
    EXPECT_EQ(Rect(540, 66, 38, 23), p.UpperKey().Frame());
    // The right-hand furniture is measured from the page's right edge: 785 - 170 = 615 here and
    // 785 - 208 = 577 for the controllers. A wider page would move these two.
    EXPECT_EQ(Rect(785 - 170, 148, 163, 27), p.Humanizer().Frame());
    EXPECT_EQ(Rect(785 - 208, 0, 200, 176), p.getControllers()->Frame());
    EXPECT_EQ(0, p.getControllers()->Variant());
    // The checks keep their cells' centres.
    const Point mono = p.PedalMono().Frame().Center();
    // Compares centres, not frames, so the check's own size does not matter: 231 + 11 = 242 and 82
    // + 11 = 93.
    EXPECT_EQ((Point {231 + 11, 82 + 11}), mono);
    // The page's own tooltips in order, the choosers' between, the furniture's after.
    std::vector<std::string> names;
    // The combos' and checks' notifiers keep their names in their texts.
    for (auto& n : s.tips.notifiers)
        names.push_back(std::string(n->Name().c_str()).empty() ? std::string(n->generateTooltip().c_str()) : std::string(n->Name().c_str()));
    // "D1" is the item for the 2 stored in parameter 86 above, as 2 / 2 is item 1. "Hammer-On"
    // stands twice because the toggle and its step editor each have a notifier.
    const std::vector<std::string> first = {"Bass Zone", "Bass Zone lower key: D1", "Bass Zone upper key",
        "Slide > Capo: Fixed",
        "1-2 Legato", "Hammer-On", "Hammer-On", "Velo down", "Velo up"};
    // The last line looked at below is expected at index 16, so 9 + 8 = 17 names must exist before
    // anything is indexed.
    ASSERT_LE(first.size() + 8, names.size());
    EXPECT_EQ(first, std::vector<std::string>(names.begin(), names.begin() + 9));
    // Searches by prefix, since the text may carry more after the name.
    const auto toggle = std::find_if(
        names.begin(), names.end(), [](const std::string& n) { return n.rfind("Pedal FX toggle", 0) == 0; });
    ASSERT_NE(names.end(), toggle);
    // Nine lines of the page itself and five of the choosers put the toggle at index 14.
    EXPECT_EQ(14, toggle - names.begin()); // after one line of each of the five choosers
    EXPECT_EQ(0u, (toggle + 1)->rfind("Pedal FX sustain", 0));
    EXPECT_EQ(0u, (toggle + 2)->rfind("1-2 steps mono", 0));
}

TEST(SoloPage, DrawsTheGuideLinesAndThePedalFrameInPaletteThree)
{
    // The page sits at the origin here, so the recorded coordinates can be compared with page
    // coordinates directly; kPageRect would shift them down by 400.
    Solo s({}, nullptr, Rect(0, 0, 785, 176));
    kvtest::RecordingGraphicsContext gc;
    s.root.PaintInto(gc);
    std::vector<Rect> frames;
    for (const auto& f : gc.Of(kvtest::DrawCall::kFrameRect))
        frames.push_back(f.rect);
    // The pedal chooser's x and 23 above it, 80 wider and 23 taller.
    EXPECT_NE(frames.end(), std::find(frames.begin(), frames.end(), Rect(164, 80, 224, 65)));
    std::vector<std::vector<Point>> lines;
    for (const auto& l : gc.Of(kvtest::DrawCall::kLine))
        lines.push_back(l.points);
    // The ends follow from the frames. The upper threshold's middle is 111 + 43 / 2 = 132, and the
    // gap runs from 28 + 42 = 70 to 75. The last line starts at 407 + 144 = 551 and ends at 583, 6
    // pixels past the panel's left edge at 577.
    const std::vector<std::vector<Point>> expected = {
        {{132, 70}, {132, 75}}, // velocity-up chooser down to its threshold
        {{31, 98}, {31, 103}}, // velocity-down threshold down to its chooser
        {{551, 109}, {583, 109}}, // the modulation chooser to inside the panel
    };
    // Looks for each line anywhere in the drawing, so neither the drawing order nor additional
    // lines matter.
    for (const auto& e : expected)
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), e)) << e[0].x << "," << e[0].y;
}

TEST(SoloPage, ShowingThePageRederivesThePermanentEffectAndStrangersAreIgnored)
{
    Solo s;
    const int manual[] = {3, 4};
    s.page->SetManualEffects(2, manual);
    // Changes the engine behind the page's back, with no notice sent. Showing the page again must
    // therefore look through its list {3, 4} and find that 4 is on.
    s.engine.FxManual_SetOn(4, true);
    s.page->SetVisible(false);
    s.page->SetVisible(true);
    EXPECT_EQ(4, s.page->PermanentFx().Current());

    // Neither control belongs to the page. Calling its click and combo handlers with them directly
    // must fall through without a write.
    ModePanel::TheButton button;
    Combo combo;
    s.engine.Take();
    (*s.page)(static_cast<Pane*>(&button));
    (*s.page)(&combo);
    EXPECT_TRUE(s.Writes().empty());
}

TEST(PatternSoloPage, HoldsOnlyTheLooperThePanelAndTheHumaniser)
{
    // Images, engine, root and site are declared before the page's inner scope, so they outlive
    // the page that uses them.
    kvtest::GeneratedImages images;
    kvtest::FakeQel engine;
    kvtest::DefineHumaniseKnobs(engine);
    TestRootPane root {Rect(0, 0, 800, 588)};
    kvtest::TestProxySite site;
    site.Create(&root, Rect(0, 0, 1, 1));
    site.Connect(&engine, nullptr, nullptr);
    {
        std::unique_ptr<SequencerPage> page(PatternPage_CreatePage(SequencerPage::kSolo));
        // The factory returns the general page type. The cast confirms that the solo kind was
        // built and gives access to the looper and the humaniser.
        auto* solo = dynamic_cast<PatternMode::SoloPage*>(page.get());
        ASSERT_NE(nullptr, solo);
        page->Init(&site.qel);
        // Hidden while it is created, so that SetVisible(true) below is a real change from hidden
        // to shown.
        page->SetVisible(false);
        page->Create(&root, Rect(0, 0, 785, 176));
        page->SetVisible(true);
        // A pattern page has no effect lists to fill and answers null, so a caller has to test the
        // result before using it.
        EXPECT_EQ(nullptr, page->GetSoloEffectPage());
        ASSERT_TRUE(solo->hasMidiControllers());
        EXPECT_EQ(0, solo->getControllers()->Variant());
        EXPECT_EQ(3, page->SubpaneCount()); // panel, looper, humaniser
        EXPECT_EQ(Rect(10, 8, 564, 139), solo->LooperView()->Frame());
        EXPECT_EQ(Rect(615, 148, 163, 27), solo->Humanizer().Frame());
        engine.Take();
        // Parameter 59 belongs to a toggle on the other Solo page. Here its notice finds no
        // control and must not cause a write in return.
        page->updateParameter(P(59));
        EXPECT_TRUE(engine.Take({"SetPar", "SetParCapture"}).empty());
        // Destroy() only takes the pane out of the tree here; the unique_ptr deletes the object at
        // the end of the scope, before the site goes.
        page->Destroy();
    }
    site.Destroy();
}

TEST(SoloPagePictures, TheMidiSoloPageWithItsControlsSelected)
{
    const Rect at {0, 0, 785, 176};
    Solo s(
        [](kvtest::FakeQel& e) {
        for (auto [p, v] : {std::pair {59, 1}, {71, 1}, {72, 3}, {77, 1}, {78, 52}, {86, 2}, {88, 2}, {92, 90},
                 {93, 40}, {70, 1}})
            e.SetPar(P(p), v);
        },
        nullptr, at);
    const int up[] = {17, 19};
    const int manual[] = {3, 4, 1};
    const int sustain[] = {1, 2};
    const int modulation[] = {21, 22};
    s.page->SetVeloUpEffects(2, up);
    s.page->SetVeloDownEffects(2, up);
    s.page->SetManualEffects(3, manual);
    s.page->SetSustainEffects(2, sustain);
    s.page->SetModulationEffects(2, modulation);
    // The parameters were set before the page was shown but the lists came after, so everything is
    // refreshed once more before painting.
    s.page->updateAllParameters();
    EXPECT_TRUE(kvtest::WriteEditorPicture(s.root.Paint(at), "solo-page"));
}
