/*
 * Tests the style tree, the pattern list and the popup buttons of the library browser against real
 * folders and MIDI files in a temporary directory. The controllers under test are real, while
 * small recording doubles take the calls they make to their owner, process launcher and
 * favourites, and the tests compare those logs as text. A controller is first given its owner,
 * then connected to a pane, and then fed a library or a style. Three spellings of one name occur:
 * disk paths use slashes, library paths use backslashes, and shown text has blanks where the
 * folder has underscores.
 */
#include "editor/PatternFiles.h"
#include "TempDir.h"
#include "editor/EditorPictures.h"
#include "editor/FakeQel.h"
#include "ui/TestRootPane.h"

#include "editor/LibraryBrowser.h"
#include "looper/PatternTree.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Zorvanta;
using Zorvanta::DirectoryTrees::Tree;
namespace fs = std::filesystem;

namespace {


// Logs the requests the controllers pass on, one line each, in call order. The rest of the real
// base class stays in use, so library mode and the stored library behave as in the program. A test
// sets `deep` to choose which kind of list ShowDeepList asks for.
class Owner : public PatternLibraryOwner {
public:
    using PatternLibraryOwner::PatternLibraryOwner;
    // Needs a non-null style, since its path is read straight away.
    void selectStyle(Tree* style) override { log.push_back("style " + std::string(style->PathName(nullptr).c_str())); }
    void selectStyleAndPattern(String style, String pattern) override
    {
        log.push_back("pattern " + std::string(style.c_str()) + " | " + pattern.c_str());
    }
    void AddPattern() override { log.push_back("AddPattern"); }
    void DeletePattern() override { log.push_back("DeletePattern"); }
    void AddPatternTo(String style) override { log.push_back("AddPatternTo " + std::string(style.c_str())); }
    void DeletePatternFrom(String style, String name) override
    {
        log.push_back("DeletePatternFrom " + std::string(style.c_str()) + " " + name.c_str());
    }
    void DoPatternDrag() override { log.push_back("drag"); }
    void OnHideLibrary(Pane*) override {}
    void onLibraryButton(Pane*) override {}
    bool ShowDeepList() const override { return deep; }

    bool deep = false;
    std::vector<std::string> log;
};

// Starts no process and returns -1, so the caller goes through its failed-start path. Program and
// arguments are flattened into one list: a call whose arguments repeat the program name shows that
// name twice.
class Launcher : public ProgramLauncher {
public:
    pid_t Start(const std::string& program, const std::vector<std::string>& args) override
    {
        calls.push_back(program);
        calls.insert(calls.end(), args.begin(), args.end());
        return -1;
    }
    std::vector<std::string> calls;
};

// The brackets around the style make an empty one visible, as in "fav [] path".
class Favourites : public IFavoritesLibraryController {
public:
    void AddPatternToFavorites(const String& style, const String& path) override
    {
        log.push_back("fav [" + std::string(style.c_str()) + "] " + path.c_str());
    }
    void InsertCurrentPatternIntoTrack() override { log.push_back("insert"); }
    std::vector<std::string> log;
};

// Turns a menu into comparable text: a separator becomes "-", and a disabled item gets " (off)"
// after its text, as in "Delete Style (off)".
std::vector<std::string> Menu(MenuItemListImpl& menu)
{
    std::vector<std::string> out;
    for (const MenuItem& item : menu.Items())
        out.push_back(item.IsSeparator() ? "-" : std::string(item.Text().c_str()) + (item.IsDisabled() ? " (off)" : ""));
    return out;
}

// Gives each test a fresh library on disk, an owner that knows it, and a container with an empty
// tree and list. The controllers are left unconnected, so a test picks which of them to start and
// in what order.
class Browser : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string lib = dir.path() + "/Pattern Library/";
        fs::create_directories(lib + "Funk_Style/Slow_Funk");
        fs::create_directories(lib + "Rock");
        // The bar counts differ on purpose, as they come back in the second list column: this file
        // is listed as "Funk One 2".
        kvtest::WriteFileBytes(lib + "Funk_Style/Funk_One.mid", kvtest::PatternOfBars(2));
        kvtest::WriteFileBytes(lib + "Funk_Style/Funk_Two.mid", kvtest::PatternOfBars(3));
        kvtest::WriteFileBytes(lib + "Funk_Style/Slow_Funk/Deep.mid", kvtest::PatternOfBars(1));
        // A description beside the patterns. It must not appear as a list row, and it is the file
        // that Show Info opens.
        kvtest::WriteFileBytes(lib + "Funk_Style/About.txt", "A funk style.");
        library.SetRoot(dir.path().c_str());
        owner.SetLibrary(&library);

