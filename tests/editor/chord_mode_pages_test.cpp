/*
 * Drives the chord-mode pages of the MIDI and pattern families against a fake engine and checks
 * both directions of the link between them. A test builds a page through Chords, empties the
 * engine's call log with Take, works a control and compares the captures and parameter writes that
 * followed. What a control shows is checked separately, after Report or updateParameter, because
 * position buttons and toggles do not change on a click alone. Pane layouts are compared with
 * named dumps, and the factories are checked against the page classes.
 */
#include "editor/ChordModePages.h"

#include "editor/PageKit.h"
#include "editor/PaneTreeDump.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::TestRootPane;

namespace {

using Calls = std::vector<std::string>;
EQelPars P(int n) { return static_cast<EQelPars>(n); }
// Both the frame given to each page and the area painted for the pictures, so a change here shows
// up in both.
constexpr Rect kPageRect {0, 0, 785, 176};

// A chord-mode page of either family driven as the shell drives it, then shown.
template <class Page>
struct Chords : kvtest::DrivenPage<Page> {
    // The callback gets the fake engine so that a test can set parameters the page must already
    // show once built: with 53 set to 3 there, the lower string editor reads 3 without a report.
    explicit Chords(const std::function<void(kvtest::FakeQel&)>& before = {})
        : kvtest::DrivenPage<Page>(new Page, kPageRect, before)
    {
    }
    // The page's own panes, one line each (the looper view's and the panel's insides are
    // pinned by their own dumps).
    std::string Dump()
    {
        std::string text;
        // The base class depends on the template parameter, so page is found only through this.
        // Lines follow the subpane order, which makes that order part of what a dump pins.
        for (int i = 0; i < this->page->SubpaneCount(); ++i)
            text += kvtest::DescribePane(*this->page->SubpaneAt(i)) + "\n";
        return text;
    }
};

// A drag of one editor through values, as the editor tells its listener.
void Drag(RangeControlListener& listener, NumberEditor& editor, std::initializer_list<int> values)
{
    listener.BeginNotify(&editor);
    for (int v : values) {
        // Notify passes the editor and no value, so the value has to be in the editor before the
        // call.
        editor.SetValue(v);
        listener.Notify(&editor);
    }
    listener.EndNotify(&editor);
}

} // namespace

// The upper editor writes parameter 54 and the lower one 53, and the upper string's number may not
// exceed the lower's. When a drag breaks that, the string that was not dragged is moved to the
// dragged value.
TEST(ChordModePages, TheDraggedStringWinsAndEqualStringsChangeNothing)
{
    Chords<ChordPage> c([](kvtest::FakeQel& e) {
        e.SetPar(P(53), 3);
        e.SetPar(P(54), 1);
    });
    NumberEditor& upper = *c.page->UpperString();
    NumberEditor& lower = *c.page->LowerString();
    EXPECT_EQ(1, upper.Minimum());
    EXPECT_EQ(6, upper.Maximum());
    EXPECT_TRUE(upper.Spinner().IsReversed());
    EXPECT_EQ(3, lower.GetValue());
    StringRangeController& range = *c.page->StringRange();

    c.engine.Take();
    // 5 passes the lower string's 3, so 53 follows to 5. It gets a captured write of its own, and
    // only after the capture of 54 has been released.
    Drag(range, upper, {5});
    EXPECT_EQ((Calls {"SetParCapture 54 on", "SetPar 54 5", "SetParCapture 54 off", "SetParCapture 53 on",
                  "SetPar 53 5", "SetParCapture 53 off"}),
        c.Writes());

    // Both strings start at 4, so dragging the lower one to 2 leaves the upper one above it and
    // pulls 54 down to 2. SetPar is logged too, hence the Take before the drag.
    c.engine.SetPar(P(54), 4);
    c.engine.SetPar(P(53), 4);
    c.engine.Take();
    Drag(range, lower, {2});
    EXPECT_EQ((Calls {"SetParCapture 53 on", "SetPar 53 2", "SetParCapture 53 off", "SetParCapture 54 on",
                  "SetPar 54 2", "SetParCapture 54 off"}),
        c.Writes());

    c.engine.Take();
    // Both strings are now 2. The dragged parameter is written again although its value is the
    // same, but equal strings need no correction, so 54 is not touched.
    Drag(range, lower, {2});
    EXPECT_EQ((Calls {"SetParCapture 53 on", "SetPar 53 2", "SetParCapture 53 off"}), c.Writes());

    // A second drag starting before the first ended closes the first.
    c.engine.Take();
    range.BeginNotify(&upper);
    range.BeginNotify(&lower);
    EXPECT_EQ(&lower, range.Dragged());
    range.EndNotify(&lower);
    // No Notify came between the calls, so only captures appear. Capture 54 must be off before 53
    // goes on, or two strings would be held at once.
    EXPECT_EQ((Calls {"SetParCapture 54 on", "SetParCapture 54 off", "SetParCapture 53 on", "SetParCapture 53 off"}),
        c.Writes());

    // The editors show what the engine reports.
    c.Report(54, 2);
    EXPECT_EQ(2, upper.GetValue());
}

