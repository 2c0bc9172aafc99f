#pragma once
// The chord-tab editor: all 31 combinations of the current tab as fixed cells, a chord
// editor for the selected cell, whole-tab moves (transpose, position, clear, enable),
// copy and paste, and the tab list with save, delete and a file menu.
//
// The editor edits its own copy of the tab; every change fires chordMapChangedEvent with
// that copy and its controller hands it to the Joystick mode at once, with the shared
// controller's busy flag set so that the mode's reload notice (parameter 47) does not
// reload the editor under its own edit. The chord editor shows the cell's chord as
// transposed for display; edits are stored untransposed.
//
// Thread roles: [ui] everything here.
#include "editor/ChordEdit.h"
#include "editor/ChordMapController.h"
#include "editor/ChordMapView.h"
#include "editor/UcmView.h"
#include "editor/ZuruvoveWidgets.h"
#include "ui/Label.h"
#include "ui/NumEditor.h"

#include <memory>

namespace Zorvanta {

// The close button: an × drawn by code, so it shows on any background.
class ChordMapCloseButton : public Button {
public:
    static constexpr int kInset = 6;
    void DrawSelf(GraphicsContext& gc) override;
};

class ChordMapEdit : public ChordMapViewBase {
public:
    static constexpr int kWidth = 780;
    static constexpr int kHeight = 343;
    static constexpr const char* kBackground = "ct-background";
    static constexpr const char* kBulbs = "ct-bulbs-26x8";
    // The tab menu's ids.
    enum BankMenuId : int { kExportTab = 0, kImportTab = 1, kExportLib = 2, kImportLib = 3, kNewTab = 4 };

    ChordMapEdit();
    ~ChordMapEdit() override;

    void Create(Pane* parent, const Rect& r) override;
    void BeforeDestroy() override;
    void Destroy() override;
    void DrawSelf(GraphicsContext& gc) override;

    using ChordMapViewBase::SetChordMap;
    void SetChordMap(::Zuruvove::IChordMap* map) override;
    void SelectCellWithChild(Pane* p, bool play) override;
    void SelectCell(uint64_t b) override;
    void SetTranspose(int t) override;
    void onClearKord(Pane* p) override;
    void onClearMap() override;
    void TransposeMap(int d) override;
    void PositionMap(int d) override;
    void onDisable(Pane* p) override;
    bool isDisabled(const Pane* p) const override;
    bool isEditor() const override { return true; }
    const Kord* GetClipboard() const override { return hasClipboard ? &clipboard : nullptr; }
    void Copy(Pane* p) override;
    void Paste(Pane* p) override;
    void setShowBemoles(bool flats) override;
    void UpdateChordMap() override;

    void createKords();
    void UpdateChordEdit();
    void fixChordEditChord(int what);
    void chordEditChanged(ChordEdit::WhatChanged what);
    void showBankMenu(Pane* button);
    void handleBankMenu(int id);
    void onMapListEdit();
    void onMapListSelection(int) { }

    // Set by the controller before Create; cleared when it goes.
    void SetPanel(ChordTabPanel* p) { panel = p; }
    ChordTabPanel* Panel() const { return panel; }
    void SetFileChooser(UcmFileChooser* chooser) { files = chooser; }
    // True, with path set, when a file was chosen.
    bool ChooseFile(
        bool open, const char* title, const char* extension, const char* defaultName, String& path);

    Zuruvove::TheButton& SaveButton() { return saveButton; }
    Zuruvove::TheButton& DeleteButton() { return deleteButton; }
    Zuruvove::TheButton& MenuButton() { return menuButton; }
    ChordMapCloseButton& CloseButton() { return closeButton; }
    ChordEdit& ChordEditor() { return chordEdit; }
    EditCombo& TabEditCombo() { return *editList; }
    NumberEditor* TransposeEditor() const { return transposeEditor; }

    Event1<int> bankMenuEvent;
    Event1<const char*> saveAsEvent;

private:
    // The cell including p that holds a regular chord with known root and type.
    KordCell* chordCellOf(const Pane* p) const;
    // The tab copy's entry for a cell.
    Kord& entryOf(const KordCell& cell);
    void changed();

    EditCombo* editList;
    Zuruvove::TheButton saveButton;
    Zuruvove::TheButton deleteButton;
    Zuruvove::TheButton menuButton;
    ChordMapCloseButton closeButton;
    ChordEdit chordEdit;
    NumberEditor* transposeEditor = nullptr; // owned by the pane tree
    ALabel* transposeLabel = nullptr;
    Zuruvove::Controller* transposeController = nullptr; // owned by the panel
    Kord clipboard;
    bool hasClipboard = false;
    ChordTabPanel* panel = nullptr;
    UcmFileChooser* files = nullptr;
    Ref<Delegate1<Pane*>> menuDelegate;
    Ref<Delegate1<ChordEdit::WhatChanged>> chordDelegate;
    Ref<Delegate1<int>> selectionDelegate;
    Ref<Delegate> editDelegate;
};

class ChordMapEditController : public ChordMapController {
public:
    ChordMapEditController(::Zuruvove::IZuruvove* zuruvove, GuitarUI::Knobs* knobs, IGuitarSynth* synth,
        ChordTabPanel* panel, ChordMapEdit* editor);
    ~ChordMapEditController() override;

    void Init(Zuruvove::MasterController* master) override;
    void DeInit() override;

    void onChordMapChanged(::Zuruvove::IChordMap* m);
    void onSave(Pane*);
    void onSaveMapAs(const char* text);
    void onDelete(Pane*);
    void onNewMap();
    void onBankMenu(int id);

private:
    ::Zuruvove::IChordMapsLib* lib() const { return pars ? pars->getChordMapsLib() : nullptr; }
    // A fresh copy of the mode's current tab, the caller's; null without a mode.
    ::Zuruvove::IChordMap* currentTab() const;
    void rewriteLibrary();
    void setCurrent(const ::Zuruvove::IChordMap& m);

    ChordMapEdit* editView;
    Ref<Delegate1<::Zuruvove::IChordMap*>> changedDelegate;
    Ref<Delegate1<Pane*>> saveDelegate;
    Ref<Delegate1<Pane*>> deleteDelegate;
    Ref<Delegate1<const char*>> saveAsDelegate;
    Ref<Delegate1<int>> bankMenuDelegate;
    bool editInitialised = false;
};

// Fills the play view's "EDIT..." with this editor.
class ChordMapEditorFactory : public ChordMapEditFactory {
public:
    explicit ChordMapEditorFactory(UcmFileChooser* files = nullptr)
        : files(files)
    {
    }
    ChordMapViewBase* MakeEditor() override;
    Zuruvove::Controller* MakeController(::Zuruvove::IZuruvove* zuruvove, GuitarUI::Knobs* knobs,
        IGuitarSynth* synth, ChordTabPanel* panel, ChordMapViewBase* editor) override;
    Button* CloseButton(ChordMapViewBase& editor) override;

private:
    UcmFileChooser* files;
};

} // namespace Zorvanta
