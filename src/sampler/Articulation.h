#pragma once
// The articulation of one of the sampler's 64 channels: how it is reached from MIDI,
// where it is mixed, its envelope, tunings, velocity response and four equaliser
// settings. The values live in two parameter blocks, ChannelParameters (42 rows) and
// ChannelOptions (12 on/off options); _Articulation turns them into the working values
// the channel and its voices read while they play, and holds the channel's live
// controller state.
//
// Threads. Parameters are set on the control thread (editor, presets, state) or on the
// audio thread (MIDI mapped to channel parameters), one thread at a time per channel.
// Every working value and controller value is one relaxed atomic, so the audio thread
// always reads either the old or the new value; nothing on the apply path allocates or
// blocks [any]. Loading and saving the blocks is [control].
#include "base/String.h"
#include "sampler/Config.h"
#include "sampler/EqFilter.h"
#include "sampler/Parameters.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

class _Globals;

// Rows of ChannelParameters::sInfo.
enum ChannelRow : int {
    kChInChnl = 0,
    kChDstBus,
    kChShifting,
    kChMinVelo,
    kChVelRange,
    kChVelCurve,
    kChVolume,
    kChPan,
    kChOffset,
    kChDelay,
    kChAttack,
    kChString1,
    kChString2,
    kCh7s6shift,
    kChHold,
    kChLevel,
    kChDecay,
    kChSustain,
    kChRelease,
    kChDetune,
    kChHiGain,
    kChHiFreq,
    kChHiQual,
    kChLowGain,
    kChLowFreq,
    kChString3,
    kChString4,
    kCh8s6shift,
    kChLowQual,
    kChHiVlGain,
    kChHiVlFreq,
    kChHiVlQual,
    kChHiFltrd,
    kChHiClnd,
    kChLoVlGain,
    kChLoVlFreq,
    kChLoVlQual,
    kChLoFltrd,
    kChLoClnd,
    kChString5,
    kChString6,
    kCh8s7shift,
    kChannelRows
};

// Rows of ChannelOptions::sInfo; option k on sets bit k of the articulation's option bits.
enum ChannelOption : int {
    kOptDetune = 0,
    kOptDelay,
    kOptMidVol,
    kOptMidPan,
    kOptPBend,
    kOptSBend,
    kOptHuman,
    kOptOffset,
    kOptDmpr,
    kOptFnTn,
    kOptAttack,
    kOptRepmp,
    kChannelOptions
};

// Bit 0 of a channel's stored flags: the channel is muted.
inline constexpr std::uint32_t kChannelMuted = 1;

class ChannelParameters : public Parameters {
public:
    static constexpr int kCount = kChannelRows;
    static const tagSamplerParamInfo sInfo[kCount];
    static const char* const sFCC; // stream form: "CPAR", then "Artp"
    static const char* const sListId; // chunk-list form: "chpr" with items "artp", "mute"

    // [control] Kind -1 (the table's defaults), every row at its default.
    ChannelParameters() noexcept;

    // Stored with the parameters.
    String name; // [control] the articulation's name
    std::atomic<std::uint32_t> flags {0}; // kChannelMuted

    // [control] Chunk-list form. Save is false when the list cannot be opened. Load is
    // false when there is no list "chpr"; a stored mute of 1 sets the muted bit, a stored
    // 0 leaves it.
    bool Save(OutputChunkData& out);
    bool Load(InputChunkData& in, int kind);
    // [control] Stream form. Load reads the next chunk, takes it when it is "CPAR", then
    // takes the name from the chunk after it, which is consumed whatever its id. True.
    bool Save(OutputRandomAccessStream& out);
    bool Load(InputRandomAccessStream& in, int kind);

private:
    std::atomic<std::int32_t> mStore[kCount];
};

class ChannelOptions : public Parameters {
public:
    static constexpr int kCount = kChannelOptions;
    static const tagSamplerParamInfo sInfo[kCount];
    static const char* const sFCC; // "COPT"
    static const char* const sListId; // "chop"

    ChannelOptions() noexcept;

    // [control] As the sampler's blocks: a list "chop", a chunk "COPT".
    bool Save(OutputChunkData& out);
    bool Load(InputChunkData& in, int kind);
    bool Save(OutputRandomAccessStream& out);
    bool Load(InputRandomAccessStream& in, int kind);

private:
    std::atomic<std::int32_t> mStore[kCount];
};

// The live controller state of a channel, kept by the channel's controller handling on
// the audio thread and read by its voices; program detune is set when a program loads.
struct ChannelControls {
    std::atomic<std::int32_t> rawPitchBend {0}; // -8192..8191
    std::atomic<std::int32_t> scaledPitchBend {0}; // 1/8192 semitone
    std::atomic<std::int32_t> rawStringBend {0};
    std::atomic<std::int32_t> scaledStringBend {0};
    std::atomic<std::int32_t> modulation {0}; // controller 1 or channel pressure, 0..127
    std::atomic<std::int32_t> sustain {0}; // pedal down: 1
    std::atomic<std::int32_t> expression {127}; // controller 11
    std::atomic<std::int32_t> nrpnMsb {127};
    std::atomic<std::int32_t> nrpnLsb {127};
    std::atomic<std::int32_t> dataMsb {0};
    std::atomic<std::int32_t> dataLsb {0};
    std::atomic<std::int32_t> transpose {0}; // controller 90, value - 64
    std::atomic<std::int32_t> programDetune {0}; // cents, program data "PIDT"
    std::atomic<std::int32_t> startOffsetShift {0}; // the sampler's controller 96, value - 64

