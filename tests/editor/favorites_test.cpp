/*
 * Exercises the lists of favourite patterns and chords against real files in temporary folders.
 * The fixture prepares a library and a song that uses one pattern, connects a
 * LibraryFilterController to the list views and keeps pointers to its two list controllers. Tests
 * then send commands, menu choices, drops and keys, and compare the rows as text with what reached
 * the store, the settings or the action log. Rows are addressed by number: the heading is 0,
 * favourites start at 1 and are padded to three, so with up to three of them the track heading is
 * 4 and its first entry 5.
 */
#include "LibraryFilterKit.h"

#include "base/StreamBuffer.h"
#include "editor/ChordSelector.h"
#include "editor/EditorPictures.h"
#include "editor/PatternPayload.h"
#include "ui/DragTypes.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Zorvanta;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Styles are stored relative to the data folder, with backslashes and one at the end. Tests that
// read a stored row back expect exactly this form.
constexpr const char* kFunk = "Pattern Library\\Funk\\4'4 Funk 16th 90-120\\";

// The bytes can contain zeros, so the string is built from pointer and size and not as a C string.
std::string StreamForm(const Kord& k)
{
    StreamBuffer bytes;
    MemoryStream out(bytes);
    k.Save(out);
    return std::string(static_cast<const char*>(bytes.GetBuffer()), bytes.GetSize());
}

// Flattens a menu to text so that one comparison covers order, separators and the disabled state.
Names Menu(MenuItemListImpl& menu)
{
    Names out;
    for (const MenuItem& item : menu.Items())
        out.push_back(item.IsSeparator()
                ? "-"
                : std::string(item.Text().c_str()) + (item.IsDisabled() ? " (off)" : ""));
    return out;
}

// The position is fixed at (5, 5) because the row is handed to onRowMouse separately.
MouseEvent Mouse(int type, int clicks = 1)
{
    return MouseEvent(type, Point(5, 5), kLeftButtonMask, 0, MouseButtons::Left, clicks, 0);
}

// A point on row r of a list, in the list's coordinates.
Point Row(int r)
{
    // The extra 10 pixels move the point off the row's upper edge, so that it does not sit on the
    // border with the row before.
    return Point(10, r * RowsView::kRowHeight + 10);
}

class Favorites : public ::testing::Test, public kvtest::LibraryFilterKit {
protected:
    void SetUp() override
    {
        // The song uses a pattern that lies in no style folder.
        kvtest::WriteFileBytes(dir.path() + "/Pattern Library/Loose_One.mid", kvtest::PatternOfBars(1));
        // The library has to look again, since the file was written after the kit was built. The
        // same pattern is then placed in the song, which gives the track part of the list its one
        // row.
        library.update();
        songPatterns.Add("Pattern Library", "Loose_One.mid", kvtest::PatternOfBars(1));
        ASSERT_GE(songTrack.Place(songPatterns, "Pattern Library", "Loose_One.mid", 0), 0);
        filter.Storage().SetPersistent(true);
        Connect(filter);
        filter.loadFullState(); // a song's state was read: saving writes everything
        // The list controllers are fetched after Connect and belong to the filter, so the fixture
        // just borrows them.
        patterns = filter.PatternFavorites();
        chords = filter.ChordFavorites();
        ASSERT_NE(patterns, nullptr);
        ASSERT_NE(chords, nullptr);
    }

    // Joins the two columns with a space and leaves out an empty second one. For patterns the
    // second column is the number of bars, so "B 3 2" is the pattern B 3 with two bars, and a bare
    // name means that no length could be read.
    template<class List> Names Rows(List* list, ListView& view)
    {
        Names out;
        for (long r = 0; r < list->NumberOfRows(&view); ++r) {
            std::string text = list->TextAt(&view, r, 0).c_str();
            const std::string second = list->TextAt(&view, r, 1).c_str();
            out.push_back(second.empty() ? text : text + " " + second);
        }
        return out;
    }
    Names PatternRows() { return Rows(patterns, patternFavorites); }
    Names ChordRows() { return Rows(chords, chordFavorites); }

