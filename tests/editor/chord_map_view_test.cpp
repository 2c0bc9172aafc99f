/*
 * Checks how the chord-tab grid, its play view and their controller lay out, sort, select and play
 * chords, with fakes standing in for the mode, knobs, library, panel and synth. A PlayView wires
 * these together, delivers a first update and clears the synth log, so a test drives one side and
 * reads the effect on the other. Parameter changes travel through the controller into the view,
 * while clicks, keys and menu choices travel back out as parameter writes and synth calls. Menu
 * and alert answers are queued before the action that asks for them. Some work, such as closing
 * the editor by its button, completes at the root's next tick.
 */
#include "editor/ChordMapController.h"
#include "editor/ChordMapView.h"

#include "GuitarSynthDouble.h"
#include "editor/EditorPictures.h"
#include "editor/FakeChordTabs.h"
#include "editor/FakeKnobs.h"
#include "editor/FakeQel.h"
#include "editor/FakeZuruvove.h"
#include "editor/PaneTreeDump.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::FakeChordMap;
using kvtest::TestRootPane;
using Call = kvtest::GuitarSynthDouble::Call;

namespace {

// The Joystick panel as the chord-tab controllers see it.
class TestPanel : public ChordTabPanel {
public:
    explicit TestPanel(Zorvanta::Zuruvove::MasterController& master) : master(master) {}
    // Controllers still registered when the panel goes are shut down here. DeInit runs before
    // delete, the same order as in removeController.
    ~TestPanel() override
    {
        for (auto* c : owned) {
            c->DeInit();
            delete c;
        }
    }
    // Takes ownership: from here on the panel deletes the controller, through removeController or
    // its own destructor. Init runs before the pointer is recorded, and the bool is ignored.
    void addController(Zorvanta::Zuruvove::Controller* c, bool) override
    {
        c->Init(&master);
        owned.push_back(c);
    }
    // The pointer leaves the list before the object is deleted, so the destructor cannot delete it
    // a second time. Callers must not use c afterwards.
    void removeController(Zorvanta::Zuruvove::Controller* c) override
    {
        std::erase(owned, c);
        c->DeInit();
        delete c;
    }
    Event& HideEvent() override { return hide; }
    Zorvanta::Zuruvove::MasterController* Master() override { return &master; }

    Zorvanta::Zuruvove::MasterController& master;
    std::vector<Zorvanta::Zuruvove::Controller*> owned;
    Event hide;
};

// A tab of n enabled chords on the first n combinations of the tab order.
FakeChordMap TabOf(int n, const char* name = "Tab")
{
    // Entry i gets the key i2b[i], root i % 12, type 0, no bass and position 1. Roots wrap, so
    // entry 12 is on root 0 again. Since i indexes i2b directly, n must not exceed kCombinations.
    FakeChordMap tab(name);
    for (int i = 0; i < n; ++i)
        tab.Set(static_cast<size_t>(ChordMapViewBase::i2b[i]), i % 12, 0, -1, 1);
    return tab;
}

// The play view on a root with its controller, over the fakes; the panel's first full
// update delivered.
struct PlayView {
    // The order matters: the tab is stored and the view created on the root before the controller
    // exists, then Init connects it and an Update for each id in paramIds fills the view. Clearing
    // the synth log last lets a test count calls from its own first action.
    explicit PlayView(const FakeChordMap& tab, Rect bounds = Rect(0, 0, 600, 200))
        : root(bounds)
    {
        pars.chordMaps = &lib;
        mode.Store(tab);
        master.Join();
        view.Create(&root, bounds);
        controller = std::make_unique<ChordMapViewController>(&mode, &knobs, &synth, &panel, &view);
        controller->Init(&master);
        for (int id : ChordMapController::paramIds)
            controller->Update(id);
        mode.Take();
        synth.log.clear();
    }
    // The controller goes first because it works on the view, and the view is destroyed while the
    // root still exists, since root is declared after view and would otherwise be gone first.
    // DeInit is called without a null check, so a test that resets the controller must put another
    // one in place.
    ~PlayView()
    {
        controller->DeInit();
        controller.reset();
        view.Destroy();
    }
    // The index follows the displayed order, not the chord's key, and is not checked against the
    // number of cells.
    KordCell& Cell(int i) { return *view.Cells()[static_cast<size_t>(i)]; }
    // The middle of cell i's name, in root coordinates.
    Point At(int i)
    {
        // A cell's frame serves as root coordinates because the bounds used here start at 0, 0; a
        // view placed elsewhere would need its offset added.
        const Rect f = Cell(i).Frame();
        return Point(f.x + f.width / 2, f.y + 10);
    }
    // Keys in displayed order, which lets the sorting test compare a whole arrangement at once.
    std::vector<uint64_t> Order()
    {
        std::vector<uint64_t> keys;
        for (const auto& c : view.Cells())
            keys.push_back(c->BulbKey());
        return keys;
    }