    // [any] Every controller back to its rest value (the program detune stays).
    void Rest() noexcept;
};

class _Articulation {
public:
    // [control] Both blocks at their defaults under the globals' kind, nothing applied
    // yet: the channel calls Par2Art() and Opt2Art() when it is set up or loaded.
    _Articulation(int index, _Globals& globals);
    _Articulation(const _Articulation&) = delete;
    _Articulation& operator=(const _Articulation&) = delete;

    // [any] Stores a channel parameter (no notification) and applies it.
    void SetPar(int row, int value) noexcept;
    // [any] Stores an option and applies it.
    void SetOption(int k, int on) noexcept;
    // [any] Apply every stored value or option.
    void Par2Art() noexcept;
    void Opt2Art() noexcept;
    // [any] Apply one value or option without storing it.
    void Par2Art(int row, int v) noexcept;
    void Opt2Art(int k, int on) noexcept;
    // [any] Rebuilds the velocity-to-level table from "MinVelo", "VelRange", "VelCurve"
    // (nothing when they are those it was made from).
    void CalcV2L() noexcept;

    // Working values [any].
    int Index() const noexcept { return mIndex; }
    _Globals& Globals() const noexcept { return mGlobals; }
    float Level() const noexcept { return mLevel.load(kRelaxed); }
    float Sustain() const noexcept { return mSustain.load(kRelaxed); }
    int AttackTime() const noexcept { return mAttack.load(kRelaxed); }
    int HoldTime() const noexcept { return mHold.load(kRelaxed); }
    int DecayTime() const noexcept { return mDecay.load(kRelaxed); }
    int ReleaseTime() const noexcept { return mRelease.load(kRelaxed); }
    double Volume() const noexcept { return mVolume.load(kRelaxed); }
    // Cents of string 1..6; 0 for any other number.
    int StringTune(int string) const noexcept;
    int MinVelocity() const noexcept { return mMinVelocity.load(kRelaxed); }
    int Shift8to7() const noexcept { return mShift87.load(kRelaxed); }
    int Shift7to6() const noexcept { return mShift76.load(kRelaxed); }
    int Shift8to6() const noexcept { return mShift86.load(kRelaxed); }
    int InputChannel() const noexcept { return mInputChannel.load(kRelaxed); } // -1: none
    int DestinationBus() const noexcept { return mBus.load(kRelaxed); }
    int Offset() const noexcept { return mOffset.load(kRelaxed); } // ms
    // "Offset" scaled by the sampler's "SmplOff" (integer percent), ms.
    int EffectiveOffset() const noexcept;
    int Delay() const noexcept { return mDelay.load(kRelaxed); } // samples, from the channel's "Delay" (ms)
    int Detune() const noexcept { return mDetune.load(kRelaxed); } // cents
    int Shift() const noexcept { return mShift.load(kRelaxed); } // semitones
    std::uint32_t OptionBits() const noexcept { return mOptions.load(kRelaxed); }
    bool Option(int k) const noexcept { return (OptionBits() >> k) & 1u; }
    // The velocity table's entry for velocity 0..127 (held inside the table).
    float VelocityLevel(int velocity) const noexcept;
    bool IsMuted() const noexcept { return (chanPars.flags.load(kRelaxed) & kChannelMuted) != 0; }

    // [any] The equaliser records as the current rows give them: the channel's low and
    // high equalisers, and the voices' velocity equalisers (with their velocity points).
    EQFPARAM LowEq() const noexcept;
    EQFPARAM HighEq() const noexcept;
    EQFPARAM HighVelocityEq() const noexcept;
    EQFPARAM LowVelocityEq() const noexcept;

    // The blocks and the live controllers.
    ChannelParameters chanPars;
    ChannelOptions chanOpts;
    ChannelControls controls;

private:
    static constexpr std::memory_order kRelaxed = std::memory_order_relaxed;
    // Par2Art(row, v) without the velocity table; true when the row is one it is made from.
    bool ApplyRow(int row, int v) noexcept;
    void RescalePitchBend() noexcept;
    void RescaleStringBend() noexcept;

    std::atomic<float> mLevel {0.0f};
    std::atomic<float> mSustain {0.0f};
    std::atomic<std::int32_t> mAttack {0}, mHold {0}, mDecay {0}, mRelease {0};
    std::atomic<double> mVolume {1.0};
    std::atomic<std::int8_t> mStringTune[6] = {};
    std::atomic<std::int32_t> mMinVelocity {0};
    std::atomic<std::int32_t> mShift87 {0}, mShift76 {0}, mShift86 {0};
    const int mIndex;
    std::atomic<std::int32_t> mInputChannel {0};
    std::atomic<std::int32_t> mBus {0};
    std::atomic<std::int32_t> mOffset {0};
    std::atomic<std::int32_t> mDelay {0};
    std::atomic<std::int32_t> mDetune {0};
    std::atomic<std::int32_t> mShift {0};
    std::atomic<std::uint32_t> mOptions {0};
    _Globals& mGlobals;
    std::atomic<float> mVelocityLevels[config::kVelocityLevels] = {};
    // The three rows the table was made from, packed with a flag bit (0: not made).
    std::atomic<std::uint64_t> mVelocityRows {0};
};

} // namespace Zorvanta
