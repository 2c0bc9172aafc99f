#pragma once
// The song editor's library over an engine of doubles: the song view with its song-track
// controller (SongTrackKit), a small pattern library in a temporary folder as the preview
// player's, the library window's panes (style tree, pattern list, filter bar) with a
// name label and a preview button (97) added.

#include "SongTrackKit.h"
#include "TempDir.h"
#include "XdgFolders.h"
#include "editor/PatternFiles.h"
#include "editor/PatternLibraryController.h"

#include "looper/PatternTree.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LinearLayout.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

struct PatternLibraryKit {
    static constexpr const char* kFunk = "Pattern Library\\Funk\\4'4 Funk 16th 90-120";

    PatternLibraryKit()
    {
        namespace fs = std::filesystem;
        const std::string lib = dir.path() + "/Pattern Library/";
        for (const char* file : {"Funk/4'4 Funk 16th 90-120/B_3.mid", "Funk/4'4 Funk 16th 90-120/S_1.mid",
                 "Funk/4'4 Funk 16th 90-120/S_2.mid", "Rock/4'4 Rock 8th 100-140/R_1.mid"}) {
            fs::create_directories(fs::path(lib + file).parent_path());
            WriteFileBytes(lib + file, PatternOfBars(2));
        }
        tree.SetRoot(dir.path().c_str());
        song.part.preview.SetPatternTree(&tree);
        song.part.preview.TempoType(2);
    }
    ~PatternLibraryKit()
    {
        library.reset();
        page.reset();
    }

    // The library controller as the editor root makes it; attached to the library window.
    void Make(bool attach = true)
    {
        library = std::make_unique<Zorvanta::PatternLibraryController>(
            &song.qel, &song.part, &song.part.preview, nullptr, &song.knobs, song.controller.get());
        library->SetPatternController(song.controller.get());
        if (attach)
            AttachToWindow();
    }

    // A library window of its own: container 129 holding label 93, button 97 and the
    // filtered view (style tree, pattern list, filter bar, favourites).
    std::unique_ptr<CreatedView> Window()
    {
        using namespace Zorvanta;
        auto* window = new LinearLayout(LinearLayout::kVertical);
        window->SetId(Layouts::PaneId::kLibrary);
        auto* header = new LinearLayout(LinearLayout::kHorizontal);
        header->AddChild(new ALabel(), Layouts::PaneId::kPatternName, LinearLayout::LayoutParams(300, 20));
        header->AddChild(new SelectableTextButton("P"), PatternLibraryController::kPreviewButtonId,
            LinearLayout::LayoutParams(27, 27));
        window->AddChild(header, LinearLayout::LayoutParams(800, 27));
        window->AddChild(Layouts::loadPatternLibraryFilteredView(800, 200), LinearLayout::LayoutParams(800, 230));
        return std::make_unique<CreatedView>(window, song.root, Rect(0, 0, 800, 260));
    }
    void AttachToWindow()
    {
        page = Window();
        library->AfterCreatePane(page->get(), Layouts::PaneId::kLibrary);
    }

    Zorvanta::SelectableButton* PreviewButton(CreatedView& v) const
    {
        return dynamic_cast<Zorvanta::SelectableButton*>(v.Find(Zorvanta::PatternLibraryController::kPreviewButtonId));
    }
    Zorvanta::DirectoryTrees::Tree* Shown(const char* path) const
    {
        Zorvanta::DirectoryTrees::Tree* root = library->Filter()->filteredTree();
        return root ? root->FindTree(path) : nullptr;
    }
    // The song track's fragments, "style | pattern | tempo type" each.
    std::vector<std::string> Fragments() const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < song.song.FragmentCount(); ++i) {
            const APatternTrack::FragmentInfo f = song.song.GetFragmentInfo(i);
            out.push_back(std::string(f.style.c_str()) + " | " + f.pattern.c_str() + " | " + std::to_string(f.tempoType));
        }
        return out;
    }
    // A click in the list as the user makes it: the style listed, then row chosen.
    void Choose(const char* style, int row)
    {
        library->PatternList().SetSelectedTree(Shown(style));
        library->PatternList().onSelectionChanged(row);
    }

    XdgFolders xdg;
    TempDir dir;
    PatternTree tree;
    SongTrackKit song;
    std::unique_ptr<CreatedView> page;
    std::unique_ptr<Zorvanta::PatternLibraryController> library;
};

} // namespace kvtest
