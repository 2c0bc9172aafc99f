#pragma once
// The mixer carries the sampler's audio from the oscillators to the host: each oscillator
// renders into the oscillator buffer and is mixed, panned, into the channel buffer; each
// channel is mixed, panned and scaled, into one of up to four stereo buses; each bus,
// after its equalisers and wah-wah, passes through the bus's effect unit (tremolo, a
// two-line chorus and the output gain) into the host's buffers.
//
// Every buffer holds 32-bit floats; a stereo buffer holds interleaved frames (left,
// right). Buffers are sized for the block size and exist before processing starts, so
// nothing on the audio path allocates.
//
// Threads: the buffers and kernels belong to the audio thread. Reallocation happens on
// the control thread while the sampler is not processing. Effect settings may be written
// from any thread at any time: each setting is one atomic word, and the audio thread
// takes a copy of its bus's settings when that bus starts a block; the tremolo and chorus
// ramps smooth the change.
#include "sampler/AlignedMemory.h"
#include "sampler/Config.h"
#include "sampler/DelayLine.h"
#include "sampler/KernelSet.h"
#include "sampler/SharedTables.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

// The kernels' argument record.
struct tagFlowBuffers {
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    float panLeft = 0.0f;
    float panRight = 0.0f;
    float volume = 0.0f;
    const float* source = nullptr;
    float* destination = nullptr;
    void* hostOut1 = nullptr;
    void* hostOut2 = nullptr; // unused by the interleaved kernels
    std::int32_t frames = 0;
    std::int32_t doublePrecision = 0; // host samples are doubles; read by the zero kernels

    // [audio] Pan gains by the pan law, and the volume.
    void setPanAtt(int pan, float vol) noexcept
    {
        const PanGains g = PanLaw(pan);
        panLeft = g.left;
        panRight = g.right;
        volume = vol;
    }
};

// Plain loops over frames; the compiler vectorises them.
// [audio] Zeroes `units` 16-byte units from `buffer`; nothing for units below 1.
void mmx_wipe(void* buffer, int units) noexcept;
// [audio] Mono source added into a stereo destination with the two gains.
void mmx_mix_r1r(tagFlowBuffers& f) noexcept;
// [audio] Stereo source added into a stereo destination with the two gains.
void mmx_mix_r2r(tagFlowBuffers& f) noexcept;
// [audio] As the two above, each source sample first scaled by `level`.
void mmx_mix_r1r_level(tagFlowBuffers& f, float level) noexcept;
void mmx_mix_r2r_level(tagFlowBuffers& f, float level) noexcept;
// [audio] As the two above, each source frame i first scaled by gains[i].
void mmx_mix_r1r_gains(tagFlowBuffers& f, const float* gains) noexcept;
void mmx_mix_r2r_gains(tagFlowBuffers& f, const float* gains) noexcept;
// [audio] Stereo source copied, scaled by the two gains, over the destination.
void mmx_cpy_r2r(tagFlowBuffers& f) noexcept;

// The working values of one bus's effect unit, as the engine's parameter application
// computes them from the sampler parameters.
struct EffectSettings {
    float outputGain = 0.0f;             // linear; 0 silences the bus at the host
    std::int32_t tremoloDepth = 0;       // depth target of both tremolo LFOs, 0..128
    std::uint32_t tremoloIncrement = 0;  // phase step per frame, 2^28 per cycle
    bool tremoloOff = false;
    std::int32_t chorusLevel = 0;        // level target of both chorus lines, 0..128
    bool chorusOff = false;
    std::int32_t chorusDelay = 0;        // samples
    std::int32_t chorusDepth1 = 0;       // raw depth of both lines' LFO 1, 0..128
    std::uint32_t chorusIncrement1 = 0;
    std::int32_t chorusDepth2 = 0;       // raw depth of the shared LFO 2, 0..32
    std::uint32_t chorusIncrement2 = 0;

    bool operator==(const EffectSettings&) const = default;
};

// One bus's tremolo and chorus state. Belongs to the audio thread; kept between blocks
// and never reset, so LFO phases, delay lines and ramps run on.
struct EffectUnit {
    EffectUnit() noexcept;

    Lfo tremoloLeft;
    Lfo tremoloRight;   // runs half a cycle behind the left one
    Lfo chorusLeft1;    // LFO 1 of the left-input line
    Lfo chorusRight1;   // LFO 1 of the right-input line, half a cycle behind
    Lfo chorus2;        // shared by both lines
    DelayLine leftLine; // fed by the left input, heard on the right output
    DelayLine rightLine;
    float outputGain = 0.0f;
    std::int32_t chorusDelay = 0;
    bool linesFed = false; // the lines hold something since they were last cleared

