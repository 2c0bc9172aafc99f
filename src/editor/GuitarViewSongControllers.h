#pragma once
// The editor's own song controllers: the looper panel controller (for the Pattern mode's
// player and for the song view's preview player), the song-track editor and its library,
// made for the editor root over the engine's MIDI effect.
//
// Thread roles: [ui].
#include "editor/GuitarView.h"

namespace Zorvanta {

class EditorSongControllers final : public SongControllerFactory {
public:
    // One for every editor root of the process: it holds no state.
    static EditorSongControllers& Instance();

    LooperPanelController* MakeLooperController(void* looper, void* unknown, GuitarUI::Knobs* knobs, IQel* engine) override;
    SongEditorController* MakePatternController(
        IQel* engine, IGuitarSynth* synth, MidiEffect* effect, void* unknown, GuitarUI::Knobs* knobs) override;
    // Linked with the song-track controller both ways; none without the MIDI effect.
    SongEditorController* MakeLibraryController(IQel* engine, MidiEffect* effect, void* previewLooper, void* unknown,
        GuitarUI::Knobs* knobs, SongEditorController* patternController) override;
};

class LooperController;
class PatternController;
class PatternLibraryController;
// The controllers behind what the factory made; null for anything else.
LooperController* AsLooperController(LooperPanelController* controller);
PatternController* AsPatternController(SongEditorController* controller);
PatternLibraryController* AsLibraryController(SongEditorController* controller);

} // namespace Zorvanta
