#pragma once
// _Globals: the state that all channels, oscillators and the mixer of one sampler share.
// It owns the sampler's three parameter blocks, the mixer, the four output buses (two
// shelving equalisers and a wah-wah each) and the parameter-changed event, and turns the
// parameter values and states into the working values the audio code reads: linear
// gains, times in samples, LFO phase increments, filter settings.
//
// Nothing is applied at construction: the sampler applies everything (Par2Smpl, then
// Stat2Smpl) after a sample-rate change, a reset and a state load, and the global values
// (Par2Glob) after a preset load.
//
// Threads. The apply operations run on the thread that changes the parameter: the
// control thread for the editor and the host, the audio thread for the few rows that
// MIDI controllers set (28 "AtckTime", 31 "DampDcy", 43 "WahMode", values and states).
// Those rows write only single atomic words, and notify through the event's lock-free
// queue. Every other row is [control] and one control thread at a time applies them: the
// bus equalisers and the wah compute their coefficient sets there and hand them to the
// audio thread whole, and the effect-unit settings go to the mixer as atomic words.
// Working values are relaxed atomics: a reader sees the old or the new value of each.
// Rows that reach the storage factory or the preferences do nothing of that on the audio
// thread.
#include "sampler/Config.h"
#include "sampler/EqFilter.h"
#include "sampler/LockedEvent.h"
#include "sampler/Mixer.h"
#include "sampler/PitchShifter.h"
#include "sampler/SamplerPars.h"
#include "sampler/WahWah.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

class Channel; // one of the sampler's 64 playing parts, built by the sampler
class ISamplerStorageFactory;

// One output bus, run in this order: low band, high band, wah.
struct OutputBus {
    EqFilter lowBand; // stereo low shelf at 800 Hz
    EqFilter highBand; // stereo high shelf at 1600 Hz
    WahWah wah;
};

// Bits the parameter application sets in a channel's flags word. A channel whose flags
// word is not 0 takes no new notes; notes already sounding play on.
enum ChannelFlag : std::uint32_t {
    kChannelNoiseOff = 2, // channels 56 to 63, by "MxRelNse" and "MxFrtNse"
    kChannelPickBodyOff = 8, // odd channels 1 to 37, by "MxPckBdy"
    kChannelGroupOff = 16, // the channels of a group, by "Grp1Gain" and "Grp2Gain"
};

// The gains of the channel classes; each channel multiplies its output by those on its
// list.
enum ClassGain : int {
    kClassGroup1 = 0, // "Grp1Gain": channels 4i and 4i+1
    kClassGroup2, // "Grp2Gain": channels 4i+2 and 4i+3
    kClassPickBody, // "MxPckBdy": odd channels 1 to 37
    kClassMuted, // "MxMuted": 8 to 15
    kClassSlideStrum, // "MxSlStrm": 16 to 19
    kClassKeyFx, // "MxKeyFx": 28 to 51
    kClassFxBridge, // "MxFxBrdg": 28 to 35
    kClassFxHarmonic, // "MxFxHmnx": 36 to 39
    kClassFxSmack, // "MxFxSmck": 40 to 43
    kClassFxSlap, // "MxFxSlap": 44 to 47
    kClassFxPunch, // "MxFxPnch": 48 to 51
    kClassFxFeedback, // "MxFxFdbk": 52 to 55
    kClassRelNoise, // "MxRelNse": 56 to 59
    kClassFretNoise, // "MxFrtNse": 60 to 63
    kClassGains
};

