#pragma once
// The binding of a chord-tab grid to the Joystick mode, the editor knobs and the guitar
// engine (ChordMapController, shared by the play view and the tab editor), and the play
// view's controller, which also opens and closes the editor (ChordMapViewController).
//
// It follows the Joystick parameters 47 (the current tab was replaced: reload), 48
// (transposition), 49 (default position) and 90 (highlighted combination), which the
// panel delivers on the UI thread, and the knobs 0 (flats) and 3 (grid order).
//
//   * Knob changes fire on the thread that made them (a host loading a state): the
//     listener only posts the knob's bit to the view's hand-off, and the grid reads the
//     knob's value on the UI thread, at once or at the next tick.
//   * An audition hands the chord and then the stroke note to the engine through the one
//     queue both take (SetChordSafe, OnMidiEventSafe), so the stroke plays that chord; a
//     new audition or a tab change first sends the note-off.
//
// Thread roles: [ui] everything here, except the knob listener [any].
#include "editor/ChordMapView.h"
#include "editor/ZuruvoveControllers.h"
#include "guitar/EditorKnobs.h"
#include "guitar/IGuitarSynth.h"
#include "joystick/IZuruvove.h"
#include "ui/LifeTracked.h"
#include "ui/Popup.h"

#include <memory>

namespace Zorvanta {

// What the chord-tab controllers need of the Joystick panel.
class ChordTabPanel {
public:
    virtual ~ChordTabPanel() = default;
    // The panel owns the controller from here on and initialises it with its master; a
    // full update delivers every parameter to it.
    virtual void addController(Zuruvove::Controller* controller, bool fullUpdate) = 0;
    // Deinitialises and deletes a controller the panel was given.
    virtual void removeController(Zuruvove::Controller* controller) = 0;
    // Raised when the panel is hidden or destroyed.
    virtual Event& HideEvent() = 0;
    virtual Zuruvove::MasterController* Master() = 0;
};

class ChordMapController : public Zuruvove::Controller {
public:
    static constexpr int paramIds[] = {47, 48, 49, 90};
    static constexpr int paramIds_size = 4;
    // The chord-audition stroke: key 185 on channel 7, velocity 90.
    static constexpr unsigned kNoteOn = 0x005AB996;
    static constexpr unsigned kNoteOff = 0x005AB986;
    static constexpr int kFlatsKnob = 0;
    static constexpr int kSortKnob = 3;

    ChordMapController(::Zuruvove::IZuruvove* zuruvove, GuitarUI::Knobs* knobs, IGuitarSynth* synth,
        ChordTabPanel* panel, ChordMapViewBase* view);
    // Stops a sounding audition.
    ~ChordMapController() override;

    void Init(Zuruvove::MasterController* master) override;
    using Controller::Update;
    void Update(int pid, long value) override;
    void DeInit() override;

    void onPlayChord(Kord k);
    void onSelectingChord(unsigned long buttons);
    void onCombo(Combo* combo);
    // Switches to tab i of the library, offering to save the current tab first.
    void selectMapSaveCurrent(int i);
    // [ui] Reads the knob's current value.
    void onKnobChanged(int knob);
    void onTriggerShowBemoles();
    void onSortByChanged(SortByT s);

    // Set by the editor's controller while it hands its own changes to the engine.
    void SetBusy(bool on) { busy = on; }
    bool Auditioning() const { return auditioning; }

protected:
    ::Zuruvove::IZuruvove* zuruvove;
    GuitarUI::Knobs* knobs;
    ::Zuruvove::IZuruvovePars* pars;
    ChordTabPanel* panel;
    ChordMapViewBase* view;
    IGuitarSynth* synth;
    bool busy = false;
    bool auditioning = false;

private:
    // [any] The knob set's change event.
    void onKnobEvent(int knob);
    // [ui] The bits the hand-off collected.
    void onKnobBits(uint64_t bits);

    Ref<Delegate1<Kord>> playDelegate;
    Ref<Delegate1<unsigned long>> selectingDelegate;
    Ref<Delegate1<Combo*>> comboDelegate;
    Ref<Delegate1<int>> knobDelegate;
    Ref<Delegate1<uint64_t>> knobBitsDelegate;
    Ref<Delegate1<SortByT>> sortDelegate;
    bool initialised = false;
};

// Makes the chord-tab editor for the play view's "EDIT...". Without one the button does
// nothing.
class ChordMapEditFactory {
public:
    virtual ~ChordMapEditFactory() = default;
    // A new editor grid, owned by the caller.
    virtual ChordMapViewBase* MakeEditor() = 0;
    // Its controller, handed to the panel.
    virtual Zuruvove::Controller* MakeController(::Zuruvove::IZuruvove* zuruvove, GuitarUI::Knobs* knobs,
        IGuitarSynth* synth, ChordTabPanel* panel, ChordMapViewBase* editor)
        = 0;
    // The editor's close button (created with the editor).
    virtual Button* CloseButton(ChordMapViewBase& editor) = 0;
};

class ChordMapViewController : public ChordMapController, public LifeTracked {
public:
    // The editor's pop-up and size.
    static constexpr int kEditorWidth = 780;
    static constexpr int kEditorHeight = 343;

    ChordMapViewController(::Zuruvove::IZuruvove* zuruvove, GuitarUI::Knobs* knobs, IGuitarSynth* synth,
        ChordTabPanel* panel, ChordMapView* view);
    ~ChordMapViewController() override;

    void Init(Zuruvove::MasterController* master) override;
    void DeInit() override;

    void SetEditorFactory(ChordMapEditFactory* factory) { editorFactory = factory; }
    void onEditMap(Pane* button);
    void onClose(Pane* button);
    void onEditDestroy();

    ChordMapViewBase* Editor() const { return editor.get(); }
    Pane* Popup() const { return popup.get(); }

private:
    ChordMapView* playView;
    std::unique_ptr<ChordMapViewBase> editor;
    std::unique_ptr<ModalPopupPane> popup;
    Zuruvove::Controller* editController = nullptr;
    ChordMapEditFactory* editorFactory = nullptr;
    Ref<Delegate1<Pane*>> editDelegate;
    Ref<Delegate1<Pane*>> closeDelegate;
    Button* closeButton = nullptr;
};

} // namespace Zorvanta
