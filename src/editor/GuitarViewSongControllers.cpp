/*
 * Builds the looper, track and library controllers of the song view and hides them behind two
 * abstract interfaces. Each panel class holds one concrete controller as a member and forwards the
 * interface calls to it. The factory hands panels out as interface pointers, and the As...
 * functions lead back from such a pointer to the concrete controller. The track panel has to be
 * made before the library panel, which takes the track's controller when it is constructed.
 */
#include "editor/GuitarViewSongControllers.h"

#include "editor/LooperController.h"
#include "editor/PatternController.h"
#include "editor/PatternLibraryController.h"
#include "looper/CLooper.h"

namespace Zorvanta {

namespace {

class LooperPanel final : public LooperPanelController {
public:
    LooperPanel(CLooper* player, void* hostObject, GuitarUI::Knobs* knobs, IQel* engine)
        : controller(player, hostObject, knobs, engine)
    {
    }
    void initButtons(Pane* page, TooltipHandler* tips) override { controller.initButtons(page, tips); }
    void AfterCreatePane(Pane* page) override { controller.AfterCreatePane(page); }
    void BeforeDestroyPane() override { controller.BeforeDestroyPane(); }

    // Held by value and public so that AsLooperController can return its address. That address is
    // valid only as long as the panel lives.
    LooperController controller;
};

class SongTrackPanel final : public SongEditorController {
public:
    SongTrackPanel(IQel* engine, IGuitarSynth* synth, MidiEffect* effect, void* hostObject, GuitarUI::Knobs* knobs)
        : controller(engine, synth, effect, hostObject, knobs)
    {
    }
    void AfterCreatePane(Pane* view, int id) override { controller.AfterCreatePane(view, id); }
    void BeforeDestroyPane() override { controller.BeforeDestroyPane(); }
    void SetFileChooser(UcmFileChooser* files) override { controller.SetFileChooser(files); }

    PatternController controller;
};

// Does not override SetFileChooser, so that call ends in the base class for a library panel.
class SongLibraryPanel final : public SongEditorController {
public:
    // The track may be null, which is what AsPatternController gives for a missing or foreign
    // controller.
    SongLibraryPanel(IQel* engine, MidiEffect* effect, CLooper* preview, void* hostObject, GuitarUI::Knobs* knobs,
        PatternController* track)
        : controller(engine, effect, preview, hostObject, knobs, track)
    {
        controller.SetPatternController(track);
    }
    void AfterCreatePane(Pane* view, int id) override { controller.AfterCreatePane(view, id); }
    void BeforeDestroyPane() override { controller.BeforeDestroyPane(); }

    PatternLibraryController controller;
};

} // namespace

EditorSongControllers& EditorSongControllers::Instance()
{
    // Built on the first call and shared by all later ones.
    static EditorSongControllers factory;
    return factory;
}

// The void pointer is cast without a check, so it must have been made from a CLooper pointer. The
// panel comes from new and is not kept here.
LooperPanelController* EditorSongControllers::MakeLooperController(
    void* looper, void* unknown, GuitarUI::Knobs* knobs, IQel* engine)
{
    return new LooperPanel(static_cast<CLooper*>(looper), unknown, knobs, engine);
}

SongEditorController* EditorSongControllers::MakePatternController(
    IQel* engine, IGuitarSynth* synth, MidiEffect* effect, void* unknown, GuitarUI::Knobs* knobs)
{
    return new SongTrackPanel(engine, synth, effect, unknown, knobs);
}

// Callers must expect a null result, as GuitarView does by testing mLibraryController before each
// use.
SongEditorController* EditorSongControllers::MakeLibraryController(IQel* engine, MidiEffect* effect,
    void* previewLooper, void* unknown, GuitarUI::Knobs* knobs, SongEditorController* patternController)
{
    // The library needs the MIDI effect.
    if (!effect)
        return nullptr;
    return new SongLibraryPanel(engine, effect, static_cast<CLooper*>(previewLooper), unknown, knobs,
        AsPatternController(patternController));
}

LooperController* AsLooperController(LooperPanelController* controller)
{
    // Gives null for a null pointer and for a panel of another class. The panel classes are local
    // to this file, so code elsewhere cannot make this cast itself.
    auto* panel = dynamic_cast<LooperPanel*>(controller);
    return panel ? &panel->controller : nullptr;
}

PatternController* AsPatternController(SongEditorController* controller)
{
    auto* editor = dynamic_cast<SongTrackPanel*>(controller);
    return editor ? &editor->controller : nullptr;
}

PatternLibraryController* AsLibraryController(SongEditorController* controller)
{
    auto* library = dynamic_cast<SongLibraryPanel*>(controller);
    return library ? &library->controller : nullptr;
}

} // namespace Zorvanta
