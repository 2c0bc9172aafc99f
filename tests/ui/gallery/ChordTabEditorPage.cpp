#include "ChordTabEditorPage.h"

#include "editor/ChordMapEdit.h"
#include "editor/ChordTabKit.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

class EditorPage : public Pane, kvtest::ChordTabDoubles {
public:
    EditorPage()
    {
        kvtest::FakeChordMap tab("Gallery");
        tab.Set(1, 0, 0)
            .Set(2, 7, 0, -1, 2)
            .Set(3, 9, 36)
            .Set(4, 5, 0, 9)
            .Set(24, 2, gChordIndex[11], -1, -1);
        lib.add(tab);
        tab.Set(5, 4, 36);
        mode.Store(tab);
        pars.SetPar(48, 2);
    }
    ~EditorPage() override
    {
        if (controller) {
            controller->DeInit();
            controller.reset();
        }
        // As the play view closes it: the panes first (the transposition's controller
        // leaves with them), then the editor's controller, while the editor still exists.
        for (Pane* p : {static_cast<Pane*>(&editor), static_cast<Pane*>(&view)}) {
            if (p->Parent())
                p->Destroy();
        }
        while (!panel.owned.empty())
            panel.removeController(panel.owned.back());
    }
    void Create(Pane* parent, const Rect& r) override
    {
        Pane::Create(parent, r);
        view.Create(this, Rect(0, 0, r.width, r.height - 346));
        controller = std::make_unique<ChordMapViewController>(&mode, &knobs, &synth, &panel, &view);
        controller->Init(&master);
        for (int id : ChordMapController::paramIds)
            controller->Update(id);
        // The editor as "EDIT..." opens it, in place of its pop-up.
        auto* edit = new ChordMapEditController(&mode, &knobs, &synth, &panel, &editor);
        editor.Create(this,
            Rect((r.width - ChordMapEdit::kWidth) / 2, r.height - 346, ChordMapEdit::kWidth,
                ChordMapEdit::kHeight));
        panel.addController(edit, false);
        for (int id : ChordMapController::paramIds)
            edit->Update(id);
        editor.SelectCell(3);
        view.SelectCell(3);
    }

private:
    ChordMapView view;
    ChordMapEdit editor;
    std::unique_ptr<ChordMapViewController> controller;
};

} // namespace

void BuildChordTabEditor(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    auto page = std::make_unique<EditorPage>();
    page->Create(&root, Rect(0, 0, kChordTabEditorWidth, kChordTabEditorHeight));
    owned.push_back(std::move(page));
}

} // namespace kvgallery