    // Declaration order is construction order: mode needs pars, master needs pars and qel, and
    // panel needs master. Destruction runs backwards, so the panel can still DeInit its
    // controllers while the master is alive.
    kvtest::FakeZuruvovePars pars;
    kvtest::FakeChordMapsLib lib;
    kvtest::FakeZuruvove mode {pars};
    kvtest::FakeKnobs knobs;
    kvtest::GuitarSynthDouble synth;
    kvtest::FakeQel qel;
    kvtest::TestZuruvoveMaster master {&pars, &qel};
    TestPanel panel {master};
    ChordMapView view;
    TestRootPane root;
    std::unique_ptr<ChordMapViewController> controller;
};

// Both the kind and the chord must match, so the right call with another chord counts as a
// failure.
bool IsSetChordSafe(const Call& c, const Kord& k) { return c.kind == Call::kSetChordSafe && c.chord == k; }
bool IsMidi(const Call& c, unsigned packet) { return c.kind == Call::kOnMidiEventSafe && c.packet == packet; }

} // namespace

// Counts how often each key occurs in i2b. Keys 1 to 31 must each occur once and 0 not at all,
// which fixes kCombinations at 31. b2i(0) gives 0, the same as for the first combination, so its
// result alone cannot tell an empty key from that one.
TEST(ChordTabGrid, TheTabOrderAndItsInverseCoverEveryCombinationOnce)
{
    std::vector<int> seen(32, 0);
    for (int i = 0; i < ChordMapViewBase::kCombinations; ++i) {
        ++seen[static_cast<size_t>(ChordMapViewBase::i2b[i])];
        EXPECT_EQ(ChordMapViewBase::b2i(ChordMapViewBase::i2b[i]), i);
    }
    EXPECT_EQ(seen[0], 0);
    for (int b = 1; b < 32; ++b)
        EXPECT_EQ(seen[static_cast<size_t>(b)], 1) << b;
    EXPECT_EQ(ChordMapViewBase::b2i(0), 0);
}

TEST(ChordTabPlayView, CellsLayOutByCountColumnFirstUnderTheHeader)
{
    // The counts sit on both sides of each change of layout: 4 and 5, 8 and 9, 18 and 19, and 31
    // as the full grid. The last gap is negative because the smallest cells overlap by a pixel.
    const struct {
        int n;
        int rows, width, height, gap;
    } cases[] = {
        {1, 1, 174, 44, 6},
        {4, 1, 174, 44, 6},
        {5, 2, 174, 44, 6},
        {8, 2, 174, 44, 6},
        {9, 3, 120, 33, 4},
        {18, 3, 120, 33, 4},
        {19, 4, 98, 33, -1},
        {31, 4, 98, 33, -1},
    };
    kvtest::GeneratedImages images;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        PlayView p(TabOf(c.n));
        ASSERT_EQ(static_cast<int>(p.view.Cells().size()), c.n);
        // Rounds up, so a partly filled last column still counts: 5 chords in 2 rows give 3
        // columns.
        const int columns = (c.n + c.rows - 1) / c.rows;
        // Centres the grid across the view. Five chords take 3 * 174 + 2 * 6 = 534 pixels, so x0
        // is 33. With 31 chords the 8 columns need 777 pixels and x0 becomes -88, so the outer
        // columns run past both edges.
        const int x0 = (600 - columns * c.width - (columns - 1) * c.gap) / 2;
        // The header's 28 pixels are taken off before centring and added back after. For five
        // chords: (172 - 94) / 2 + 28 = 67.
        const int y0 = (200 - 28 - c.rows * c.height - (c.rows - 1) * c.gap) / 2 + 28;
        for (int i = 0; i < c.n; ++i) {
            // i / rows is the column and i % rows the row, so cells fill downwards first. With
            // five chords, cell 3 is in column 1, row 1, at 213, 117.
            EXPECT_EQ(p.Cell(i).Frame(), Rect(x0 + (i / c.rows) * (c.width + c.gap), y0 + (i % c.rows) * (c.height + c.gap),
                                             c.width, c.height))
                << "cell " << i;
        }
        // The strip fits the bulb area: a margin of 2 and the bulbs at its top.
        const Bitmap* strip = p.Cell(0).Bulbs().GetBitmap();
        ASSERT_NE(strip, nullptr);
        // The strip width changes at the same counts as the cell width: 32 for cells of 174, 21
        // for 120 and 17 for 98.
        EXPECT_EQ(strip->Width(), c.n <= 8 ? 32 : c.n <= 18 ? 21 : 17);
    }
}

