#pragma once
// The guitar engine as the front object holds it: the presets master, an effect object that
// owns the guitar knob set and forwards every knob change to the engine, the soft-synth
// context double, and one GuitarEngine initialised over both.
#include "MXEffectStub.h"
#include "SoftSynthContextDouble.h"

#include "base/MXKnobs.h"
#include "base/RealTime.h"
#include "guitar/GuitarEngine.h"
#include "guitar/GuitarKnobs.h"
#include "guitar/KnobIds.h"

#include <functional>
#include <utility>
#include <vector>

namespace kvtest {

class EffectDouble : public MXEffectStub {
public:
    explicit EffectDouble(MXPresetsMaster* presets = nullptr)
        : knobs(presets, this)
    {
        mKnobs = &knobs;
    }

    void OnKnobChanged(long index) override
    {
        // Runs while the engine lock is still held by the knob change.
        if (insideChange)
            insideChange(index);
        if (engine)
            engine->OnKnobChanged(index);
    }
    void OnKnobChanging(long index) override
    {
        if (engine)
            engine->OnKnobChanging(index);
    }
    // Like the front object's effect: what 0 switches the play mode.
    void OnEngineNotify(int what, int value) override
    {
        notifications.emplace_back(what, value);
        if (what == 0)
            knobs.p(gk::kPlayMode, value, true, true);
    }

    CGuitarKnobs knobs;
    GuitarEngine* engine = nullptr;
    std::function<void(long)> insideChange;
    std::vector<std::pair<int, int>> notifications;
};

struct GuitarRig {
    GuitarRig()
        : presets(nullptr)
        , effect(&presets)
    {
        context.Init(&effect, &engine);
        effect.engine = &engine;
        engine.Init(&context, &effect);
    }

    void SetKnob(long index, long value) { effect.knobs.p(index, value, true, true); }
    long Knob(long index) const { return effect.knobs.p(index); }

    CGuitarPresetsMaster presets;
    SoftSynthContextDouble context;
    EffectDouble effect;
    GuitarEngine engine;
};

} // namespace kvtest

namespace kvtest {

// Hears chords from the engine's chord events, remembering each and the thread it ran on.
struct ChordRecorder {
    void Heard(const Kord& chord)
    {
        chords.push_back(chord);
        onAudioThread.push_back(Zorvanta::IsAudioThread());
    }
    ChordListener Listener() { return Zorvanta::MemberDelegate(this, &ChordRecorder::Heard); }

    std::vector<Kord> chords;
    std::vector<bool> onAudioThread;
};

} // namespace kvtest
