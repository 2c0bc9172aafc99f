#pragma once
// The guitar engine as the front object holds it: an effect object that owns the guitar
// knob set and forwards every knob change to the engine, the soft-synth context double,
// and one GuitarEngine initialised over both.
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

// The knobs the adapter reads, until the engine's own table is used here.
inline std::vector<MXKnobType> AdapterKnobTable()
{
    std::vector<MXKnobType> table;
    auto add = [&table](long index, long min, long max, long def) {
        MXKnobType t {};
        t.mType = MXKNOB_NUMBER;
        t.mID = 0x4B000000u + static_cast<uint32_t>(index);
        t.mIndex = index;
        t.mMin = min;
        t.mMax = max;
        t.mDef = def;
        t.mFlags = MXKNOB_F_USER;
        table.push_back(t);
    };
    add(gk::kWahController, 0, 127, 11);
    add(gk::kElectricModel, 0, 2, 0);
    add(gk::kStoredPlayMode, 0, 10, 0);
    add(gk::kJoystickMode, 0, 3, 0);
    add(gk::kPlayMode, 0, 10, 0);
    for (int s = 0; s < guitar::config::kCtrlSlots; ++s)
        for (int f = 0; f < gk::kSlotKnobs; ++f)
            add(gk::SlotKnob(s, f), f == gk::kSlotState ? -1 : -9999, 9999, f == gk::kSlotState ? -1 : 0);
    return table;
}

class EffectDouble : public MXEffect {
public:
    explicit EffectDouble(MXKnobsType* table)
        : knobs(table, nullptr, this)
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
    void OnPresetChanged(long) override { }
    void DeInit() override { }
    void SendII(const unsigned long&) const override { }
    void SendII(const unsigned long&, long) override { }
    bool isBuffered() const override { return false; }
    void midiOutShortMsg(const MXMidiPkt&) override { }
    long GetRealTime() const override { return 0; }
    long GetTPQ() const override { return 500; }
    void SetCurrTick(long) override { }
    bool StopStart() const override { return false; }
    bool PutToRTBuf(const MXMidiPkt&, int) override { return false; }
    void OnEngineNotify(int what, int value) override { notifications.emplace_back(what, value); }

    CGuitarKnobs knobs;
    GuitarEngine* engine = nullptr;
    std::function<void(long)> insideChange;
    std::vector<std::pair<int, int>> notifications;
};

struct GuitarRig {
    GuitarRig()
        : types(AdapterKnobTable())
        , table(types.data(), static_cast<long>(types.size()))
        , effect(&table)
    {
        context.Init(&effect, &engine);
        effect.engine = &engine;
        engine.Init(&context, &effect);
    }

    void SetKnob(long index, long value) { effect.knobs.p(index, value, true, true); }
    long Knob(long index) const { return effect.knobs.p(index); }

    std::vector<MXKnobType> types;
    MXKnobsType table;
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