    // Builds the drop event at the given row and returns whether the list accepted it. The payload
    // is borrowed for the length of the call.
    bool DropOnPatterns(int row, const kvtest::DragPayload& payload)
    {
        kvtest::TestDragEvent e(kDragDropped, Row(row), &payload);
        return patterns->onDrag(&patternFavorites, e);
    }
    bool DropOnChords(int row, const kvtest::DragPayload& payload)
    {
        kvtest::TestDragEvent e(kDragDropped, Row(row), &payload);
        return chords->onDrag(&chordFavorites, e);
    }

    // Built after the kit it takes its pointers from and destroyed before it, because a derived
    // class's members come after its base.
    LibraryFilterController filter {&host.knobs, &actions, &host.qel};
    PatternFavoritesListController* patterns = nullptr;
    ChordsFavoritesListController* chords = nullptr;
};

} // namespace

// Row 1 is an empty favourite, so all its commands are off. Row 5 is a track pattern that can be
// inserted and found, but with nothing stored there is nothing to remove. Row 4 is a heading and
// gets no menu at all.
TEST_F(Favorites, AnEmptyStoreShowsThreeEmptyRowsBetweenTheHeadingsAndDisablesRemoving)
{
    EXPECT_EQ(PatternRows(), (Names {"favorites\t1", "", "", "", "used in the track\t1", "Loose One 1"}));
    MenuItemListImpl empty;
    patterns->onContextMenu(1, empty);
    EXPECT_EQ(Menu(empty),
        (Names {
            "Insert into track (off)", "Find in Library (off)", "-", "Remove (off)", "Remove all (off)"}));
    MenuItemListImpl track;
    patterns->onContextMenu(5, track);
    EXPECT_EQ(Menu(track),
        (Names {"Insert into track", "Find in Library", "-", "Remove (off)", "Remove all (off)"}));
    MenuItemListImpl heading;
    patterns->onContextMenu(4, heading);
    EXPECT_TRUE(heading.empty());
    // A pattern outside every style folder names no branch of the filtered library.
    const Names tree = LibraryFilterKit::Rows(filter.filteredTree());
    EXPECT_EQ(std::count(tree.begin(), tree.end(), " Loose_One.mid"), 0);
    EXPECT_EQ(tree[1], " Funk");
}

TEST_F(Favorites, AFavouriteIsAddedOnceSelectedAndRemovingTheLastLeavesThreeEmptyRows)
{
    // The style comes here as an absolute path with forward slashes, and further down as kFunk.
    // Both must name the same stored favourite, or B_3 would appear twice.
    filter.fav_command(IFavoritesInterchange::kAddFavorite,
        (dir.path() + "/Pattern Library/Funk/4'4 Funk 16th 90-120").c_str(), "B_3.mid", 0);
    EXPECT_EQ(
        PatternRows(), (Names {"favorites\t1", "B 3 2", "", "", "used in the track\t1", "Loose One 1"}));
    EXPECT_EQ(patternFavorites.GetSelection(), 1);
    EXPECT_NE(Settings().find("<s_on:"), std::string::npos); // the state was saved

    filter.fav_command(IFavoritesInterchange::kAddFavorite, kFunk, "S_1.mid", 0);
    EXPECT_EQ(patternFavorites.GetSelection(), 2);
    // Clearing the selection first proves that adding a known favourite selects its row again, and
    // that row 1 was not just left selected.
    patternFavorites.SelectItem(-1);
    filter.fav_command(IFavoritesInterchange::kAddFavorite, kFunk, "B_3.mid", 0);
    EXPECT_EQ(patternFavorites.GetSelection(), 1);
    EXPECT_EQ(filter.Storage().FavoriteCount(false), 2);

    MenuItemListImpl stored;
    patterns->onContextMenu(1, stored);
    EXPECT_EQ(Menu(stored), (Names {"Insert into track", "Find in Library", "-", "Remove", "Remove all"}));
    // The same row is removed twice: once B 3 is gone, S 1 moves up into row 1.
    patterns->onMenuCommand(1, PatternFavoritesListController::kRemove);
    patterns->onMenuCommand(1, PatternFavoritesListController::kRemove);
    EXPECT_EQ(PatternRows(), (Names {"favorites\t1", "", "", "", "used in the track\t1", "Loose One 1"}));
    EXPECT_EQ(patternFavorites.GetSelection(), -1);
}