TEST(ChordTabPlayView, FiveChordsMakeTwoRowsAndTheHeaderHoldsTabListAndEdit)
{
    kvtest::GeneratedImages images;
    PlayView p(TabOf(5));
    EXPECT_TRUE(kvtest::MatchesDump(kvtest::DumpPaneTree(p.view), "chord_tab_play_view_five"));
    EXPECT_EQ(p.Cell(0).Frame().x, p.Cell(1).Frame().x) << "cells 0 and 1 share the first column";
    EXPECT_EQ(p.view.TabList().Frame(), Rect(46, 5, 156, 23));
    EXPECT_EQ(p.view.EditButton()->Frame(), Rect(205, 3, 60, 27));
    // SelectCell takes a chord's key, not its index, which is why the wide view below passes cell
    // 5's BulbKey.
    p.view.SelectCell(2);
    EXPECT_TRUE(kvtest::WriteEditorPicture(p.root.Paint(), "chord_tab_play_view_two_rows"));

    PlayView wide(TabOf(19));
    // The pitch is the height of 33 plus the gap of -1, so neighbouring rows share one line of
    // pixels.
    EXPECT_EQ(wide.Cell(1).Frame().y, wide.Cell(0).Frame().y + 32) << "rows overlap by a pixel";
    wide.view.SelectCell(wide.Cell(5).BulbKey());
    EXPECT_TRUE(kvtest::WriteEditorPicture(wide.root.Paint(), "chord_tab_play_view_four_rows"));
}

TEST(ChordTabPlayView, ATabOfOnlyDisabledChordsShowsNoCellsButTheHeader)
{
    FakeChordMap tab("Off");
    // A negative position marks a chord as disabled, whatever its size: both -1 and -3 keep it out
    // of the grid.
    tab.Set(1, 0, 0, -1, -1).Set(2, 2, 36, -1, -3);
    PlayView p(tab);
    EXPECT_TRUE(p.view.Cells().empty());
    EXPECT_EQ(p.view.AttachedCount(), 3) << "label, tab list, EDIT...";
}

// Each change is made on the mode or its parameters, and the view must pick it up through the
// controller without the test touching the view.
TEST(ChordTabPlayView, FollowsTheTabTranspositionDefaultPositionAndHighlight)
{
    PlayView p(TabOf(3));
    ASSERT_EQ(p.view.Cells().size(), 3u);
    p.mode.SetCurrentChordMap(TabOf(6, "Six")); // toggles 47
    EXPECT_EQ(p.view.Cells().size(), 6u);
    EXPECT_EQ(p.view.ChordMapCopy()->displayName(), "Six");

    // The transposition is added to the stored root: cell 0 holds root 0, so 2 gives root 2.
    p.pars.SetPar(48, 2);
    EXPECT_EQ(p.view.Parameters().transposition, 2);
    EXPECT_EQ(p.Cell(0).GetChordTransposed().root(), 2);
    p.pars.SetPar(49, 3);
    EXPECT_EQ(p.view.Parameters().defaultPosition, 3);
    // Parameter 90 carries the highlighted chord's key, not a cell index, so 4 selects the cell
    // whose BulbKey is 4.
    p.pars.SetPar(90, 4);
    ASSERT_NE(p.view.SelectedCell(), nullptr);
    EXPECT_EQ(p.view.SelectedCell()->BulbKey(), 4u);
    EXPECT_EQ(p.view.Parameters().activeButtons, 4u);
    EXPECT_TRUE(p.synth.log.empty()) << "following plays nothing";
}