        container.Create(&root, Rect(0, 0, 400, 300));
        // ConnectToView is handed just the container, so the controllers rely on these ids to find
        // their views in it.
        treeView.SetId(StyleTreeController::kTreeViewId);
        treeView.Create(&container, Rect(0, 0, 180, 300));
        listView.SetId(PatternListController::kListViewId);
        listView.Create(&container, Rect(200, 0, 200, 300));
    }

    // Indents each row by one space per level, so " Rock" is a style one level below the top row.
    std::vector<std::string> TreeRows()
    {
        std::vector<std::string> out;
        for (int i = 0; i < treeView.NumberOfRows(); ++i)
            out.push_back(std::string(treeView.ItemAt(i)->Level(), ' ') + treeView.ItemAt(i)->TextAt(0).c_str());
        return out;
    }

    // Asks the controller rather than the view for the cells, so it also works on what the list
    // would show without painting. A row reads as name, blank, bar count.
    std::vector<std::string> ListRows()
    {
        std::vector<std::string> out;
        for (long i = 0; i < patterns.NumberOfRows(&listView); ++i)
            out.push_back(std::string(patterns.TextAt(&listView, i, 0).c_str()) + " " + patterns.TextAt(&listView, i, 1).c_str());
        return out;
    }

    // Takes a library path with backslashes and the names as stored on disk, such as "Pattern
    // Library\\Funk_Style". Look a style up again after a rename, because its path has changed.
    Tree* Style(const char* path) { return library.Root()->FindTree(path); }

    // Members are destroyed in reverse order, so the directory must come first: it outlives the
    // library that was read from it, and the library outlives the owner that points to it.
    kvtest::TempDir dir;
    PatternTree library;
    Owner owner;
    // The root goes before its panes, and takes them off as it goes.
    Pane container;
    TreeView treeView;
    ListView listView;
    kvtest::TestRootPane root {Rect(0, 0, 400, 300)};
    // Declared last so that the controllers are destroyed first, while the views, owner and
    // library they were connected to still exist.
    StyleTreeController styles;
    PatternListController patterns;
};

using Names = std::vector<std::string>;

} // namespace

// Sub-styles stay hidden: Slow_Funk exists on disk but has no row, because its parent is not
// expanded.
TEST_F(Browser, ConnectingShowsTheStylesWithThePatternLibraryOpen)
{
    styles.InitWithController(&owner);
    styles.ConnectToView(&container);
    styles.InitSource(&library, nullptr);
    EXPECT_EQ(TreeRows(), (Names {"Pattern Library", " Funk Style", " Rock"}));
    EXPECT_EQ(treeView.GetSelection(), Style("Pattern Library"));
}

TEST_F(Browser, WithoutAPatternLibraryFolderTheFirstStyleOpens)
{
    fs::rename(dir.path() + "/Pattern Library", dir.path() + "/Loops");
    // The folder was renamed behind the library's back, so the tree must be read again before it
    // is shown.
    library.update();
    styles.InitWithController(&owner);
    styles.ConnectToView(&container);
    styles.InitSource(&library, nullptr);
    EXPECT_EQ(TreeRows(), (Names {"Loops", " Funk Style", " Rock"}));
}

