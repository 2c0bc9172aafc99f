/*
 * Builds a working library filter without the song editor around it. The kit writes the pattern
 * files, points the library at them and creates the panes under the ids the controllers define; a
 * test then passes its own filter controller to Connect. What the controllers ask of the editor
 * ends in the logs of two recording doubles, while the filter's stored state is read back from the
 * looper and its visible result from the tree and the combos.
 */
#pragma once
// A song editor's library for the filter and favourites tests: a small pattern library in
// a temporary folder (two styles, endings and a user folder), the preview player, the
// style tree, and the panes the layout builders make (filter bar, lists, buttons), with
// the filter controller bound to them as the song editor's library controller binds it.

#include "TempDir.h"
#include "XdgFolders.h"
#include "editor/FakeEngineHost.h"
#include "editor/FakeTracks.h"
#include "editor/PatternFiles.h"
#include "ui/TestRootPane.h"

#include "editor/FavoritesLists.h"
#include "editor/LibraryFilterController.h"
#include "looper/CLooper.h"
#include "looper/ChordTrack.h"
#include "looper/PatternTree.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Label.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kvtest {

// Stands in for the editor that owns the library: calls that choose a style or pattern or switch
// the mode are written to log in the order they come, and the rest do nothing.
class LibraryOwner : public Zorvanta::PatternLibraryOwner {
public:
    using Tree = Zorvanta::DirectoryTrees::Tree;
    void selectStyle(Tree* style) override
    {
        // A null style is allowed and leaves nothing after the prefix.
        log.push_back("style " + std::string(style ? style->PathName(nullptr).c_str() : ""));
    }
    void selectStyleAndPattern(Zorvanta::String style, Zorvanta::String pattern) override
    {
        log.push_back("pattern " + std::string(style.c_str()) + " | " + pattern.c_str());
    }
    void AddPattern() override { }
    void DeletePattern() override { }
    void DoPatternDrag() override { }
    void OnHideLibrary(Zorvanta::Pane*) override { }
    void onLibraryButton(Zorvanta::Pane*) override { }
    void SetLibraryMode() override { log.push_back("library mode"); }
    // Stays false even after SetLibraryMode, which is only logged, so callers always see the
    // editor outside library mode.
    bool IsInLibraryMode() const override { return false; }
    std::vector<std::string> log;
};

// Both interfaces write to one log, so a test can check the order of inserting, dragging and
// playing as well as the calls themselves. Chords are logged by their root alone.
class LibraryActions : public Zorvanta::FilterLibraryActions, public Zorvanta::IChordAudition {
public:
    void InsertPatternIntoTrack(Zorvanta::DirectoryTrees::LeafIterator& at) override
    {
        // An iterator that stands on no leaf is logged as "?" instead of being followed.
        log.push_back("insert " + std::string(at.Current() ? at.Current()->Name().c_str() : "?"));
    }
    void InsertChordIntoTrack(const Kord& chord) override
    {
        log.push_back("insert chord " + std::to_string(chord.root()));
    }
    void StartPatternDrag(const Zorvanta::String& style, const Zorvanta::String& pattern) override
    {
        // Style and pattern are joined without a separator here, unlike in the owner's log, so
        // expected texts have to be written that way.
        log.push_back("drag " + std::string(style.c_str()) + pattern.c_str());
    }
    void PlayChord(const Kord& chord) override { log.push_back("play " + std::to_string(chord.root())); }
    void StopChord() override { }
    std::vector<std::string> log;
};

class LibraryFilterKit {
public:
    using Tree = Zorvanta::DirectoryTrees::Tree;