    // [audio] Takes a bus's settings.
    void Apply(const EffectSettings& s) noexcept;
    // [audio] True when the unit is only the output gain for a whole block: no tremolo,
    // no chorus level, no chorus modulation, delays settled.
    bool IsPlainGain() noexcept;
    // [audio] True when the tremolo leaves the gain alone for a whole block: both LFOs at
    // depth 0 with nothing to ramp.
    bool IsTremoloIdle() const noexcept;
};

class Mixer {
public:
    static constexpr int kAllBuses = -1;

    // [control] `outputFormat` not 0: the host's buffers are interleaved (one buffer per
    // bus); 0: separate left and right buffers. One bus, buffers for `blockFrames`.
    Mixer(int outputFormat, int blockFrames) noexcept;
    ~Mixer() = default;
    Mixer(const Mixer&) = delete;
    // [control] Whether the bus loops may take AVX2; follows the engine's kernel set.
    void UseKernels(KernelSet set) noexcept;
    Mixer& operator=(const Mixer&) = delete;

    // [control, not while processing] Frees every buffer, then allocates the channel and
    // oscillator buffers and `buses` bus buffers for `blockFrames`. Changes neither the
    // bus count nor the block frames. False (and no buffers) when the arguments are out
    // of range or memory runs out; the kernels then do nothing.
    bool reallocate_buffers(int buses, int blockFrames) noexcept;
    // [control, not while processing]
    void free_buffers() noexcept;
    // [control, not while processing] New block size with the current bus count.
    bool SetBlockSize(int blockFrames) noexcept;
    // [control, not while processing] New bus count (1..4) with the current block size.
    bool SetBusCount(int buses) noexcept;
    // [control, not while processing] Host samples are doubles (for the zero kernel).
    void SetDoublePrecision(bool doubles) noexcept { mFlow.doublePrecision = doubles ? 1 : 0; }

    int BusCount() const noexcept { return mBusCount; }
    int AllocatedFrames() const noexcept { return mAllocatedFrames; }
    bool IsInterleaved() const noexcept { return mInterleaved; }

    // [audio] Starts a processing call: block frames = min(frames, block size), wipe
    // units for those frames, no active bus. Returns the block frames.
    int BeginBlock(int frames) noexcept;
    int BlockFrames() const noexcept { return mBlockFrames; }
    int WipeUnits() const noexcept { return mWipeUnits; }
    std::uint32_t ActiveBusMask() const noexcept { return mActiveBuses; }
    bool IsBusActive(int bus) const noexcept { return (mActiveBuses >> (bus & 3)) & 1u; }

    float* OscBuffer() const noexcept { return mOsc.Data(); }
    // One gain a frame: a voice's envelope over the block.
    float* GainBuffer() const noexcept { return mGains.Data(); }
    // Whoever takes the channel buffer may write it: it no longer counts as wiped.
    float* ChannelBuffer() noexcept
    {
        mChannelZeroBytes = 0;
        return mChannel.Data();
    }
    float* BusBuffer(int bus) const noexcept { return (bus >= 0 && bus < config::kMaxBuses) ? mBus[bus].Data() : nullptr; }

    // [audio] Wipe over the current wipe units.
    void WipeOscBuffer() noexcept { mmx_wipe(mOsc.Data(), mWipeUnits); }
    void WipeChannelBuffer() noexcept { mmx_wipe(mChannel.Data(), mWipeUnits); }
    // [audio] As WipeChannelBuffer, but nothing when the last MixChan2Global that wiped
    // left those units zero and nobody has taken the buffer since.
    void WipeChannelBufferIfUsed() noexcept
    {
        if (mChannelZeroBytes < 16 * mWipeUnits)
            WipeChannelBuffer();
    }
    void WipeBus(int bus) noexcept { mmx_wipe(BusBuffer(bus), mWipeUnits); }

    // [audio] Adds `frames` frames of the oscillator buffer (mono for 1 channel, stereo
    // for 2), each scaled first by gains[i] (by `level` when gains is null), into the
    // channel buffer from frame `offset` on, with the gains of `pan`. A voice passes its
    // envelope here instead of scaling its buffer in a pass of its own.
    void MixOsc2Channel(int channels, int pan, int offset, int frames, float level = 1.0f,
        const float* gains = nullptr) noexcept;
    // [audio] Pan and volume for the next MixChan2Global, into bus (bus mod bus count).
    void InitMixChan2Global(int bus, int pan, double gain) noexcept;
    // [audio] The channel buffer into its bus: the first channel of a block on a bus
    // overwrites the bus buffer, every further one adds. With `wipe`, the frames read are
    // left zero (in the same pass), so the next channel's wipe has nothing to do.
    void MixChan2Global(int bus, int frames, bool wipe = false) noexcept;

