#pragma once
// Fixtures of the editor's small panels, shared by their tests and the gallery: the
// humanise knobs on the engine double, and a velocity-effect chooser laid out in a row as
// a page would lay it out.
#include "editor/FakeQel.h"
#include "editor/HumanizerPanel.h"
#include "editor/ModePanel.h"
#include "editor/VeloFxView.h"
#include "ui/NumEditor.h"

namespace kvtest {

// Switches and choices 0..1, values 0..100 at 20, the bars -50..50 at 0, the strength
// 0..100 at 50; two stored presets, "Clean" current.
inline void DefineHumaniseKnobs(FakeQel& engine)
{
    using namespace Zorvanta::humanizer;
    for (long k = kFirstKnob; k <= kLastKnob; ++k)
        engine.DefineKnob(k, 0, 100, 20);
    engine.DefineKnob(kMasterKnob, 0, 1, 0);
    engine.DefineKnob(kStrengthKnob, 0, 100, 50);
    engine.DefineKnob(kPresetKnob, 0, 100, 0);
    for (const Element& e : elements) {
        engine.DefineKnob(e.onOff, 0, 1, 0);
        engine.DefineKnob(e.bar, -50, 50, 0);
    }
    engine.DefineKnob(1268, 0, 1, 0);
    engine.DefineKnob(1297, 0, 1, 0);
    engine.mPresets[kPresetKind].names = {"Clean", "Warm"};
    engine.mPresets[kPresetKind].current = "Clean";
}

// The chooser's combo on top, then the velocity box, the time slider and the steps box.
class RowVeloFxView : public Zorvanta::VeloFxView {
public:
    static constexpr Zorvanta::Size kSize {220, 50};

    void Create(Zorvanta::Pane* parent, const Zorvanta::Rect& r) override
    {
        VeloFxView::Create(parent, r);
        EffectCombo()->Create(this, Zorvanta::Rect(0, 0, 150, 22));
        velocity->Create(this, Zorvanta::Rect(0, 28, 48, 20));
        TimeControl()->Create(this, Zorvanta::Rect(54, 28, 100, 20));
        steps->Create(this, Zorvanta::Rect(160, 28, 40, 20));
    }

    Zorvanta::NumberEditor* velocity = nullptr;
    Zorvanta::NumberEditor* steps = nullptr;

protected:
    void SetupUIElements() override
    {
        velocity = ModePanel::CreateNumberBox();
        steps = ModePanel::CreateNumberBox();
        SetControls(ModePanel::CreateComboBox(), velocity, new Zorvanta::HSlider3, steps);
    }
};

} // namespace kvtest