TEST_F(Favorites, TheStoreSurvivesANewControllerInTheSameDataFolder)
{
    filter.fav_command(IFavoritesInterchange::kAddFavorite, kFunk, "S_1.mid", 0);
    const std::string file = FavoritesStore::FilePath();
    // Searching backwards from position 0 can match only at the start, so this tests that the path
    // begins with the user data folder.
    EXPECT_EQ(file.rfind(xdg.userData(), 0), 0u) << file;
    EXPECT_TRUE(fs::exists(file));
    // The old controllers let go of the shared views before a second one is connected to them.
    filter.DisconnectFromView();
    styles.DisconnectFromView();

    LibraryFilterController again(&host.knobs, &actions, &host.qel);
    // Persistence is switched on for each controller separately. Without it this one would not
    // stand for a second run on the same file.
    again.Storage().SetPersistent(true);
    Connect(again);
    ASSERT_NE(again.PatternFavorites(), nullptr);
    EXPECT_EQ(std::string(again.PatternFavorites()->TextAt(&patternFavorites, 1, 0).c_str()), "S 1");
    const IFavoritesPersistent::Row row = again.Storage().FavoriteAt(0);
    EXPECT_EQ(row.at("style"), kFunk);
    EXPECT_EQ(row.at("pattern"), "S_1.mid");
}

// A stored style that climbs out of the library names no file; the bars of the others are
// read once until the list reloads.
TEST_F(Favorites, StoredStylesStayInsideTheLibraryAndBarsAreReadOncePerReload)
{
    kvtest::TempDir other;
    kvtest::WriteFileBytes(other.path() + "/Outside.mid", kvtest::PatternOfBars(4));
    kvtest::WriteFileBytes(dir.path() + "/Inside.mid", kvtest::PatternOfBars(4));
    // The path climbs from the library to the data folder, then to its parent, and down into the
    // other temporary folder. That file has four bars like Inside.mid, so a row without a number
    // shows that it was not opened.
    filter.Storage().FavoriteAdd(
        ("Pattern Library\\..\\..\\" + fs::path(other.path()).filename().string() + "\\").c_str(),
        "Outside.mid");
    // This one also uses dots but ends in the data folder itself, so its bars are read. Climbing
    // alone is no reason for refusal.
    filter.Storage().FavoriteAdd("User\\..\\", "Inside.mid");
    filter.Storage().FavoriteAdd(kFunk, "S_1.mid");
    // Writing to the store directly bypasses the list, so it has to be told to reload. The rows do
    // not follow the order of adding: Inside was added second and is listed third.
    filter.fav_command(IFavoritesInterchange::kReload, String(), String(), 0);
    EXPECT_EQ(PatternRows()[1], "Outside");
    EXPECT_EQ(PatternRows()[2], "S 1 2");
    EXPECT_EQ(PatternRows()[3], "Inside 4");

    // With the file gone the row still says two bars, which proves that the number is remembered.
    // The reload forgets it and finds nothing to read.
    fs::remove(dir.path() + "/Pattern Library/Funk/4'4 Funk 16th 90-120/S_1.mid");
    EXPECT_EQ(PatternRows()[2], "S 1 2");
    filter.fav_command(IFavoritesInterchange::kReload, String(), String(), 0);
    EXPECT_EQ(PatternRows()[2], "S 1");
}

TEST_F(Favorites, APatternDropAddsOnTheFavouriteRowsOnlyAndRefusesMalformedPayloads)
{
    kvtest::DragPayload good;
    good.data[ZV_FMT_PATT] = WritePatternPayload(kFunk, "S_1.mid", 1);
    EXPECT_FALSE(DropOnPatterns(5, good)); // a track row
    EXPECT_EQ(filter.Storage().FavoriteCount(false), 0);

    kvtest::DragPayload bad;
    // The first literal is split because a hex escape takes in all the hex digits that follow, and
    // a, b and c are such digits. The explicit lengths keep the zero bytes of the second one.
    for (const std::string& bytes : {std::string("\xff\xff\xff\x7f"
                                                 "abc",
                                         7),
             std::string("\x05\0\0\0ab", 6), std::string()}) {
        bad.data[ZV_FMT_PATT] = bytes;
        EXPECT_FALSE(DropOnPatterns(1, bad));
    }
    EXPECT_EQ(filter.Storage().FavoriteCount(false), 0);

    // Dropped on row 2, the pattern still appears in row 1: the drop position decides whether it
    // is accepted, not where it goes.
    EXPECT_TRUE(DropOnPatterns(2, good));
    EXPECT_EQ(PatternRows()[1], "S 1 2");
}