    // [audio] Bus (bus mod 4) through its effect unit into host buffers 2b and 2b + 1
    // (interleaved: 2b only) over the block frames: write floats, write doubles, add
    // floats. False, and nothing written, when a buffer is missing.
    bool CpyGlobal2Host(void** outs, int bus) noexcept { return mCopyFloat(*this, outs, bus); }
    bool CpyGlobal2Host64(void** outs, int bus) noexcept { return mCopyDouble(*this, outs, bus); }
    bool MixGlobal2Host(void** outs, int bus) noexcept { return mAddFloat(*this, outs, bus); }
    // [audio] Zeroes the host buffers of bus (bus mod 4) over the block frames, floats or
    // doubles by the precision flag.
    void JustZero2Host(void** outs, int bus) noexcept { mZero(*this, outs, bus); }

    // [audio] Frames the effect unit of bus (bus mod 4) still sounds after its input has
    // fallen silent: the longest delay its chorus lines hold or are asked for, modulation
    // included (its settings as the last block took them).
    int TailFrames(int bus) const noexcept;
    // [audio] The bus (bus mod 4) has stopped: empties its chorus lines, so a later sound
    // starts without the old one's echo. Costs nothing when nothing was fed since.
    void ClearEffect(int bus) noexcept;

    // [any] Settings of one bus's effect unit, or of every bus with kAllBuses.
    void SetEffectSettings(int bus, const EffectSettings& s) noexcept;
    // [any] The settings last written for a bus.
    EffectSettings GetEffectSettings(int bus) const noexcept;

    // [audio] For inspection: a bus's effect state and the kernels' record.
    const EffectUnit& Effect(int bus) const noexcept { return mEffects[bus & 3]; }
    const tagFlowBuffers& Flow() const noexcept { return mFlow; }

    using Kernel = void (*)(tagFlowBuffers&) noexcept;
    static constexpr Kernel mix_rr[2] = {mmx_mix_r1r, mmx_mix_r2r}; // by channels - 1
    static constexpr Kernel cpy_st[2] = {mmx_cpy_r2r, nullptr};

private:
    // Settings of one bus as separate atomic words.
    struct EffectControls {
        std::atomic<float> outputGain{0.0f};
        std::atomic<std::int32_t> tremoloDepth{0};
        std::atomic<std::uint32_t> tremoloIncrement{0};
        std::atomic<bool> tremoloOff{false};
        std::atomic<std::int32_t> chorusLevel{0};
        std::atomic<bool> chorusOff{false};
        std::atomic<std::int32_t> chorusDelay{0};
        std::atomic<std::int32_t> chorusDepth1{0};
        std::atomic<std::uint32_t> chorusIncrement1{0};
        std::atomic<std::int32_t> chorusDepth2{0};
        std::atomic<std::uint32_t> chorusIncrement2{0};

        void Store(const EffectSettings& s) noexcept;
        EffectSettings Load() const noexcept;
    };

    using HostKernel = bool (*)(Mixer&, void**, int) noexcept;
    using ZeroKernel = void (*)(Mixer&, void**, int) noexcept;
    template <class Out>
    static bool BusToHost(Mixer& m, void** outs, int bus) noexcept;
    template <bool Interleaved>
    static void ZeroHost(Mixer& m, void** outs, int bus) noexcept;

    int BusIndex(int bus) const noexcept;

    tagFlowBuffers mFlow;
    EffectUnit mEffects[config::kMaxBuses];
    EffectControls mControls[config::kMaxBuses];
    AlignedFloats mBus[config::kMaxBuses];
    AlignedFloats mOsc;
    AlignedFloats mGains;
    AlignedFloats mChannel;
    std::int32_t mBlockFrames = 0;
    std::int32_t mWipeUnits = 0;
    std::int32_t mBusCount = 1;
    std::uint32_t mActiveBuses = 0;
    std::int32_t mAllocatedFrames = 0; // block size the buffers were made for
    std::int32_t mCapacityFrames = 0;  // stereo frames one buffer holds
    std::int32_t mChannelZeroBytes = 0; // the channel buffer's first bytes known to be zero
    bool mInterleaved = false;
    // AVX2 bus loops: the processor's best set unless a test holds the engine at SSE2.
    std::atomic<bool> mWide {false};
    HostKernel mCopyFloat = nullptr;
    HostKernel mCopyDouble = nullptr;
    HostKernel mAddFloat = nullptr;
    ZeroKernel mZero = nullptr;
};

} // namespace Zorvanta
