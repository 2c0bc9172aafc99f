#pragma once
// The least concrete editor root the tests need: 800 x 588, six MIDI-mode pages and their
// buttons, a hold and an auto-fret button, the keyboard, fretboard, chord name and status
// line placed where the shell's layout puts them, both readouts, a Joystick button, a
// chord-map button and a recording setup panel. The Joystick view is a plain pane; the
// chord-map editor is whatever the test hands to ucmView (none by default).
//
// Thread roles: [ui], as the root's.
#include "editor/BaseGuitarView.h"

#include <string>
#include <vector>

namespace kvtest {

// A setup panel that records what the root tells it ("engine bound", "sharps 1").
class RecordingSetupPanel : public Zorvanta::BaseSetupPanel {
public:
    void SetResetHandler(Zorvanta::Delegate* handler) override;
    void SetQel_Sampler(IQel* engine, ISampler* sampler) override;
    void SetDisplayMode(bool sharps) override;
    // The reset command, as the panel's button gives it.
    void Reset();

    std::vector<std::string> calls;
};

class TestGuitarView : public Zorvanta::BaseGuitarView {
public:
    static constexpr int kModes = 6;
    static constexpr Zorvanta::Rect kKeyboardArea {0, 508, 800, 80};
    static constexpr Zorvanta::Rect kNeckArea {50, 400, 700, 94};

    int getWidth() const override { return 800; }
    int getHeight() const override { return 588; }
    bool connectToPlugin(IZorvantaHost* host) override;
    Zorvanta::Pane* CreateZuruvoveView() override;
    Zorvanta::UcmEditorView* CreateUcmView() override;
    void OnCreate() override;
    void OnDestroy() override;
    void onMidiGuitarCommand(Zorvanta::Pane*) override { ++midiGuitarCommands; }

    Zorvanta::UcmEditorView* ucmView = nullptr; // handed out once
    RecordingSetupPanel* setup = nullptr;
    Zorvanta::ToggleButton* hold = nullptr;
    Zorvanta::ToggleButton* autoFret = nullptr;
    int joystickViews = 0;
    int midiGuitarCommands = 0;
};

} // namespace kvtest