TEST_F(Browser, ATypedStyleNameIsStoredWithUnderscoresShownWithBlanksAndSelected)
{
    styles.InitWithController(&owner);
    styles.ConnectToView(&container);
    styles.InitSource(&library, nullptr);
    owner.log.clear();
    EXPECT_TRUE(styles.onItemChanging(Style("Pattern Library\\Rock"), {0, "My Style"}));
    EXPECT_TRUE(fs::is_directory(dir.path() + "/Pattern Library/My_Style"));
    Tree* renamed = Style("Pattern Library\\My_Style");
    EXPECT_EQ(treeView.GetSelection(), renamed);
    EXPECT_EQ(owner.log.back(), "style Pattern Library\\My_Style");
    // Checks that the controller still has its view after the rename: a null view would give "x"
    // and fail the comparison.
    EXPECT_EQ(std::string(styles.View() ? "" : "x"), "");
    EXPECT_NE(std::find(TreeRows().begin(), TreeRows().end(), " My Style"), TreeRows().end());
}

TEST_F(Browser, TheStyleMenuOffersWhatTheItemAllowsAndNothingWhileFiltered)
{
    styles.InitWithController(&owner);
    styles.ConnectToView(&container);
    styles.InitSource(&library, nullptr);
    MenuItemListImpl onFunk;
    styles.onContextMenu(Style("Pattern Library\\Funk_Style"), onFunk);
    EXPECT_EQ(Menu(onFunk), (Names {"Add Style", "Delete Style", "Rename Style", "-", "Show Info..."}));
    // A null item stands for a click on no style. Adding stays possible, while the commands that
    // need a style are switched off.
    MenuItemListImpl nowhere;
    styles.onContextMenu(nullptr, nowhere);
    EXPECT_EQ(Menu(nowhere),
        (Names {"Add Style", "Delete Style (off)", "Rename Style (off)", "-", "Show Info... (off)"}));
    styles.styleController_setFilteredMode(true);
    MenuItemListImpl filtered;
    styles.onContextMenu(Style("Pattern Library\\Funk_Style"), filtered);
    EXPECT_TRUE(filtered.empty());
}

// The path contains a blank in "Pattern Library" and must still arrive whole. The first "xdg-open"
// is the program, the second is the first entry of its argument list.
TEST_F(Browser, ShowInfoOpensTheDescriptionAsOneArgument)
{
    Launcher launcher;
    styles.SetLauncher(&launcher);
    styles.InitWithController(&owner);
    styles.ConnectToView(&container);
    styles.InitSource(&library, nullptr);
    styles.onMenuCommand(Style("Pattern Library\\Funk_Style"), StyleTreeController::kShowInfo);
    EXPECT_EQ(launcher.calls,
        (Names {"xdg-open", "xdg-open", dir.path() + "/Pattern Library/Funk_Style/About.txt"}));
    EXPECT_EQ(styles.RunningViewers(), 0u); // a failed start is dropped, unreported
}

TEST_F(Browser, AddStyleSelectsTheNewFolderAndDeleteStyleSelectsTheParent)
{
    styles.InitWithController(&owner);
    styles.ConnectToView(&container);
    styles.InitSource(&library, nullptr);
    // Both spellings of the default name are taken beforehand, which forces a numbered one. Unlike
    // a typed name, the added folder keeps its blanks on disk.
    fs::create_directories(dir.path() + "/Pattern Library/Rock/New_Style");
    fs::create_directories(dir.path() + "/Pattern Library/Rock/New Style");
    library.update();
    styles.onMenuCommand(Style("Pattern Library\\Rock"), StyleTreeController::kAddStyle);
    EXPECT_TRUE(fs::is_directory(dir.path() + "/Pattern Library/Rock/New Style 2"));
    EXPECT_EQ(owner.log.back(), "style Pattern Library\\Rock\\New Style 2");
    // Rock now holds three sub-folders, so this also shows that a style is deleted with everything
    // in it.
    styles.onMenuCommand(Style("Pattern Library\\Rock"), StyleTreeController::kDeleteStyle);
    EXPECT_FALSE(fs::exists(dir.path() + "/Pattern Library/Rock"));
    EXPECT_EQ(owner.log.back(), "style Pattern Library");
}