TEST(ChordModePages, AStringRangeControllerLetGoOfInMidDragReleasesItsCapture)
{
    // The engine and the editors are declared before the Ref and so are destroyed after it, which
    // matters because the controller still calls the engine while it goes.
    kvtest::FakeQel engine;
    NumberEditor upper;
    NumberEditor lower;
    Ref<StringRangeController> range(new StringRangeController(&engine, &upper, &lower));
    range->BeginNotify(&upper);
    // Drops the capture that BeginNotify switched on, leaving only what the controller's end adds
    // to the log.
    engine.Take();
    range = nullptr;
    EXPECT_EQ((Calls {"SetParCapture 54 off"}), engine.Take({"SetParCapture", "SetPar"}));
}

TEST(ChordModePages, TheAddOnKeysListUnisonFirstWhileTheEngineCountsItSecond)
{
    Chords<BassAndPickPage> c;
    Combo& combo = *c.page->AddOnKeys();
    // Only the first two entries are swapped: item 0 stands for engine value 1 and item 1 for
    // value 0, while 2 to 4 map to themselves.
    const struct {
        int item, value;
    } map[] = {{0, 1}, {1, 0}, {2, 2}, {3, 3}, {4, 4}};
    for (const auto& m : map) {
        SCOPED_TRACE(m.item);
        c.engine.Take();
        combo.OnMenu(m.item);
        const std::string value = std::to_string(m.value);
        EXPECT_EQ((Calls {"SetParCapture 52 on", "SetPar 52 " + value, "SetParCapture 52 off"}), c.Writes());
        // Clears the choice left by OnMenu. Otherwise the check below would pass even if
        // updateParameter did not translate the engine's value back to an item.
        combo.setSelection(-1, true);
        c.page->updateParameter(P(52));
        EXPECT_EQ(m.item, combo.GetSelection());
    }
    c.Report(52, 0);
    EXPECT_STREQ("Chromatic", combo.GetSelectionText().c_str());
    c.Report(52, 4);
    EXPECT_STREQ("Pinch Harm", combo.GetSelectionText().c_str());
}

TEST(ChordModePages, PositionButtonsWriteTheirPositionCapturedAndShowOnlyTheEngines)
{
    // The parameter counts positions from 1 and the buttons from 0, so 2 selects the button at
    // index 1, "II".
    Chords<ChordPage> c([](kvtest::FakeQel& e) { e.SetPar(P(40), 2); });
    PositionControl& position = *c.page->Position();
    EXPECT_EQ(Rect(250, 36, 188, 27), position.Frame());
    // Buttons are 40 wide but only 37 apart, so neighbours overlap by 3 pixels; the last one ends
    // at 148 + 40 = 188, the width of the control.
    const int xs[] = {0, 37, 74, 111, 148};
    const char* texts[] = {"I", "II", "III", "IV", "Kbd"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Rect(xs[i], 0, 40, 27), position.ButtonAt(i).Frame()) << i;
        EXPECT_EQ(184 + i, position.ButtonAt(i).Id());
        EXPECT_STREQ(texts[i], position.ButtonAt(i).text().c_str());
        EXPECT_EQ(i == 1, position.ButtonAt(i).isSelected()) << i;
    }
    c.engine.Take();
    // The right half of "Kbd", clear of its overlap with "IV".
    const Rect kbd = position.ButtonAt(4).BoundsInWorld();
    c.root.Click(kbd.x + 30, kbd.y + 10);
    EXPECT_EQ((Calls {"SetParCapture 40 on", "SetPar 40 5", "SetParCapture 40 off"}), c.Writes());
    // The click has written 5, yet "II" stays selected until updateParameter makes the control
    // read the engine again.
    EXPECT_TRUE(position.ButtonAt(1).isSelected());
    c.page->updateParameter(P(40));
    EXPECT_EQ(4, position.Selected());
    EXPECT_TRUE(position.ButtonAt(4).isSelected());

    // Position 0 lies below the first button's value of 1, so no button may remain selected.
    c.engine.Store(P(40), 0);
    c.page->updateParameter(P(40));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(position.ButtonAt(i).isSelected()) << i;

    // Panes that are not its buttons are ignored.
    ModePanel::TheButton stranger;
    // 186 is also the id of the button "III", which shows that the sender must be one of the
    // control's own buttons and that a matching id is not enough.
    stranger.SetId(186);
    c.engine.Take();
    position(&stranger);
    EXPECT_TRUE(c.Writes().empty());
}