TEST(ChordTabPlayView, SortsByRootOrBassAsKnobThreeSaysEvenWhenItChangesOnAnotherThread)
{
    FakeChordMap tab("Sort");
    tab.Set(1, 1, 0) // C#
        .Set(2, 0, 0, 4) // C/E
        .Set(4, 0, 0) // C
        .Set(8, 0, 0) // C again: stays after entry 4
        .Set(16, 0, -1); // C without a type: the last type slot of C
    PlayView p(tab);
    p.knobs.SetPar(3, 0);
    EXPECT_EQ(p.Order(), (std::vector<uint64_t> {1, 2, 4, 8, 16})) << "tab order";

    // A change from another thread must leave the cells alone until the root ticks, so the old
    // order is checked first. A change on the UI thread needs no tick.
    p.knobs.SetParOnThread(3, 1);
    EXPECT_EQ(p.Order(), (std::vector<uint64_t> {1, 2, 4, 8, 16})) << "not before the UI thread's tick";
    p.root.Tick();
    // By root, all chords on C come before C#. Key 2 is C/E and follows key 16, the C without a
    // type, so having a bass weighs more than the type slot. Keys 4 and 8 are equal and keep their
    // tab order.
    EXPECT_EQ(p.Order(), (std::vector<uint64_t> {4, 8, 16, 2, 1}));

    p.knobs.SetPar(3, 2); // on the UI thread: at once
    // By bass: no bass first (C, C, C without type, C#), then bass E.
    EXPECT_EQ(p.Order(), (std::vector<uint64_t> {4, 8, 16, 1, 2}));
}

// The labels depend on whether the positions differ, not on their value: 2 and 2 hide them, 2 and
// 3 show them.
TEST(ChordTabPlayView, PositionLabelsShowOnlyWhenPositionsDiffer)
{
    FakeChordMap same("Same");
    same.Set(1, 0, 0, -1, 2).Set(2, 5, 0, -1, 2);
    PlayView a(same);
    EXPECT_FALSE(a.view.Parameters().showPosition);
    FakeChordMap mixed("Mixed");
    mixed.Set(1, 0, 0, -1, 2).Set(2, 5, 0, -1, 3);
    PlayView b(mixed);
    EXPECT_TRUE(b.view.Parameters().showPosition);
}

// The name has three forms: in brackets when no stored tab has that name, plain when the stored
// tab is identical, and with a star when the name matches but the chords differ.
TEST(ChordTabPlayView, TheTabNameMarksATabOutsideTheLibraryAndAnEditedOne)
{
    PlayView p(TabOf(2, "Loose"));
    EXPECT_EQ(p.view.MapName(), "(Loose)");
    EXPECT_EQ(p.view.TabList().DefaultText(), "(Loose)");
    p.lib.add(TabOf(2, "Stored"));
    p.mode.SetCurrentChordMap(TabOf(2, "Stored"));
    EXPECT_EQ(p.view.MapName(), "Stored");
    // Three chords against the stored two: the name is found but the content differs. The list
    // then has no selection, since no stored entry equals the current tab.
    p.mode.SetCurrentChordMap(TabOf(3, "Stored"));
    EXPECT_EQ(p.view.MapName(), "Stored *");
    EXPECT_EQ(p.view.TabList().GetSelection(), -1);
}

