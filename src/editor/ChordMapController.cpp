/*
 * Couples a chord map view to the engine, its parameters and the knobs. Most user actions in the
 * view are written to a parameter or knob, and the view follows when the change is reported
 * through Update() or the knob event; playing a chord goes to the synth's queue instead. Init()
 * attaches the listeners and DeInit() detaches them. The second controller adds an editor in a
 * modal pop-up with a controller of its own, and carries the selected cell over to it and back.
 */
#include "editor/ChordMapController.h"

#include "base/Assert.h"
#include "base/ModuleTexts.h"

namespace Zorvanta {

namespace {

// Whether the engine can be handed the chord: a regular chord with root and type in
// range (a stored tab may hold anything).
bool Playable(const Kord& k)
{
    // Fret chords pass without a look at root, type or bass. For a regular chord, bass -1 is
    // accepted, while root 12 or type 71 is refused.
    if (k.isFretKord())
        return true;
    return k.isRegularKord() && k.root() >= 0 && k.root() <= 11 && k.type() >= 0 && k.type() <= 70 && k.bass() >= -1
        && k.bass() <= 11;
}

} // namespace

ChordMapController::ChordMapController(::Zuruvove::IZuruvove* zuruvove, GuitarUI::Knobs* knobs, IGuitarSynth* synth,
    ChordTabPanel* panel, ChordMapViewBase* view)
    : zuruvove(zuruvove)
    , knobs(knobs)
    , pars(zuruvove ? zuruvove->GetIZuruvovePars() : nullptr)
    , panel(panel)
    , view(view)
    , synth(synth)
{
    playDelegate = MemberDelegate(this, &ChordMapController::onPlayChord);
    selectingDelegate = MemberDelegate(this, &ChordMapController::onSelectingChord);
    comboDelegate = MemberDelegate(this, &ChordMapController::onCombo);
    knobDelegate = MemberDelegate(this, &ChordMapController::onKnobEvent);
    knobBitsDelegate = MemberDelegate(this, &ChordMapController::onKnobBits);
    sortDelegate = MemberDelegate(this, &ChordMapController::onSortByChanged);
}

// Sends the note-off for a chord that is still sounding, so a non-null synth must outlive this
// object.
ChordMapController::~ChordMapController() { onPlayChord(Kord()); }

void ChordMapController::Init(Zuruvove::MasterController* master)
{
    Controller::Init(master);
    for (const int id : paramIds)
        masterRegisterController(Zuruvove::Par(Zuruvove::kJoystickPars, id));
    view->playChordEvent.Add(playDelegate.get());
    view->selectingChordEvent.Add(selectingDelegate.get());
    view->SetChordMapList(pars ? pars->getChordMapsLib() : nullptr);
    view->AddListListener(comboDelegate);
    ZV_ASSERT(knobs); // knobs
    // The hand-off target is in place before the knob listener that posts to it; DeInit() removes
    // the two in the opposite order.
    view->SetHandOffTarget(knobBitsDelegate.get());
    knobs->KnobChanged().Add(knobDelegate.get());
    view->setShowBemoles(knobs->Par(kFlatsKnob) != 0);
    view->toggleFlatsEvent.Add(this, &ChordMapController::onTriggerShowBemoles);
    view->SetSortBy(static_cast<SortByT>(knobs->Par(kSortKnob)));
    view->UpdateChordMap();
    view->sortByChangedEvent.Add(sortDelegate.get());
    initialised = true;
}

void ChordMapController::DeInit()
{
    if (!initialised)
        return;
    initialised = false;
    view->playChordEvent.Remove(playDelegate.get());
    view->selectingChordEvent.Remove(selectingDelegate.get());
    view->RemoveListListener(comboDelegate);
    knobs->KnobChanged().Remove(knobDelegate.get());
    view->SetHandOffTarget(nullptr);
    view->toggleFlatsEvent.Remove(MemberDelegate(this, &ChordMapController::onTriggerShowBemoles));
    view->sortByChangedEvent.Remove(sortDelegate.get());
    view->SetChordMapList(nullptr);
    view->SetChordMap(nullptr);
    for (const int id : paramIds)
        masterUnregisterController(Zuruvove::Par(Zuruvove::kJoystickPars, id));
    Controller::DeInit();
}

void ChordMapController::Update(int pid, long value)
{
    if (Zuruvove::ParType(pid) != Zuruvove::kJoystickPars)
        return;
    switch (Zuruvove::ParID(pid)) {
    case 47:
        // The value is not used: the map itself is fetched, unless busy is set.
        if (!busy && zuruvove)
            view->SetChordMap(zuruvove->GetCurrentChordMap());
        break;
    case 48:
        view->SetTranspose(static_cast<int>(value));
        break;
    case 49:
        view->Parameters().defaultPosition = static_cast<int>(value);
        view->Invalidate();
        break;
    case 90:
        view->SelectCell(static_cast<uint64_t>(value));
        break;
    default:
        break;
    }
}

// auditioning records a note-on that still needs its note-off. The old chord is ended before the
// new one is tested, so an unplayable chord still stops the sound.
void ChordMapController::onPlayChord(Kord k)
{
    if (!synth)
        return;
    if (auditioning) {
        synth->OnMidiEventSafe(kNoteOff);
        auditioning = false;
    }
    if (!Playable(k))
        return;
    // Both through the engine's one queue, so the stroke takes this chord.
    synth->SetChordSafe(k);
    synth->OnMidiEventSafe(kNoteOn);
    auditioning = true;
}

void ChordMapController::onSelectingChord(unsigned long buttons)
{
    if (pars)
        pars->SetPar(90, static_cast<int>(buttons));
}

void ChordMapController::onCombo(Combo* combo)
{
    if (combo)
        selectMapSaveCurrent(combo->GetSelection());
}

// Switches to map i after offering to save the current one. Declining drops the unsaved changes,
// since the current map is replaced at the end.
void ChordMapController::selectMapSaveCurrent(int i)
{
    ::Zuruvove::IChordMapsLib* lib = pars ? pars->getChordMapsLib() : nullptr;
    if (i < 0 || !lib || !zuruvove)
        return;
    // Copied before any saving, because add() and Load() may change the library while i refers to
    // the list the user chose from.
    std::unique_ptr<::Zuruvove::IChordMap> next(lib->makeCopy(i));
    if (!next)
        return;
    std::unique_ptr<::Zuruvove::IChordMap> current(zuruvove->GetCurrentChordMap());
    if (current) {
        bool saved = false;
        switch (lib->find(*current)) {
        case 1:
            if (view->Alert(GetModuleName(), "This chord tab is not saved. Do you want to save it?", 1) != 0) {
                lib->add(*current);
                saved = true;
            }
            break;
        case 2:
            if (view->Alert(GetModuleName(), "The chord tab has been changed. Do you want to save it?", 1) != 0) {
                lib->replace(lib->findByName(current->displayName().c_str()), *current);
                saved = true;
            }
            break;
        default:
            break;
        }
        if (saved) {
            lib->Save(nullptr);
            lib->Load(nullptr);
            view->SetChordMapList(lib);
        }
    }
    // The transposition and the selected cell applied to the old map, so both are reset before the
    // next one takes its place.
    if (pars)
        pars->SetPar(48, 0);
    view->SelectCell(0);
    zuruvove->SetCurrentChordMap(*next);
}

// Only posts a bit, which reaches onKnobBits() through the hand-off target. Each bit is tested on
// its own there, as one call may carry both, and the knob is read at that point, so the latest
// setting counts.
void ChordMapController::onKnobEvent(int knob)
{
    if (knob == kFlatsKnob || knob == kSortKnob)
        view->PostToUi(uint64_t {1} << knob);
}

void ChordMapController::onKnobBits(uint64_t bits)
{
    if (bits & (uint64_t {1} << kFlatsKnob))
        onKnobChanged(kFlatsKnob);
    if (bits & (uint64_t {1} << kSortKnob))
        onKnobChanged(kSortKnob);
}

void ChordMapController::onKnobChanged(int knob)
{
    if (knob == kFlatsKnob) {
        view->setShowBemoles(knobs->Par(kFlatsKnob) != 0);
    } else if (knob == kSortKnob) {
        view->SetSortBy(static_cast<SortByT>(knobs->Par(kSortKnob)));
        view->UpdateChordMap();
    }
}

// Writes the knob and leaves the view alone; the view follows through onKnobEvent().
void ChordMapController::onTriggerShowBemoles() { knobs->SetPar(kFlatsKnob, knobs->Par(kFlatsKnob) == 0 ? 1 : 0); }

void ChordMapController::onSortByChanged(SortByT s) { knobs->SetPar(kSortKnob, s); }

// --- ChordMapViewController -----------------------------------------------------------

ChordMapViewController::ChordMapViewController(::Zuruvove::IZuruvove* zuruvove, GuitarUI::Knobs* knobs,
    IGuitarSynth* synth, ChordTabPanel* panel, ChordMapView* view)
    : ChordMapController(zuruvove, knobs, synth, panel, view)
    , playView(view)
{
    editDelegate = MemberDelegate(this, &ChordMapViewController::onEditMap);
    closeDelegate = MemberDelegate(this, &ChordMapViewController::onClose);
}

ChordMapViewController::~ChordMapViewController()
{
    onEditDestroy();
    if (popup && popup->Parent())
        popup->Destroy();
    if (editor && editor->Parent())
        editor->Destroy();
}

void ChordMapViewController::Init(Zuruvove::MasterController* master)
{
    ChordMapController::Init(master);
    playView->AddEditListener(editDelegate);
}

void ChordMapViewController::DeInit()
{
    // Detached first, so the view can no longer open an editor while the base class shuts down.
    playView->RemoveEditListener(editDelegate);
    ChordMapController::DeInit();
    editController = nullptr;
}

void ChordMapViewController::onEditMap(Pane*)
{
    if (!editorFactory || editor || !panel)
        return;
    editor.reset(editorFactory->MakeEditor());
    if (!editor)
        return;
    editController = editorFactory->MakeController(zuruvove, knobs, synth, panel, editor.get());

    popup = std::make_unique<ModalPopupPane>();
    Pane* root = playView->GetTopmostAncestor();
    // Centred across the topmost pane, with its top 346 above the bottom edge: y is 354 in a pane
    // 700 high.
    const Rect modal((root->Width() - kEditorWidth) / 2, root->Height() - 346, kEditorWidth, kEditorHeight);
    popup->SetModalRect(modal);
    popup->Create(root, modal);
    popup->Invalidate();
    editor->Create(popup.get(), Rect(0, 0, kEditorWidth, kEditorHeight));

    closeButton = editorFactory->CloseButton(*editor);
    if (closeButton)
        closeButton->AddCommandListener(closeDelegate.get());
    panel->HideEvent().Add(this, &ChordMapViewController::onEditDestroy);
    // The new controller has missed earlier parameter changes, so the current state is brought to
    // it here. The play view's cell is copied afterwards, so that selection is the one that stays.
    if (editController) {
        panel->addController(editController, false);
        for (const int id : paramIds)
            editController->Update(Zuruvove::Par(Zuruvove::kJoystickPars, id));
    }
    editor->SelectCell(playView->Parameters().activeButtons);
}

// Copies the cell back while the editor still exists. The teardown is deferred because this runs
// inside the handler of the close button, which goes with the editor.
void ChordMapViewController::onClose(Pane*)
{
    if (editor)
        playView->SelectCell(editor->Parameters().activeButtons);
    playView->DeferTask(this, &ChordMapViewController::onEditDestroy);
    playView->SetFocus();
}

// Runs from the close task, the panel's hide event or the destructor; a repeated call does nothing
// because the pointers are cleared. The button's listener goes before the panes, and the
// controller is removed before the editor it was given is deleted.
void ChordMapViewController::onEditDestroy()
{
    if (popup) {
        if (panel)
            panel->HideEvent().Remove(MemberDelegate(this, &ChordMapViewController::onEditDestroy));
        if (closeButton)
            closeButton->RemoveCommandListener(closeDelegate.get());
        closeButton = nullptr;
        popup->Destroy();
        popup.reset();
    }
    if (editController && panel)
        panel->removeController(editController);
    editController = nullptr;
    if (editor) {
        if (editor->Parent())
            editor->Destroy();
        editor.reset();
    }
}

} // namespace Zorvanta
