// Initialisation of a performance engine and its reactions to knob and preset changes.
// The reactions run inside the knob set's notifications, on the thread that changes the
// knob, under the engine lock (GuitarEngine.h); what would leave as MIDI is marked for the
// next timer step instead, so that a knob changed by the editor never sends from its thread.
#include "guitar/QBEngine.h"

#include "chords/Kord.h"
#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"

#include <algorithm>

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
    // A new engine's sampler channels are at rest already: the neutral controller values
    // are not sent (seven engines would otherwise flood the control thread's output ring).
    mQuiet = true;
    updateAllFx();
    willChangePreset();
    mQuiet = false;
}

namespace {

// Effect fx and field (0 on, 1..3 parameters) of an effect knob; false for other knobs.
bool EffectField(long id, int& fx, int& field)
{
    const long offset = id - gk::FxKnob(0, 0);
    if (offset < 0 || offset >= kEffects * 4L)
        return false;
    fx = static_cast<int>(offset / 4);
    field = static_cast<int>(offset % 4);
    return true;
}

// Slot and field (SlotField) of a controller-slot knob; false for other knobs.
bool SlotField(long id, int& slot, int& field)
{
    const long offset = id - gk::kSlotFirst;
    if (offset < 0 || offset >= kCtrlSlots * static_cast<long>(gk::kSlotKnobs))
        return false;
    slot = static_cast<int>(offset / gk::kSlotKnobs);
    field = static_cast<int>(offset % gk::kSlotKnobs);
    return true;
}

bool IsSoloOrMidiGuitar(int mode)
{
    return mode == kModeSolo || mode == kModeMidiGuitar;
}

} // namespace

void CQBEngine::clearShownChordType()
{
    SetKnobIfChanged(gk::kShownType, -1);
    if (gKnobs)
        gKnobs->p(gk::kShownUpdate, 0, true, false);
}

void CQBEngine::OnKnobChanging(long id)
{
    int slot = 0, field = 0;
    if (SlotField(id, slot, field)) {
        const long fx = Knob(gk::SlotKnob(slot, gk::kSlotEffect));
        const bool source = fx >= 0 && fx < kEffects && mFx[fx].source == slot + 1;
        if (!isSlotOn(slot) || !source)
            return;
        const bool hold = KnobOn(gk::SlotKnob(slot, gk::kSlotHold));
        if (field == gk::kSlotEffect || field == gk::kSlotOn
            || (field == gk::kSlotKeyPlays && KnobOn(gk::SlotKnob(slot, gk::kSlotKeyPlays)))) {
            resetCtrlFx(slot);
            if (field == gk::kSlotOn && hold)
                readSustPedal(0, slotPedalBit(slot));
        } else if (field == gk::kSlotHold) {
            readSustPedal(hold ? 0 : 1, slotPedalBit(slot));
        }
        return;
    }
    switch (id) {
    case gk::kPlayMode:
        for (int s = 0; s < kCtrlSlots; ++s)
            if (!(mChangeMode && isChangeModeFx(s)))
                resetCtrlFx(s);
        break;
    case 725:
        if (Knob(725) > 0)
            readEffect(4, 0);
        break;
    case gk::kPatternMode:
        if (Knob(gk::kPatternMode) == 0) {
            Reset();
            clearShownChordType();
        }
        break;
    default:
        break;
    }
}