TEST(ChordTabPlayView, SwitchingTabsAsksToSaveAndSwitchesWhateverTheAnswer)
{
    // The library holds A with one chord and B with four. "New" is not in it, so saving adds; "A"
    // with five chords differs from the stored A, so saving replaces entry 0; "A" with one chord
    // is identical and raises no question. Answer 1 saves and 0 declines.
    const struct {
        const char* current;
        int currentChords;
        int answer;
        const char* question;
        std::vector<std::string> library;
    } cases[] = {
        {"New", 2, 0, "This chord tab is not saved. Do you want to save it?", {}},
        {"New", 2, 1, "This chord tab is not saved. Do you want to save it?", {"add New", "Save", "Load"}},
        {"A", 5, 0, "The chord tab has been changed. Do you want to save it?", {}},
        {"A", 5, 1, "The chord tab has been changed. Do you want to save it?", {"replace 0 A", "Save", "Load"}},
        {"A", 1, 1, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " " << c.answer);
        PlayView p(TabOf(c.currentChords, c.current));
        p.lib.add(TabOf(1, "A"));
        p.lib.add(TabOf(4, "B"));
        // Empties the library's record of the two adds above, so the later Take returns just what
        // the switch caused.
        p.lib.Take();
        // A transposition other than 0 is needed to show that switching tabs resets it.
        p.pars.SetPar(48, 5);
        p.root.alertAnswers.push_back(c.answer);
        p.view.SetChordMapList(&p.lib);
        // Alerts are cleared just before the pick, so the count below belongs to the switch alone.
        p.root.alerts.clear();
        p.view.TabList().OnMenu(1); // the user picks "B"
        if (c.question) {
            ASSERT_EQ(p.root.alerts.size(), 1u);
            EXPECT_EQ(p.root.alerts[0].message, c.question);
            EXPECT_EQ(p.root.alerts[0].title, "Kavelin");
            EXPECT_EQ(p.root.alerts[0].kind, 1);
        } else {
            EXPECT_TRUE(p.root.alerts.empty()) << "a stored, unchanged tab asks nothing";
        }
        EXPECT_EQ(p.lib.Take(), c.library);
        EXPECT_EQ(p.pars.GetPar(48), 0);
        EXPECT_EQ(p.view.Parameters().transposition, 0);
        EXPECT_EQ(p.mode.Current().displayName(), "B");
        EXPECT_EQ(p.view.Cells().size(), 4u);
    }
}

TEST(ChordTabPlayView, AClickPlaysTheChordThroughTheEngineQueueAndTheNextStopsItFirst)
{
    PlayView p(TabOf(3));
    p.pars.SetPar(48, 2);
    p.synth.log.clear();
    // The transposed chord is what must reach the synth: root 0 with transposition 2 arrives as
    // root 2.
    const Kord first = p.Cell(0).GetChordTransposed();
    const Point a = p.At(0);
    p.root.Click(a.x, a.y);
    ASSERT_EQ(p.synth.log.size(), 2u);
    EXPECT_TRUE(IsSetChordSafe(p.synth.log[0], first));
    EXPECT_EQ(first.root(), 2);
    EXPECT_TRUE(IsMidi(p.synth.log[1], 0x005AB996));
    EXPECT_EQ(p.pars.GetPar(90), 1);

    const Point b = p.At(2);
    p.root.Click(b.x, b.y);
    ASSERT_EQ(p.synth.log.size(), 5u);
    // The second click adds three calls to the first two: the stop for the old chord, the new
    // chord, then the start. The stop has to come first, so that the old chord ends before the
    // synth is given another.
    EXPECT_TRUE(IsMidi(p.synth.log[2], 0x005AB986));
    EXPECT_TRUE(IsSetChordSafe(p.synth.log[3], p.Cell(2).GetChordTransposed()));
    EXPECT_TRUE(IsMidi(p.synth.log[4], 0x005AB996));
    for (const Call& c : p.synth.log)
        EXPECT_NE(c.kind, Call::kSetChord) << "never the audio thread's call from the UI thread";

    // Switching tabs must end the sounding chord as well, even though no cell is clicked.
    p.mode.SetCurrentChordMap(TabOf(2, "Other"));
    EXPECT_TRUE(IsMidi(p.synth.log.back(), 0x005AB986)) << "a new tab stops the audition";
}