TEST_F(Favorites, TheChordListPadsToThreeRowsAndFollowsTheChordTrack)
{
    EXPECT_EQ(ChordRows(), (Names {"favorites\t1", "", "", "", "used in the track\t1"}));
    MenuItemListImpl empty;
    chords->onContextMenu(1, empty);
    EXPECT_EQ(Menu(empty),
        (Names {"Insert into track (off)", "-", "Add chord", "Edit chord (off)", "-",
            "Import from *.txt file", "-", "Remove (off)", "Remove all (off)"}));

    // The first argument is the root in semitones above C, so 0 shows as C and 9 as A. The fourth
    // gives the Roman numeral, with 2 shown as II and 0 left blank. C is placed twice on the track
    // but gets one row.
    chordTrack.SetChord(Kord(0, 0, -1, 0, 1, 0), 0);
    chordTrack.SetChord(Kord(9, 36, -1, 2, 0, 0), 960);
    chordTrack.SetChord(Kord(0, 0, -1, 0, 1, 0), 1920);
    EXPECT_EQ(ChordRows(), (Names {"favorites\t1", "", "", "", "used in the track\t1", "C", "Am II"}));
    MenuItemListImpl track;
    chords->onContextMenu(6, track);
    EXPECT_EQ(Menu(track)[0], "Insert into track");
    // Row 6 is the second track chord, Am, so the logged command carries its root 9.
    chords->onMenuCommand(6, ChordsFavoritesListController::kInsert);
    EXPECT_EQ(actions.log.back(), "insert chord 9");
}

TEST_F(Favorites, DraggingAFavouriteChordWritesTheChordTypeWithItsStreamForm)
{
    // Changing the state directly does not refresh the list, hence the reload. The third argument
    // is the bass note: root 10 with bass 2 reads as Bb over D.
    filter.MutableState().favChords = {Kord(10, 7, 2, 0, -1, 0)};
    chords->Reload();
    chords->onRowMouse(Mouse(kMouseDrag), 1);
    ASSERT_EQ(root.drags.size(), 1u);
    auto* data = dynamic_cast<kvtest::RecordingClipData*>(root.drags[0].get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->items.at(ZV_FMT_CHORD), StreamForm(Kord(10, 7, 2, 0, -1, 0)));
    EXPECT_EQ(std::string(chords->TextAt(&chordFavorites, 1, 0).c_str()), "Bbmaj7/D");
}

TEST_F(Favorites, ADroppedSheetReplacesTheFavouriteChordsAndOtherBytesChangeNothing)
{
    filter.MutableState().favChords = {Kord(2, 0, -1, 1, 0, 0)};
    const std::string sheet = dir.path() + "/song.txt";
    // Am occurs three times in the sheet but is listed once, in the order of first appearance. The
    // D that was stored before is gone.
    kvtest::WriteFileBytes(sheet, "Am      C     Am\nDown by the river\nG   Am\nla la la la\n");
    kvtest::DragPayload file;
    file.files = {sheet};
    EXPECT_TRUE(DropOnChords(1, file));
    EXPECT_EQ(ChordRows(), (Names {"favorites\t1", "Am I", "C I", "G I", "used in the track\t1"}));
    EXPECT_NE(Settings().find("<kord:9:36:"), std::string::npos);

    const std::string latin = dir.path() + "/latin.txt";
    // The second line is not valid UTF-8, so the whole sheet is refused even though its first line
    // holds chords. The three favourites taken from the earlier sheet stay.
    kvtest::WriteFileBytes(latin, "Am  C\n\xe9t\xe9 \xff\xfe\n");
    file.files = {latin};
    EXPECT_FALSE(DropOnChords(1, file));
    EXPECT_EQ(filter.State().favChords.size(), 3u);

    kvtest::DragPayload text;
    // Text dropped without a file is read too, with the chords in square brackets inside the
    // words. D and A then fill the first two rows.
    text.text = "[D]Row, row, [A]row your boat";
    EXPECT_TRUE(DropOnChords(2, text));
    EXPECT_EQ(ChordRows()[1], "D I");
    EXPECT_EQ(ChordRows()[2], "A I");
}