TEST_F(Browser, TheLooperListShowsItsOwnPatternsAndTheLibraryListEverySubStyle)
{
    patterns.InitWithController(&owner);
    patterns.ConnectToView(&container);
    patterns.SetSelectedTree(Style("Pattern Library\\Funk_Style"));
    EXPECT_EQ(ListRows(), (Names {"Funk One 2", "Funk Two 3"}));
    // The bars are read once: a file gone since still shows its count until a relisting.
    fs::remove(dir.path() + "/Pattern Library/Funk_Style/Funk_Two.mid");
    EXPECT_EQ(ListRows(), (Names {"Funk One 2", "Funk Two 3"}));
    // The flag takes effect at the next SetSelectedTree. That relisting also reads the bars again:
    // the removed file still has its row, as the library was not updated, but now counts 0.
    owner.deep = true;
    patterns.SetSelectedTree(Style("Pattern Library\\Funk_Style"));
    EXPECT_EQ(ListRows(), (Names {"Funk One 2", "Funk Two 0", "Deep 1"}));
    owner.log.clear();
    // Row 2 is the pattern from the sub-style. The owner gets the selected style unchanged, and
    // the sub-folder travels in the pattern name.
    patterns.onSelectionChanged(2);
    EXPECT_EQ(owner.log, (Names {"pattern Pattern Library\\Funk_Style | Slow_Funk\\Deep.mid"}));
    // The name is given as stored but without ".mid", and matches row 1.
    patterns.SetSelectedPattern("Funk_Two");
    EXPECT_EQ(listView.GetSelection(), 1);
}

TEST_F(Browser, PatternMenusFollowTheFormAndTheRow)
{
    patterns.InitWithController(&owner);
    patterns.ConnectToView(&container);
    patterns.SetSelectedTree(Style("Pattern Library\\Funk_Style"));
    MenuItemListImpl below;
    // Row -1 means no row was hit, so only adding is enabled.
    patterns.onContextMenu(-1, below);
    EXPECT_EQ(Menu(below), (Names {"Add Pattern", "Remove Pattern (off)", "Rename Pattern (off)"}));
    patterns.onMenuCommand(1, PatternListController::kRemovePattern);
    patterns.onMenuCommand(-1, PatternListController::kAddPattern);
    EXPECT_EQ(owner.log, (Names {"DeletePatternFrom Pattern Library\\Funk_Style Funk_Two.mid",
                             "AddPatternTo Pattern Library\\Funk_Style"}));

    // With the root listed, adding and removing do nothing.
    owner.log.clear();
    patterns.SetSelectedTree(library.Root());
    patterns.onMenuCommand(-1, PatternListController::kAddPattern);
    patterns.onMenuCommand(0, PatternListController::kRemovePattern);
    EXPECT_EQ(owner.log, Names {});

    Favourites favourites;
    // Passing a favourites controller changes the menu to the track and favourites commands, with
    // nothing offered off the rows. No view is connected here, so these commands work from the
    // listed rows alone.
    PatternListController song;
    song.InitWithController(&owner, &favourites);
    song.SetSelectedTree(Style("Pattern Library\\Funk_Style"));
    MenuItemListImpl none;
    song.onContextMenu(-1, none);
    EXPECT_TRUE(none.empty());
    MenuItemListImpl onRow;
    song.onContextMenu(0, onRow);
    EXPECT_EQ(Menu(onRow), (Names {"Insert into track", "Add to favorites"}));
    song.onMenuCommand(0, PatternListController::kAddToFavorites);
    song.onMenuCommand(0, PatternListController::kInsertIntoTrack);
    // The style is passed empty and the path carries everything, from the top folder down to the
    // extension.
    EXPECT_EQ(favourites.log, (Names {"fav [] Pattern Library\\Funk_Style\\Funk_One.mid", "insert"}));
}

