/*
 * Checks the text that tooltip notifiers make for toggles, number editors, combos and sliders.
 * Some tests call generateTooltip directly; others attach a Lines collector and let TestRootPane
 * play mouse input, so that the order and number of lines sent are checked too. Taking the
 * collected lines empties the collector, so an expectation covers only what was sent since the one
 * before it.
 */
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/NumEditor.h"
#include "ui/Slider.h"
#include "ui/TestRootPane.h"
#include "ui/Tooltips.h"
#include "ui/WidgetProbes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Zorvanta;
using kvtest::EventLog;
using kvtest::TestRootPane;

namespace {

// The lines a notifier sends.
struct Lines {
    EventLog lines;
    void on(String text) { lines.push_back(text.c_str()); }
    // The delegate keeps the address of this object, so a Lines must outlive the notifiers it
    // listens to; the tests declare it first for that reason.
    void Listen(TooltipNotifier& n) { n.AddTooltipListener(MemberDelegate(this, &Lines::on).get()); }
    EventLog Take() { return std::exchange(lines, {}); }
};

} // namespace

TEST(Tooltips, ATogglesLineFollowsItsStateAndLeavingAnyControlClearsTheLine)
{
    Lines out;
    ToggleButton reverb;
    SelectableButton chorus;
    TestRootPane root(Rect(0, 0, 200, 100));
    reverb.Create(&root, Rect(0, 0, 50, 20));
    chorus.Create(&root, Rect(100, 0, 50, 20));
    reverb.setAutoToggle(true); // the click toggles it through its command
    reverb.setSelected(true);
    struct Command : Object_<Delegate1<Pane*>> {
        // An empty body will do: the line under test comes from the button's state, not from what
        // the command does.
        void operator()(Pane*) override {}
    };
    Ref<Command> command(new Command);
    reverb.AddCommandListener(command);
    ToggleTooltip toggle(&reverb, "Reverb");
    ToggleNotifier named(&chorus, String("Chorus"));
    // With two texts the first stands for on and the second for off, and no name or "is On" is
    // added.
    ToggleNotifier texts(&chorus, String("wide"), String("narrow"));
    out.Listen(toggle);
    out.Listen(named);
    out.Listen(texts);

    root.MoveTo(10, 10);
    root.Click(10, 10); // deselects, then the release resends
    // This point lies outside both buttons, so the pointer leaves reverb without entering chorus
    // and the last line is empty.
    root.MoveTo(190, 90);
    EXPECT_EQ(out.Take(), (EventLog {"Reverb: On", "Reverb: Off", ""}));

    root.MoveTo(110, 10);
    chorus.setSelected(true);
    // Both notifiers watch chorus, so entering it and selecting it give two lines each time, named
    // before texts.
    EXPECT_EQ(out.Take(), (EventLog {"Chorus is Off", "narrow", "Chorus is On", "wide"}));
    EXPECT_TRUE(named.isToggleTurnedOn());
}

TEST(Tooltips, RangeControlLinesFormatTheValueWithUnitsAndADivisor)
{
    struct Case {
        int value;
        int divisor;
        const char* line;
    };
    // A divisor of 0 counts as 1. The divisor also sets the decimals: 15 by 10 gives 1.5 and 123
    // by 100 gives 1.23, while -20 by 10 keeps its zero as -2.0. For -5 by 10 the whole part is 0
    // and carries no sign, so the minus must be written separately.
    const Case cases[] = {{120, 1, "Delay: 120ms"}, {120, 0, "Delay: 120ms"}, {15, 10, "Delay: 1.5ms"},
        {-15, 10, "Delay: -1.5ms"}, {-5, 10, "Delay: -0.5ms"}, {5, 10, "Delay: 0.5ms"}, {-20, 10, "Delay: -2.0ms"},
        {123, 100, "Delay: 1.23ms"}};
    for (const Case& c : cases) {
        NumberEditor editor;
        editor.SetRange(-1000, 1000);
        editor.SetValue(c.value);
        NotifyingRangeControl line(&editor, String("Delay"), &editor, String("ms"), c.divisor);
        EXPECT_EQ(std::string(line.generateTooltip().c_str()), c.line) << c.value << " / " << c.divisor;
    }
    // Without a control there is no value to show, so the unit is left out as well.
    NotifyingRangeControl bare(nullptr, String("Tempo"), nullptr, String("bpm"), 1);
    EXPECT_EQ(std::string(bare.generateTooltip().c_str()), "Tempo");

    NumberEditor editor;
    // Made before the range and value are set: the line reads the value when it is generated,
    // hence 3. The caller owns the result.
    std::unique_ptr<NotifyingRangeControl> created(CreateRangeControlTooltip(&editor, "Capo", nullptr, 1));
    editor.SetRange(0, 12);
    editor.SetValue(3);
    EXPECT_EQ(std::string(created->generateTooltip().c_str()), "Capo: 3");
    EXPECT_EQ(CreateRangeControlTooltip(nullptr, "Capo", "", 1), nullptr);
}

