#include "editor/GuitarViewSongControllers.h"

#include "editor/LooperController.h"
#include "editor/PatternController.h"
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

    LooperController controller;
};

class SongTrackEditor final : public SongEditorController {
public:
    SongTrackEditor(IQel* engine, IGuitarSynth* synth, MidiEffect* effect, void* hostObject, GuitarUI::Knobs* knobs)
        : controller(engine, synth, effect, hostObject, knobs)
    {
    }
    void AfterCreatePane(Pane* view, int id) override { controller.AfterCreatePane(view, id); }
    void BeforeDestroyPane() override { controller.BeforeDestroyPane(); }

    PatternController controller;
};

} // namespace

EditorSongControllers& EditorSongControllers::Instance()
{
    static EditorSongControllers factory;
    return factory;
}

LooperPanelController* EditorSongControllers::MakeLooperController(
    void* looper, void* unknown, GuitarUI::Knobs* knobs, IQel* engine)
{
    return new LooperPanel(static_cast<CLooper*>(looper), unknown, knobs, engine);
}

SongEditorController* EditorSongControllers::MakePatternController(
    IQel* engine, IGuitarSynth* synth, MidiEffect* effect, void* unknown, GuitarUI::Knobs* knobs)
{
    return new SongTrackEditor(engine, synth, effect, unknown, knobs);
}

SongEditorController* EditorSongControllers::MakeLibraryController(
    IQel*, MidiEffect*, void*, void*, GuitarUI::Knobs*, SongEditorController*)
{
    return nullptr;
}

LooperController* AsLooperController(LooperPanelController* controller)
{
    auto* panel = dynamic_cast<LooperPanel*>(controller);
    return panel ? &panel->controller : nullptr;
}

PatternController* AsPatternController(SongEditorController* controller)
{
    auto* editor = dynamic_cast<SongTrackEditor*>(controller);
    return editor ? &editor->controller : nullptr;
}

} // namespace Zorvanta