// Needs a page on which all three toggles exist. Every toggle is first reported as on, so a click
// has to write 0, and it must go on showing on until the engine's value is read back.
template <class Page>
void TogglesWriteBareWhileCapturedAndFollowTheEngine()
{
    Chords<Page> c;
    const struct {
        ModePanel::TheButton* toggle;
        int parameter;
    } toggles[] = {{c.page->ChordBass(), 79}, {c.page->AlterBass(), 48}, {c.page->BassMono(), 50}};
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.parameter);
        // A failed ASSERT returns from this function only, so the caller still runs the check for
        // its other page type.
        ASSERT_NE(nullptr, t.toggle);
        c.Report(t.parameter, 1);
        ASSERT_TRUE(t.toggle->isSelected());
        c.engine.Take();
        c.ClickOn(*t.toggle);
        const std::string p = std::to_string(t.parameter);
        EXPECT_EQ((Calls {"SetParCapture " + p + " on", "SetPar " + p + " 0", "SetParCapture " + p + " off"}),
            c.Writes());
        EXPECT_TRUE(t.toggle->isSelected());
        c.page->updateParameter(P(t.parameter));
        EXPECT_FALSE(t.toggle->isSelected());
    }
}

TEST(ChordModePages, TogglesWriteTheOppositeOfWhatTheyShowAndFollowTheEngine)
{
    TogglesWriteBareWhileCapturedAndFollowTheEngine<BassAndChordPage>();
    TogglesWriteBareWhileCapturedAndFollowTheEngine<PatternMode::BassAndPickPage>();
}

TEST(ChordModePages, TheChordPageHasNoBassTogglesAndIgnoresTheirParameters)
{
    Chords<ChordPage> c;
    EXPECT_EQ(nullptr, c.page->AlterBass());
    EXPECT_EQ(nullptr, c.page->BassMono());
    // Taken before the two reports, so any pane that reacted to 48 or 50 would make the later dump
    // differ.
    const std::string before = c.Dump();
    c.Report(48, 1);
    c.Report(50, 1);
    EXPECT_EQ(before, c.Dump());
    EXPECT_EQ(std::string::npos, before.find("Alter Bass"));
    EXPECT_EQ(std::string::npos, before.find("Bass Mono"));
}

TEST(ChordModePages, TheNumberOfStringsWritesItsParameterCapturedOverADrag)
{
    Chords<BassAndChordPage> c([](kvtest::FakeQel& e) { e.SetPar(P(55), 3); });
    NumberEditor& count = *c.page->StringCount();
    EXPECT_EQ(2, count.Minimum());
    EXPECT_EQ(5, count.Maximum());
    EXPECT_EQ(3, count.GetValue());
    c.engine.Take();
    // One step up of the spinner, told as a whole drag.
    count.SetValue(4);
    // Calls the editor as its spinner would. The editor then has to produce the whole begin,
    // notify and end sequence itself, which gives one captured write of the value set above.
    count(&count.Spinner());
    EXPECT_EQ((Calls {"SetParCapture 55 on", "SetPar 55 4", "SetParCapture 55 off"}), c.Writes());
}

TEST(ChordModePages, EachPageOffersItsVelocityEffects)
{
    // Collects the effects in menu order from item 1 on; item 0 is not part of the compared list,
    // so four effects mean five items.
    const auto offered = [](auto& c) {
        std::vector<int> types;
        VeloFxView* chooser = c.page->getVeloFx();
        for (int item = 1; item < chooser->ItemCount(); ++item)
            types.push_back(chooser->ItemEffect(item));
        return types;
    };
    {
        Chords<ChordPage> c;
        EXPECT_EQ(4, c.page->getVeloFxCount());
        // The twelve-entry list stays as data; the page offers the first four.
        EXPECT_EQ(14, c.page->getVeloFxTable()[11]);
        EXPECT_EQ((std::vector<int> {9, 10, 0, 1}), offered(c));
        EXPECT_EQ(Rect(0, 8, 200, 100), c.page->getVeloFx()->Frame());
    }
    {
        Chords<BassAndChordPage> c;
        EXPECT_EQ((std::vector<int> {9, 10, 0, 1}), offered(c));
    }
    {
        Chords<BassAndPickPage> c;
        EXPECT_EQ((std::vector<int> {9, 10, 0}), offered(c));
    }
    {
        Chords<PatternMode::BassAndPickPage> c;
        // The count and the table are checked directly here, because the offered lambda would
        // dereference the chooser.
        EXPECT_EQ(0, c.page->getVeloFxCount());
        EXPECT_EQ(nullptr, c.page->getVeloFxTable());
        EXPECT_FALSE(c.page->hasMidiControllers());
    }
}