TEST_F(Favorites, AChordDropAddsOnlySoundChordsOnTheFavouriteRows)
{
    kvtest::DragPayload chord;
    chord.data[ZV_FMT_CHORD] = StreamForm(Kord(7, 0, -1, 1, 0, 0));
    EXPECT_FALSE(DropOnChords(5, chord)); // a track row
    // Each string is given its length, since some contain zero bytes that would otherwise end them
    // early.
    const std::string hostile[] = {
        std::string("\x02\x28\x00\xff\x01", 5), // root 40
        std::string("\x02\x00\x50\xff\x01", 5), // type 80
        std::string("\x02\x00\x00", 3), // cut short
        std::string(64, '\x02'), // longer than any chord
        std::string("\x07", 1), // no such kind
    };
    for (const std::string& bytes : hostile) {
        chord.data[ZV_FMT_CHORD] = bytes;
        EXPECT_FALSE(DropOnChords(1, chord));
    }
    EXPECT_TRUE(filter.State().favChords.empty());

    chord.data[ZV_FMT_CHORD] = StreamForm(Kord(7, 0, -1, 1, 0, 0));
    EXPECT_TRUE(DropOnChords(1, chord));
    // The repeated drop reports success although it adds nothing, and the selection goes to the
    // chord already present in row 1, not to the row of the drop.
    EXPECT_TRUE(DropOnChords(2, chord)); // a repeat is taken once
    EXPECT_EQ(ChordRows()[1], "G I");
    EXPECT_EQ(ChordRows()[2], "");
    EXPECT_EQ(chordFavorites.GetSelection(), 1);
}

TEST_F(Favorites, TheWheelAddsEditsAndPutsBackWhatACancelUndoes)
{
    // Return on an empty row opens the wheel for a new chord; a cancel removes it again.
    chordFavorites.SelectItem(2);
    // Row 2 is selected, but the list is empty, so the new chord takes the first free place and
    // shows in row 1.
    EXPECT_TRUE(chords->onKeyDown(kFavoritesReturnKey, 0));
    ChordSelector* wheel = chords->Selector();
    ASSERT_NE(wheel, nullptr);
    EXPECT_GE(wheel->anchor.y, ChordsFavoritesListController::kMinimumSelectorY);
    wheel->chord = Kord(4, 36, -1, 1, 0, 0);
    chords->onChordChanged(wheel, true);
    EXPECT_EQ(ChordRows()[1], "Em I");
    EXPECT_EQ(actions.log.back(), "play 4");
    // The close is a cancel, and the list is compared after a tick of the root pane, because the
    // undoing may not be complete when Close returns.
    wheel->Close(true);
    root.Tick();
    EXPECT_TRUE(filter.State().favChords.empty());

    // An edit that is cancelled restores the chord.
    filter.MutableState().favChords = {Kord(2, 0, -1, 1, 0, 0)};
    chords->Reload();
    chords->onMenuCommand(1, ChordsFavoritesListController::kEdit);
    // The selector is asked for again, since the pointer from before belongs to the wheel that was
    // closed.
    wheel = chords->Selector();
    ASSERT_NE(wheel, nullptr);
    wheel->chord = Kord(5, 0, -1, 1, 0, 0);
    chords->onChordChanged(wheel, false);
    EXPECT_EQ(ChordRows()[1], "F I");
    wheel->Close(true);
    root.Tick();
    EXPECT_EQ(ChordRows()[1], "D I");

    // A double click on a track chord opens nothing.
    chords->onRowMouse(Mouse(kMouseDown, 2), 5);
    EXPECT_EQ(chords->Selector(), nullptr);
}

