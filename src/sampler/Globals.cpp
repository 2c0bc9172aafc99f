/*
 * Turns the sampler and global parameter rows into the values the engine works with: sample
 * lengths, linear gains, LFO rates, channel flags and effect settings. A setter first stores the
 * value or switch in its table and then hands it to the function that applies one row, because
 * many rows are computed from others read back out of the table; the versions without arguments
 * apply a whole table. Results go to relaxed atomics, to the filters and wah of bus 0, or to one
 * shared effects record published to every bus. Conversions use the current sample rate, so the
 * rate has to be set before rows are applied.
 */
#include "sampler/Globals.h"

#include "bankdb/SamplerStorage.h"
#include "base/Module.h"
#include "base/RealTime.h"

#include <algorithm>
#include <cmath>

namespace Zorvanta {

namespace {

// Relaxed order suffices where each atomic is used on its own. It promises nothing between two of
// them: a reader may see a new bendScale together with an older pitchBendRange.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Class gain set by each of the mixing rows 15 ("MxMuted") to 26 ("MxPckBdy").
constexpr int kMixRowClass[12]
    = {kClassMuted, kClassSlideStrum, kClassKeyFx, kClassFxBridge, kClassFxHarmonic, kClassFxSmack,
        kClassFxSlap, kClassFxPunch, kClassFxFeedback, kClassFretNoise, kClassRelNoise, kClassPickBody};

// Percent to the 0..128 scale of the ramps.
constexpr int ToRamp(int percent)
{
    // Integer arithmetic that drops the fraction: 100 gives 128, 50 gives 64, 33 gives 42.
    return percent * 128 / 100;
}

} // namespace

// Fills the tables but applies none of them: until the Par2 and Stat2 functions run, the work
// values, the mixer and the bus filters do not reflect the rows.
_Globals::_Globals(int outputFormat, int kind)
    : mixer(outputFormat, kMixerBlockFrames)
    , smplPars(&parChanged)
    , mKind(kind)
{
    for (auto& g : mClassGains)
        g.store(1.0, kRelaxed);
    // The record starts from what the mixer already holds. PublishEffects always sends the whole
    // record, so fields no row has touched yet must be valid too.
    mEffects = mixer.GetEffectSettings(0);
    globPars.SetKind(kind);
    globPars.init(1);
    globModes.SetKind(kind);
    globModes.init(1);
    smplPars.SetKind(kind);
    smplPars.init(1);
}

// --- Conversions --------------------------------------------------------------------

double _Globals::Gain(int tenthsOfDecibel) noexcept
{
    // Decibels are ten times the table's unit, hence 200 instead of the usual 20: 0 gives 1.0, 60
    // (6 dB) about 1.995, -200 gives 0.1.
    return std::pow(10.0, tenthsOfDecibel / 200.0);
}

// Rounds down to a multiple of four samples: 10 ms at 44100 Hz is 441 samples and becomes 440.
// Very short times can therefore become 0.
int _Globals::Samples(int milliseconds) const noexcept
{
    const double s = static_cast<double>(milliseconds) * SampleRate() / 1000.0;
    return static_cast<int>(s) & ~3;
}

// Gives a rate in hertz from the tempo row and a note value, which is clamped because it indexes a
// table of durations. A table entry of 4 at tempo 120 would give 120 * 4 / 240 = 2 Hz.
double _Globals::Synced(int noteValue) const noexcept
{
    const int n = std::clamp(noteValue, 0, 11);
    return smplPars.GetPar(kRowTempo) * static_cast<double>(SamplerPars::sTMod2NDur[n]) / 240.0;
}

// Scales by the sample offset row in whole milliseconds: 25 ms at 50 percent gives 12. The
// multiplication comes first, since dividing the percentage by 100 first would lose everything
// below 100.
int _Globals::EffectiveOffset(int offsetMs) const noexcept
{
    return offsetMs * mWork.sampleOffsetPercent.load(kRelaxed) / 100;
}

// --- Setting ------------------------------------------------------------------------

void _Globals::SetSmplPar(int row, int value)
{
    if (!smplPars.IsRow(row))
        return;
    smplPars.SetPar(row, value);
    // The table may have limited the value, so what is applied and saved is what it holds now, not
    // the argument.
    const int stored = smplPars.GetPar(row);
    Par2Smpl(row, stored);
    // Only engine rows are kept in the preferences, and never from the audio thread, which must
    // not wait for a preferences write.
    if (SamplerPars::IsEngineRow(row) && !IsAudioThread())
        Module::WriteProfileInt(SamplerPars::sRegSection,
            SamplerPars::sRegNames[row - SamplerPars::kFirstEngineRow], stored, false);
}

void _Globals::SetSmplState(int row, int on)
{
    if (!smplPars.IsRow(row))
        return;
    // The state is stored first because the note value cases of Stat2Smpl ignore `on` and ask
    // IsSynced again.
    smplPars.SetState(row, on);
    Stat2Smpl(row, on);
}

// --- Applying everything ------------------------------------------------------------

void _Globals::Par2Smpl()
{
    // The table is already complete here, so rows that read a partner, such as the bend ranges and
    // the detune, end up right whatever the row order.
    for (int row = 0; row < SamplerPars::kCount; ++row)
        Par2Smpl(row, smplPars.GetPar(row));
}

void _Globals::Stat2Smpl()
{
    for (int row = 0; row < SamplerPars::kCount; ++row) {
        // Rows that cannot be switched are skipped, so a stored state of theirs has no effect.
        if (SamplerPars::sInfo[row].switchable)
            Stat2Smpl(row, smplPars.GetState(row) ? 1 : 0);
    }
}

void _Globals::Par2Glob()
{
    for (int row = 0; row < GlobalParameters::kCount; ++row)
        Par2Glob(row, globPars.GetPar(row));
}

void _Globals::Stat2Glob()
{
    for (int row = 0; row < GlobalParameters::kCount; ++row) {
        if (GlobalParameters::sInfo[row].switchable)
            Stat2Glob(row, globPars.GetState(row) ? 1 : 0);
    }
}

// --- One sampler value --------------------------------------------------------------

void _Globals::PublishEffects() noexcept
{
    // Every bus gets the same effect unit settings: with several output pairs a bus
    // left at its initial gain of 0 would be silent at the host.
    mixer.SetEffectSettings(Mixer::kAllBuses, mEffects);
}

// Length and gain both follow from the attack time. The global AttcVol is in tenths of a decibel
// per second of attack: 60 with 500 ms gives 30 tenths, 3 dB, a gain of about 1.41. Switched off
// or at 0, the pair becomes length 0 and gain 1, which changes nothing.
void _Globals::ApplyAttack(bool on, int value) noexcept
{
    if (on && value != 0) {
        mWork.attackLength.store(Samples(value), kRelaxed);
        const double attcVol = globPars.GetPar(kGlobAttcVol);
        mWork.attackGain.store(std::pow(10.0, attcVol * value / 1000.0 / 200.0), kRelaxed);
    } else {
        mWork.attackLength.store(0, kRelaxed);
        mWork.attackGain.store(1.0, kRelaxed);
    }
}

// The row is logarithmic, ten steps to a factor of ten: 20 means 100 ms, 25 means 316 ms (13932
// samples at 44100 Hz). Value 0 would come out as 1 ms, so it is tested separately and means no
// damping.
void _Globals::ApplyDamping(bool on, int value) noexcept
{
    const int ms = static_cast<int>(std::pow(10.0, value / 10.0));
    mWork.dampingLength.store(on && value != 0 ? Samples(ms) : 0, kRelaxed);
}

void _Globals::ApplyModulationRate() noexcept
{
    // Hertz either way: from tempo and note value when synced, otherwise from the frequency row,
    // which counts tenths of a hertz.
    const double rate = IsSynced(kRowModNoteDur) ? Synced(smplPars.GetPar(kRowModNoteDur))
                                                 : smplPars.GetPar(kRowModFreq) / 10.0;
    mWork.modulationRate.store(static_cast<float>(rate), kRelaxed);
}

void _Globals::ApplyTremoloRate() noexcept
{
    const double hertz = IsSynced(kRowTremNoteDur) ? Synced(smplPars.GetPar(kRowTremNoteDur))
                                                   : smplPars.GetPar(kRowTremFreq) / 10.0;
    // Changes only the local record; the caller must follow with PublishEffects or the mixer keeps
    // the old rate.
    mEffects.tremoloIncrement = Lfo::IncrementFor(hertz);
}

void _Globals::ApplyWahLfoRate() noexcept
{
    const double hertz
        = IsSynced(kRowWahMDur) ? Synced(smplPars.GetPar(kRowWahMDur)) : smplPars.GetPar(kRowWahMFrq) / 10.0;
    buses[0].wah.SetLfoRate(hertz);
}

// Applies one row. `v` must already be in smplPars, because several cases read the table again
// instead of using it. Cases that change mEffects publish it themselves.
void _Globals::Par2Smpl(int row, int v)
{
    WahWah& wah = buses[0].wah;
    switch (row) {
    case kRowVolume:
        mEffects.outputGain = static_cast<float>(Gain(v));
        PublishEffects();
        break;
    case kRowPtchFine:
        mWork.fineTune.store(v, kRelaxed);
        break;
    case kRowFineStr1:
    case kRowFineStr1 + 1:
    case kRowFineStr1 + 2:
    case kRowFineStr1 + 3:
    case kRowFineStr1 + 4:
    case kRowFineStr1 + 5:
        mWork.stringTune[row - kRowFineStr1].store(v, kRelaxed);
        break;
    case kRowModFreq:
        // While synced, the frequency is only kept in the table; ApplyModulationRate picks it up
        // when the sync is switched off.
        if (!IsSynced(kRowModNoteDur))
            mWork.modulationRate.store(static_cast<float>(v / 10.0), kRelaxed);
        break;
    case kRowTempo:
        // `v` is not used here: Synced reads the tempo from the table. Only rates that are synced
        // at the moment depend on it, so the others are left alone.
        if (IsSynced(kRowModNoteDur))
            ApplyModulationRate();
        if (IsSynced(kRowTremNoteDur)) {
            ApplyTremoloRate();
            PublishEffects();
        }
        if (IsSynced(kRowWahMDur))
            ApplyWahLfoRate();
        break;
    case kRowModNoteDur:
        if (IsSynced(kRowModNoteDur))
            mWork.modulationRate.store(static_cast<float>(Synced(v)), kRelaxed);
        break;
    case kRowMxMuted:
    case kRowMxSlStrm:
    case kRowMxKeyFx:
    case kRowMxFxBrdg:
    case kRowMxFxHmnx:
    case kRowMxFxSmck:
    case kRowMxFxSlap:
    case kRowMxFxPnch:
    case kRowMxFxFdbk:
    case kRowMxFrtNse:
    case kRowMxRelNse:
    case kRowMxPckBdy:
        // The twelve mixing rows are consecutive and kMixRowClass lists their classes in the same
        // order; a row inserted among them needs an entry at the same place.
        mClassGains[kMixRowClass[row - kRowMxMuted]].store(Gain(v), kRelaxed);
        break;
    case kRowSmplOff:
        mWork.sampleOffsetPercent.store(v, kRelaxed);
        break;
    case kRowAtckTime:
        // The time counts only while the row is switched on, so the state goes along; Stat2Smpl
        // makes the same call when the switch changes.
        ApplyAttack(smplPars.GetState(kRowAtckTime), v);
        break;
    case kRowRlseTime:
        mWork.releasePercent.store(v, kRelaxed);
        break;
    case kRowQuadDely:
        mWork.quadDelayPercent.store(v, kRelaxed);
        break;
    case kRowDampDcy:
        ApplyDamping(smplPars.GetState(kRowDampDcy), v);
        break;
    case kRowEqHigh:
        // Only bus 0 gets the equaliser gain. The setter recomputes and publishes the
        // coefficients, and the filter takes them at its next Flown.
        buses[0].highBand.SetGain(static_cast<float>(Gain(v)));
        break;
    case kRowEqLow:
        buses[0].lowBand.SetGain(static_cast<float>(Gain(v)));
        break;
    case kRowTremNoteDur:
        if (IsSynced(kRowTremNoteDur)) {
            mEffects.tremoloIncrement = Lfo::IncrementFor(Synced(v));
            PublishEffects();
        }
        break;
    case kRowTremDpth:
        mEffects.tremoloDepth = ToRamp(v);
        PublishEffects();
        break;
    case kRowTremFreq:
        if (!IsSynced(kRowTremNoteDur)) {
            mEffects.tremoloIncrement = Lfo::IncrementFor(v / 10.0);
            PublishEffects();
        }
        break;
    case kRowChLevel:
        mEffects.chorusLevel = ToRamp(v);
        PublishEffects();
        break;
    case kRowChDelay:
        // The row counts tenths of a millisecond: 50 is 5 ms, which at 44100 Hz gives 220 samples
        // after truncation.
        mEffects.chorusDelay = static_cast<int>(static_cast<double>(v) * SampleRate() / 10000.0);
        PublishEffects();
        break;
    case kRowChDepth1:
        mEffects.chorusDepth1 = ToRamp(v);
        PublishEffects();
        break;
    case kRowChFreq1:
        mEffects.chorusIncrement1 = Lfo::IncrementFor(v / 10.0);
        PublishEffects();
        break;
    case kRowChDepth2:
        // The second depth has a quarter of the range of the first: 100 percent gives 128 >> 2 =
        // 32.
        mEffects.chorusDepth2 = ToRamp(v) >> 2;
        PublishEffects();
        break;
    case kRowChFreq2:
        mEffects.chorusIncrement2 = Lfo::IncrementFor(v / 10.0);
        PublishEffects();
        break;
    case kRowWahMode:
        // The mask keeps the mode within 0..3 whatever the row holds; 5 would select 1.
        wah.SetMode(v & 3);
        break;
    case kRowWahQual:
        wah.SetQuality(static_cast<float>(v / 10.0));
        break;
    case kRowWahCCOf:
        wah.SetControllerLow(static_cast<unsigned>(v));
        break;
    case kRowWahCOfH:
        wah.SetControllerHigh(static_cast<unsigned>(v));
        break;
    case kRowWahMDur:
        if (IsSynced(kRowWahMDur))
            wah.SetLfoRate(Synced(v));
        break;
    case kRowWahMFrq:
        if (!IsSynced(kRowWahMDur))
            wah.SetLfoRate(v / 10.0);
        break;
    case kRowWahMTrg:
        wah.SetLfoStartPhase(WahWah::StartPhaseFor(v));
        break;
    case kRowWahMDpt:
        wah.SetLfoDepth(WahWah::LfoDepthFor(v));
        break;
    case kRowWahMCOf:
        wah.SetLfoCentre(WahWah::CodeToHertz(v));
        break;
    case kRowWahPDpt:
        // Depth and cutoff travel in one call, so each of the two rows takes its partner from the
        // table. The negative pair works the same way.
        wah.SetPositive(static_cast<float>(v), WahWah::CodeToHertz(smplPars.GetPar(kRowWahPCOf)));
        break;
    case kRowWahPCOf:
        wah.SetPositive(static_cast<float>(smplPars.GetPar(kRowWahPDpt)), WahWah::CodeToHertz(v));
        break;
    case kRowWahNDpt:
        wah.SetNegative(static_cast<float>(v), WahWah::CodeToHertz(smplPars.GetPar(kRowWahNCof)));
        break;
    case kRowWahNCof:
        wah.SetNegative(static_cast<float>(smplPars.GetPar(kRowWahNDpt)), WahWah::CodeToHertz(v));
        break;
    case kRowRsmplQ:
        // The factory is never called from the audio thread. A value set there, or before a
        // factory exists, stays in the table, from which LoadEngineSettings can pass it on later.
        if (mFactory && !IsAudioThread())
            mFactory->SetParameter(5, static_cast<unsigned>(v));
        break;
    case kRowPtBRange:
        // Ranges are held in steps of 1/128 of the row's unit with the detune added: range 2 and
        // detune 10 give 266. The scale below uses the sum of both bend ranges without the detune,
        // so both range rows must renew it.
        mWork.pitchBendRange.store(v * 128 + smplPars.GetPar(kRowPtDetune), kRelaxed);
        mWork.bendScale.store(static_cast<float>((v + smplPars.GetPar(kRowSpBRange)) * 409600.0), kRelaxed);
        break;
    case kRowSpBRange:
        mWork.stringBendRange.store(v * 128 + smplPars.GetPar(kRowPtDetune), kRelaxed);
        mWork.bendScale.store(static_cast<float>((v + smplPars.GetPar(kRowPtBRange)) * 409600.0), kRelaxed);
        break;
    case kRowPtDetune:
        // The detune is part of both sums, so both are rebuilt; bendScale does not contain it and
        // stays.
        mWork.pitchBendRange.store(v + smplPars.GetPar(kRowPtBRange) * 128, kRelaxed);
        mWork.stringBendRange.store(v + smplPars.GetPar(kRowSpBRange) * 128, kRelaxed);
        break;
    case kRowMemEcon:
        if (mFactory && !IsAudioThread())
            mFactory->SetParameter(6, static_cast<unsigned>(v));
        break;
    case kRowFrcBnce:
        // Other bits share this word, such as the one SetProcessLevel keeps, so the flag is
        // changed with an atomic or/and that cannot lose a concurrent change to them.
        if (v != 0)
            mEngineFlags.fetch_or(kFlagForceBounce, kRelaxed);
        else
            mEngineFlags.fetch_and(~kFlagForceBounce, kRelaxed);
        break;
    default:
        if (SamplerPars::IsEngineRow(row))
            ApplyEngineSetting(row, v);
        // Rows 1, 9, 13, 14, 59, 61-63 and 65 are read where they are used.
        break;
    }
}

// Applies one row's switch. Flags and fields that mean "off" get the inverse of the state, and the
// timed rows are recomputed from their stored values.
void _Globals::Stat2Smpl(int row, int on)
{
    const bool isOn = on != 0;
    switch (row) {
    case kRowModNoteDur:
        ApplyModulationRate();
        break;
    case kRowMxFrtNse:
        SetChannelRange(60, 63, 1, kChannelNoiseOff, !isOn);
        break;
    case kRowMxRelNse:
        SetChannelRange(56, 59, 1, kChannelNoiseOff, !isOn);
        break;
    case kRowMxPckBdy:
        // Odd channels 1 to 37, the same set that ChannelClasses puts into the pick body class;
        // the two must stay in step, as must the two noise ranges above.
        SetChannelRange(1, 37, 2, kChannelPickBodyOff, !isOn);
        break;
    case kRowAtckTime:
        ApplyAttack(isOn, smplPars.GetPar(kRowAtckTime));
        break;
    case kRowDampDcy:
        ApplyDamping(isOn, smplPars.GetPar(kRowDampDcy));
        break;
    case kRowTremNoteDur:
        ApplyTremoloRate();
        PublishEffects();
        break;
    case kRowTremDpth:
        mEffects.tremoloOff = !isOn;
        PublishEffects();
        break;
    case kRowChLevel:
        mEffects.chorusOff = !isOn;
        PublishEffects();
        break;
    case kRowWahMode:
        buses[0].wah.SetOn(isOn);
        break;
    case kRowWahCOfH:
        buses[0].wah.SetRangeMode(isOn);
        break;
    case kRowWahMDur:
        ApplyWahLfoRate();
        break;
    default:
        break;
    }
}

// --- Engine settings ----------------------------------------------------------------

void _Globals::ApplyEngineSetting(int row, int value)
{
    // Handled before the checks below because this row goes to the wah instead of the factory, so
    // it works without a factory and on any thread.
    if (row == kRowWahAttn) {
        buses[0].wah.SetOutputGain(static_cast<float>(Gain(value)));
        return;
    }
    // The table runs parallel to the engine rows; a negative entry marks a row that has no factory
    // parameter.
    const int parameter = SamplerPars::sStgParams[row - SamplerPars::kFirstEngineRow];
    if (parameter < 0 || !mFactory || IsAudioThread())
        return;
    // A negative value would turn into a huge unsigned number, so it is raised to 0 first.
    unsigned v = static_cast<unsigned>(std::max(value, 0));
    // The row allows up to 8 readers, the cache runs at most 4: hand on what it runs.
    if (row == kRowDsRdrs)
        v = std::min(v, static_cast<unsigned>(config::kStorageMaxDiskReaders));
    mFactory->SetParameter(parameter, v);
}

// Reads each engine row from the preferences, with the row's default where none is stored, and
// applies what the table kept. It does not go through SetSmplPar, so loading writes nothing back.
void _Globals::LoadEngineSettings()
{
    for (int i = 0; i < SamplerPars::kEngineRows; ++i) {
        const int row = SamplerPars::kFirstEngineRow + i;
        const int v = Module::GetProfileInt(
            SamplerPars::sRegSection, SamplerPars::sRegNames[i], smplPars.GetDefPar(row), false);
        // The preferences are outside input: the stored value is clamped like any other.
        smplPars.Parameters::SetPar(row, v);
        ApplyEngineSetting(row, smplPars.GetPar(row));
    }
    // These two rows have their own cases in Par2Smpl rather than going through
    // ApplyEngineSetting, so they are handed over separately, from the table.
    if (mFactory) {
        mFactory->SetParameter(6, static_cast<unsigned>(smplPars.GetPar(kRowMemEcon)));
        mFactory->SetParameter(5, static_cast<unsigned>(smplPars.GetPar(kRowRsmplQ)));
    }
}

// --- Global values ------------------------------------------------------------------

void _Globals::Par2Glob(int row, int v)
{
    switch (row) {
    case kGlobGrp1Gain:
        mClassGains[kClassGroup1].store(Gain(v), kRelaxed);
        break;
    case kGlobGrp2Gain:
        mClassGains[kClassGroup2].store(Gain(v), kRelaxed);
        break;
    case kGlobDetune:
        mWork.globalDetune.store(v, kRelaxed);
        break;
    case kGlobDelay:
        mWork.globalDelay.store(Samples(v), kRelaxed);
        break;
    case kGlobGlDelay:
        mWork.glissandoDelay.store(Samples(v), kRelaxed);
        break;
    case kGlobGlsAttck:
        mWork.glissandoAttack.store(Samples(v), kRelaxed);
        break;
    case kGlobGlsOffst:
        mWork.glissandoOffset.store(v, kRelaxed);
        break;
    case kGlobGlsLowGn:
        mWork.glissandoLowGain.store(Gain(v), kRelaxed);
        break;
    case kGlobHumBreak:
        mWork.humaniseBreak.store(v, kRelaxed);
        break;
    case kGlobHamAttck:
        mWork.hammerAttack.store(Samples(v), kRelaxed);
        break;
    case kGlobHamOffst:
        mWork.hammerOffset.store(v, kRelaxed);
        break;
    case kGlobHamLowGn:
        mWork.hammerLowGain.store(Gain(v), kRelaxed);
        break;
    case kGlobAttcVol: {
        // The other half of ApplyAttack: the gain depends on both this value and the attack time,
        // so either change must renew it with the same formula. The length does not depend on this
        // value and is left alone.
        const int atck = smplPars.GetPar(kRowAtckTime);
        const bool on = smplPars.GetState(kRowAtckTime) && v != 0 && atck != 0;
        mWork.attackGain.store(
            on ? std::pow(10.0, static_cast<double>(v) * atck / 1000.0 / 200.0) : 1.0, kRelaxed);
        break;
    }
    case kGlobVolumeD:
        // Scaled from velocity steps to a fraction of full scale: 127 gives 1.0, 64 about 0.504.
        mWork.volumeOffset.store(v / 127.0, kRelaxed);
        break;
    case kGlobShifting:
        mWork.globalShift.store(v, kRelaxed);
        break;
    default:
        break;
    }
}

// Channels go to the groups in pairs: 0, 1, 4, 5, 8, 9 and so on to group 1, and 2, 3, 6, 7 and so
// on to group 2. That is bit 1 of the channel number, which ChannelClasses tests too.
void _Globals::Stat2Glob(int row, int on)
{
    if (row == kGlobGrp1Gain) {
        SetChannelRange(0, kChannels - 1, 4, kChannelGroupOff, on == 0);
        SetChannelRange(1, kChannels - 1, 4, kChannelGroupOff, on == 0);
    } else if (row == kGlobGrp2Gain) {
        SetChannelRange(2, kChannels - 1, 4, kChannelGroupOff, on == 0);
        SetChannelRange(3, kChannels - 1, 4, kChannelGroupOff, on == 0);
    }
}

// --- Velocity layers ----------------------------------------------------------------

int _Globals::GetLayeredVelocity(int velocity) const noexcept
{
    const int low = smplPars.GetPar(kRowVelTrsh);
    // Kind 1 has three layers, other kinds two, and the edge differs: with a lower threshold of 80
    // and the upper one above it, velocity 80 gives 110 for kind 1 but 1 for the others, where 81
    // is the first to give 127.
    if (Kind() == 1) {
        if (velocity >= smplPars.GetPar(kRowVelTrsh2))
            return 127;
        return velocity >= low ? 110 : 1;
    }
    return velocity > low ? 127 : 1;
}

// --- Channels, classes, rate, clock -------------------------------------------------

std::uint32_t _Globals::ChannelFlags(int channel) const noexcept
{
    return channel >= 0 && channel < kChannels ? mChannelFlags[channel].load(kRelaxed) : 0;
}

// Sets or clears only the given bits, atomically, so different flags of one channel can be changed
// independently. Channels out of range are ignored.
void _Globals::SetChannelFlags(int channel, std::uint32_t bits, bool set) noexcept
{
    if (channel < 0 || channel >= kChannels)
        return;
    if (set)
        mChannelFlags[channel].fetch_or(bits, kRelaxed);
    else
        mChannelFlags[channel].fetch_and(~bits, kRelaxed);
}

void _Globals::SetChannelRange(int first, int last, int step, std::uint32_t bits, bool set) noexcept
{
    for (int ch = first; ch <= last; ch += step)
        SetChannelFlags(ch, bits, set);
}

// Hands out the live atomic, so a caller that keeps the pointer sees later gain changes without
// asking again. It is valid only as long as this object, and null for an unknown class.
const std::atomic<double>* _Globals::ClassGainOf(int cls) const noexcept
{
    return cls >= 0 && cls < kClassGains ? &mClassGains[cls] : nullptr;
}

double _Globals::GetClassGain(int cls) const noexcept
{
    // An unknown class gets the neutral gain 1.0, so multiplying by it changes nothing.
    return cls >= 0 && cls < kClassGains ? mClassGains[cls].load(kRelaxed) : 1.0;
}

// Fills the caller's array and returns how many entries are valid, at least the group. Channel 37
// reaches the limit of four: group 1, pick body, key effects and harmonic. Channel 60 has two:
// group 1 and fret noise.
int _Globals::ChannelClasses(int channel, int classes[4]) noexcept
{
    int n = 0;
    classes[n++] = (channel & 2) ? kClassGroup2 : kClassGroup1;
    if ((channel & 1) && channel <= 37)
        classes[n++] = kClassPickBody;
    struct Range {
        int first, last, cls;
    };
    static constexpr Range kRanges[] = {{8, 15, kClassMuted}, {16, 19, kClassSlideStrum},
        {28, 51, kClassKeyFx}, {28, 35, kClassFxBridge}, {36, 39, kClassFxHarmonic}, {40, 43, kClassFxSmack},
        {44, 47, kClassFxSlap}, {48, 51, kClassFxPunch}, {52, 55, kClassFxFeedback}, {56, 59, kClassRelNoise},
        {60, 63, kClassFretNoise}};
    // Ranges may overlap: 28 to 51 is the common key effects class and the narrower ranges inside
    // it add a second one. The test on `n` keeps a later addition from writing past the array.
    for (const Range& r : kRanges) {
        if (channel >= r.first && channel <= r.last && n < 4)
            classes[n++] = r.cls;
    }
    return n;
}

// Lengths and the chorus delay already computed keep the old rate; the tables have to be applied
// again after a change.
void _Globals::SetSampleRate(float rate) noexcept
{
    mSampleRate.store(rate, kRelaxed);
    Lfo::SetSampleRate(static_cast<int>(rate));
}

// Init clears the filters' histories, so this may run only while no thread processes the buses. It
// also resets the shelf gains to 1, so the equaliser rows must be applied again afterwards. If
// Init refuses the rate, the corner frequency and slope are left unset.
void _Globals::SetUpOutputBuses()
{
    const int rate = static_cast<int>(SampleRate());
    for (OutputBus& bus : buses) {
        if (bus.lowBand.Init(rate, 2, EqFilter::kLowShelf)) {
            bus.lowBand.SetFrequency(800.0f);
            bus.lowBand.SetQuality(1.0f);
        }
        if (bus.highBand.Init(rate, 2, EqFilter::kHighShelf)) {
            bus.highBand.SetFrequency(1600.0f);
            bus.highBand.SetQuality(1.0f);
        }
        bus.wah.Init(rate, 290.0f, 2.4f);
    }
}

void _Globals::AdvanceClock(int frames) noexcept
{
    // A separate load and store, not an atomic add, so only one thread may advance the clock.
    // Negative frame counts are taken as 0 and the clock never runs backwards here.
    const std::uint64_t clock = mSampleClock.load(kRelaxed) + static_cast<std::uint64_t>(std::max(frames, 0));
    mSampleClock.store(clock, kRelaxed);
    const std::uint32_t rate = static_cast<std::uint32_t>(SampleRate());
    // Derived from the whole clock each time, so no rounding builds up: 100000 samples at 44100 Hz
    // give 2 seconds. A rate of 0 gives 0 instead of a division by zero.
    mEngineSeconds.store(rate ? static_cast<std::uint32_t>(clock / rate) : 0u, kRelaxed);
}

void _Globals::ResetClock() noexcept
{
    mSampleClock.store(0, kRelaxed);
    mEngineSeconds.store(0, kRelaxed);
}

// Level 1 is also mirrored as a flag bit, so code that reads the engine flags sees it there; any
// other level clears the bit.
void _Globals::SetProcessLevel(int level) noexcept
{
    mProcessLevel.store(level, kRelaxed);
    if (level == 1)
        mEngineFlags.fetch_or(kFlagProcessLevel1, kRelaxed);
    else
        mEngineFlags.fetch_and(~kFlagProcessLevel1, kRelaxed);
}

} // namespace Zorvanta