TEST(ChordModePages, TheUserChordsButtonIsPane90OnEveryPage)
{
    const auto check = [](auto& c, const char* text, const Rect& frame) {
        // The id has to be unique within the page, or FindById could return a different pane from
        // the one meant.
        ASSERT_EQ(1, kvtest::CountPaneId(*c.page, 90));
        auto* button = dynamic_cast<ModePanel::TheButton*>(c.page->FindById(90));
        ASSERT_NE(nullptr, button);
        EXPECT_STREQ(text, button->text().c_str());
        EXPECT_EQ(frame, button->Frame());
    };
    {
        Chords<ChordPage> c;
        check(c, "USER CHORDS...", Rect(440, 36, 120, 27));
    }
    {
        Chords<PatternMode::BassAndChordPage> c;
        check(c, "USER CHORDS", Rect(685, 64, 93, 27));
    }
}

template <class Page>
void MatchesItsDump(const char* name)
{
    // Built without a callback, so the dumps describe pages on an engine that no test has
    // prepared.
    Chords<Page> c;
    EXPECT_TRUE(kvtest::MatchesDump(c.Dump(), name));
}

TEST(ChordModePages, TheMidiPagesRectanglesMatchTheirDumps)
{
    MatchesItsDump<ChordPage>("chord_page_midi");
    MatchesItsDump<BassAndChordPage>("bass_and_chord_page_midi");
    MatchesItsDump<BassAndPickPage>("bass_and_pick_page_midi");
}

TEST(ChordModePages, ThePatternPagesRectanglesMatchTheirDumps)
{
    MatchesItsDump<PatternMode::ChordPage>("chord_page_pattern");
    MatchesItsDump<PatternMode::BassAndChordPage>("bass_and_chord_page_pattern");
    MatchesItsDump<PatternMode::BassAndPickPage>("bass_and_pick_page_pattern");
}

TEST(ChordModePages, TheFactoriesAnswerTheChordModePages)
{
    // Each row pairs a page type with one test per family. The classes of the two families share
    // their names, so the namespace is what tells the right factory result from the wrong one.
    const struct {
        SequencerPage::PageType type;
        std::function<bool(SequencerPage*)> midi, pattern;
    } cases[] = {
        {SequencerPage::kChord, [](SequencerPage* p) { return dynamic_cast<ChordPage*>(p) != nullptr; },
            [](SequencerPage* p) { return dynamic_cast<PatternMode::ChordPage*>(p) != nullptr; }},
        {SequencerPage::kBassAndChord, [](SequencerPage* p) { return dynamic_cast<BassAndChordPage*>(p) != nullptr; },
            [](SequencerPage* p) { return dynamic_cast<PatternMode::BassAndChordPage*>(p) != nullptr; }},
        {SequencerPage::kBassAndPick, [](SequencerPage* p) { return dynamic_cast<BassAndPickPage*>(p) != nullptr; },
            [](SequencerPage* p) { return dynamic_cast<PatternMode::BassAndPickPage*>(p) != nullptr; }},
    };
    for (const auto& c : cases) {
        std::unique_ptr<SequencerPage> midi(SequencerPage::CreatePage(c.type));
        std::unique_ptr<SequencerPage> pattern(PatternPage_CreatePage(c.type));
        // A null page fails here without a crash, since dynamic_cast of a null pointer gives null
        // and the test then answers false.
        EXPECT_TRUE(c.midi(midi.get())) << c.type;
        EXPECT_TRUE(c.pattern(pattern.get())) << c.type;
    }
}

TEST(ChordModePagePictures, EveryChordModePageOfBothFamilies)
{
    const auto before = [](kvtest::FakeQel& e) {
        // One set serves all six pages. The strings keep their order, 2 for the upper and 5 for
        // the lower, the count 4 lies within 2 to 5, and 50 stays off so that a toggle in that
        // state is drawn beside those that are on.
        for (auto [p, v] : {std::pair {40, 3}, {79, 1}, {48, 1}, {50, 0}, {52, 3}, {53, 5}, {54, 2}, {55, 4}})
            e.SetPar(P(p), v);
    };
    const auto write = [](auto& c, const char* name) {
        EXPECT_TRUE(kvtest::WriteEditorPicture(c.root.Paint(kPageRect), name));
    };
    {
        Chords<ChordPage> c(before);
        write(c, "chord-page");
    }
    {
        Chords<BassAndChordPage> c(before);
        write(c, "bass-and-chord-page");
    }
    {
        Chords<BassAndPickPage> c(before);
        write(c, "bass-and-pick-page");
    }
    {
        Chords<PatternMode::ChordPage> c(before);
        write(c, "pattern-chord-page");
    }
    {
        Chords<PatternMode::BassAndChordPage> c(before);
        write(c, "pattern-bass-and-chord-page");
    }
    {
        Chords<PatternMode::BassAndPickPage> c(before);
        write(c, "pattern-bass-and-pick-page");
    }
}