// A First is placed later in the song but listed before Loose One, so the selected pattern moves
// from row 5 to 6 and the selection must follow it. A_First.mid is added to the song's patterns
// and not written to the library folder, so its row shows no bar count.
TEST_F(Favorites, TheSelectedTrackPatternStaysSelectedWhenTheTrackChanges)
{
    patternFavorites.SelectItem(5);
    ASSERT_EQ(std::string(patterns->TextAt(&patternFavorites, 5, 0).c_str()), "Loose One");
    songPatterns.Add("Pattern Library", "A_First.mid", kvtest::PatternOfBars(1));
    ASSERT_GE(songTrack.Place(songPatterns, "Pattern Library", "A_First.mid", 4 * 1920), 0);
    EXPECT_EQ(PatternRows(),
        (Names {"favorites\t1", "", "", "", "used in the track\t1", "A First", "Loose One 1"}));
    EXPECT_EQ(patternFavorites.GetSelection(), 6);
}

TEST_F(Favorites, TheFilterBarAndBothListsAreWrittenToAPicture)
{
    kvtest::GeneratedImages images;
    filter.fav_command(IFavoritesInterchange::kAddFavorite, kFunk, "S_1.mid", 0);
    filter.MutableState().favChords = {Kord(9, 36, -1, 0, 0, 0), Kord(10, 7, 2, 2, -1, 0)};
    chordTrack.SetChord(Kord(0, 0, -1, 0, 1, 0), 0);
    container.SetBackgroundColor(Color(221, 221, 170));
    const kvtest::TestImage image = root.Paint();
    EXPECT_TRUE(kvtest::WriteEditorPicture(image, "library-filter-and-favorites"));
    EXPECT_EQ(std::string(patternLabel.Text().c_str()), "4 patterns"); // three Funk and one ending
    EXPECT_GT(image.CountPainted(), 0);
}

// Insertion is reported to the actions and finding to the owner. The Rock style is stored without
// its final backslash, as the tree names it, yet the owner hears it with one.
TEST_F(Favorites, AFavouriteIsInsertedFromTheLibraryAndFoundWithTheFilterSwitchedOffWhenItHidesIt)
{
    filter.fav_command(IFavoritesInterchange::kAddFavorite, kFunk, "S_1.mid", 0);
    filter.fav_command(
        IFavoritesInterchange::kAddFavorite, "Pattern Library\\Rock\\4'4 Rock 8th 100-140", "B_01.mid", 0);
    patterns->onMenuCommand(1, PatternFavoritesListController::kInsert);
    EXPECT_EQ(actions.log.back(), "insert S_1.mid");

    // The Rock pattern is not in the filtered library (8th, not 16th) until the filter is off.
    ASSERT_TRUE(filter.State().on);
    // Finding a hidden pattern switches the filter off as a side effect, and the toggle button
    // must follow. The tree then selects the folder of the pattern.
    patterns->onMenuCommand(2, PatternFavoritesListController::kFind);
    EXPECT_FALSE(filter.State().on);
    EXPECT_FALSE(toggle.isSelected());
    ASSERT_NE(treeView.GetSelection(), nullptr);
    EXPECT_EQ(std::string(static_cast<Tree*>(treeView.GetSelection())->PathName(nullptr).c_str()),
        "Pattern Library\\Rock\\4'4 Rock 8th 100-140");
    EXPECT_NE(std::find(owner.log.begin(), owner.log.end(),
                  "pattern Pattern Library\\Rock\\4'4 Rock 8th 100-140\\ | B_01.mid"),
        owner.log.end());
}

TEST(FavoritesStore, AStoreThatCannotBeOpenedListsNothingAndIgnoresChanges)
{
    kvtest::XdgFolders xdg;
    kvtest::WriteFileBytes(xdg.dir.file("blocked"), "a file where the data folder should be");
    // The data folder is set to a plain file, so no folder can be made below it and the store
    // cannot open. Changes are then dropped quietly: with true the count includes the padding to
    // three rows, with false it gives the real number, 0.
    xdg.Set("XDG_DATA_HOME", xdg.dir.file("blocked"));
    FavoritesStore store;
    store.SetPersistent(true);
    store.FavoriteAdd("Pattern Library\\Rock\\", "B_01.mid");
    EXPECT_EQ(store.FavoriteCount(true), 3);
    EXPECT_EQ(store.FavoriteCount(false), 0);
    EXPECT_TRUE(store.FavoriteAt(0).empty());
    EXPECT_EQ(store.FavoriteIndex("Pattern Library\\Rock\\", "B_01.mid"), -1);
}
