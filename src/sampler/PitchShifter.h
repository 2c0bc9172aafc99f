#pragma once
// The pitch shifter of one voice: it streams one layer's sample block by block through
// the layer's disk service, keeping a few blocks ordered ahead, and resamples it to the
// engine rate at the voice's pitch with one of sixteen generator families (16-, 24-,
// 32-bit integer or float samples, mono or stereo, linear or cubic interpolation), each
// with a unity copy, a vibrato and a plain transposed member.
//
// Cache blocks are shared by every voice that plays the same sample and are read-only
// here. The interpolation window (one frame behind, two ahead) never reaches across a
// block's edge: near a junction the voice reads from its own carry buffer, which holds the
// frames on both sides of it, and the old block is given back as soon as the carry is
// filled.
//
// Threads: everything but the constructor runs on the audio thread [audio]; nothing here
// allocates, and waiting for a block happens only when the host renders offline, for a
// bounded time.
#include "bankdb/SamplerStorage.h"
#include "sampler/Config.h"
#include "sampler/KernelSet.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

// What a generator works on: a window of source frames and the resampling state.
struct GenArgs {
    const std::uint8_t* base = nullptr; // frame 0 of the window
    std::int64_t pos = 0; // source frame under the read position, in the window
    std::int64_t limit = 0; // frames pos - 1 .. pos + 2 are readable while pos < limit
    std::uint32_t fraction = 0; // 15-bit position between pos and pos + 1
    std::uint32_t step = config::kUnityStep;
    float scale = 1.0f; // sample-to-float factor of the format
    std::uint32_t vibratoPhase = 0; // 2^28 per cycle
    std::uint32_t vibratoIncrement = 0;
    std::int32_t vibratoDepth = 0; // 0..127
    // For the mixing generators: frame i's gain is gains[i], or `level` when gains is
    // null; it scales the frame before the pan gains.
    const float* gains = nullptr;
    float level = 1.0f;
    float panLeft = 1.0f;
    float panRight = 1.0f;
    // Where not null, the last two frames produced (older first, unscaled) are kept here.
    float* tail = nullptr;
};

// [audio] Writes up to n frames (interleaved when stereo; a mixing generator adds them,
// scaled, into a stereo output instead) and stops early when the read position reaches
// the window's limit; returns the frames written and leaves the state after them.
using Generator = int (*)(GenArgs& a, float* out, int n) noexcept;

// One family: unity copy, with vibrato, transposed without vibrato; then the same three
// mixing.
struct GeneratorTable {
    Generator copy;
    Generator vibrato;
    Generator transposed;
    Generator copyMix;
    Generator vibratoMix;
    Generator transposedMix;
};

// Where MixSamples renders: every frame times its gain, then times the pan gains, added
// into an interleaved stereo buffer.
struct MixTarget {
    float* out = nullptr; // frame 0 of the render
    const float* gains = nullptr; // one a frame; null: `level` for every frame
    float level = 1.0f;
    float left = 0.0f;
    float right = 0.0f;
    // Where not null: the last two frames rendered, before their gains (older first).
    float* tail = nullptr;
};

// [any] The AVX2 tables by family (cubic 8, stereo 4, then 16-, 24-, 32-bit, float);
// null where the build has none. Only for a processor that runs them.
const GeneratorTable* Avx2FmaGenerators(int family) noexcept;

class PitchShifter {
public:
    // Mono, linear.
    static const GeneratorTable ML16, ML24, ML32, MLfp;
    // Stereo, linear.
    static const GeneratorTable SL16, SL24, SL32, SLfp;
    // Mono, cubic.
    static const GeneratorTable MC16, MC24, MC32, MCfp;
    // Stereo, cubic.
    static const GeneratorTable SC16, SC24, SC32, SCfp;

    // Engine wait-mode bits: the host renders offline (process level 1), "FrcBnce" is on.
    static constexpr std::uint32_t kWaitProcessLevel1 = 1;
    static constexpr std::uint32_t kWaitForceBounce = 2;
    // Format word: bit 31 marks float samples, the low bits the bits per sample.
    static constexpr std::uint32_t kFormatFloat = 0x80000000u;

    using WaitFunction = void (*)(int milliseconds);

    // Engine values taken at the start of a note.
    struct Setup {
        float engineRate = static_cast<float>(config::kDefaultSampleRate);
        float vibratoFrequency = 5.0f; // hertz
        int quality = 0; // "PchQual": 0 linear, 1 or 2 cubic
        int prefetch = 2; // "Preftch": blocks ordered ahead of the current one
        std::uint32_t waitMode = 0; // kWait... bits
        KernelSet kernels = KernelSet::kSse2;
        WaitFunction wait = &PitchShifter::WaitForData;
    };

    // [control]
    PitchShifter() noexcept;
    // [audio] Gives back every block still held.
    ~PitchShifter() { Deinit(); }
    PitchShifter(const PitchShifter&) = delete;
    PitchShifter& operator=(const PitchShifter&) = delete;