// The values the audio code reads, derived from the parameters.
struct GlobalWorkingValues {
    // Sampler parameters.
    std::atomic<int> fineTune {0}; // cents
    std::atomic<int> stringTune[6] {}; // cents, strings 1 to 6
    std::atomic<float> modulationRate {5.0f}; // hertz, the oscillators' pitch modulation
    std::atomic<int> sampleOffsetPercent {0}; // "SmplOff"; see EffectiveOffset
    std::atomic<int> attackLength {0}; // samples
    std::atomic<double> attackGain {1.0};
    std::atomic<int> releasePercent {0};
    std::atomic<int> quadDelayPercent {0};
    std::atomic<int> dampingLength {0}; // samples
    std::atomic<int> pitchBendRange {0}; // 128ths of a semitone
    std::atomic<int> stringBendRange {0}; // 128ths of a semitone
    std::atomic<float> bendScale {0.0f};
    // Global parameters.
    std::atomic<int> globalDetune {0}; // cents
    std::atomic<int> globalDelay {0}; // samples
    std::atomic<int> glissandoDelay {0}; // samples
    std::atomic<int> glissandoAttack {0}; // samples
    std::atomic<int> glissandoOffset {0}; // ms
    std::atomic<double> glissandoLowGain {1.0};
    std::atomic<int> humaniseBreak {0}; // s
    std::atomic<int> hammerAttack {0}; // samples
    std::atomic<int> hammerOffset {0}; // ms
    std::atomic<double> hammerLowGain {1.0};
    std::atomic<double> volumeOffset {0.0}; // added to every channel's volume (0..1 scale)
    std::atomic<int> globalShift {0}; // semitones
};

class _Globals {
public:
    static constexpr int kChannels = 64;
    static constexpr int kMixerBlockFrames = config::kDefaultBlockFrames;
    // Engine flag bits.
    static constexpr std::uint32_t kFlagProcessLevel1 = 1; // the host's process level is 1
    static constexpr std::uint32_t kFlagForceBounce = 2; // "FrcBnce" is on

    // [control] Buses, mixer (block 1024), event and blocks in that order; class gains
    // 1.0, rate 44100, modulation rate 5 Hz; the blocks take `kind` (0 acoustic, 1
    // electric) and all their defaults. Nothing is applied.
    _Globals(int outputFormat, int kind);
    _Globals(const _Globals&) = delete;
    _Globals& operator=(const _Globals&) = delete;

    // Setting a sampler parameter by row: store (clamped) and notify, then apply. Rows
    // 67 to 73 are also written back to the preferences. [control]; the audio thread
    // may set rows 28, 31 and 43.
    void SetSmplPar(int row, int value);
    void SetSmplState(int row, int on);

    // [control] Apply every stored value or state.
    void Par2Smpl();
    void Stat2Smpl(); // the switchable rows
    void Par2Glob();
    void Stat2Glob(); // the switchable global rows (the group switches)
    // Apply one value or state without storing or notifying. [control]; rows 28, 31 and
    // 43 [any].
    void Par2Smpl(int row, int value);
    void Stat2Smpl(int row, int on);
    void Par2Glob(int row, int value);
    void Stat2Glob(int row, int on);
    // [any] The global modes need no working values.
    void Mod2Glob() { }

    // [any] The velocity of the sample layer a played velocity selects.
    int GetLayeredVelocity(int velocity) const noexcept;

    // [control] When the sampler is built: reads the engine settings from the
    // preferences (the kind's defaults where none are stored), stores them without
    // notifying and hands them on, then gives the factory "MemEcon" and "RsmplQ".
    void LoadEngineSettings();
    // [control] The process-wide storage factory; null until the engine core sets it.
    void SetStorageFactory(ISamplerStorageFactory* factory) noexcept { mFactory = factory; }
    ISamplerStorageFactory* StorageFactory() const noexcept { return mFactory; }

    // [control, not while processing] Stores the rate and makes it the LFOs' rate.
    void SetSampleRate(float rate) noexcept;
    // [any]
    float SampleRate() const noexcept { return mSampleRate.load(std::memory_order_relaxed); }
    // [control, not while processing] Sets every output bus up for the current rate:
    // low shelf 800 Hz and high shelf 1600 Hz (quality 1), wah at 290 Hz with Q 2.4.
    void SetUpOutputBuses();

    // [audio] After each block: the sample clock advances, engine seconds follow.
    void AdvanceClock(int frames) noexcept;
    // [control]
    void ResetClock() noexcept;
    std::uint64_t SampleClock() const noexcept { return mSampleClock.load(std::memory_order_relaxed); }
    std::uint32_t EngineSeconds() const noexcept { return mEngineSeconds.load(std::memory_order_relaxed); }

