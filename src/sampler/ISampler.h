#pragma once
// ISampler: the sampler's parameters as the plug-in front object and, through it, the
// editor see them. Parameters are numbered 0 to 73 (kParCount); the numbers 256 to 262
// are read-only status values that GetPar gives and that parameter-changed listeners may
// receive.
//
// The sampler implements this interface in another library than its callers, so the
// slot order below is part of the contract: never reorder, insert or remove one. There is
// no virtual destructor: the interface lives and dies with its sampler.
//
// Thread roles:
//   [control] the user-interface thread, through the front object
//   [any]     also the audio thread and the storage threads; never blocks or allocates

#include "base/Delegate.h"
#include "sampler/Parameters.h"

class ISampler {
public:
    static constexpr int kParCount = 74;

    // Status values, read with GetPar.
    enum Status : int {
        kStatusLoadProgress = 256, // per mille of the program being loaded
        kStatusVoices = 257, // voices sounding now in this sampler
        kStatusPeakVoices = 258, // most voices sounding at once since construction
        kStatusMemoryUsed = 259, // the sample cache's memory, process-wide
        kStatusMemoryLimit = 260, // the sample cache's memory limit, process-wide
        kStatusDiskLosses = 261, // blocks that were not read in time, process-wide
        kStatusProcessLevel = 262, // the host's process level as last set
        kStatusLast = 262,
    };

    // 0 [control] Does nothing: the capture flag matters only to the editor.
    virtual void SetParCapture(int par, bool capture) = 0;
    // 1 [any] Sets parameter par (0..73) to value, clamped to the parameter's range,
    // tells the parameter-changed listeners and applies it. Other numbers are ignored. On
    // the audio thread the listeners hear of it at the next [control] call.
    virtual void SetPar(int par, int value) = 0;
    // 2 [any] The value of parameter par, or the status value for 256..262; 0 for every
    // other number.
    virtual int GetPar(int par) = 0;
    // 3 [control] Copies the 40-byte table row of par into info, with the default value
    // and default state of the current instrument kind. False, and info untouched, when
    // par is outside 0..73, info is null or size is below sizeof(tagSamplerParamInfo).
    virtual bool GetParInfo(int par, Zorvanta::tagSamplerParamInfo* info, unsigned long size) const = 0;
    // 4 [any] True when the parameter's range is exactly two values; false outside 0..73.
    virtual bool IsCheckBox(int par) const = 0;
    // 5, 6 [control] Listeners of single changes, called with the parameter or status
    // number on the thread that made the change. The event keeps its own reference while
    // the delegate is on it.
    virtual void AddParChangedDelegate(Zorvanta::Delegate1<int>* d) = 0;
    virtual void RemoveParChangedDelegate(Zorvanta::Delegate1<int>* d) = 0;
    // 7, 8 [control] Listeners called after Reset and after a state or preset was loaded.
    virtual void AddAllParsChangedDelegate(Zorvanta::Delegate* d) = 0;
    virtual void RemoveAllParsChangedDelegate(Zorvanta::Delegate* d) = 0;
    // 9 [any] Switches parameter par (0..73) on or off, tells the listeners and applies
    // it. Other numbers are ignored. On the audio thread as SetPar.
    virtual void SetState(int par, bool on) = 0;
    // 10 [any] True when parameter par (0..73) is on; false for other numbers.
    virtual bool GetState(int par) = 0;
    // 11 [control] Every stored parameter back to its default for the current instrument
    // kind, except the resampling quality, pitch-bend range, pitch quality, memory economy
    // and the engine settings; then the all-parameters-changed listeners, and every
    // channel is reset.
    virtual void Reset() = 0;

protected:
    ~ISampler() = default;
};