TEST(Tooltips, ARangeLineFollowsAChangeFromBeginToEndThroughItsFormatter)
{
    Lines out;
    struct Percent : Object_<Delegate1<RangeControlTooltip::Args&>> {
        void operator()(RangeControlTooltip::Args& a) override { a.text = String::NewWithFormat("%d%%", a.value); }
    };
    Ref<Percent> percent(new Percent);
    NumberEditor editor;
    TestRootPane root(Rect(0, 0, 200, 100));
    editor.Create(&root, Rect(0, 0, 60, 20));
    editor.SetRange(0, 100);
    editor.SetValue(41);
    RangeControlTooltip tip(&editor, String("Mix"), &editor, percent);
    out.Listen(tip);
    // The click raises 41 to 42, and the new value is already in place when Begin is told, so only
    // the entering line shows 41.
    root.Click(50, 5); // entering, then the spinner's Begin, Notify and End
    EXPECT_EQ(out.Take(), (EventLog {"Mix: 41%", "Mix: 42%", "Mix: 42%", "Mix: 42%"}));
    EXPECT_FALSE(tip.IsChanging());
    // The click has run through to its End, so the state in between is looked at by calling the
    // two ends directly.
    tip.BeginNotify(&editor);
    EXPECT_TRUE(tip.IsChanging());
    tip.EndNotify(&editor);

    NoteNumEditor note;
    note.SetRange(0, 127);
    // 61 is 5 * 12 + 1: semitone 1 is C#, and octaves are counted so that 60 is C3.
    note.SetValue(61);
    std::unique_ptr<NoteNumTooltip> noteTip(note.CreateTooltip(String("Root")));
    EXPECT_EQ(std::string(noteTip->generateTooltip().c_str()), "Root: C#3");
}

TEST(Tooltips, ComboLinesShowTheSelectionOrItsOwnTextsAndNothingWithoutItems)
{
    Lines out;
    BCombo combo;
    TestRootPane root(Rect(0, 0, 200, 100));
    combo.Create(&root, Rect(0, 0, 80, 20));
    std::unique_ptr<ComboTooltip> named(combo.CreateTooltip("Feel"));
    ComboTooltip unnamed(combo, "");
    // The texts are separated by zero bytes. The literal adds one more after the written one, and
    // that empty text ends the list.
    ComboTextTooltip texts(combo, "straight eighths\0swing\0");
    EXPECT_EQ(std::string(named->generateTooltip().c_str()), "");
    combo.setDefaultText("none yet");
    combo.AddStrings("Straight", "Swing", "Shuffle", static_cast<const char*>(nullptr));
    EXPECT_EQ(std::string(unnamed.generateTooltip().c_str()), "none yet");
    // The default text stands in for a missing selection only in ComboTooltip; a list of own texts
    // gives nothing until an item is chosen.
    EXPECT_EQ(std::string(texts.generateTooltip().c_str()), "");
    out.Listen(*named);
    out.Listen(unnamed);
    out.Listen(texts);
    // Set before the press, which opens the menu: answer 1 picks Swing, the second item.
    root.menuAnswers = {1};
    root.Press(10, 10);
    root.Release(10, 10);
    EXPECT_EQ(out.Take(), (EventLog {"Feel: none yet", "none yet", "", // entering
                              "Feel: Swing", "Swing", "swing"})); // the choice
    combo.SetSelection(2);
    EXPECT_EQ(std::string(texts.generateTooltip().c_str()), ""); // no third text
}

TEST(Tooltips, ANotifierOutlivingItsControlTouchesItNoMore)
{
    // Plain pointers, so that the controls can be deleted while their notifiers are still alive.
    auto* button = new SelectableButton;
    auto* slider = new HSlider;
    auto notifier = std::make_unique<ToggleNotifier>(button, String("Lock"));
    auto range = std::make_unique<RangeControlTooltip>(slider, String("Pan"), slider, nullptr);
    delete button;
    delete slider;
    EXPECT_EQ(notifier->WatchedPane(), nullptr);
    // With the button gone the state reads as off, and the range line below falls back to its bare
    // name.
    EXPECT_EQ(std::string(notifier->generateTooltip().c_str()), "Lock is Off");
    EXPECT_EQ(std::string(range->generateTooltip().c_str()), "Pan");
    notifier.reset(); // would remove itself from the freed button
    range.reset();
}