TEST(ChordTabPlayView, ARightPressSelectsWithoutPlayingAndItsReleaseOpensTheFiveEntryMenu)
{
    PlayView p(TabOf(3));
    const Point at = p.At(1);
    // An answer is a position in the item list, and the separator counts: 0 colours, 1 flats, 2
    // separator, 3 tab, 4 root, 5 bass. The 5 therefore sorts by bass.
    p.root.menuAnswers.push_back(5); // items: colours, flats, separator, tab, root, bass
    p.root.Press(at.x, at.y, MouseButtons::Right);
    EXPECT_TRUE(p.synth.log.empty());
    EXPECT_EQ(p.pars.GetPar(90), 2);
    EXPECT_TRUE(p.root.menus.empty());
    p.root.Release(at.x, at.y, MouseButtons::Right);
    ASSERT_EQ(p.root.menus.size(), 1u);
    std::vector<std::string> entries;
    for (const MenuItem& item : p.root.menus[0].items) {
        // The separator has a negative id and is skipped here, which leaves five entries out of
        // six items.
        if (item.Id() >= 0)
            entries.push_back(item.Text().c_str());
    }
    EXPECT_EQ(entries, (std::vector<std::string> {"Show Colors", "Show flats (b)", "Sort by Tab", "Sort by Root",
                           "Sort by Bass"}));
    EXPECT_EQ(p.root.menus[0].items[3].Id(), ChordMapViewBase::kSortTab);
    // The menu choice makes a round trip: it is written to knob 3, and the controller brings the
    // new value back into the view. Flats follow the same path through knob 0.
    EXPECT_EQ(p.knobs.Par(3), 2) << "the choice goes to the knob";
    EXPECT_EQ(p.view.SortBy(), kSortByBass) << "and comes back";

    p.root.menuAnswers.push_back(1);
    p.root.Press(at.x, at.y, MouseButtons::Right);
    p.root.Release(at.x, at.y, MouseButtons::Right);
    EXPECT_EQ(p.knobs.Par(0), 1);
    EXPECT_TRUE(p.view.Parameters().showFlats);
    p.root.menuAnswers.push_back(0);
    p.root.Press(at.x, at.y, MouseButtons::Right);
    p.root.Release(at.x, at.y, MouseButtons::Right);
    EXPECT_TRUE(p.view.Parameters().showColors);
    EXPECT_TRUE(p.synth.log.empty()) << "right clicks never play";
}

TEST(ChordTabPlayView, ArrowKeysMoveTheSelectionAndPlay)
{
    PlayView p(TabOf(5)); // two rows: 0 1 / 2 3 / 4 by column
    p.view.SetFocus();
    p.root.KeyDown(ChordMapViewBase::kKeyRight);
    ASSERT_NE(p.view.SelectedCell(), nullptr);
    EXPECT_EQ(p.view.SelectedCell(), &p.Cell(0)) << "the first cell without a selection";
    p.root.KeyDown(ChordMapViewBase::kKeyDown);
    EXPECT_EQ(p.view.SelectedCell(), &p.Cell(1));
    // Right moves by one whole column, here two cells, so cell 1 leads to cell 3.
    p.root.KeyDown(ChordMapViewBase::kKeyRight);
    EXPECT_EQ(p.view.SelectedCell(), &p.Cell(3));
    p.root.KeyDown(ChordMapViewBase::kKeyUp);
    EXPECT_EQ(p.view.SelectedCell(), &p.Cell(2));
    // Cell 2 heads the second column. Up stays there and does not wrap to cell 1 at the foot of
    // the first.
    p.root.KeyDown(ChordMapViewBase::kKeyUp);
    EXPECT_EQ(p.view.SelectedCell(), &p.Cell(2)) << "nothing above the first row";
    int noteOns = 0;
    for (const Call& c : p.synth.log)
        noteOns += IsMidi(c, 0x005AB996) ? 1 : 0;
    // Five key presses but four starts: the last Up moves nothing and so plays nothing.
    EXPECT_EQ(noteOns, 4);
    EXPECT_EQ(p.pars.GetPar(90), static_cast<int>(p.Cell(2).BulbKey()));
}

TEST(ChordTabPlayView, EditDoesNothingWithoutAnEditorAndTheControllerStopsItsAuditionWhenItGoes)
{
    PlayView p(TabOf(2));
    p.view.EditButton()->OnClickDoCommand(ButtonListenerArgs {p.view.EditButton(), 1, 0});
    EXPECT_EQ(p.controller->Editor(), nullptr);
    const Point a = p.At(0);
    p.root.Click(a.x, a.y);
    // The chord must be sounding first, otherwise the stop expected after the controller goes
    // would prove nothing.
    ASSERT_TRUE(p.controller->Auditioning());
    p.controller->DeInit();
    p.controller.reset();
    EXPECT_TRUE(IsMidi(p.synth.log.back(), 0x005AB986));
    // A fresh controller is needed because the PlayView destructor calls DeInit on whatever is
    // held here.
    p.controller = std::make_unique<ChordMapViewController>(&p.mode, &p.knobs, &p.synth, &p.panel, &p.view);
    p.controller->Init(&p.master);
}

