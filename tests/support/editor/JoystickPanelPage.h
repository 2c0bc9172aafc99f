#pragma once
// A Joystick panel over the fakes of the Joystick mode, for the gallery and the panel's
// pictures: a tab of seven chords, two attached guitars (the second in use, its yellow
// button held, tilted to 80), and one of the pages, the settings or the MIDI port alert
// shown.
//
// Thread roles: [ui].
#include "GuitarSynthDouble.h"
#include "editor/FakeHost.h"
#include "editor/FakeJoystickMode.h"
#include "editor/FakeKnobs.h"
#include "editor/FakeQel.h"
#include "editor/ZuruvoveView.h"

#include <memory>

namespace kvtest {

class JoystickPanelPage : public Zorvanta::Pane {
public:
    static constexpr int kWidth = 900;
    static constexpr int kHeight = 420;
    enum Show { kColorTabs, kSmartStrums, kSmartStrings, kSettings, kAcousticSettings, kPortAlert };

    explicit JoystickPanelPage(Show show);
    ~JoystickPanelPage() override;
    void Create(Zorvanta::Pane* parent, const Zorvanta::Rect& r) override;
    void Destroy() override;
    using Pane::DeferTask;

    FakeQel qel;
    FakeJoystickMode mode;
    FakeKnobs knobs;
    GuitarSynthDouble synth;
    FakeChordMapsLib tabs;
    FakeHost host;
    FakeMidiPortProbe probe {Zorvanta::platform::MidiPortState::SequencerMissing};
    Zorvanta::Ref<FakeGameController> guitars[2];
    std::unique_ptr<Zorvanta::ZuruvoveView> view;

private:
    void Play();
    Show mShow;
};

} // namespace kvtest
