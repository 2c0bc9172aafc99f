// Initialisation of a performance engine and its reactions to knob and preset changes.
// The reactions run inside the knob set's notifications, on the thread that changes the
// knob, under the engine lock (GuitarEngine.h). Built so far: the start state Init gives
// and the staleness of the effect cache; the other reactions come with the effects.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/KnobIds.h"

using namespace guitar::config;

namespace {

// Every record free and the list empty, in place (the key array is large).
template<class List> void ResetList(List& list)
{
    list.head = -1;
    list.tail = -1;
    for (auto& r : list.rec)
        r = {};
}

} // namespace

void CQBEngine::Init(CGuitarKnobs* knobs, IQBEngineHost* host)
{
    gKnobs = knobs;
    gHost = host;
    ResetList(gPlVoices);
    ResetList(gPlEchoVoices);
    ResetList(gKeys);
    ResetList(gKeyGliss);
    ResetList(gTremolo);
    clearLastStrings();
    resetInput();
    resetOutput();
    resetNotes();
    gResetRequests = 0;
    mStrokeKey = -1;
    mLastKey = -1;
    mLastSoloSpacing = -1;
    for (int fx = 0; fx < kEffects; ++fx) {
        mFx[fx] = FxT {};
        for (int i = 0; i < 3; ++i)
            mFx[fx].par[i] = static_cast<int32_t>(Knob(gk::FxKnob(fx, i + 1)));
    }
    for (CtrlSlotT& slot : mSlots)
        slot = CtrlSlotT {};
    // The engine's published counters.
    for (long counter : {310L, 312L, 313L})
        SetKnobIfChanged(counter, 0);
    gCC.setKnobs(knobs);
    gSoloCC.setKnobs(knobs);
    gSavedCC.setKnobs(knobs);
    gCC.Init(true);
    markFxPreparedStale();
    gChartOn = true;
    // The chord source as it stands: only a later change of it resets the chord hand.
    mChartMode = Knob(99) == 0;
    mInitialized = true;
}

void CQBEngine::OnKnobChanging(long)
{
    // Not built yet: no knob needs preparing before it changes.
}

void CQBEngine::OnKnobChanged(long id)
{
    // A slot's effect or on switch changes which effects have a switched-on slot.
    const long offset = id - gk::kSlotFirst;
    if (offset >= 0 && offset < kCtrlSlots * gk::kSlotKnobs) {
        const long field = offset % gk::kSlotKnobs;
        if (field == gk::kSlotEffect || field == gk::kSlotOn)
            markFxPreparedStale();
    }
}

void CQBEngine::OnPresetChanged(long)
{
    markFxPreparedStale();
}