TEST_F(Browser, RenamingARowAppendsMidAndReturnSwitchesToLibraryMode)
{
    kvtest::FakeQel qel;
    owner.SetQel(&qel);
    patterns.InitWithController(&owner);
    patterns.ConnectToView(&container);
    patterns.SetSelectedTree(Style("Pattern Library\\Funk_Style"));
    EXPECT_TRUE(patterns.onItemChanging(0, {0, "intro"}));
    EXPECT_TRUE(fs::exists(dir.path() + "/Pattern Library/Funk_Style/intro.mid"));
    // Just two rows are listed, so row 7 does not exist and the change is refused.
    EXPECT_FALSE(patterns.onItemChanging(7, {0, "nothing"}));
    EXPECT_FALSE(owner.IsInLibraryMode());
    // Sent through the view to prove that the list passes its keys on to the controller and marks
    // the event handled. A key the controller has no use for returns false, as the last check
    // shows.
    KeyEvent ret(kKeyDown, PatternListController::kReturnKey, 0);
    listView.HandleKey(ret);
    EXPECT_TRUE(ret.handled);
    EXPECT_TRUE(owner.IsInLibraryMode());
    EXPECT_EQ(qel.GetPar(kQelPatternMode), 3);
    EXPECT_FALSE(patterns.onKey(49));
}

TEST_F(Browser, PopupButtonsAddDeleteAndCloseAfterTheClick)
{
    auto* popup = new Pane;
    popup->Create(&root, Rect(0, 0, 200, 100));
    Button add;
    add.SetId(LibraryController::kAddId);
    add.Create(popup, Rect(0, 0, 40, 20));
    ALabel name;
    name.SetId(LibraryController::kNameLabelId);
    name.Create(popup, Rect(0, 30, 100, 20));
    LibraryController buttons;
    buttons.onButton(LibraryController::kAddId); // not connected: nothing
    buttons.InitWithController(&owner);
    buttons.ConnectToView(popup);
    buttons.onButton(LibraryController::kAddId);
    buttons.onButton(LibraryController::kDeleteId);
    // A single "AddPattern" proves that the click before connecting had no effect.
    EXPECT_EQ(owner.log, (Names {"AddPattern", "DeletePattern"}));
    buttons.UpdatePatternName("Funk One");
    EXPECT_EQ(name.Text(), "Funk One");
    // Closing is put off until the next Tick, so the controller is still connected when the click
    // returns and lets go of the pane afterwards.
    buttons.onButton(LibraryController::kCloseIds[0]);
    EXPECT_TRUE(buttons.IsConnectedToView());
    root.Tick();
    EXPECT_FALSE(buttons.IsConnectedToView());
    // Closing disconnects the pane without deleting it, so the test still owns it.
    delete popup;
}

TEST_F(Browser, TheBrowserIsWrittenToAPicture)
{
    kvtest::GeneratedImages images;
    styles.InitWithController(&owner);
    styles.ConnectToView(&container);
    styles.InitSource(&library, nullptr);
    // Opens the style so that its sub-style appears in the picture too.
    styles.Expand("Pattern Library\\Funk_Style");
    patterns.InitWithController(&owner);
    patterns.ConnectToView(&container);
    patterns.SetSelectedTree(Style("Pattern Library\\Funk_Style"));
    patterns.SetSelectedPattern("Funk_Two");
    container.SetBackgroundColor(Color(221, 221, 170));
    const kvtest::TestImage image = root.Paint();
    EXPECT_TRUE(kvtest::WriteEditorPicture(image, "pattern-library-browser"));
    // Checks just that something was painted; the picture is not compared with a reference.
    EXPECT_GT(image.CountPainted(), 0);
}
