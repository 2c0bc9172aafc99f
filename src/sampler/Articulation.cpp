/*
 * Keeps a channel's parameters and its on/off options as two tables of integer rows, saves and
 * loads them in two forms, and derives from them the values playback asks for. SetPar() and
 * SetOption() store a row first and then derive from what was stored. Loading touches the rows
 * alone, so Par2Art() and Opt2Art() without arguments have to follow it. Times and bends also
 * depend on the globals and keep what those said when the row was last applied. The derived values
 * are relaxed atomics: each is read whole, but several are not updated as one.
 */
#include "sampler/Articulation.h"

#include "base/Chunk.h"
#include "base/ChunkData.h"
#include "base/Stream.h"
#include "sampler/Globals.h"

#include <algorithm>
#include <cmath>

namespace Zorvanta {

// Columns: name, short name (stream-form id), item id (chunk-list form), unit, minimum,
// maximum, default, display scale, switchable, default state.
// clang-format off
const tagSamplerParamInfo ChannelParameters::sInfo[kCount] = {
    ParamRow("InChnl", "CICh", "cich", pUnit_Chan, 0, 16, 0, 1, 0, 1),        // 0
    ParamRow("DstBus", "CIDb", "cidb", pUnitBlank, 0, 3, 0, 1, 0, 1),         // 1
    ParamRow("Shifting", "CSft", "csft", pUnit_SemT, -7, 7, 0, 1, 0, 1),      // 2
    ParamRow("MinVelo", "CMVl", "cmiv", pUnit_MidU, 1, 127, 1, 1, 0, 1),      // 3
    ParamRow("VelRange", "CVRg", "cvrg", pUnit_MidU, 1, 127, 1, 1, 0, 1),     // 4
    ParamRow("VelCurve", "CVCr", "cvcr", pUnitBlank, -100, 100, 0, 1, 0, 1),  // 5
    ParamRow("Volume", "CVol", "cvol", pUnit_MidU, 0, 127, 100, 1, 0, 1),     // 6
    ParamRow("Pan", "CPan", "cpan", pUnit_MidU, 0, 127, 64, 1, 0, 1),         // 7
    ParamRow("Offset", "COff", "coff", pUnit_msec, 0, 200, 0, 1, 0, 1),       // 8
    ParamRow("Delay", "CDly", "cdly", pUnit_msec, 0, 100, 0, 1, 0, 1),        // 9
    ParamRow("Attack", "CAck", "cack", pUnit_msec, 0, 200, 1, 1, 0, 1),       // 10
    ParamRow("String1", "CtS1", "cts1", pUnit_pchc, -50, 50, 0, 1, 0, 1),     // 11
    ParamRow("String2", "CtS2", "cts2", pUnit_pchc, -50, 50, 0, 1, 0, 1),     // 12
    ParamRow("7s6shift", "S7s6", "s7s6", pUnit_SemT, -7, 7, 0, 1, 0, 1),      // 13
    ParamRow("Hold", "CHld", "chld", pUnit_msec, 0, 200, 0, 1, 0, 1),         // 14
    ParamRow("Level", "CLvl", "clvl", pUnit_PerC, 0, 100, 100, 1, 0, 1),      // 15
    ParamRow("Decay", "CDcy", "cdcy", pUnit_msec, 0, 200, 0, 1, 0, 1),        // 16
    ParamRow("Sustain", "CSus", "csus", pUnit_PerC, 0, 100, 0, 1, 0, 1),      // 17
    ParamRow("Release", "CRls", "crls", pUnit_msec, 0, 200, 40, 1, 0, 1),     // 18
    ParamRow("Detune", "CDtn", "cdtn", pUnit_pchc, -50, 50, 0, 1, 0, 1),      // 19
    ParamRow("HiGain", "CHGn", "chgn", pUnit_decB, -120, 120, 0, 10, 0, 1),   // 20
    ParamRow("HiFreq", "CHFq", "chfq", pUnit_Herz, 1000, 8000, 1000, 1, 0, 1),// 21
    ParamRow("HiQual", "CHQl", "chql", pUnitBlank, 10, 30, 10, 10, 0, 1),     // 22
    ParamRow("LowGain", "CLGn", "clgn", pUnit_decB, -120, 120, 0, 10, 0, 1),  // 23
    ParamRow("LowFreq", "CLFq", "clfq", pUnit_Herz, 100, 1000, 1000, 1, 0, 1),// 24
    ParamRow("String3", "CtS3", "cts3", pUnit_pchc, -50, 50, 0, 1, 0, 1),     // 25
    ParamRow("String4", "CtS4", "cts4", pUnit_pchc, -50, 50, 0, 1, 0, 1),     // 26
    ParamRow("8s6shift", "S8s6", "s8s6", pUnit_SemT, -7, 7, 0, 1, 0, 1),      // 27
    ParamRow("LowQual", "CLQl", "clql", pUnitBlank, 10, 30, 10, 10, 0, 1),    // 28
    ParamRow("HiVlGain", "CVHG", "cvhg", pUnit_decB, -180, 180, 0, 10, 0, 1), // 29
    ParamRow("HiVlFreq", "CVHF", "cvhf", pUnit_Herz, 1000, 8000, 1000, 1, 0, 1), // 30
    ParamRow("HiVlQual", "CVHQ", "cvhq", pUnitBlank, 10, 30, 10, 10, 0, 1),   // 31
    ParamRow("HiFltrd", "Chvf", "chvf", pUnit_MidU, 1, 127, 1, 1, 0, 1),      // 32
    ParamRow("HiClnd", "Chvc", "chvc", pUnit_MidU, 1, 127, 127, 1, 0, 1),     // 33
    ParamRow("LoVlGain", "CVLG", "cvlg", pUnit_decB, -180, 180, 0, 10, 0, 1), // 34
    ParamRow("LoVlFreq", "CVLF", "cvlf", pUnit_Herz, 100, 1000, 1000, 1, 0, 1), // 35
    ParamRow("LoVlQual", "CVLQ", "cvlq", pUnitBlank, 10, 30, 10, 10, 0, 1),   // 36
    ParamRow("LoFltrd", "Clvf", "clvf", pUnit_MidU, 1, 127, 1, 1, 0, 1),      // 37
    ParamRow("LoClnd", "Clvc", "clvc", pUnit_MidU, 1, 127, 127, 1, 0, 1),     // 38
    ParamRow("String5", "CtS5", "cts5", pUnit_pchc, -50, 50, 0, 1, 0, 1),     // 39
    ParamRow("String6", "CtS6", "cts6", pUnit_pchc, -50, 50, 0, 1, 0, 1),     // 40
    ParamRow("8s7shift", "S8s7", "s8s7", pUnit_SemT, -7, 7, 0, 1, 0, 1),      // 41
};

// The row order is also the bit order of the option mask: Opt2Art() gives row k the bit 1 << k, so
// PBend, row 4, is 16. Moving a row moves its bit.
const tagSamplerParamInfo ChannelOptions::sInfo[kCount] = {
    ParamRow("Detune", "CoDt", "codt", pUnitBlank, 0, 1, 0, 1, 0, 1), // 0
    ParamRow("Delay", "CoDl", "cody", pUnitBlank, 0, 1, 0, 1, 0, 1),  // 1
    ParamRow("MidVol", "ComV", "comv", pUnitBlank, 0, 1, 0, 1, 0, 1), // 2
    ParamRow("MidPan", "ComP", "comp", pUnitBlank, 0, 1, 0, 1, 0, 1), // 3
    ParamRow("PBend", "CoPb", "copb", pUnitBlank, 0, 1, 1, 1, 0, 1),  // 4
    ParamRow("SBend", "CoSb", "cosb", pUnitBlank, 0, 1, 1, 1, 0, 1),  // 5
    ParamRow("Human", "CoHm", "cohm", pUnitBlank, 0, 1, 1, 1, 0, 1),  // 6
    ParamRow("Offset", "CoOf", "coof", pUnitBlank, 0, 1, 1, 1, 0, 1), // 7
    ParamRow("Dmpr", "CoDp", "codp", pUnitBlank, 0, 1, 0, 1, 0, 1),   // 8
    ParamRow("FnTn", "CoFt", "coft", pUnitBlank, 0, 1, 0, 1, 0, 1),   // 9
    ParamRow("Attack", "CoAt", "coat", pUnitBlank, 0, 1, 0, 1, 0, 1), // 10
    ParamRow("Repmp", "CoRp", "corp", pUnitBlank, 0, 1, 0, 1, 0, 1),  // 11
};
// clang-format on

const char* const ChannelParameters::sFCC = "CPAR";
// The sListId names open the chunk-list form and the sFCC names tag the stream form. Loading
// searches by them, so data saved under one name is not found under another.
const char* const ChannelParameters::sListId = "chpr";
const char* const ChannelOptions::sFCC = "COPT";
const char* const ChannelOptions::sListId = "chop";

namespace {
// These items lie in the same list as the parameter rows, so their ids must differ from each item
// id in the parameter table.
constexpr std::uint32_t kItemName = ChunkId("artp");
constexpr std::uint32_t kItemMute = ChunkId("mute");
} // namespace

ChannelParameters::ChannelParameters() noexcept
    : Parameters(mStore, kCount, sInfo, nullptr, 0)
{
    // Done in the body because the base class is constructed before mStore: the initialiser can
    // hand up its address, but values written that early would not be reliable.
    init(1);
}

// Writes the rows, the name and the mute state into one list. When the list cannot be created,
// nothing is written and the caller gets false.
bool ChannelParameters::Save(OutputChunkData& out)
{
    if (!out.CreateList(FourCC(sListId)))
        return false;
    save(out);
    out.PutItem(kItemName, name);
    out.PutItem(kItemMute, flags.load(std::memory_order_relaxed) & kChannelMuted);
    out.Close();
    return true;
}

bool ChannelParameters::Load(InputChunkData& in, int kind)
{
    // Without the list the rows, name and mute flag all stay as they were.
    if (!in.FindOpenList(FourCC(sListId), true))
        return false;
    load(in, kind);
    // Read into a local first, so a list without a name item keeps the present name.
    String text;
    if (in.FindGetItem(kItemName, text))
        name = text;
    // Mute is only ever raised here, by an item of exactly 1. A flag that is already set survives
    // an item of 0 or a missing one, and fetch_or leaves the other flag bits alone.
    std::uint32_t mute = 0;
    if (in.FindGetItem(kItemMute, mute) && mute == 1)
        flags.fetch_or(kChannelMuted, std::memory_order_relaxed);
    in.Close();
    return true;
}

bool ChannelParameters::Save(OutputRandomAccessStream& out)
{
    // The rows must come first and the name right behind them, since the stream's Load() reads the
    // two in that order. Unlike the list form, this one carries no mute state.
    saveChunk(out, sFCC);
    saveString(out, name, "Artp");
    return true;
}

bool ChannelParameters::Load(InputRandomAccessStream& in, int kind)
{
    loadChunk(in, sFCC, kind);
    // Whatever chunk follows is taken for the name's: a stream without one loses it.
    loadString(in, name, "Artp");
    return true;
}

ChannelOptions::ChannelOptions() noexcept
    : Parameters(mStore, kCount, sInfo, nullptr, 0)
{
    init(1);
}

bool ChannelOptions::Save(OutputChunkData& out)
{
    return saveList(out, sListId);
}

bool ChannelOptions::Load(InputChunkData& in, int kind)
{
    return loadList(in, sListId, kind);
}

bool ChannelOptions::Save(OutputRandomAccessStream& out)
{
    // The options are a single chunk; no name follows as it does for the parameters.
    saveChunk(out, sFCC);
    return true;
}

bool ChannelOptions::Load(InputRandomAccessStream& in, int kind)
{
    return loadChunk(in, sFCC, kind);
}

// Puts the controllers in their resting state. Raw and scaled bends are cleared together, so no
// rescaling is needed afterwards. Expression rests at its full 127 rather than 0, and 127/127 is
// MIDI's null parameter number, which means that no parameter is selected for data entry.
void ChannelControls::Rest() noexcept
{
    constexpr auto r = std::memory_order_relaxed;
    rawPitchBend.store(0, r);
    scaledPitchBend.store(0, r);
    rawStringBend.store(0, r);
    scaledStringBend.store(0, r);
    modulation.store(0, r);
    sustain.store(0, r);
    expression.store(127, r);
    nrpnMsb.store(127, r);
    nrpnLsb.store(127, r);
    dataMsb.store(0, r);
    dataLsb.store(0, r);
    transpose.store(0, r);
    startOffsetShift.store(0, r);
}

_Articulation::_Articulation(int index, _Globals& globals)
    : mIndex(index)
    , mGlobals(globals)
{
    // Both tables already ran init(1) in their own constructors, before a kind was set, so it runs
    // again after SetKind(). The derived values are not computed here; that takes Par2Art() and
    // Opt2Art().
    chanPars.SetKind(globals.Kind());
    chanOpts.SetKind(globals.Kind());
    chanPars.init(1);
    chanOpts.init(1);
}

void _Articulation::SetPar(int row, int value) noexcept
{
    if (!chanPars.IsRow(row))
        return;
    chanPars.SetPar(row, value);
    // Derived from the row read back, not from value, so the stored row and the derived value
    // cannot disagree if SetPar() keeps something else than it was given.
    Par2Art(row, chanPars.GetPar(row));
}

void _Articulation::SetOption(int k, int on) noexcept
{
    if (!chanOpts.IsRow(k))
        return;
    // Any non-zero value counts as on: 127 is stored as 1, which fits the rows' range of 0 to 1.
    chanOpts.SetPar(k, on != 0 ? 1 : 0);
    Opt2Art(k, chanOpts.GetPar(k));
}

void _Articulation::Par2Art() noexcept
{
    // The velocity table depends on three rows: made once, after all of them.
    for (int row = 0; row < kChannelRows; ++row)
        ApplyRow(row, chanPars.GetPar(row));
    CalcV2L();
}

void _Articulation::Opt2Art() noexcept
{
    for (int k = 0; k < kChannelOptions; ++k)
        Opt2Art(k, chanOpts.GetPar(k));
}

// Applies one row and rebuilds the velocity table only if that row feeds it. CalcV2L() reads the
// rows from chanPars and not from v, so a velocity row has to be stored before this is called.
void _Articulation::Par2Art(int row, int v) noexcept
{
    if (ApplyRow(row, v))
        CalcV2L();
}

// Derives what a single row controls. True means that the row feeds the velocity table, whose
// rebuilding is left to the caller, so that a pass over all rows does it once.
bool _Articulation::ApplyRow(int row, int v) noexcept
{
    auto tune = [&](int string) {
        // Strings count from 1, the array from 0. The clamp comes before the narrowing cast,
        // because a value such as 200 would otherwise wrap to -56.
        mStringTune[string - 1].store(static_cast<std::int8_t>(std::clamp(v, -128, 127)), kRelaxed);
    };
    switch (row) {
    case kChInChnl:
        // Row values 1 to 16 become channels 0 to 15; 0 becomes -1, which matches no MIDI channel.
        mInputChannel.store(v - 1, kRelaxed);
        break;
    case kChDstBus:
        mBus.store(v, kRelaxed);
        break;
    case kChShifting:
        mShift.store(v, kRelaxed);
        break;
    case kChMinVelo:
        mMinVelocity.store(v, kRelaxed);
        return true;
    case kChVelRange:
    case kChVelCurve:
        return true;
    case kChVolume:
        // Linear in the row: 127 gives 1.0 and the default of 100 about 0.787.
        mVolume.store(v / 127.0, kRelaxed);
        break;
    case kChOffset:
        // Kept unconverted, unlike the times below: EffectiveOffset() passes it through the
        // globals at each reading.
        mOffset.store(v, kRelaxed);
        break;
    case kChDelay:
        // Converted with the globals as they are now. If Samples() comes to answer differently,
        // this and the other time rows must be applied again.
        mDelay.store(mGlobals.Samples(v), kRelaxed);
        break;
    case kChAttack:
        mAttack.store(mGlobals.Samples(v), kRelaxed);
        break;
    case kChString1:
        tune(1);
        break;
    case kChString2:
        tune(2);
        break;
    case kChString3:
        tune(3);
        break;
    case kChString4:
        tune(4);
        break;
    case kChString5:
        tune(5);
        break;
    case kChString6:
        tune(6);
        break;
    case kCh7s6shift:
        mShift76.store(v, kRelaxed);
        break;
    case kCh8s6shift:
        mShift86.store(v, kRelaxed);
        break;
    case kCh8s7shift:
        mShift87.store(v, kRelaxed);
        break;
    case kChHold:
        mHold.store(mGlobals.Samples(v), kRelaxed);
        break;
    case kChLevel:
        mLevel.store(static_cast<float>(v) / 100.0f, kRelaxed);
        break;
    case kChDecay:
        mDecay.store(mGlobals.Samples(v), kRelaxed);
        break;
    case kChSustain:
        mSustain.store(static_cast<float>(v) / 100.0f, kRelaxed);
        break;
    case kChRelease:
        mRelease.store(mGlobals.Samples(v), kRelaxed);
        break;
    case kChDetune:
        mDetune.store(v, kRelaxed);
        break;
    default:
        // Pan is read by the channel; the equaliser rows are read when a record is made.
        break;
    }
    return false;
}

// Scales the raw bend by range / 128: raw 64 with a range of 2 gives 1. With the option off the
// scaled bend is 0 but the raw one is kept, so a bend still held returns when the option is
// switched on. A new range in the globals takes effect only when this is called again.
void _Articulation::RescalePitchBend() noexcept
{
    const int on = Option(kOptPBend);
    const int range = mGlobals.Work().pitchBendRange.load(kRelaxed);
    controls.scaledPitchBend.store(on ? controls.rawPitchBend.load(kRelaxed) * range / 128 : 0, kRelaxed);
}

void _Articulation::RescaleStringBend() noexcept
{
    const int on = Option(kOptSBend);
    const int range = mGlobals.Work().stringBendRange.load(kRelaxed);
    controls.scaledStringBend.store(on ? controls.rawStringBend.load(kRelaxed) * range / 128 : 0, kRelaxed);
}

void _Articulation::Opt2Art(int k, int on) noexcept
{
    // Keeps the shifts below defined, as a negative or too large shift count is not.
    if (k < 0 || k >= kChannelOptions)
        return;
    // Changing one bit atomically keeps a change made to another option at the same moment.
    if (on)
        mOptions.fetch_or(1u << k, kRelaxed);
    else
        mOptions.fetch_and(~(1u << k), kRelaxed);
    // The two bend options act through the scaled values, which must be worked out again once the
    // switch has changed.
    if (k == kOptPBend)
        RescalePitchBend();
    else if (k == kOptSBend)
        RescaleStringBend();
}

// Fills the table that turns a velocity into a level, from the minimum velocity, range and curve
// rows. Each entry gets a position x between 0 and 1, bent by the curve and then read as decibels
// below full level.
void _Articulation::CalcV2L() noexcept
{
    // The key packs the minimum from bit 32, the range from bit 16 and the curve below. The 16-bit
    // casts stop a negative curve from spreading into the other fields: -100 becomes 65436. Bit 31
    // lies above any range of 1 to 127, so a key is never 0.
    const int m = chanPars.GetPar(kChMinVelo);
    // A preset applies every row of every channel: the table is made again only for
    // other rows than it was made from.
    const std::uint64_t made = 1u << 31 | static_cast<std::uint64_t>(static_cast<std::uint16_t>(m)) << 32
        | static_cast<std::uint64_t>(static_cast<std::uint16_t>(chanPars.GetPar(kChVelRange))) << 16
        | static_cast<std::uint16_t>(chanPars.GetPar(kChVelCurve));
    if (mVelocityRows.load(kRelaxed) == made)
        return;
    const double r = chanPars.GetPar(kChVelRange) / 127.0;
    const double c
        = chanPars.GetPar(kChVelCurve) / static_cast<double>(ChannelParameters::sInfo[kChVelCurve].maximum);
    // A curve of 100 gives c = 1 and the exponent 1/4, which lifts x = 0.5 to about 0.84; -100
    // gives the exponent 4 and lowers it to about 0.06. Each exponent is used only for its own
    // sign of c, and a curve of 0 leaves x straight.
    const double up = 1.0 / (3.0 * c + 1.0);
    const double down = 1.0 - 3.0 * c;
    // A minimum of at most 127 keeps the span at 1 or more, so the division below is defined. x
    // equals r at index m - 1 and reaches 1 at index 127. With a minimum and range of 1 and no
    // curve, index 63 gives 63/127 * 126/127 + 1/127, about 0.5.
    const double span = 128.0 - m;
    for (int k = 0; k < config::kVelocityLevels; ++k) {
        const int i = k + 1 - m;
        // Entries below the minimum velocity lie before the curve's start; holding x at 0
        // keeps a curve's power defined there (a negative base gives NaN, which would stay
        // in any filter it reached).
        double x = std::max(0.0, i / span * (1.0 - r) + r);
        if (c > 0)
            x = std::pow(x, up);
        else if (c < 0)
            x = std::pow(x, down);
        // x = 1 gives level 1 and x = 0 lies the whole kVelocitySpanDb lower. Halfway means half
        // of the decibels, not half of the level. A range of 127 makes r = 1, so velocity no
        // longer changes the level.
        const double level = std::pow(10.0, (1.0 - x) * -config::kVelocitySpanDb / 20.0);
        mVelocityLevels[k].store(static_cast<float>(level), kRelaxed);
    }
    mVelocityRows.store(made, kRelaxed);
}

int _Articulation::StringTune(int string) const noexcept
{
    // A number outside 1 to 6 gets no detuning and never reaches the array.
    return string >= 1 && string <= 6 ? mStringTune[string - 1].load(kRelaxed) : 0;
}

int _Articulation::EffectiveOffset() const noexcept
{
    return mGlobals.EffectiveOffset(Offset());
}

float _Articulation::VelocityLevel(int velocity) const noexcept
{
    // Velocities outside the table take its nearest end, so -5 reads entry 0.
    return mVelocityLevels[std::clamp(velocity, 0, config::kVelocityLevels - 1)].load(kRelaxed);
}

namespace {

// Builds a filter record from three rows. Quality is stored tenfold, so rows of 10 to 30 become
// 1.0 to 3.0, while the frequency is taken as it stands.
EQFPARAM Band(const ChannelParameters& p, int gainRow, int freqRow, int qualRow)
{
    EQFPARAM rec;
    rec.Init();
    rec.SetDouble(EQFPARAM::kGain, _Globals::Gain(p.GetPar(gainRow)));
    rec.SetDouble(EQFPARAM::kFrequency, p.GetPar(freqRow));
    rec.SetDouble(EQFPARAM::kQuality, p.GetPar(qualRow) / 10.0);
    return rec;
}

} // namespace

EQFPARAM _Articulation::LowEq() const noexcept
{
    return Band(chanPars, kChLowGain, kChLowFreq, kChLowQual);
}

EQFPARAM _Articulation::HighEq() const noexcept
{
    return Band(chanPars, kChHiGain, kChHiFreq, kChHiQual);
}

EQFPARAM _Articulation::HighVelocityEq() const noexcept
{
    EQFPARAM rec = Band(chanPars, kChHiVlGain, kChHiVlFreq, kChHiVlQual);
    // The limits are two independent rows, and nothing here puts them in order. Their defaults of
    // 1 and 127 cover the full range of note-on velocities.
    rec.SetInt(EQFPARAM::kVeloMin, chanPars.GetPar(kChHiFltrd));
    rec.SetInt(EQFPARAM::kVeloMax, chanPars.GetPar(kChHiClnd));
    return rec;
}

EQFPARAM _Articulation::LowVelocityEq() const noexcept
{
    // The low band has velocity limits of its own, so both velocity filters can act on different
    // parts of the range.
    EQFPARAM rec = Band(chanPars, kChLoVlGain, kChLoVlFreq, kChLoVlQual);
    rec.SetInt(EQFPARAM::kVeloMin, chanPars.GetPar(kChLoFltrd));
    rec.SetInt(EQFPARAM::kVeloMax, chanPars.GetPar(kChLoClnd));
    return rec;
}

} // namespace Zorvanta