    // The files are written before the library gets its root, and every pane gets its id before it
    // is created. Nothing is bound to the controllers yet; that waits for Connect, so a test can
    // prepare the looper or the files first.
    LibraryFilterKit()
    {
        namespace fs = std::filesystem;
        const std::string lib = dir.path() + "/Pattern Library/";
        // The folder names carry meter, feel and tempo range, once with underscores in place of
        // spaces. The styles differ in each of these, which gives the combos something to tell
        // apart: 4'4 against 3'4, 8th against 16th, 100-140 against 90-110.
        for (const char* file : {"Rock/4'4 Rock 8th 100-140/B_01.mid", "Rock/4'4 Rock 8th 100-140/S_02.mid",
                 "Rock/3'4_Waltz_8th_90-110/P_01.mid", "Funk/4'4 Funk 16th 90-120/S_1.mid",
                 "Funk/4'4 Funk 16th 90-120/S_2.mid", "Funk/4'4 Funk 16th 90-120/B_3.mid",
                 "Endings/End 4th/E_1.mid"}) {
            fs::create_directories(fs::path(lib + file).parent_path());
            WriteFileBytes(lib + file, PatternOfBars(2));
        }
        // The user folder lies beside "Pattern Library", not in it, and its name holds a colon and
        // angle brackets, so such characters pass through the tree and the filter too. Its pattern
        // has three bars where the others have two.
        fs::create_directories(dir.path() + "/User/Mine: <best>");
        WriteFileBytes(dir.path() + "/User/Mine: <best>/M_1.mid", PatternOfBars(3));
        // The root is the folder above both "Pattern Library" and "User", so that the library
        // covers the two.
        library.SetRoot(dir.path().c_str());
        owner.SetLibrary(&library);

        using namespace Zorvanta;
        container.Create(&root, Rect(0, 0, 800, 500));
        filterPane.SetId(LibraryFilterController::kFilterPaneId);
        filterPane.Create(&container, Rect(0, 0, 800, 40));
        for (int i = 0; i < 5; ++i) {
            // The ids are taken in the order of LibraryFilterController::combos, so boxes[i] is
            // the combo that the controller knows as its entry i.
            boxes[i].SetId(LibraryFilterController::combos[i]);
            boxes[i].Create(&filterPane, Rect(i * 100, 0, 96, 20));
        }
        toggle.SetId(LibraryFilterController::kToggleId);
        toggle.Create(&filterPane, Rect(500, 0, 40, 20));
        patternLabel.SetId(LibraryFilterController::kPatternLabelId);
        patternLabel.Create(&filterPane, Rect(0, 20, 300, 20));
        indexLabel.SetId(LibraryFilterController::kIndexLabelId);
        indexLabel.Create(&filterPane, Rect(300, 20, 100, 20));
        back.SetId(LibraryFilterController::kBackId);
        // Back and next are children of the container, not of the filter pane, although they lie
        // over its area.
        back.Create(&container, Rect(560, 0, 30, 20));
        next.SetId(LibraryFilterController::kNextId);
        next.Create(&container, Rect(600, 0, 30, 20));
        treeView.SetId(StyleTreeController::kTreeViewId);
        treeView.Create(&container, Rect(0, 40, 200, 300));
        listView.SetId(PatternListController::kListViewId);
        listView.Create(&container, Rect(200, 40, 200, 300));
        patternFavorites.SetId(PatternFavoritesListController::kListId);
        patternFavorites.Create(&container, Rect(400, 40, 200, 300));
        chordFavorites.SetId(ChordsFavoritesListController::kListId);
        chordFavorites.Create(&container, Rect(600, 40, 200, 300));
    }

    // Binds and connects the filter as the song editor's library does.
    void Connect(Zorvanta::LibraryFilterController& f)
    {
        // The filter gets its sources first, because the style tree is then handed the filter in
        // InitSource. Its own ConnectToView comes last, when the style tree already has its view
        // and its source.
        f.InitWithController(&owner, &actions, &library, &looper, &styles, &chordTrack, &songTrack);
        styles.InitWithController(&owner);
        styles.ConnectToView(&container);
        styles.InitSource(&library, &f);
        f.ConnectToView(&container);
    }

    // Reads the filter as the looper holds it, not as the combos show it, so a test can tell
    // whether a choice was really stored.
    std::string Settings() const
    {
        Zorvanta::String text;
        looper.getFilterSettings(text, true);
        return text.c_str();
    }

    // The filtered tree's rows, indented by level.
    static void Rows(const Tree* tree, int level, std::vector<std::string>& out)
    {
        // Goes depth first and lists the folders of a level, each followed by its contents, before
        // the patterns of that level. A tree holding Rock with a folder Waltz in it gives "Rock",
        // then " Waltz" with one space. The name of the starting tree itself is left out.
        for (Tree* t = tree->FirstTree(); t; t = Tree::NextTree(t)) {
            out.push_back(std::string(static_cast<size_t>(level), ' ') + t->Name().c_str());
            Rows(t, level + 1, out);
        }
        for (auto* l = tree->FirstLeaf(); l; l = Tree::NextLeaf(l))
            out.push_back(std::string(static_cast<size_t>(level), ' ') + l->Name().c_str());
    }
    // A null tree gives an empty list, so a test can pass on a filtered tree that may not exist.
    static std::vector<std::string> Rows(const Tree* tree)
    {
        std::vector<std::string> out;
        if (tree)
            Rows(tree, 0, out);
        return out;
    }

    // The texts come in the combo's own order, so comparing the whole list also checks the sorting
    // and any repeated entry.
    std::vector<std::string> Items(const Zorvanta::Combo& box) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < box.GetCount(); ++i)
            out.push_back(box.GetItemText(i).c_str());
        return out;
    }

    XdgFolders xdg;
    // Declared ahead of the library, the looper and the controllers, so the folder is there before
    // them and is removed only after they are gone.
    TempDir dir;
    PatternTree library;
    LibraryOwner owner;
    LibraryActions actions;
    FakeEngineHost host;
    CLooper looper;
    FakeChordTrack chordTrack;
    FakePatternLibrary songPatterns;
    FakeSongTrack songTrack;
    // Panes before the root: the root goes first and takes them off.
    Zorvanta::Pane container;
    Zorvanta::Pane filterPane;
    Zorvanta::Combo boxes[5]; // style, technique, meter, feel, tempo
    Zorvanta::SelectableTextButton toggle;
    Zorvanta::ALabel patternLabel;
    Zorvanta::ALabel indexLabel;
    Zorvanta::SelectableTextButton back;
    Zorvanta::SelectableTextButton next;
    Zorvanta::TreeView treeView;
    Zorvanta::ListView listView;
    Zorvanta::ListView patternFavorites;
    Zorvanta::ListView chordFavorites;
    TestRootPane root {Zorvanta::Rect(0, 0, 800, 500)};
    // Leaves the tree view before the panes go.
    Zorvanta::StyleTreeController styles;
};

} // namespace kvtest