namespace {

// The chord-tab editor's stand-in: a second play view, its "EDIT..." the close button.
class TestEditFactory : public ChordMapEditFactory {
public:
    ChordMapViewBase* MakeEditor() override { return new ChordMapView; }
    Zorvanta::Zuruvove::Controller* MakeController(::Zuruvove::IZuruvove* zuruvove, GuitarUI::Knobs* knobs,
        IGuitarSynth* synth, ChordTabPanel* panel, ChordMapViewBase* editor) override
    {
        return new ChordMapController(zuruvove, knobs, synth, panel, editor);
    }
    Button* CloseButton(ChordMapViewBase& editor) override { return static_cast<ChordMapView&>(editor).EditButton(); }
};

// Runs the button's command directly, without mouse events, so the button's place on screen does
// not matter.
void ClickButton(Button* b) { b->OnClickDoCommand(ButtonListenerArgs {b, 1, 0}); }

} // namespace

TEST(ChordTabPlayView, EditOpensTheEditorInAModalPopupThatFollowsTheModeAndCloseHandsBackItsSelection)
{
    // Declared before the PlayView so that it outlives the controller, which is given its address.
    TestEditFactory factory;
    PlayView p(TabOf(4), Rect(0, 0, 800, 400));
    p.controller->SetEditorFactory(&factory);
    p.view.SelectCell(2);
    ClickButton(p.view.EditButton());
    ChordMapViewBase* editor = p.controller->Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Frame(), Rect(0, 0, 780, 343));
    ASSERT_NE(p.controller->Popup(), nullptr);
    EXPECT_TRUE(p.root.IsAncestorOf(editor));
    // The editor's controller is handed to the panel, which owns it until the editor closes.
    ASSERT_EQ(p.panel.owned.size(), 1u);
    EXPECT_EQ(editor->Cells().size(), 4u) << "the editor shows the current tab";
    ASSERT_NE(editor->SelectedCell(), nullptr);
    EXPECT_EQ(editor->SelectedCell()->BulbKey(), 2u) << "and the play view's highlight";

    p.mode.SetCurrentChordMap(TabOf(6, "Six"));
    EXPECT_EQ(editor->Cells().size(), 6u) << "both grids follow the mode";
    EXPECT_EQ(p.view.Cells().size(), 6u);
    editor->SelectCell(8);
    ClickButton(p.view.EditButton()); // a second EDIT... while open opens nothing more
    EXPECT_EQ(p.controller->Editor(), editor);

    // The close button hands the selection back at once, so key 8 is highlighted in the play view,
    // but the editor lives until the next tick. Deleting it straight away would destroy the button
    // while its own command is still running.
    ClickButton(static_cast<ChordMapView*>(editor)->EditButton()); // close
    ASSERT_NE(p.view.SelectedCell(), nullptr);
    EXPECT_EQ(p.view.SelectedCell()->BulbKey(), 8u);
    EXPECT_NE(p.controller->Editor(), nullptr) << "closed at the next tick, not under its own click";
    p.root.Tick();
    EXPECT_EQ(p.controller->Editor(), nullptr);
    EXPECT_EQ(p.controller->Popup(), nullptr);
    EXPECT_TRUE(p.panel.owned.empty());

    ClickButton(p.view.EditButton());
    ASSERT_NE(p.controller->Editor(), nullptr);
    // Hiding the panel closes the editor at once, with no tick in between.
    p.panel.hide();
    EXPECT_EQ(p.controller->Editor(), nullptr) << "hiding the panel closes the editor";
    EXPECT_TRUE(p.panel.owned.empty());
}

