/*
 * Opens the chord tab editor from the play view's edit button and checks what its edits do to the
 * cells, the current tab, the tab library and the synth. An edit changes the editor's own copy of
 * the tab and hands the whole tab to the mode; the library changes through saving, deleting, a new
 * tab or an import. The doubles keep logs that Take() returns and empties, so a test takes them
 * before the step it wants to see. Alerts, menus and file dialogs are answered from lists filled
 * beforehand.
 */
#include "editor/ChordMapEdit.h"

#include "GuitarSynthDouble.h"
#include "base/ModuleTexts.h"
#include "editor/ChordTabKit.h"
#include "editor/EditorPictures.h"
#include "editor/FakeChordTabs.h"
#include "editor/FakeKnobs.h"
#include "editor/FakeQel.h"
#include "editor/FakeZuruvove.h"
#include "editor/JoystickPanelPage.h"
#include "editor/ScriptedFiles.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::FakeChordMap;
using kvtest::ScriptedFiles;
using kvtest::TestRootPane;
using Call = kvtest::GuitarSynthDouble::Call;

namespace {

// The item numbers are places in the type menu; gChordIndex turns them into the type numbers that
// chords store.
constexpr int kSeventhItem = 11; // "7" in the type menu
constexpr int kMinorItem = 21; // "m"
constexpr int kSeventh = gChordIndex[kSeventhItem];
constexpr int kMinor = gChordIndex[kMinorItem];

void ClickButton(Button& b)
{
    // Calls the button's handler directly, without a mouse click, so position and visibility play
    // no part.
    b.OnClickDoCommand(ButtonListenerArgs {&b, 1, 0});
}

// The play view with the editor opened over it through "EDIT...", on the fakes.
struct OpenEditor : kvtest::ChordTabDoubles {
    explicit OpenEditor(const FakeChordMap& tab, SortByT sort = kSortByTab)
        : root(Rect(0, 0, 800, 420))
    {
        // The tab and the sort order must be in place before the controller is set up and the
        // editor opens.
        mode.Store(tab);
        knobs.SetPar(ChordMapController::kSortKnob, sort);
        view.Create(&root, Rect(0, 0, 800, 74));
        controller = std::make_unique<ChordMapViewController>(&mode, &knobs, &synth, &panel, &view);
        controller->SetEditorFactory(&factory);
        controller->Init(&master);
        // Passes the current value of each parameter once, as no host does it here; the editor is
        // opened only after that.
        for (int id : ChordMapController::paramIds)
            controller->Update(id);
        Open();
    }
    ~OpenEditor()
    {
        // The controller holds a pointer to the view, so it is shut down and deleted before the
        // view is destroyed.
        controller->DeInit();
        controller.reset();
        view.Destroy();
    }
    void Open()
    {
        ClickButton(*view.EditButton());
        // The cast relies on the factory given above. The pointer is not owned and is stale once
        // the editor has closed; calling Open() again renews it.
        editor = static_cast<ChordMapEdit*>(controller->Editor());
        // Opening causes calls of its own. Dropping them here lets a test compare complete logs.
        mode.Take();
        lib.Take();
        synth.log.clear();
    }
    KordCell& Cell(int i) { return *editor->Cells()[static_cast<size_t>(i)]; }
    // Finds the cell through the tab order, so it is right for kSortByTab only; in another order
    // the cells hold other combinations.
    KordCell& CellOf(int buttons) { return Cell(ChordMapViewBase::b2i(buttons)); }
    // The editor's working copy, while Stored() below reads the tab the mode has. Comparing the
    // two shows whether an edit was handed over.
    const Kord& Entry(int b) { return (*editor->ChordMapCopy())[static_cast<size_t>(b)]; }
    const Kord& Stored(int b) { return mode.Current()[static_cast<size_t>(b)]; }

    ScriptedFiles files;
    ChordMapEditorFactory factory {&files};
    TestRootPane root;
    ChordMapView view;
    std::unique_ptr<ChordMapViewController> controller;
    ChordMapEdit* editor = nullptr;
};

bool IsSetChordSafe(const Call& c, const Kord& k)
{
    return c.kind == Call::kSetChordSafe && c.chord == k;
}

std::vector<std::string> Calls(std::initializer_list<const char*> calls)
{
    return {calls.begin(), calls.end()};
}

// One tab handed to the mode; its reload notice reloads the play view only.
std::vector<std::string> HandedOver(const char* name)
{
    // The logs are compared as a whole, so a second hand-over for one edit or a reload of the
    // editor would show up as extra entries.
    return {std::string("SetCurrentChordMap ") + name, "GetCurrentChordMap"};
}

} // namespace