    // [audio] Prepares to play `layer` from `startFrame` at `semitones` plus `fine`
    // (1/8192 semitone). Orders the start block and up to `prefetch` blocks after it and
    // acquires the start block; blocks after it whose orders are refused are ordered again
    // by each GetSamples until accepted. 1 on success; 0 (nothing held) for a missing disk
    // service, an unsupported format or quality, a start beyond the sample, a start block
    // that cannot be ordered, or a start block whose read failed.
    int Init(int semitones, int fine, const _Layer* layer, int startFrame, const Setup& setup) noexcept;
    // [audio] Renders up to n frames into `out` (one float per frame, or two interleaved),
    // crossing blocks as needed. Returns the frames produced; fewer than n means the
    // sample has ended (its end, a failed block, or a block that was not ready in time,
    // which counts a loss) and every block has been given back.
    int GetSamples(float* out, int n) noexcept;
    // [audio] As GetSamples, but each frame is scaled by its gain and added, with the pan
    // gains, into the target: one pass for the voice's generator, envelope and mix.
    int MixSamples(const MixTarget& target, int n) noexcept;
    // [audio] Moves the read position `frames` source frames forward, crossing blocks under
    // the same rules as GetSamples; may end the sample.
    void AddPitchOffset(int frames) noexcept;
    // [audio] The source frame under the read position; 0 once the sample has ended.
    int GetCurrentOffset() const noexcept;
    // [audio] Gives back the current block and cancels the orders after it.
    void Deinit() noexcept;

    // [audio] New pitch: `bends` (1/8192 semitone) on top of the transposition of Init.
    void SetPitch(int bends) noexcept;
    // [audio] Vibrato depth 0..127.
    void SetVibratoDepth(int depth) noexcept { mVibratoDepth = depth < 0 ? 0 : (depth > 127 ? 127 : depth); }
    // [audio] The engine's current wait-mode bits.
    void SetWaitMode(std::uint32_t mode) noexcept { mWaitMode = mode; }

    bool IsPlaying() const noexcept { return mMode != kEnded; }
    std::uint32_t Step() const noexcept { return mStep; }
    std::uint32_t Fraction() const noexcept { return mFraction; }
    float Ratio() const noexcept { return mRatio; }
    int VibratoDepth() const noexcept { return mVibratoDepth; }
    std::uint32_t VibratoIncrement() const noexcept { return mVibratoIncrement; }
    const GeneratorTable* Table() const noexcept { return mTable; }
    // The generator the next GetSamples (or, mixing, MixSamples) runs: vibrato when the
    // depth is not 0, else the transposed one unless the step is exactly 1.0 with no
    // fraction, else the copy.
    Generator ChooseGenerator(bool mixing = false) const noexcept;

    // [any] Blocks that were not ready in time or failed, over the whole process.
    static std::atomic<std::uint32_t> sDsLosses;
    // [audio, offline only] Sleeps the calling thread.
    static void WaitForData(int milliseconds);

private:
    enum Mode : std::uint8_t { kEnded, kPending, kDirect, kCarry };

    struct BlockRecord {
        void* handle = nullptr;
        const std::uint8_t* data = nullptr;
        const std::atomic<std::uint32_t>* status = nullptr;
        std::uint32_t index = 0;
    };

    BlockRecord& Record(int k) noexcept { return mRing[(mCurrent + k) & (config::kBlockRecords - 1)]; }
    std::int64_t BlockStart(std::uint32_t block) const noexcept
    {
        return static_cast<std::int64_t>(block) * mBlockFrames;
    }
    std::int64_t BlockFrames(std::uint32_t block) const noexcept
    {
        return block == mLastBlock ? mTotalFrames - BlockStart(block) : mBlockFrames;
    }

    int Produce(float* out, const MixTarget* mix, int n) noexcept;
    bool Settle() noexcept;
    bool AwaitBlock(const BlockRecord& r) noexcept;
    bool AcquireNext() noexcept;
    void TopUp() noexcept;
    // Orders `block` into the record after the ones held; false when the cache refuses.
    bool Order(std::uint32_t block) noexcept;
    void SetDirect() noexcept;
    void FillCarry(const std::uint8_t* left, std::int64_t leftFrames, const std::uint8_t* right,
        std::int64_t rightFrames, std::int64_t junction) noexcept;
    void End() noexcept;

    // Resampling state.
    float mScale = 1.0f;
    float mRatio = 1.0f;
    std::uint32_t mFraction = 0;
    std::uint32_t mStep = config::kUnityStep;
    std::int32_t mVibratoDepth = 0;
    std::uint32_t mVibratoPhase = 0;
    std::uint32_t mVibratoIncrement = 0;
    const GeneratorTable* mTable = nullptr;

    // The sample.
    IDiskService* mDisk = nullptr;
    std::int64_t mTotalFrames = 0;
    std::int64_t mBlockFrames = 0;
    std::uint32_t mLastBlock = 0;
    std::int32_t mFrameBytes = 0;
    std::int32_t mChannels = 1;
    std::int32_t mPrefetch = 0;
    std::uint32_t mWaitMode = 0;
    WaitFunction mWait = nullptr;

    // Read position and the window the generator reads.
    Mode mMode = kEnded;
    std::int64_t mPos = 0; // absolute source frame
    const std::uint8_t* mWindow = nullptr;
    std::int64_t mWindowStart = 0; // absolute frame of mWindow[0]
    std::int64_t mWindowLimit = 0; // absolute

    // Blocks: the current one is record 0; records 1 .. mOrdered - 1 are ordered ahead.
    // mHasCurrent is false once the last block has been given back.
    BlockRecord mRing[config::kBlockRecords];
    int mCurrent = 0;
    int mOrdered = 0;
    bool mHasCurrent = false;

    alignas(16) std::uint8_t mCarry[2 * config::kCarryFrames * config::kMaxFrameBytes] = {};
};

} // namespace Zorvanta
