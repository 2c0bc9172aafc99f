#include "plugin/ExportEngine.h"

#include "chords/UserChordMapsMan.h"
#include "guitar/GuitarEngine.h"
#include "guitar/GuitarKnobs.h"
#include "plugin/QelEffect.h"

namespace plugin {

namespace {

// The effect the private engine plays under: it owns the knob snapshot and answers the
// engine's few questions neutrally.
class ExportEffect final : public MXEffect {
public:
    explicit ExportEffect(const MXKnobs& live)
        : mCopy(nullptr, this)
    {
        const MXKnobsType& table = *live.GetKnobsType();
        for (long pos = 0; pos < table.GetCount(); ++pos) {
            const MXKnobType& type = table.GetType(pos);
            // Table position and knob index are different numbers, so values are matched by
            // mIndex. Text knobs, and knobs the copy lacks, are passed over.
            if (!type.IsText() && mCopy.GetKnobType(type.mIndex))
                mCopy.p_dontnotify(type.mIndex, live.p(type.mIndex), false);
        }
        mKnobs = &mCopy;
    }
    void OnKnobChanged(long) override { }
    void OnKnobChanging(long) override { }
    void OnPresetChanged(long) override { }
    void DeInit() override { }
    void SendII(const unsigned long&) const override { }
    void SendII(const unsigned long&, long) override { }
    bool isBuffered() const override { return false; }
    void midiOutShortMsg(const MXMidiPkt&) override { }
    long GetRealTime() const override { return 0; }
    long GetTPQ() const override { return plugin::config::kContextTPQ; }
    void SetCurrTick(long) override { }
    bool StopStart() const override { return false; }
    bool PutToRTBuf(const MXMidiPkt&, int) override { return false; }
    void OnEngineNotify(int, int) override { }

private:
    CGuitarKnobs mCopy;
};

class GuitarExportEngine final : public IExportEngine {
public:
    GuitarExportEngine(Zorvanta::ExportContext& context, QelEffect& effect)
        : mEffect(*effect.GetKnobs())
        , mEngine(std::make_unique<GuitarEngine>())
    {
        context.Init(&mEffect, mEngine.get());
        mEngine->Init(&context, &mEffect);
        mEngine->SetEventListener(&context);
        // The cast gives null for no map or another kind of map, and the engine then keeps the
        // chords it started with.
        if (const auto* map = dynamic_cast<const UserChordMap*>(effect.GetUserChordMapsMan().getCurrentMap()))
            mEngine->SetUserChordMap(*map);
    }
    void OnInput(const MXMidiPkt& pkt) override { mEngine->OnInput(pkt, false); }
    void OnTimer() override { mEngine->OnTimer(); }
    void FullStop() override { mEngine->FullStop(); }
    int SoundingPitch(int key) const override { return mEngine->SoundingPitch(key); }

private:
    // Declared before the engine, so it is built first and destroyed last: the engine is given its
    // address in Init.
    ExportEffect mEffect;
    // Over a megabyte: on the heap.
    std::unique_ptr<GuitarEngine> mEngine;
};

} // namespace

std::unique_ptr<IExportEngine> MakeGuitarExportEngine(Zorvanta::ExportContext& context, QelEffect& effect)
{
    // A null knob set fails this cast too, which matters because the constructor dereferences
    // GetKnobs() unchecked.
    if (!dynamic_cast<CGuitarKnobs*>(effect.GetKnobs()))
        return nullptr;
    return std::make_unique<GuitarExportEngine>(context, effect);
}

} // namespace plugin