void CQBEngine::OnKnobChanged(long id)
{
    int fx = 0, slot = 0, field = 0;
    if (EffectField(id, fx, field)) {
        if (field == 0) {
            if (KnobOn(id))
                doFX(fx, 38, static_cast<int>(Knob(gk::FxKnob(fx, 1))), static_cast<int>(Knob(gk::FxKnob(fx, 2))),
                    static_cast<int>(Knob(gk::FxKnob(fx, 3))));
            else
                updateFx(fx);
        } else if (mFx[fx].source == 38) {
            mFx[fx].par[field - 1] = static_cast<int32_t>(Knob(id));
        }
        return;
    }
    if (SlotField(id, slot, field)) {
        const long e = Knob(gk::SlotKnob(slot, gk::kSlotEffect));
        const bool effect = e >= 0 && e < kEffects;
        if (field >= gk::kSlotP && effect && isSlotOn(slot)
            && (mFx[e].source == 0 || mFx[e].source == slot + 1)) {
            mFx[e].par[field - gk::kSlotP] = static_cast<int32_t>(Knob(id));
            mFx[e].fromModulation = slot == 36;
        }
        if (field == gk::kSlotEffect && effect && mMainEngine) {
            // The slot's parameters show what the new effect plays with now.
            for (int i = 0; i < 3; ++i) {
                const long value = mFx[e].fromModulation && mFx[e].source == 37
                    ? gKnobs->GetDefKnobValue(gk::FxKnob(static_cast<int>(e), i + 1))
                    : mFx[e].par[i];
                SetKnobIfChanged(gk::SlotKnob(slot, gk::kSlotP + i), value);
            }
        }
        if (field == gk::kSlotEffect || field == gk::kSlotOn)
            markFxPreparedStale();
        return;
    }
    switch (id) {
    case 12:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
        // The melody channels' set-up leaves from the audio thread at the next timer step,
        // from the main engine only (the string engines would repeat it on the same channel).
        if (mMainEngine)
            mMelodySetupPending |= id == 12 ? kMelodyAll
                : id <= 19                  ? kMelodyBankProg
                : id == 20                  ? kMelodyVol
                : id == 21                  ? kMelodyPan
                : id == 22                  ? kMelodyChorus
                                            : kMelodyReverb;
        break;
    case 83:
        Reset();
        break;
    case 91:
        // The host's clock and tempo map are read on the audio thread, at the next timer step.
        if (isChartOn())
            mChartPushPending = true;
        break;
    case gk::kPosition: {
        int v = static_cast<int>(Knob(gk::kPosition));
        correctPos(v);
        SetKnobIfChanged(gk::kPosition, v);
        gPosition = v;
        break;
    }
    case 246:
    case 248: {
        const int mode = PlayMode();
        releaseShiftedKeySwitches();
        const long pattern = Knob(gk::kPatternMode);
        if (KnobOn(248) && (pattern == 2 || pattern == 3 || KnobOn(gk::kJoystickMode) || !IsSoloOrMidiGuitar(mode)))
            SetKnobIfChanged(248, 0);
        break;
    }
    case 249: {
        Kord chord;
        GetStdChord(chord);
        if (mMainEngine && gHost && chord.root() >= 0)
            gHost->SetChordSafe(chord);
        else
            mChordChanged = true;
        break;
    }
    case 281:
        mSustainerRatePending = true;
        break;
    case gk::kChordRecognition:
        if (KnobOn(gk::kChordRecognition))
            for (int i = gCC.gChordLen - 1; i >= 0; --i)
                chordKeyUp(i);
        mRecognitionCount = 0;
        break;
    case gk::kJoystickMode:
        if (KnobOn(gk::kJoystickMode))
            SetKnobIfChanged(248, 0);
        break;
    case gk::kPlayMode: {
        const int mode = PlayMode();
        if (!mSwitchingMode)
            Reset();
        if (mode != kModeVantorix && mode != kModeVantorixSolo)
            clearShownChordType();
        if (!IsSoloOrMidiGuitar(mode))
            SetKnobIfChanged(248, 0);
        if (mChangeMode && mode == mToggleReturnMode)
            for (int s = 0; s < kCtrlSlots; ++s)
                if (isChangeModeFx(s))
                    resetCtrlFx(s);
        break;
    }
    case 725:
        if (Knob(725) > 0 && mSustainValue >= 64)
            readEffect(4, 127);
        break;
    case gk::kPatternMode: {
        const long pattern = Knob(gk::kPatternMode);
        if (pattern == 0) {
            Reset();
            clearShownChordType();
        } else if (pattern == 2 || pattern == 3) {
            SetKnobIfChanged(248, 0);
        }
        break;
    }
    case 1838:
        mBridgeMuteSent.value = -1;
        mLastPick[1] = -99;
        break;
    default:
        break;
    }
}

// --- Preset changes and the reset ---------------------------------------------------------------

void CQBEngine::willChangePreset()
{
    chordUnHold();
    gCC.setBassNote(-1, 0);
    readPressure(0);
    readBender(0, 0);
    std::fill(std::begin(mStringBends), std::end(mStringBends), 0);
    mExtraBend = 0;
    readModul(0, 0, true);
    readVolumePedal(MXMidiPkt(0xB0, 7, 127));
    readSustPedal(0, kAllPedalBits);
    mAutoSustain = 0; // the timer presses the automatic sustain again when it is due
    const int16_t cc13 = mCC13Value;
    mCC13Value = 0;
    adjustOptVoicesSust2();
    mCC13Value = cc13;
    mWheelGliss = 0;
    endFretNoise();
    mPedalCounter = 0;
    ++mStrokeCount;
}

void CQBEngine::doChangePreset()
{
    mLastStrumTime = -1;
    mLastStrumKey = -1;
    readPressure(mPressure);
    readBender(mLastBender, 0);
    readModul(mModulation, 0, true);
    readVolumePedal(MXMidiPkt(0xB0, 7, 127));
    readSustPedal(0, kAllPedalBits);
    readSustPedal(mSustainValue >= 64 ? 127 : 0, 16);
    adjustOptVoicesSust2();
    mStrokeWin = StrokeWindowT {};
    mLastStringSpacing = -1;
    mLastSoloSpacing = -1;
    mPickMemory = 999;
    mWahSent = WahSentT {};
    for (long counter : {310L, 312L, 313L})
        SetKnobIfChanged(counter, 0);
    updateAllFx();
    sendAddOffset(true);
    sendWahWah(true);
    updateAllFx();
    gCC.doChangePreset();
    resetVudoDed();
    sendSynthSetup1();
    markFxPreparedStale();
}

void CQBEngine::doReset()
{
    gResetRequests = 0;
    willChangePreset();
    allKeysUp(true);
    mRecognitionCount = 0;
    if (gPlaybackListener)
        gPlaybackListener->AllDisplayNotesOff();
    doChangePreset();
}

void CQBEngine::serveKnobOutput()
{
    if (mPresetChangePending) {
        mPresetChangePending = false;
        willChangePreset();
        doChangePreset();
    }
    if (mChartPushPending) {
        mChartPushPending = false;
        getChartPushTicks(currentTick(), true);
    }
    if (!mSustainerRatePending || !gHost)
        return;
    mSustainerRatePending = false;
    const unsigned long stamp = gHost->GetHMidiOut();
    for (int ch : {0, 1, 5, 6})
        out(controllerPacket(ch, 86, static_cast<int>(Knob(281))), stamp);
}

void CQBEngine::OnPresetChanged(long)
{
    markFxPreparedStale();
    // The controllers are put at rest and applied again, and every effect evaluated
    // again, by the next timer step: on the audio thread, with the preset's knobs whole.
    mPresetChangePending = true;
    transportPresetChanged();
}