    // [control] Keeps the level; level 1 sets engine flag bit 0.
    void SetProcessLevel(int level) noexcept;
    int ProcessLevel() const noexcept { return mProcessLevel.load(std::memory_order_relaxed); }
    std::uint32_t EngineFlags() const noexcept { return mEngineFlags.load(std::memory_order_relaxed); }
    // [any] The generator set the voices start with: the processor's best, chosen when
    // the engine is made.
    KernelSet Kernels() const noexcept { return mKernels.load(std::memory_order_relaxed); }
    // [control] Another set for the notes that start from now on (tests hold SSE2 on
    // machines that have more).
    void ForceKernels(KernelSet set) noexcept
    {
        mKernels.store(set, std::memory_order_relaxed);
        mixer.UseKernels(set);
    }

    // [any] A channel's flags word.
    std::uint32_t ChannelFlags(int channel) const noexcept;
    // [any] Sets or clears bits of a channel's flags word.
    void SetChannelFlags(int channel, std::uint32_t bits, bool set) noexcept;
    // [any] A class gain; channels keep pointers to the ones on their list.
    const std::atomic<double>* ClassGainOf(int cls) const noexcept;
    double GetClassGain(int cls) const noexcept;
    // [any] The classes on a channel's list, in list order: its group, then the pick
    // body class for odd channels up to 37, then its range class(es). Returns how many
    // (1 to 3) were written.
    static int ChannelClasses(int channel, int classes[4]) noexcept;
    // [any] A channel's effective start offset: its "Offset" (ms) scaled by "SmplOff".
    int EffectiveOffset(int offsetMs) const noexcept;

    // [any] Conversions: 10^(tenths / 200); milliseconds to samples at the current rate,
    // rounded down to a multiple of 4; the rate of a tempo-synchronised value.
    static double Gain(int tenthsOfDecibel) noexcept;
    int Samples(int milliseconds) const noexcept;
    double Synced(int noteValue) const noexcept;
    // [any] Whether a rate row's note-value row (12, 34 or 47) has its state on.
    bool IsSynced(int noteValueRow) const noexcept { return smplPars.GetState(noteValueRow); }

    const GlobalWorkingValues& Work() const noexcept { return mWork; }
    int Kind() const noexcept { return mKind.load(std::memory_order_relaxed); }
    // [control] The instrument kind a loaded bank implies (the blocks keep their own).
    void SetKind(int kind) noexcept { mKind.store(kind, std::memory_order_relaxed); }

    // [audio] The designs of the voices' pitch shelves, which share one bend.
    EqDesignCache& ShelfDesigns() noexcept { return mShelfDesigns; }

    // Members, in construction order. The channel table is filled by the sampler after
    // construction and not changed while processing.
    Channel* channels[kChannels] = {};
    // [audio, or under the structure lock] One bit per channel whose list holds a group
    // (bit n for channel n): a block mixes only those, without reading the others'
    // state, which lies far apart.
    std::uint64_t soundingChannels = 0;
    OutputBus buses[config::kMaxBuses];
    Mixer mixer;
    LockedEvent parChanged;
    GlobalParameters globPars;
    GlobalModes globModes;
    SamplerPars smplPars;
    // The rate before the last change (the sampler's bank enumeration compares it).
    float previousRate = 0.0f;

private:
    void ApplyEngineSetting(int row, int value);
    void PublishEffects() noexcept;
    void ApplyAttack(bool on, int value) noexcept;
    void ApplyDamping(bool on, int value) noexcept;
    void ApplyTremoloRate() noexcept;
    void ApplyWahLfoRate() noexcept;
    void ApplyModulationRate() noexcept;
    void SetChannelRange(int first, int last, int step, std::uint32_t bits, bool set) noexcept;

    ISamplerStorageFactory* mFactory = nullptr;
    std::atomic<double> mClassGains[kClassGains];
    std::atomic<std::uint32_t> mChannelFlags[kChannels] {};
    std::atomic<std::uint64_t> mSampleClock {0};
    std::atomic<std::uint32_t> mEngineSeconds {0};
    GlobalWorkingValues mWork;
    // The effect-unit settings as the control thread last computed them (every bus).
    EffectSettings mEffects;
    std::atomic<float> mSampleRate {static_cast<float>(config::kDefaultSampleRate)};
    std::atomic<std::uint32_t> mEngineFlags {0};
    std::atomic<KernelSet> mKernels {BestKernelSet()};
    std::atomic<int> mProcessLevel {0};
    std::atomic<int> mKind;
    // Last: the state above keeps its places.
    EqDesignCache mShelfDesigns;
};

} // namespace Zorvanta
