// The chord-tab editor's file menu through the toolkit's file dialog (a scripted backend):
// the titles the dialogs show and the name an export proposes.
#include "editor/ChordMapEdit.h"
#include "editor/ChordTabKit.h"
#include "ui/TestRootPane.h"
#include "ui/linux/FileDialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Zorvanta;

namespace {

// The path depends on the extension alone, so requests with the same extension get the same file.
std::string Chosen(const std::string& extension) { return ::testing::TempDir() + "chosen." + extension; }

// Records each request and chooses a file in the test's temporary folder named for the
// extension.
struct RecordingBackend : FileDialogBackend {
    std::vector<FileDialogRequest> requests;
    // Answers at once without showing a window, so DoModal returns straight away and the request
    // can be examined afterwards.
    Result Run(const FileDialogRequest& request, std::string& path) override
    {
        requests.push_back(request);
        path = Chosen(request.extension);
        return Result::Chosen;
    }
};

// The editors' file chooser over the toolkit's dialog, as the shell gives it.
struct DialogChooser : UcmFileChooser {
    bool Choose(void* window, bool open, const char* title, const char* extension, const char* defaultName,
        String& path) override
    {
        FileDialog dialog(window, open, title, extension, defaultName);
        // On a cancelled dialog path is left untouched, so a caller may use it only after true.
        if (!dialog.DoModal())
            return false;
        path = dialog.Path();
        return true;
    }
};

} // namespace

TEST(ChordTabEditorFiles, TheDialogsAreTitledForTabsAndTheLibraryAndAnExportProposesASafeName)
{
    RecordingBackend backend;
    // The backend is shared by all file dialogs and is a local here, so it is reset at the end
    // before it goes out of scope.
    FileDialog::SetBackend(&backend);
    kvtest::TestRootPane root(Rect(0, 0, 780, 343));
    kvtest::ChordTabDoubles d;
    // The slash and the colon cannot stay in a proposed file name; both become underscores, giving
    // "a_b_c".
    kvtest::FakeChordMap tab("a/b:c");
    tab.Set(1, 0, 0);
    d.mode.Store(tab);
    DialogChooser chooser;
    ChordMapEditorFactory factory(&chooser);
    auto* editor = static_cast<ChordMapEdit*>(factory.MakeEditor());
    d.panel.addController(factory.MakeController(&d.mode, &d.knobs, &d.synth, &d.panel, editor), false);
    editor->Create(&root, Rect(0, 0, 780, 343));

    // The order matters: requests and library calls are compared by position below.
    for (int id : {ChordMapEdit::kExportTab, ChordMapEdit::kImportTab, ChordMapEdit::kExportLib,
             ChordMapEdit::kImportLib})
        editor->handleBankMenu(id);
    ASSERT_EQ(backend.requests.size(), 4u);
    EXPECT_EQ(backend.requests[0].title, "Save Tabs");
    EXPECT_EQ(backend.requests[0].defaultName, "a_b_c");
    EXPECT_EQ(backend.requests[1].title, "Load Tabs");
    EXPECT_EQ(backend.requests[2].title, "Save Tab Library");
    EXPECT_EQ(backend.requests[3].title, "Load Tab Library");
    EXPECT_EQ(backend.requests[1].extension, "tabbank");
    EXPECT_EQ(backend.requests[3].extension, "tablib");
    const std::string bank = Chosen("tabbank"), library = Chosen("tablib");
    // An import is followed by Save and Load, while exporting the library gives a single Save with
    // the path. Exporting the tab adds nothing to this log.
    EXPECT_EQ(d.lib.Take(), (std::vector<std::string> {"Import " + bank, "Save", "Load", "Save " + library,
                                "Import " + library, "Save", "Load"}));
    std::remove(bank.c_str());

    editor->Destroy();
    // Ends only because removeController takes the controller out of owned. The controllers were
    // made with the editor's pointer, so they go before it is deleted.
    while (!d.panel.owned.empty())
        d.panel.removeController(d.panel.owned.back());
    delete editor;
    FileDialog::SetBackend(nullptr);
}
