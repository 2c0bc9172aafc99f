#pragma once
// The sampler's own parameter blocks: the 74 sampler parameters, the 15 global
// parameters and the one global mode, with their tables, default sets and stored forms.
//
// The sampler's public interface numbers its parameters 0 to 73 in an order of its own;
// inside the engine everything works with table rows. sIPar2SPar maps a number to its
// row and sSPar2IPar a row to its number; the parameter-changed event always carries the
// number.
//
// Rows 67 to 73 are engine settings: they are not stored with the sampler's state but
// kept in the module's preferences (one integer key per row, directly under the
// preference domain) and most are handed on to the process-wide storage factory.
#include "sampler/Parameters.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

class LockedEvent;

// Rows of SamplerPars::sInfo.
enum SamplerRow : int {
    kRowVolume = 0,
    kRowPtchCrse,
    kRowPtchFine,
    kRowFineStr1, // to kRowFineStr1 + 5
    kRowModDepth = 9,
    kRowModFreq,
    kRowTempo,
    kRowModNoteDur, // note value of the synchronised pitch modulation
    kRowVelTrsh,
    kRowVelTrsh2,
    kRowMxMuted,
    kRowMxSlStrm,
    kRowMxKeyFx,
    kRowMxFxBrdg,
    kRowMxFxHmnx,
    kRowMxFxSmck,
    kRowMxFxSlap,
    kRowMxFxPnch,
    kRowMxFxFdbk,
    kRowMxFrtNse,
    kRowMxRelNse,
    kRowMxPckBdy,
    kRowSmplOff,
    kRowAtckTime,
    kRowRlseTime,
    kRowQuadDely,
    kRowDampDcy,
    kRowEqHigh,
    kRowEqLow,
    kRowTremNoteDur, // note value of the synchronised tremolo
    kRowTremDpth,
    kRowTremFreq,
    kRowChLevel,
    kRowChDelay,
    kRowChDepth1,
    kRowChFreq1,
    kRowChDepth2,
    kRowChFreq2,
    kRowWahMode,
    kRowWahQual,
    kRowWahCCOf,
    kRowWahCOfH,
    kRowWahMDur,
    kRowWahMFrq,
    kRowWahMTrg,
    kRowWahMDpt,
    kRowWahMCOf,
    kRowWahPDpt,
    kRowWahPCOf,
    kRowWahNDpt,
    kRowWahNCof,
    kRowRsmplQ,
    kRowPtBRange,
    kRowSpBRange,
    kRowPtFilter,
    kRowPtDetune,
    kRowHumanRpt,
    kRowAltSmple,
    kRowPchQual,
    kRowMemEcon,
    kRowPreRsmpl,
    kRowFrcBnce,
    kRowFullMem,
    kRowPreftch,
    kRowDsRdrs,
    kRowDsBlkLT,
    kRowDsMemLim,
    kRowTstNoise,
    kRowWahAttn,
    kSamplerRows
};

// Rows of GlobalParameters::sInfo.
enum GlobalRow : int {
    kGlobGrp1Gain = 0,
    kGlobGrp2Gain,
    kGlobDetune,
    kGlobDelay,
    kGlobGlDelay,
    kGlobGlsAttck,
    kGlobGlsOffst,
    kGlobGlsLowGn,
    kGlobHumBreak,
    kGlobHamAttck,
    kGlobHamOffst,
    kGlobHamLowGn,
    kGlobAttcVol,
    kGlobVolumeD,
    kGlobShifting,
    kGlobalRows
};

class SamplerPars : public Parameters {
public:
    static constexpr int kCount = kSamplerRows;
    static const tagSamplerParamInfo sInfo[kCount];
    static const std::int32_t sAccValStt[kCount]; // kind 0, acoustic
    static const std::int32_t sEleValStt[kCount]; // kind 1, electric
    static const std::int32_t* const sDefs[2];
    static const std::uint8_t sIPar2SPar[kCount];
    static const std::uint8_t sSPar2IPar[kCount];
    // Note values of the tempo-synchronised rates: a rate is tempo * entry / 240 hertz.
    static const std::uint8_t sTMod2NDur[12];
    static const char* const sFCC; // stream-form chunk id
    static const char* const sListId;

    // Engine settings: rows kFirstEngineRow.. in order, their preference keys and the
    // storage factory parameter each is handed on as (-1: none).
    static constexpr int kFirstEngineRow = kRowFullMem;
    static constexpr int kEngineRows = 7;
    static const char* const sRegSection; // passed along, not used by the store
    static const char* const sRegNames[kEngineRows];
    static const int sStgParams[kEngineRows];
    static constexpr bool IsEngineRow(int row)
    {
        return row >= kFirstEngineRow && row < kFirstEngineRow + kEngineRows;
    }

    // [any] Number <-> row; -1 outside 0..73.
    static int RowOf(int number) noexcept;
    static int NumberOf(int row) noexcept;

    // [control] Kind -1 (table defaults) until the owner sets it; all rows at their
    // defaults. `event` may be null (nothing is notified).
    explicit SamplerPars(LockedEvent* event = nullptr) noexcept;

    // [any] Store (clamped) and notify the row's parameter number.
    void SetPar(int row, int value);
    void SetState(int row, int on);

    // [control] Chunk-list form: list "uptd" of items. Save is false when the list cannot
    // be opened; Load is false (nothing changed) when the list is not there.
    bool Save(OutputChunkData& out);
    bool Load(InputChunkData& in, int kind);
    // [control] Stream form: chunk "GSpr". Load reads the next chunk and takes it when it
    // is "GSpr"; the stream is left after that chunk in every case. True.
    bool Save(OutputRandomAccessStream& out);
    bool Load(InputRandomAccessStream& in, int kind);

private:
    void Notify(int row);

    std::atomic<std::int32_t> mStore[kCount];
    LockedEvent* mEvent;
};

class GlobalParameters : public Parameters {
public:
    static constexpr int kCount = kGlobalRows;
    static const tagSamplerParamInfo sInfo[kCount];
    static const std::int32_t sAccValStt[kCount];
    static const std::int32_t sEleValStt[kCount];
    static const std::int32_t* const sDefs[2];
    static const char* const sFCC;
    static const char* const sListId;

    GlobalParameters() noexcept;

    // [control] As SamplerPars: list "lsgp", chunk "GPAR".
    bool Save(OutputChunkData& out);
    bool Load(InputChunkData& in, int kind);
    bool Save(OutputRandomAccessStream& out);
    bool Load(InputRandomAccessStream& in, int kind);
    // [control] Reads the next chunk header and leaves the stream after that chunk.
    static bool Skip(InputRandomAccessStream& in);

private:
    std::atomic<std::int32_t> mStore[kCount];
};

class GlobalModes : public Parameters {
public:
    static constexpr int kCount = 1;
    static constexpr int kRowSmallMem = 0;
    static const tagSamplerParamInfo sInfo[kCount];
    static const char* const sFCC;
    static const char* const sListId;

    GlobalModes() noexcept;

    // [control] As SamplerPars: list "lsgm", chunk "GMOD".
    bool Save(OutputChunkData& out);
    bool Load(InputChunkData& in, int kind);
    bool Save(OutputRandomAccessStream& out);
    bool Load(InputRandomAccessStream& in, int kind);
    static bool Skip(InputRandomAccessStream& in);

private:
    std::atomic<std::int32_t> mStore[kCount];
};

} // namespace Zorvanta