namespace {

// The grid base as the tab editor uses it: editing entries first.
class EditorGrid : public ChordMapView {
public:
    bool isEditor() const override { return true; }
    const Kord* GetClipboard() const override { return clipboard ? &clip : nullptr; }
    void onClearKord(Pane* p) override { cleared.push_back(p); }
    bool clipboard = false;
    Kord clip;
    std::vector<Pane*> cleared;
};

// Texts in menu order without separators. With enabledOnly set, disabled entries drop out too, so
// an index into the result may differ from the menu position.
std::vector<std::string> Shown(const TestRootPane::ShownMenu& menu, bool enabledOnly)
{
    std::vector<std::string> out;
    for (const MenuItem& item : menu.items) {
        if (item.Id() >= 0 && (!enabledOnly || !(item.Flags() & MenuItem::kDisabled)))
            out.push_back(item.Text().c_str());
    }
    return out;
}

} // namespace

TEST(ChordTabGrid, TheEditorMenuEnablesCellEntriesOnlyOnACellWithAChordAndRoutesTheChoice)
{
    // The grid runs here without a controller, so the menu entries and their routing are tested on
    // the grid alone.
    TestRootPane root(Rect(0, 0, 600, 200));
    EditorGrid grid;
    grid.Create(&root, Rect(0, 0, 600, 200));
    FakeChordMap tab("Edit");
    tab.Set(1, 0, 0).Set(2, 5, 36, -1, -1);
    grid.SetChordMap(new ::Zuruvove::ChordMap(tab));
    ASSERT_EQ(grid.Cells().size(), 1u) << "the play view's rule leaves the disabled chord out";
    KordCell& cell = *grid.Cells()[0];

    grid.DoContextMenu(&cell.Name(), Point(3, 3), true);
    ASSERT_EQ(root.menus.size(), 1u);
    // Thirteen entries in all and twelve enabled: the missing one is Paste, as GetClipboard
    // returns null.
    EXPECT_EQ(Shown(root.menus[0], false).size(), 13u);
    EXPECT_EQ(Shown(root.menus[0], true),
        (std::vector<std::string> {"Copy", "Clear", "Disable", "Transpose All Up", "Transpose All Down",
            "Position All Up", "Position All Down", "Show Colors", "Show flats (b)", "Sort by Tab", "Sort by Root",
            "Sort by Bass"}))
        << "nothing to paste";
    // The menu opens from a 1 by 1 rectangle at the click, converted from pane to world
    // coordinates and raised by one pixel: an offset of 3, 3 becomes 3, 2.
    EXPECT_EQ(root.menus[0].rect, Rect(cell.Name().PositionInWorld().x + 3, cell.Name().PositionInWorld().y + 2, 1, 1));

    grid.clipboard = true;
    grid.DoContextMenu(&grid, Point(300, 190), false);
    // Copy, Paste, Clear and Disable need a cell, so 13 - 4 = 9 remain, even with a chord on the
    // clipboard.
    EXPECT_EQ(Shown(root.menus[1], true).size(), 9u) << "off the cells only the whole-tab entries";

    // With Copy at 0 and Paste at 1, position 2 is Clear.
    root.menuAnswers.push_back(2); // Clear
    grid.DoContextMenu(&cell.Bulbs(), Point(3, 3), true);
    EXPECT_EQ(Shown(root.menus[2], true)[1], "Paste");
    // The handler receives the pane that was clicked, here the bulbs, and not the cell around it.
    EXPECT_EQ(grid.cleared, std::vector<Pane*> {&cell.Bulbs()});
    grid.Destroy();
}

// The stored tabs are added after the view was set up, so the list has to be filled again to show
// them. Selection 1 is B, behind A at 0. Once the current B has three chords, the equal name is
// not enough and nothing is selected.
TEST(ChordTabGrid, TheTabListRefreshesBeforeItOpensAndSelectsOnlyAnIdenticalStoredTab)
{
    PlayView p(TabOf(2, "B"));
    p.lib.add(TabOf(1, "A"));
    p.lib.add(TabOf(2, "B"));
    p.view.fillChordMapList(&p.view.TabList());
    EXPECT_EQ(p.view.TabList().GetCount(), 2);
    EXPECT_EQ(p.view.TabList().GetSelection(), 1);
    p.mode.SetCurrentChordMap(TabOf(3, "B"));
    p.view.fillChordMapList(&p.view.TabList());
    EXPECT_EQ(p.view.TabList().GetSelection(), -1) << "an edited B is not the stored one";
}