TEST(ChordTabEditor, TheCellsSitInFiveColumnsOfTheDefaultPopupWithTheTabOrderTopToBottom)
{
    OpenEditor e(FakeChordMap("Tab").Set(25, 0, 0).Set(31, 2, 0, -1, -2));
    ASSERT_NE(e.editor, nullptr);
    EXPECT_EQ(e.editor->Frame(), Rect(0, 0, 780, 343));
    ASSERT_EQ(e.editor->Cells().size(), 31u);
    // Columns are 148 + 6 = 154 apart and rows 38 + 6 = 44.
    EXPECT_EQ(e.Cell(0).Frame(), Rect(8, 77, 148, 38));
    EXPECT_EQ(e.Cell(24).Frame(), Rect(624, 33, 148, 38));
    EXPECT_EQ(e.Cell(30).Frame(), Rect(624, 297, 148, 38));
    const std::vector<std::vector<int>> columns = {{1, 2, 4, 8, 16, 3}, {6, 12, 24, 5, 10, 20},
        {9, 18, 17, 7, 14, 28}, {11, 22, 13, 26, 19, 21}, {25, 15, 30, 29, 27, 23, 31}};
    for (size_t c = 0; c < columns.size(); ++c) {
        // The fifth column has seven cells, the others six. It starts one row higher, so all of
        // them end at the same row: 77 + 5 * 44 = 33 + 6 * 44 = 297.
        const int top = c == 4 ? 33 : 77;
        for (size_t r = 0; r < columns[c].size(); ++r) {
            const KordCell& cell = e.CellOf(columns[c][r]);
            EXPECT_EQ(cell.BulbKey(), static_cast<uint64_t>(columns[c][r]));
            EXPECT_EQ(cell.Frame().x, 8 + 154 * static_cast<int>(c)) << columns[c][r];
            EXPECT_EQ(cell.Frame().y, top + 44 * static_cast<int>(r)) << columns[c][r];
        }
    }
    EXPECT_EQ(e.CellOf(25).GetChord(), Kord(0, 0, -1, 1, 0, 0));
    EXPECT_EQ(e.CellOf(31).GetChord(), Kord(2, 0, -1, -2, 0, 0)) << "disabled entries are shown too";
    EXPECT_TRUE(e.editor->Parameters().showPosition);
    // The parameter is 1 for as long as the editor is open.
    EXPECT_EQ(e.pars.GetPar(91), 1);
    EXPECT_TRUE(kvtest::WriteEditorPicture(e.root.Paint(), "chord_tab_editor_by_tab"));
}

TEST(ChordTabEditor, SortedByRootTheKnownEntriesComeFirstInKeyOrderAndTheRestFollowInTabOrder)
{
    // Roots 7, 0 and 4 sit on combinations 1, 2 and 3, so the order by root, 2, 3, 1, differs from
    // the tab order.
    OpenEditor e(FakeChordMap("Tab").Set(1, 7, 0).Set(2, 0, 0).Set(3, 4, kMinor), kSortByRoot);
    ASSERT_EQ(e.editor->Cells().size(), 31u);
    std::vector<uint64_t> order;
    for (const auto& c : e.editor->Cells())
        order.push_back(c->BulbKey());
    EXPECT_EQ(order[0], 2u) << "C";
    EXPECT_EQ(order[1], 3u) << "Em";
    EXPECT_EQ(order[2], 1u) << "G";
    std::vector<uint64_t> rest;
    for (int b : ChordMapViewBase::i2b) {
        // Combinations 1 to 3 are the filled ones; the other 28 are empty and keep their tab
        // order.
        if (b > 3)
            rest.push_back(static_cast<uint64_t>(b));
    }
    EXPECT_EQ(std::vector<uint64_t>(order.begin() + 3, order.end()), rest);
    EXPECT_EQ(e.Cell(3).GetChord().kind(), Kord::kEmpty);
    EXPECT_EQ(e.Cell(0).Frame(), Rect(8, 77, 148, 38)) << "the cells stay where they are";
}

