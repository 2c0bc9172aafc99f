/*
 * Defines the parameter tables of the sampler and its two smaller blocks, and ties each block to
 * its ids in the two saved forms. A parameter is addressed by row inside the code and by a
 * separate number outside it; RowOf and NumberOf convert, and SamplerPars reports changes by
 * number. Storage, packing and parsing are left to the Parameters base, which gets the tables
 * through the constructors. Rows are positional across all tables. Names do not identify a row, as
 * "NoteDur" labels both 12 and 34, and short names differ by case alone in "XChD" and "XChd".
 */
#include "sampler/SamplerPars.h"

#include "sampler/LockedEvent.h"

namespace Zorvanta {

// Columns: name, short name (stream-form id), item id (chunk-list form), unit, minimum,
// maximum, default, display scale, switchable, default state. Several short names belong
// to a neighbouring row's name ("RlseTime" is "EQHi"); they are the stored ids as they
// stand.
// clang-format off
const tagSamplerParamInfo SamplerPars::sInfo[kCount] = {
    ParamRow("Volume", "MVol", "mstv", pUnit_decB, -300, 100, 0, 10, 0, 1), // 0
    ParamRow("PtchCrse", "PCrs", "ptcs", pUnit_SemT, -12, 12, 0, 1, 0, 1), // 1
    ParamRow("PtchFine", "PFtn", "ptft", pUnit_pchc, -100, 100, 0, 1, 0, 1), // 2
    ParamRow("FineStr1", "PFs1", "pts1", pUnit_pchc, -50, 50, 0, 1, 0, 1), // 3
    ParamRow("FineStr2", "PFs2", "pts2", pUnit_pchc, -50, 50, 0, 1, 0, 1), // 4
    ParamRow("FineStr3", "PFs3", "pts3", pUnit_pchc, -50, 50, 0, 1, 0, 1), // 5
    ParamRow("FineStr4", "PFs4", "pts4", pUnit_pchc, -50, 50, 0, 1, 0, 1), // 6
    ParamRow("FineStr5", "PFs5", "pts5", pUnit_pchc, -50, 50, 0, 1, 0, 1), // 7
    ParamRow("FineStr6", "PFs6", "pts6", pUnit_pchc, -50, 50, 0, 1, 0, 1), // 8
    ParamRow("ModDepth", "PMdd", "pmdp", pUnit_PerC, 0, 100, 50, 1, 0, 1), // 9
    ParamRow("ModFreq", "PMdf", "pmfq", pUnit_Herz, 2, 80, 50, 10, 0, 1), // 10
    ParamRow("Tempo", "PTmp", "ptmp", pUnitBlank, 40, 250, 120, 1, 0, 1), // 11
    ParamRow("NoteDur", "PTmm", "ptmm", pUnitBlank, 0, 11, 4, 1, 1, 1), // 12
    ParamRow("VelTrsh", "LrVS", "vtrh", pUnit_MidU, 0, 127, 110, 1, 0, 1), // 13
    ParamRow("VelTrsh2", "LVS2", "vth2", pUnit_MidU, 0, 127, 125, 1, 0, 1), // 14
    ParamRow("MxMuted", "MMtV", "immv", pUnit_decB, -300, 120, 0, 10, 0, 1), // 15
    ParamRow("MxSlStrm", "MSsV", "imsv", pUnit_decB, -300, 120, 0, 10, 0, 1), // 16
    ParamRow("MxKeyFx", "MHxV", "imhv", pUnit_decB, -300, 120, 0, 10, 0, 1), // 17
    ParamRow("MxFxBrdg", "MBgV", "imbg", pUnit_decB, -300, 120, 0, 10, 0, 1), // 18
    ParamRow("MxFxHmnx", "MHmV", "imhx", pUnit_decB, -300, 120, 0, 10, 0, 1), // 19
    ParamRow("MxFxSmck", "MSmV", "imsk", pUnit_decB, -300, 120, 0, 10, 0, 1), // 20
    ParamRow("MxFxSlap", "MSpV", "imsp", pUnit_decB, -300, 120, 0, 10, 0, 1), // 21
    ParamRow("MxFxPnch", "MPnV", "impn", pUnit_decB, -300, 120, 0, 10, 0, 1), // 22
    ParamRow("MxFxFdbk", "MFbV", "imfb", pUnit_decB, -300, 120, 0, 10, 0, 1), // 23
    ParamRow("MxFrtNse", "MFnV", "imfv", pUnit_decB, -300, 120, 0, 10, 1, 1), // 24
    ParamRow("MxRelNse", "MTpV", "imnv", pUnit_decB, -300, 120, 0, 10, 1, 1), // 25
    ParamRow("MxPckBdy", "EVRs", "imtv", pUnit_decB, -300, 120, 0, 10, 1, 1), // 26
    ParamRow("SmplOff", "SmOf", "ioff", pUnit_PerC, 0, 100, 80, 1, 1, 0), // 27
    ParamRow("AtckTime", "EAck", "iack", pUnit_msec, 300, 2000, 1000, 1, 1, 0), // 28
    ParamRow("RlseTime", "EQHi", "irel", pUnit_PerC, -50, 100, 0, 1, 0, 1), // 29
    ParamRow("QuadDely", "QdDl", "qddl", pUnit_PerC, 0, 400, 100, 1, 0, 1), // 30
    ParamRow("DampDcy", "EDDc", "iddc", pUnit_Scnd, 16, 40, 20, 2, 1, 0), // 31
    ParamRow("EQ-High", "EQLo", "eqhi", pUnit_decB, -100, 100, 0, 10, 0, 1), // 32
    ParamRow("EQ-Low", "XTrD", "eqlo", pUnit_decB, -100, 100, 0, 10, 0, 1), // 33
    ParamRow("NoteDur", "XTrm", "ftrm", pUnitBlank, 0, 11, 3, 1, 1, 1), // 34
    ParamRow("TremDpth", "XTrF", "ftdp", pUnit_PerC, 0, 100, 48, 1, 1, 0), // 35
    ParamRow("TremFreq", "XChL", "ftfr", pUnit_Herz, 2, 120, 50, 10, 0, 1), // 36
    ParamRow("ChLevel", "XChD", "fclv", pUnit_PerC, 0, 100, 55, 1, 1, 0), // 37
    ParamRow("ChDelay", "XChd", "fcdl", pUnit_msec, 10, 100, 45, 10, 0, 1), // 38
    ParamRow("ChDepth1", "XChF", "fcdp", pUnit_PerC, 0, 100, 50, 1, 0, 1), // 39
    ParamRow("ChFreq1", "XC2d", "fcfr", pUnit_Herz, 1, 60, 5, 10, 0, 1), // 40
    ParamRow("ChDepth2", "XC2F", "fcd2", pUnit_PerC, 0, 15, 5, 1, 0, 1), // 41
    ParamRow("ChFreq2", "GQRs", "fcf2", pUnit_Herz, 10, 200, 90, 10, 0, 1), // 42
    ParamRow("WahMode", "XWmd", "xwmd", pUnitBlank, 0, 3, 0, 1, 1, 0), // 43
    ParamRow("WahQual", "XWqu", "xwqu", pUnitBlank, 10, 120, 60, 10, 0, 1), // 44
    ParamRow("WahCCOf", "XWcc", "xwcc", pUnit_kHrz, 70, 120, 82, 3, 0, 1), // 45
    ParamRow("WahCOfH", "XWch", "xwch", pUnit_kHrz, 70, 120, 110, 3, 1, 1), // 46
    ParamRow("WahMDur", "XWms", "xwms", pUnitBlank, 0, 11, 3, 1, 1, 1), // 47
    ParamRow("WahMFrq", "XWmf", "xwmf", pUnit_Herz, 2, 120, 50, 10, 0, 1), // 48
    ParamRow("WahMTrg", "XWmt", "xwmt", pUnitBlank, 0, 360, 0, 1, 1, 1), // 49
    ParamRow("WahMDpt", "XWmi", "xwmi", pUnit_PerC, 0, 100, 48, 1, 0, 1), // 50
    ParamRow("WahMCOf", "XWmc", "xwmc", pUnit_kHrz, 70, 120, 82, 3, 0, 1), // 51
    ParamRow("WahPDpt", "XWpi", "xwpi", pUnit_PerC, 0, 100, 25, 1, 0, 1), // 52
    ParamRow("WahPCOf", "XWpc", "xwpc", pUnit_kHrz, 70, 120, 77, 3, 0, 1), // 53
    ParamRow("WahNDpt", "XWni", "xwni", pUnit_PerC, 0, 100, 25, 1, 0, 1), // 54
    ParamRow("WahNCof", "XWnc", "xwnc", pUnit_kHrz, 100, 130, 120, 3, 0, 1), // 55
    ParamRow("RsmplQ", "PRgn", "rsmq", pUnitBlank, 0, 7, 3, 1, 0, 1), // 56
    ParamRow("PtBRange", "HRpt", "prng", pUnit_SemT, 0, 12, 2, 1, 0, 1), // 57
    ParamRow("SpBRange", "HRsp", "srng", pUnit_SemT, 0, 12, 2, 1, 0, 1), // 58
    ParamRow("PtFilter", "BFlt", "pflt", pUnit_decB, -80, 80, -40, 10, 0, 1), // 59
    ParamRow("PtDetune", "BDtn", "pdtn", pUnit_pchc, -50, 50, 0, 1, 0, 1), // 60
    ParamRow("HumanRpt", "HDsp", "hmrp", pUnitBlank, 0, 10, 0, 10, 1, 1), // 61
    ParamRow("AltSmple", "SCvt", "hmds", pUnit_SemT, 1, 5, 2, 1, 0, 1), // 62
    ParamRow("PchQual", "GMEc", "ptqu", pUnitBlank, 0, 1, 0, 1, 0, 1), // 63
    ParamRow("MemEcon", "GMpR", "memm", pUnitBlank, 0, 1, 0, 1, 0, 1), // 64
    ParamRow("PreRsmpl", "GSpr", "rsmp", pUnitBlank, 0, 1, 0, 1, 0, 1), // 65
    ParamRow("FrcBnce", "GBnc", "bnce", pUnitBlank, 0, 1, 0, 1, 0, 1), // 66
    ParamRow("FullMem", "FMmd", nullptr, pUnitBlank, 0, 1, 0, 1, 0, 1), // 67
    ParamRow("Preftch", "DSpf", nullptr, pUnitBlank, 1, 5, 2, 1, 0, 1), // 68
    ParamRow("DsRdrs", "DSrd", nullptr, pUnitBlank, 1, 8, 1, 1, 0, 1), // 69
    ParamRow("DsBlkLT", "DSlt", nullptr, pUnit_Scnd, 1, 60, 8, 1, 0, 1), // 70
    ParamRow("DsMemLim", "DSml", nullptr, pUnit_Mbyt, 20, 120, 40, 1, 0, 1), // 71
    ParamRow("TstNoise", "TNse", nullptr, pUnitBlank, 0, 1, 1, 1, 0, 1), // 72
    ParamRow("WahAttn", "WHat", nullptr, pUnit_decB, -60, 60, 0, 10, 0, 1), // 73
};

// One packed value and on/off state per row, matched to sInfo by position alone: four entries to a
// line, so row 28 (AtckTime) opens the eighth line with 300, off. A row inserted in sInfo needs an
// entry at the same place here, in sEleValStt and in both number maps, or every later row takes
// its neighbour's default. Values have to lie within the row's range; that 300 is AtckTime's
// minimum. They may differ from the default column of sInfo, which gives SmplOff 80 where this
// table has 0.
const std::int32_t SamplerPars::sAccValStt[kCount] = {
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(50, true), DefaultPair(50, true), DefaultPair(120, false),
    DefaultPair(4, false), DefaultPair(110, true), DefaultPair(125, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, false),
    DefaultPair(300, false), DefaultPair(0, true), DefaultPair(100, true), DefaultPair(20, false),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(3, false), DefaultPair(48, false),
    DefaultPair(50, true), DefaultPair(55, false), DefaultPair(45, true), DefaultPair(50, true),
    DefaultPair(5, true), DefaultPair(5, true), DefaultPair(90, true), DefaultPair(0, false),
    DefaultPair(60, true), DefaultPair(82, true), DefaultPair(120, false), DefaultPair(3, true),
    DefaultPair(50, true), DefaultPair(0, true), DefaultPair(48, true), DefaultPair(82, true),
    DefaultPair(48, true), DefaultPair(82, true), DefaultPair(48, true), DefaultPair(120, true),
    DefaultPair(3, true), DefaultPair(2, true), DefaultPair(2, true), DefaultPair(-40, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(2, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true),
    DefaultPair(2, true), DefaultPair(4, true), DefaultPair(8, true), DefaultPair(40, true),
    DefaultPair(0, true), DefaultPair(0, true),
};

// Same layout as sAccValStt. The two differ in rows 11, 12, 14, 27, 28, 34, 46, 52 to 54, 57 to 59
// and 72, sometimes in the state alone: Tempo is 120 in both, but off there and on here. Both bend
// ranges, rows 57 and 58, are 12 here against 2 there, which is the top of their range. A change
// to a default meant for both sets has to be made twice.
const std::int32_t SamplerPars::sEleValStt[kCount] = {
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(50, true), DefaultPair(50, true), DefaultPair(120, true),
    DefaultPair(6, false), DefaultPair(110, true), DefaultPair(120, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(80, true),
    DefaultPair(1000, false), DefaultPair(0, true), DefaultPair(100, true), DefaultPair(20, false),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(3, true), DefaultPair(48, false),
    DefaultPair(50, true), DefaultPair(55, false), DefaultPair(45, true), DefaultPair(50, true),
    DefaultPair(5, true), DefaultPair(5, true), DefaultPair(90, true), DefaultPair(0, false),
    DefaultPair(60, true), DefaultPair(82, true), DefaultPair(110, false), DefaultPair(3, true),
    DefaultPair(50, true), DefaultPair(0, true), DefaultPair(48, true), DefaultPair(82, true),
    DefaultPair(25, true), DefaultPair(77, true), DefaultPair(25, true), DefaultPair(120, true),
    DefaultPair(3, true), DefaultPair(12, true), DefaultPair(12, true), DefaultPair(-10, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(2, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true),
    DefaultPair(2, true), DefaultPair(4, true), DefaultPair(8, true), DefaultPair(40, true),
    DefaultPair(1, true), DefaultPair(0, true),
};

// The constructor hands this array to the base together with the count 2, so adding a set means
// changing both.
const std::int32_t* const SamplerPars::sDefs[2] = {sAccValStt, sEleValStt};

// Parameter number to row. Numbers do not follow the row order: number 3 is row 9 (ModDepth),
// while row 3 (FineStr1) has number 47. The last three entries, 46, 73 and 23, show rows from
// different places ending up side by side. Each row appears once, and the table must stay the
// exact inverse of sSPar2IPar, because listeners are told numbers and may turn them back into
// rows.
const std::uint8_t SamplerPars::sIPar2SPar[kCount] = {
    0, 1, 2, 9, 10, 13, 14, 15, 16, 17, 24, 25, 26, 27, 28, 29,
    30, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 56, 57, 58, 59, 60,
    61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 11, 12, 31, 34, 3,
    4, 5, 6, 7, 8, 72, 18, 19, 20, 21, 22, 43, 44, 45, 47, 48,
    49, 50, 51, 52, 53, 54, 55, 46, 73, 23,
};

// Row to parameter number, the inverse of the table above: entry 9 is 3 and entry 3 there is 9;
// entry 23 is 73 and entry 73 there is 23. Exchanging two numbers therefore takes two edits in
// each table. Nothing checks the pair at run time, so a mismatch would show up as a change
// reported for the wrong parameter.
const std::uint8_t SamplerPars::sSPar2IPar[kCount] = {
    0, 1, 2, 47, 48, 49, 50, 51, 52, 3, 4, 43, 44, 5, 6, 7,
    8, 9, 54, 55, 56, 57, 58, 73, 10, 11, 12, 13, 14, 15, 16, 45,
    17, 18, 46, 19, 20, 21, 22, 23, 24, 25, 26, 59, 60, 61, 71, 62,
    63, 64, 65, 66, 67, 68, 69, 70, 27, 28, 29, 30, 31, 32, 33, 34,
    35, 36, 37, 38, 39, 40, 41, 42, 53, 72,
};

// clang-format on

const std::uint8_t SamplerPars::sTMod2NDur[12] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96};

// Tag of the stream form, used for both saving and loading; data saved under one tag would not be
// found under another. The same four letters are also the short name of row 65 (PreRsmpl), which
// is a separate id.
const char* const SamplerPars::sFCC = "GSpr";
// List id of the chunk-list form. Save and Load share it for the same reason as the stream tag.
const char* const SamplerPars::sListId = "uptd";

const char* const SamplerPars::sRegSection = "SamplerEngine";
// One name per engine row, in the order of rows 67 to 73: "FullMemMode" goes with FullMem at 67
// and "WahAtten" with WahAttn at 73. Those are also the rows of sInfo without an item id, so they
// have none to go by in the chunk-list form. Moving one of these rows means moving its name as
// well.
const char* const SamplerPars::sRegNames[kEngineRows] = {
    "FullMemMode", "PrefetchDepth", "PrefetchWorkers", "TimeToLive", "MemoryLimit", "TestNoise", "WahAtten"};
// Runs parallel to sRegNames. Zero is an ordinary entry, held by "MemoryLimit", and differs from
// the -1 of "PrefetchDepth" and "WahAtten", so compare with -1 and do not test for truth.
const int SamplerPars::sStgParams[kEngineRows] = {7, -1, 10, 9, 0, 12, -1};

// Takes any number: 3 gives row 9, while -1 or a number past the table gives -1. Callers have to
// check for that before indexing with the result.
int SamplerPars::RowOf(int number) noexcept
{
    return number >= 0 && number < kCount ? sIPar2SPar[number] : -1;
}

// The reverse of RowOf with the same answer for a bad row, so RowOf(NumberOf(row)) returns row for
// each valid one.
int SamplerPars::NumberOf(int row) noexcept
{
    return row >= 0 && row < kCount ? sSPar2IPar[row] : -1;
}

// The base is constructed before the members, so at that point it can do no more than keep the
// address of mStore. Filling the values waits for init in the body, when the store exists. The
// event may be null, in which case changes are stored without being reported.
SamplerPars::SamplerPars(LockedEvent* event) noexcept
    : Parameters(mStore, kCount, sInfo, sDefs, 2)
    , mEvent(event)
{
    init(1);
}

// Listeners get the parameter number, not the row: a change to row 9 is reported as 3. The row
// check keeps the -1 that NumberOf returns for a bad row from going out as an event.
void SamplerPars::Notify(int row)
{
    if (mEvent && IsRow(row))
        (*mEvent)(NumberOf(row));
}

void SamplerPars::SetPar(int row, int value)
{
    // Stored first and reported second, so a listener that reads the parameter back during the
    // event finds the new value. The qualified call is needed, as a plain SetPar would call this
    // method again.
    Parameters::SetPar(row, value);
    Notify(row);
}

void SamplerPars::SetState(int row, int on)
{
    // Any non-zero value counts as on. The event carries the same number as a change of value, so
    // a listener cannot tell from it which of the two changed.
    SetOn(row, on != 0);
    Notify(row);
}

bool SamplerPars::Save(OutputChunkData& out)
{
    return saveList(out, sListId);
}
// The kind is passed on unread; choosing among the default sets is the base's work.
bool SamplerPars::Load(InputChunkData& in, int kind)
{
    return loadList(in, sListId, kind);
}

bool SamplerPars::Save(OutputRandomAccessStream& out)
{
    saveChunk(out, sFCC);
    // A constant, not a result taken from saveChunk, whereas the chunk-list overload returns what
    // saveList reports.
    return true;
}

bool SamplerPars::Load(InputRandomAccessStream& in, int kind)
{
    // Unlike Save, this returns the base's own verdict, so callers can tell whether the chunk was
    // taken.
    return loadChunk(in, sFCC, kind);
}

// clang-format off
const tagSamplerParamInfo GlobalParameters::sInfo[kCount] = {
    ParamRow("Grp1Gain", "GpG1", "gpg1", pUnit_decB, -100, 100, 0, 10, 1, 1), // 0
    ParamRow("Grp2Gain", "GpG2", "gpg2", pUnit_decB, -100, 100, 0, 10, 1, 1), // 1
    ParamRow("Detune", "GpDT", "gpdt", pUnit_pchc, -20, 20, 0, 1, 0, 1), // 2
    ParamRow("Delay", "GpDL", "gpdy", pUnit_msec, 0, 50, 0, 1, 0, 1), // 3
    ParamRow("Gl Delay", "GpGD", "gpgd", pUnit_msec, 0, 50, 0, 1, 0, 1), // 4
    ParamRow("GlsAttck", "GpGA", "gpga", pUnit_msec, 0, 100, 0, 1, 0, 1), // 5
    ParamRow("GlsOffst", "GpGO", "gpgo", pUnit_msec, 0, 200, 0, 1, 0, 1), // 6
    ParamRow("GlsLowGn", "GpGG", "gpgg", pUnit_decB, -120, 0, -40, 10, 0, 1), // 7
    ParamRow("HumBreak", "GpHB", "gphb", pUnit_Scnd, 0, 5, 3, 1, 0, 1), // 8
    ParamRow("HamAttck", "GpHA", "gpha", pUnit_msec, 0, 100, 0, 1, 0, 1), // 9
    ParamRow("HamOffst", "GpHO", "gpho", pUnit_msec, 0, 200, 0, 1, 0, 1), // 10
    ParamRow("HamLowGn", "GpHG", "gphg", pUnit_decB, -120, 0, -40, 10, 0, 1), // 11
    ParamRow("AttcVol", "GpAV", "gpav", pUnit_decB, 0, 180, 60, 10, 0, 1), // 12
    ParamRow("VolumeD", "GpVD", "gpvd", pUnit_MidU, -50, 50, 0, 1, 0, 1), // 13
    ParamRow("Shifting", "GpSt", "gpsh", pUnit_SemT, -7, 7, 0, 1, 0, 1), // 14
};

// Matched to the 15 rows of sInfo by position, as in SamplerPars; rows 7 and 11, the two low
// gains, hold -40.
const std::int32_t GlobalParameters::sAccValStt[kCount] = {
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(-40, true),
    DefaultPair(3, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(-40, true),
    DefaultPair(60, true), DefaultPair(0, true), DefaultPair(0, true),
};

// Differs from sAccValStt in a single place, row 12 (AttcVol): 100 here against 60 there. Any
// other default has to be kept equal by hand.
const std::int32_t GlobalParameters::sEleValStt[kCount] = {
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true),
    DefaultPair(0, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(-40, true),
    DefaultPair(3, true), DefaultPair(0, true), DefaultPair(0, true), DefaultPair(-40, true),
    DefaultPair(100, true), DefaultPair(0, true), DefaultPair(0, true),
};

// clang-format on

const std::int32_t* const GlobalParameters::sDefs[2] = {sAccValStt, sEleValStt};
// This tag and the list id below belong to this block alone; sharing either with SamplerPars or
// GlobalModes would make their saved data indistinguishable by id.
const char* const GlobalParameters::sFCC = "GPAR";
const char* const GlobalParameters::sListId = "lsgp";

// Built the same way as SamplerPars, but without an event: this class adds no reporting of its
// own, so code that changes a value has to tell others itself.
GlobalParameters::GlobalParameters() noexcept
    : Parameters(mStore, kCount, sInfo, sDefs, 2)
{
    init(1);
}

bool GlobalParameters::Save(OutputChunkData& out)
{
    return saveList(out, sListId);
}
bool GlobalParameters::Load(InputChunkData& in, int kind)
{
    return loadList(in, sListId, kind);
}

bool GlobalParameters::Save(OutputRandomAccessStream& out)
{
    // The chunk is written under the tag that Load asks for, so the two must go on naming the same
    // constant.
    saveChunk(out, sFCC);
    return true;
}

bool GlobalParameters::Load(InputRandomAccessStream& in, int kind)
{
    return loadChunk(in, sFCC, kind);
}
// Moves past a stored block without loading it into any object. No tag is passed, unlike in Load,
// so the caller has to know that the stream stands at this block's chunk.
bool GlobalParameters::Skip(InputRandomAccessStream& in)
{
    return skipChunk(in);
}

// A single switch with the range 0 to 1, off by default. Its default stands here alone, as this
// block has no separate default tables.
const tagSamplerParamInfo GlobalModes::sInfo[kCount] = {
    ParamRow("SmallMem", "GmSM", "gmsm", pUnitBlank, 0, 1, 0, 1, 0, 1), // 0
};

const char* const GlobalModes::sFCC = "GMOD";
const char* const GlobalModes::sListId = "lsgm";

// The null table and the count 0 go together: they tell the base that there are no default sets to
// choose from. Giving this block sets of its own would mean replacing both arguments.
GlobalModes::GlobalModes() noexcept
    : Parameters(mStore, kCount, sInfo, nullptr, 0)
{
    init(1);
}

bool GlobalModes::Save(OutputChunkData& out)
{
    return saveList(out, sListId);
}
// The kind is accepted so that loading looks the same for all three blocks, though this one has no
// sets for it to select.
bool GlobalModes::Load(InputChunkData& in, int kind)
{
    return loadList(in, sListId, kind);
}

bool GlobalModes::Save(OutputRandomAccessStream& out)
{
    saveChunk(out, sFCC);
    return true;
}

bool GlobalModes::Load(InputRandomAccessStream& in, int kind)
{
    return loadChunk(in, sFCC, kind);
}
// Has the same precondition as GlobalParameters::Skip: the stream must stand at this block's
// chunk.
bool GlobalModes::Skip(InputRandomAccessStream& in)
{
    return skipChunk(in);
}

} // namespace Zorvanta
