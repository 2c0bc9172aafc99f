/*
 * Builds the Joystick panel page, selects a cell in its chord-tab view and clicks the edit button
 * there. The factory is set on the controller before the click, because that click is what asks
 * for an editor. Without a chord-tab controller the page is still added, only with no editor
 * opened.
 */
#include "ChordTabEditorPage.h"

#include "editor/ChordMapEdit.h"
#include "editor/JoystickPanelPage.h"

using namespace Zorvanta;

namespace kvgallery {

void BuildChordTabEditor(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    // Outlives every page: the panel asks it for an editor only while it exists.
    static ChordMapEditorFactory factory;
    auto page = std::make_unique<kvtest::JoystickPanelPage>(kvtest::JoystickPanelPage::kColorTabs);
    page->Create(&root, Rect(0, 0, kChordTabEditorWidth, kChordTabEditorHeight));
    if (ChordMapViewController* tabs = page->view->ChordTabController()) {
        tabs->SetEditorFactory(&factory);
        ChordMapView* view = page->view->ChordTabView();
        view->SelectCell(6);
        Button* edit = view->EditButton();
        edit->OnClickDoCommand(ButtonListenerArgs {edit, 1, 0});
    }
    owned.push_back(std::move(page));
}

} // namespace kvgallery