TEST(ChordTabEditor, TheChordEditorShowsTheTransposedChordAndStoresTheEditUntransposedOnceWhilePlayingIt)
{
    OpenEditor e(FakeChordMap("Tab").Set(1, 0, kSeventh));
    // Parameter 48 is the transposition. The stored C7 is shown as D7, two semitones up, while the
    // tab itself does not change.
    e.pars.SetPar(48, 2);
    e.editor->SelectCellWithChild(&e.CellOf(1).Name(), false);
    EXPECT_EQ(e.editor->ChordEditor().Chord(), Kord(2, kSeventh, -1, 1, 0, 0)) << "D7";
    e.mode.Take();
    e.synth.log.clear();
    // Remembered to notice a reload, which would replace the copy and could drop the edit in
    // progress.
    const ::Zuruvove::IChordMap* copy = e.editor->ChordMapCopy();

    e.editor->ChordEditor().SetRoot(4); // E7
    // The transposition is taken off before storing: the shown root 4 less 2 is 2.
    EXPECT_EQ(e.Entry(1), Kord(2, kSeventh, -1, 1, 0, 0)) << "D7 in the tab copy";
    EXPECT_EQ(e.Stored(1), Kord(2, kSeventh, -1, 1, 0, 0));
    EXPECT_EQ(e.mode.Take(), HandedOver("Tab"));
    EXPECT_EQ(e.editor->ChordMapCopy(), copy) << "no reload of the editor through parameter 47";
    ASSERT_FALSE(e.synth.log.empty());
    // One more call follows the chord in the log, so the chord is the last entry but one.
    EXPECT_TRUE(IsSetChordSafe(e.synth.log[e.synth.log.size() - 2], Kord(4, kSeventh, -1, 1, 0, 0)))
        << "E7 sounds";

    e.synth.log.clear();
    e.editor->ChordEditor().SetRoot(4);
    EXPECT_TRUE(e.mode.Take().empty()) << "the same chord again stores nothing";
    EXPECT_FALSE(e.synth.log.empty()) << "but is heard";
}

TEST(ChordTabEditor, ASlashChordLosesItsBassWhenItsTypeBecomesNeitherMajorNorMinor)
{
    OpenEditor e(FakeChordMap("Tab").Set(1, 0, 0, 4));
    e.editor->SelectCell(1);
    ChordEdit& edit = e.editor->ChordEditor();
    EXPECT_TRUE(edit.BassEnabled());
    // Calls the combo's choice event directly, without opening the menu.
    edit.TypeCombo().mItemChosen(kSeventhItem);
    EXPECT_FALSE(edit.BassEnabled());
    // The bass 4 is gone from the stored chord as well, not just from the display.
    EXPECT_EQ(e.Entry(1), Kord(0, kSeventh, -1, 1, 0, 0));
    edit.TypeCombo().mItemChosen(kMinorItem);
    EXPECT_TRUE(edit.BassEnabled());
}

TEST(ChordTabEditor, WholeTabMovesStopAtTheirLimitsAndEachEditIsOneTabHandedToTheMode)
{
    // The four entries are a normal chord, one at the highest position, a disabled one and one
    // without a position.
    OpenEditor e(
        FakeChordMap("Tab").Set(1, 0, 0, 4, 1).Set(2, 5, 0, -1, 4).Set(4, 7, 0, -1, -2).Set(8, 9, 0, -1, 0));
    e.editor->OnContextMenu(ChordMapViewBase::kPositionUp, e.editor);
    EXPECT_EQ(e.Entry(1).position(), 2);
    EXPECT_EQ(e.Entry(2).position(), 4);
    // A negative position marks a disabled chord. The move acts on its size, -2 to -3, so the
    // chord stays disabled.
    EXPECT_EQ(e.Entry(4).position(), -3);
    EXPECT_EQ(e.Entry(8).position(), 0);
    EXPECT_EQ(e.mode.Take(), HandedOver("Tab"));

    e.editor->OnContextMenu(ChordMapViewBase::kTransposeDown, e.editor);
    // Pitch classes wrap around: 0 - 1 becomes 11, while the bass goes from 4 to 3.
    EXPECT_EQ(e.Entry(1).root(), 11);
    EXPECT_EQ(e.Entry(1).bass(), 3);
    EXPECT_EQ(e.Stored(1).root(), 11);
    EXPECT_EQ(e.mode.Take(), HandedOver("Tab"));

    // Disabling flips the sign of the position, 2 to -2, and a second call flips it back. The
    // bulbs and the name both lead to their cell.
    e.editor->onDisable(&e.CellOf(1).Bulbs());
    EXPECT_EQ(e.Entry(1).position(), -2);
    EXPECT_TRUE(e.editor->isDisabled(&e.CellOf(1)));
    e.editor->onDisable(&e.CellOf(1).Name());
    EXPECT_FALSE(e.editor->isDisabled(&e.CellOf(1)));
    // A hand-over makes two log entries, so two of them make four.
    EXPECT_EQ(e.mode.Take().size(), 4u) << "two hand-overs";
    e.editor->onDisable(&e.CellOf(16)); // empty
    e.editor->onDisable(e.editor); // no cell
    e.editor->onClearKord(e.editor);
    EXPECT_TRUE(e.mode.Take().empty());

    e.editor->onClearKord(&e.CellOf(2));
    EXPECT_EQ(e.Entry(2).kind(), Kord::kEmpty);
    EXPECT_EQ(e.mode.Take(), HandedOver("Tab"));
    // Clearing all 31 cells is still a single hand-over.
    e.editor->onClearMap();
    for (int b = 1; b < 32; ++b)
        EXPECT_EQ(e.Entry(b).kind(), Kord::kEmpty) << b;
    EXPECT_EQ(e.mode.Take(), HandedOver("Tab"));
}

TEST(ChordTabEditor, PasteIntoAnEmptyCellOfAStoredTabMarksItsNameAndWithoutACopyDoesNothing)
{
    const FakeChordMap tab = FakeChordMap("Stored").Set(1, 0, 0);
    OpenEditor e(tab);
    e.lib.add(tab);
    // The library got the tab after the editor had opened, so the shown name has to be worked out
    // again.
    e.editor->UpdateChordMapName();
    EXPECT_EQ(e.editor->MapName(), "Stored");
    e.editor->Paste(&e.CellOf(2));
    // With nothing copied, the paste must not even hand over an unchanged tab.
    EXPECT_TRUE(e.mode.Take().empty());
    EXPECT_EQ(e.editor->GetClipboard(), nullptr);

    e.editor->Copy(&e.CellOf(1).Name());
    ASSERT_NE(e.editor->GetClipboard(), nullptr);
    e.editor->Paste(&e.CellOf(2).Bulbs());
    EXPECT_EQ(e.Entry(2), Kord(0, 0, -1, 1, 0, 0));
    EXPECT_EQ(e.CellOf(2).GetChord(), Kord(0, 0, -1, 1, 0, 0));
    // The mode has the new tab but the library does not; the star shows that difference.
    EXPECT_EQ(e.editor->MapName(), "Stored *");
    EXPECT_EQ(e.mode.Take(), HandedOver("Stored"));
}

TEST(ChordTabEditor, ATypedNameAddsTheTabOrAsksBeforeOverwritingAnother)
{
    OpenEditor e(FakeChordMap("Mine").Set(1, 0, 0));
    e.lib.add(FakeChordMap("Other").Set(1, 5, 0));
    e.lib.Take();
    // Spaces and tabs around the typed name are cut off before it is used.
    e.editor->TabEditCombo().setDefaultText("  Fresh \t");
    e.editor->onMapListEdit();
    // An add is followed by Save and Load, so the list shown afterwards is the one that was
    // written.
    EXPECT_EQ(e.lib.Take(), Calls({"add Fresh", "Save", "Load"}));
    EXPECT_EQ(e.mode.Current().displayName(), "Fresh");
    EXPECT_EQ(e.editor->MapName(), "Fresh") << "reloaded under its new name and stored";
    EXPECT_TRUE(e.root.alerts.empty());

    e.editor->saveAsEvent("   ");
    EXPECT_TRUE(e.lib.Take().empty()) << "a blank name is ignored";

    e.root.alertAnswers.push_back(0);
    // The search ignores case: "other" finds the stored "Other" and therefore asks first.
    e.editor->saveAsEvent("other");
    ASSERT_EQ(e.root.alerts.size(), 1u);
    EXPECT_EQ(e.root.alerts[0].message,
        "The chord tab with the same name already exists. Do you want to overwrite it?");
    EXPECT_EQ(e.root.alerts[0].kind, 1);
    EXPECT_TRUE(e.lib.Take().empty()) << "NO stores nothing";
    EXPECT_EQ(e.mode.Current().displayName(), "Fresh");

    e.root.alertAnswers.push_back(1);
    e.editor->saveAsEvent("Other");
    // The entry is overwritten in its place and no second one is added. Its index is 1 although it
    // was added before Fresh, so the library is not in the order of adding.
    EXPECT_EQ(e.lib.Take(), Calls({"replace 1 Other", "Save", "Load"}));
    EXPECT_EQ(e.mode.Current().displayName(), "Other");
}

TEST(ChordTabEditor, SaveStoresTheCurrentTabAndDeleteAsksThenSwitchesToTheLastRemaining)
{
    OpenEditor e(FakeChordMap("Mine").Set(1, 0, 0));
    ClickButton(e.editor->SaveButton());
    EXPECT_EQ(e.lib.Take(), Calls({"add Mine", "Save", "Load"}));
    EXPECT_EQ(e.editor->MapName(), "Mine");
    e.editor->Paste(&e.CellOf(1)); // nothing copied: nothing changes
    e.lib.add(FakeChordMap("Zed").Set(2, 0, 0));
    e.lib.Take();
    e.mode.Take();

    // No answer has been queued, and an alert without one counts as NO.
    ClickButton(e.editor->DeleteButton()); // NO
    EXPECT_EQ(e.root.alerts.back().message, "Are you sure you want to delete current chord tab?");
    EXPECT_TRUE(e.lib.Take().empty());

    e.root.alertAnswers.push_back(1);
    ClickButton(e.editor->DeleteButton());
    EXPECT_EQ(e.lib.Take(), Calls({"remove 0", "Save", "Load"}));
    EXPECT_EQ(e.mode.Current().displayName(), "Zed");

    e.root.alertAnswers.push_back(1);
    ClickButton(e.editor->DeleteButton());
    EXPECT_EQ(e.lib.size(), 0);
    // The library is empty now, but the mode keeps its tab, so there is still something to edit.
    EXPECT_EQ(e.mode.Current().displayName(), "Zed") << "no tab left to switch to";
    const size_t asked = e.root.alerts.size();
    ClickButton(e.editor->DeleteButton());
    EXPECT_EQ(e.root.alerts.size(), asked) << "a tab not in the library is not offered for deletion";
}

TEST(ChordTabEditor, TheTabMenuMakesANewTabAndExportsAndImportsTabsAndTheLibraryThroughFileDialogs)
{
    OpenEditor e(FakeChordMap("a/b:c\\d").Set(1, 0, 0));
    e.root.menuAnswers.push_back(0); // the first entry
    ClickButton(e.editor->MenuButton());
    ASSERT_EQ(e.root.menus.size(), 1u);
    std::vector<std::string> texts;
    for (const MenuItem& item : e.root.menus[0].items)
        texts.push_back(item.Id() >= 0 ? item.Text().c_str() : "-");
    EXPECT_EQ(
        texts, Calls({"New Tab", "-", "Import Tab...", "Export Tab...", "Import Lib...", "Export Lib..."}));
    ASSERT_FALSE(e.root.alerts.empty());
    EXPECT_EQ(e.root.alerts.back().message, "This chord tab is not saved. Do you want to save it?");
    EXPECT_EQ(e.mode.Current().displayName(), "New Tab");
    // The old tab is missing from the log: the question about saving it was left unanswered, which
    // is NO. The new tab is added at once.
    EXPECT_EQ(e.lib.Take(), Calls({"add New Tab", "Save", "Load"}));

    e.mode.Store(FakeChordMap("a/b:c\\d").Set(1, 0, 0));
    // One answer per dialog, in the order of the calls below; the empty one stands for a cancelled
    // dialog.
    e.files.answers = {"/tmp/x.tabbank", "/tmp/y.tabbank", "", "/tmp/l.tablib", "/tmp/m.tablib"};
    e.editor->handleBankMenu(ChordMapEdit::kExportTab);
    e.editor->handleBankMenu(ChordMapEdit::kImportTab);
    e.editor->handleBankMenu(ChordMapEdit::kExportLib); // cancelled
    e.editor->handleBankMenu(ChordMapEdit::kExportLib);
    e.editor->handleBankMenu(ChordMapEdit::kImportLib);
    // An unknown command is ignored: five dialogs are counted, the cancelled one included.
    e.editor->handleBankMenu(9);
    ASSERT_EQ(e.files.asked.size(), 5u);
    EXPECT_FALSE(e.files.asked[0].open);
    EXPECT_EQ(e.files.asked[0].title, "Tabs");
    EXPECT_EQ(e.files.asked[0].extension, "tabbank");
    // Slashes, backslashes and colons cannot all be used in file names, so they become underscores
    // in the suggestion.
    EXPECT_EQ(e.files.asked[0].defaultName, "a_b_c_d");
    EXPECT_TRUE(e.files.asked[1].open);
    EXPECT_EQ(e.files.asked[1].title, "Tabs");
    EXPECT_EQ(e.files.asked[3].title, "Tab Library");
    EXPECT_EQ(e.files.asked[3].extension, "tablib");
    EXPECT_EQ(e.files.asked[3].defaultName, "");
    EXPECT_TRUE(e.files.asked[4].open);
    // Exporting a tab does not touch the library and the cancelled export leaves no entry. An
    // import is followed by Save and Load, an export of the library is not.
    EXPECT_EQ(e.lib.Take(),
        Calls({"Import /tmp/y.tabbank", "Save", "Load", "Save /tmp/l.tablib", "Import /tmp/m.tablib", "Save",
            "Load"}));
    EXPECT_TRUE(e.root.alerts.size() == 1u) << "nothing failed";
}

TEST(ChordTabEditor, ALibraryThatCannotBeWrittenToTheChosenFileSaysSoAndChangesNothing)
{
    OpenEditor e(FakeChordMap("Mine").Set(1, 0, 0));
    e.lib.saveFails = true;
    e.files.answers = {"/tmp/l.tablib"};
    e.editor->handleBankMenu(ChordMapEdit::kExportLib);
    ASSERT_EQ(e.root.alerts.size(), 1u);
    EXPECT_EQ(e.root.alerts[0].title, std::string(GetModuleName()));
    EXPECT_EQ(e.root.alerts[0].message, "The chord tab library could not be written to this file.");
    // Kind 0 just tells something, while the yes-or-no questions in the tests above have kind 1.
    EXPECT_EQ(e.root.alerts[0].kind, 0);
    // The failed attempt is the single entry: neither a Load nor another save follows.
    EXPECT_EQ(e.lib.Take(), Calls({"Save /tmp/l.tablib"}));
    EXPECT_TRUE(e.mode.Take().empty());
}

TEST(ChordTabEditor, ParameterNinetyOneIsSetWhileOpenAndTheTeardownRunsOnceByEitherWayOfClosing)
{
    OpenEditor e(FakeChordMap("Tab").Set(1, 0, 0));
    EXPECT_EQ(e.pars.GetPar(91), 1);
    ASSERT_EQ(e.panel.owned.size(), 2u) << "the editor's controller and the transposition's";
    e.editor->SelectCell(1);
    ClickButton(e.editor->CloseButton());
    e.root.Tick();
    EXPECT_EQ(e.controller->Editor(), nullptr);
    EXPECT_EQ(e.pars.GetPar(91), 0);
    EXPECT_TRUE(e.panel.owned.empty());
    // Both controllers must be taken off the panel, which would otherwise go on pointing at
    // objects of the closed editor.
    EXPECT_EQ(e.panel.removed, 2);
    ASSERT_NE(e.view.SelectedCell(), nullptr);
    // The cell selected in the editor stays selected in the play view.
    EXPECT_EQ(e.view.SelectedCell()->BulbKey(), 1u);

    e.Open();
    EXPECT_EQ(e.pars.GetPar(91), 1);
    e.pars.SetPar(48, 3);
    // The new transposition control follows the parameter, so the second opening has registered
    // its controller again.
    EXPECT_EQ(e.editor->TransposeEditor()->GetValue(), 3);
    e.panel.hide();
    e.root.Tick();
    EXPECT_EQ(e.controller->Editor(), nullptr);
    EXPECT_EQ(e.pars.GetPar(91), 0);
    // The count runs on: two for the first opening and two for this one. A teardown run twice
    // would give more.
    EXPECT_EQ(e.panel.removed, 4);
}

TEST(ChordTabEditor, WithoutItsBackgroundImageTheEditorStillShowsTheCloseCross)
{
    TestRootPane root(Rect(0, 0, 780, 343));
    kvtest::ChordTabDoubles d;
    ChordMapEdit editor;
    // The panel must be known before Create, which builds the transposition control and registers
    // its controller there.
    editor.SetPanel(&d.panel);
    editor.Create(&root, Rect(0, 0, 780, 343));
    const kvtest::TestImage image = root.Paint();
    const Rect close = editor.CloseButton().Frame();
    const uint32_t ink = image.Argb(close.x + close.width / 2, close.y + close.height / 2);
    // Two pixels in from the left at half height, a spot off both diagonals, gives the plain face
    // colour.
    const uint32_t ground = image.Argb(close.x + 2, close.y + close.height / 2);
    EXPECT_NE(ink, ground) << "the cross crosses the button's middle";
    EXPECT_NE(image.Argb(close.x + 6, close.y + 6), ground) << "and starts six pixels in";
    EXPECT_EQ(image.Argb(close.x + 4, close.y + 4), ground);
    EXPECT_TRUE(kvtest::WriteEditorPicture(image, "chord_tab_editor_without_images"));
    editor.Destroy();
    EXPECT_TRUE(d.panel.owned.empty()) << "the transposition controller went with the editor";
}

TEST(ChordTabEditor, WithTheGeneratedImagesTheEditorShowsItsBackgroundBulbsAndIcons)
{
    kvtest::GeneratedImages images;
    OpenEditor e(
        FakeChordMap("Demo").Set(1, 0, 0).Set(2, 7, 0, -1, 2).Set(3, 9, kMinor).Set(5, 2, kSeventh, -1, -1));
    // Set so that the picture shows transposed chords next to a disabled one and the marked cell.
    e.pars.SetPar(48, 2);
    e.editor->SelectCellWithChild(&e.CellOf(3), false);
    EXPECT_TRUE(kvtest::WriteEditorPicture(e.root.Paint(), "chord_tab_editor"));
}

TEST(ChordTabEditor, OverTheJoystickPanelItOpensFromEditAndHidingThePanelClosesItOnce)
{
    kvtest::GeneratedImages images;
    TestRootPane root(Rect(0, 0, kvtest::JoystickPanelPage::kWidth, kvtest::JoystickPanelPage::kHeight));
    kvtest::JoystickPanelPage page(kvtest::JoystickPanelPage::kColorTabs);
    page.Create(&root, root.Bounds());
    ChordMapViewController* tabs = page.view->ChordTabController();
    ASSERT_NE(tabs, nullptr);
    ChordMapEditorFactory factory;
    tabs->SetEditorFactory(&factory);
    // Selected in the play view before the editor exists, to see the selection carried over when
    // it opens.
    page.view->ChordTabView()->SelectCell(1);
    ClickButton(*page.view->ChordTabView()->EditButton());
    auto* editor = static_cast<ChordMapEdit*>(tabs->Editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(page.mode.pars.GetPar(91), 1);
    EXPECT_EQ(editor->Cells().size(), 31u);
    ASSERT_NE(editor->SelectedCell(), nullptr);
    EXPECT_EQ(editor->SelectedCell()->BulbKey(), 1u) << "the play view's highlight";
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "chord_tab_editor_over_the_panel"));

    page.view->SetVisible(false);
    // Checked before any Tick: hiding the panel closes the editor at once.
    EXPECT_EQ(tabs->Editor(), nullptr);
    EXPECT_EQ(page.mode.pars.GetPar(91), 0);
    // Runs whatever is still queued after the editor has gone; a second teardown would happen
    // here.
    root.Tick();
    page.Destroy();
}
