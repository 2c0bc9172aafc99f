/*
 * Plays one sample layer at a variable rate, fetching it block by block from a disk cache. Init
 * checks the layer, picks a generator table, acquires the start block and orders its followers.
 * Produce then alternates between Settle, which places a readable window around the position, and
 * a generator that renders from that window. A window is either a cached block itself or a small
 * carry buffer bridging the junction of two blocks. The block records form a ring in which record
 * 0 is the current block, and Deinit hands back whatever is still held.
 */
#include "sampler/PitchShifter.h"

#include "base/Assert.h"
#include "sampler/PitchTables.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zorvanta {

// Shared by all shifters: counts blocks that were needed but could not be had in time.
std::atomic<std::uint32_t> PitchShifter::sDsLosses {0};

namespace {

using config::kFractionBits;
using config::kFractionMask;

#define KV_KERNEL
#include "sampler/Generators.inc"
#undef KV_KERNEL

// The family index the generator sets share: cubic, stereo, then the format.
int FamilyOf(std::uint32_t bits, bool isFloat, std::uint32_t channels, int quality) noexcept
{
    if (quality < 0 || quality > 2 || channels < 1 || channels > 2)
        return -1;
    const int format = isFloat ? (bits == 32 ? 3 : -1) : (bits == 16 ? 0 : bits == 24 ? 1 : bits == 32 ? 2 : -1);
    if (format < 0)
        return -1;
    // Qualities 1 and 2 both select the cubic half. 24-bit stereo at quality 2 gives 8 + 4 + 1 =
    // 13, which is SC24 in the table list below.
    return (quality != 0 ? 8 : 0) + (channels == 2 ? 4 : 0) + format;
}

const GeneratorTable* PickTable(
    std::uint32_t bits, bool isFloat, std::uint32_t channels, int quality, KernelSet set) noexcept
{
    // The order must match the index made by FamilyOf: linear before cubic, mono before stereo,
    // then 16, 24, 32 bit and float.
    static const GeneratorTable* const kSse2[16] = {&PitchShifter::ML16, &PitchShifter::ML24, &PitchShifter::ML32,
        &PitchShifter::MLfp, &PitchShifter::SL16, &PitchShifter::SL24, &PitchShifter::SL32, &PitchShifter::SLfp,
        &PitchShifter::MC16, &PitchShifter::MC24, &PitchShifter::MC32, &PitchShifter::MCfp, &PitchShifter::SC16,
        &PitchShifter::SC24, &PitchShifter::SC32, &PitchShifter::SCfp};
    const int family = FamilyOf(bits, isFloat, channels, quality);
    if (family < 0)
        return nullptr;
    // A family without an AVX2 table falls through to the SSE2 one.
    if (set == KernelSet::kAvx2Fma)
        if (const GeneratorTable* t = Avx2FmaGenerators(family))
            return t;
    return kSse2[family];
}

float ScaleOf(std::uint32_t bits, bool isFloat) noexcept
{
    if (isFloat)
        return Float32::kScale;
    return bits == 16 ? Pcm16::kScale : (bits == 24 ? Pcm24::kScale : Pcm32::kScale);
}

std::uint32_t ClampStep(double step) noexcept
{
    // Written as a negation so that NaN ends up here too. The lower bound of 1 keeps the step from
    // becoming zero.
    if (!(step >= 1.0))
        return 1;
    // Tested before the cast, since converting a double that does not fit the integer type is
    // undefined.
    if (step >= static_cast<double>(config::kMaxStep))
        return config::kMaxStep;
    return static_cast<std::uint32_t>(step);
}

} // namespace

const GeneratorTable PitchShifter::ML16 = MakeTable<Pcm16, 1, false>();
const GeneratorTable PitchShifter::ML24 = MakeTable<Pcm24, 1, false>();
const GeneratorTable PitchShifter::ML32 = MakeTable<Pcm32, 1, false>();
const GeneratorTable PitchShifter::MLfp = MakeTable<Float32, 1, false>();
const GeneratorTable PitchShifter::SL16 = MakeTable<Pcm16, 2, false>();
const GeneratorTable PitchShifter::SL24 = MakeTable<Pcm24, 2, false>();
const GeneratorTable PitchShifter::SL32 = MakeTable<Pcm32, 2, false>();
const GeneratorTable PitchShifter::SLfp = MakeTable<Float32, 2, false>();
const GeneratorTable PitchShifter::MC16 = MakeTable<Pcm16, 1, true>();
const GeneratorTable PitchShifter::MC24 = MakeTable<Pcm24, 1, true>();
const GeneratorTable PitchShifter::MC32 = MakeTable<Pcm32, 1, true>();
const GeneratorTable PitchShifter::MCfp = MakeTable<Float32, 1, true>();
const GeneratorTable PitchShifter::SC16 = MakeTable<Pcm16, 2, true>();
const GeneratorTable PitchShifter::SC24 = MakeTable<Pcm24, 2, true>();
const GeneratorTable PitchShifter::SC32 = MakeTable<Pcm32, 2, true>();
const GeneratorTable PitchShifter::SCfp = MakeTable<Float32, 2, true>();

KernelSet BestKernelSet() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    // A function-local static, so the processor is queried only on the first call. The set is
    // chosen only if the processor has both features and a table for family 0 exists.
    static const KernelSet best = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")
            && Avx2FmaGenerators(0) != nullptr
        ? KernelSet::kAvx2Fma
        : KernelSet::kSse2;
    return best;
#else
    return KernelSet::kSse2;
#endif
}

PitchShifter::PitchShifter() noexcept
{
    EnsurePitchTables();
}

// 1500 ms becomes 1 s and 500000000 ns. When a signal interrupts the sleep, nanosleep writes the
// remaining time back into t, so the loop sleeps just the rest.
void PitchShifter::WaitForData(int milliseconds)
{
    timespec t {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) { }
}

Generator PitchShifter::ChooseGenerator(bool mixing) const noexcept
{
    if (!mTable)
        return nullptr;
    if (mVibratoDepth != 0)
        return mixing ? mTable->vibratoMix : mTable->vibrato;
    // Plain copying needs both a unity step and a zero fraction: after a pitch change returns to
    // unity, the position may still lie between two frames.
    if (mFraction != 0 || mStep != config::kUnityStep)
        return mixing ? mTable->transposedMix : mTable->transposed;
    return mixing ? mTable->copyMix : mTable->copy;
}

// Returns 1 when the voice can start and 0 otherwise. Deinit comes first, so blocks of an earlier
// note are handed back, and a failure at any later point leaves the shifter in the ended state.
int PitchShifter::Init(
    int semitones, int fine, const _Layer* layer, int startFrame, const Setup& setup) noexcept
{
    Deinit();
    ZV_SAFE_ASSERT_RETURN(startFrame >= 0, 0);
    if (!layer || !layer->sample)
        return 0;
    const bool isFloat = (layer->format & kFormatFloat) != 0;
    const std::uint32_t bits = layer->format & ~kFormatFloat;
    const GeneratorTable* table = PickTable(bits, isFloat, layer->channels, setup.quality, setup.kernels);
    if (!table || layer->frames == 0 || layer->blockBytes == 0 || layer->sampleRate == 0
        || !(setup.engineRate > 0.0f))
        return 0;

    const std::int32_t frameBytes = static_cast<std::int32_t>(bits / 8 * layer->channels);
    const std::uint64_t totalBytes
        = static_cast<std::uint64_t>(layer->frames) * static_cast<std::uint64_t>(frameBytes);
    const std::uint64_t blockBytes = layer->blockBytes;
    // Rounds up, then subtracts one to get an index: 100000 bytes in blocks of 32768 need 4
    // blocks, so the last is 3. The sum cannot be zero here because layers without frames were
    // refused above.
    const std::uint64_t lastBlock = (totalBytes + blockBytes - 1) / blockBytes - 1;
    // A frame never straddles two blocks.
    if (lastBlock > 0 && blockBytes % static_cast<std::uint64_t>(frameBytes) != 0)
        return 0;
    // A sample that fits in one block uses its own length as the block length, so the block size
    // need not be a multiple of the frame size.
    const std::int64_t blockFrames = lastBlock == 0
        ? static_cast<std::int64_t>(layer->frames)
        : static_cast<std::int64_t>(blockBytes / static_cast<std::uint64_t>(frameBytes));
    if (static_cast<std::uint64_t>(startFrame) >= layer->frames)
        return 0;
    const std::uint32_t startBlock = static_cast<std::uint32_t>(startFrame / blockFrames);

    mTable = table;
    mScale = ScaleOf(bits, isFloat);
    mDisk = layer->sample;
    mTotalFrames = layer->frames;
    mBlockFrames = blockFrames;
    mLastBlock = static_cast<std::uint32_t>(lastBlock);
    mFrameBytes = frameBytes;
    mChannels = static_cast<std::int32_t>(layer->channels);
    mPrefetch = std::clamp(setup.prefetch, 0, config::kMaxPrefetch);
    mWaitMode = setup.waitMode;
    mWait = setup.wait;

    mFraction = 0;
    mVibratoPhase = 0;
    mVibratoDepth = 0;
    // Phase advance per output frame: 5 Hz at an engine rate of 48000 is one 9600th of the cycle.
    mVibratoIncrement = static_cast<std::uint32_t>(static_cast<double>(setup.vibratoFrequency)
        / setup.engineRate * static_cast<double>(config::kLfoCycle));
    // Combines the transposition with the rate conversion. A 44100 Hz layer at an engine rate of
    // 48000 with a factor of 1 gives 0.91875. SetPitch reads this ratio, so it has to be set
    // first.
    mRatio = midiSemitonesToFactor(semitones) * static_cast<float>(layer->sampleRate) / setup.engineRate;
    SetPitch(fine);

    // The start block is acquired at once, the next ones only ordered.
    mCurrent = 0;
    mOrdered = 0;
    if (!Order(startBlock))
        return 0;
    BlockRecord& first = Record(0);
    first.data = mDisk->AcquireBuffer(first.handle, &first.status);
    if (!first.data) {
        // Without data there is nothing to release, so the record is just cleared and uncounted.
        first = BlockRecord {};
        mOrdered = 0;
        sDsLosses.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    // Tells Deinit that record 0 is acquired and must be released, not refused like a mere order.
    mHasCurrent = true;
    // Orders the cache refuses now (its lock busy, no free cell) are made up by the runs
    // that follow: the voice starts with what it has.
    TopUp();

    mPos = startFrame;
    // The block may still be loading; the first Settle checks its status before anything is read.
    mMode = kPending;
    return 1;
}

// Changes the step only, so the position and its fraction carry on without a jump.
void PitchShifter::SetPitch(int bends) noexcept
{
    mStep = ClampStep(static_cast<double>(midiBendsToFactor(bends, mRatio)) * config::kUnityStep);
}

int PitchShifter::GetCurrentOffset() const noexcept
{
    // The position is 64 bits wide, so it is capped at the largest int before the cast.
    return mMode == kEnded ? 0 : static_cast<int>(std::min<std::int64_t>(mPos, 0x7FFFFFFF));
}

int PitchShifter::GetSamples(float* out, int n) noexcept
{
    return Produce(out, nullptr, n);
}

int PitchShifter::MixSamples(const MixTarget& target, int n) noexcept
{
    return Produce(target.out, &target, n);
}

// Returns fewer than n frames when the sample ends or a block is lost, and 0 from then on. Frames
// after the returned count are not written here.
int PitchShifter::Produce(float* out, const MixTarget* mix, int n) noexcept
{
    if (mMode == kEnded || n <= 0 || !out)
        return 0;
    // Orders refused earlier are asked again at every run, long before their blocks are
    // due.
    if (mHasCurrent)
        TopUp();
    const Generator gen = ChooseGenerator(mix != nullptr);
    // Mixing advances two floats per frame whatever the sample's channel count; plain output has
    // as many as the sample.
    const int stride = mix ? 2 : mChannels;
    GenArgs a;
    if (mix) {
        a.level = mix->level;
        a.panLeft = mix->left;
        a.panRight = mix->right;
        a.tail = mix->tail;
    }
    a.scale = mScale;
    a.step = mStep;
    a.vibratoDepth = mVibratoDepth;
    a.vibratoIncrement = mVibratoIncrement;
    int produced = 0;
    while (produced < n) {
        // On success the position lies below the window's limit, so the generator has something to
        // read.
        if (!Settle())
            break;
        a.base = mWindow;
        // Generators work relative to the window, so position and limit are shifted by its start
        // here and the position is shifted back after the call. In a carry window at the sample's
        // beginning the start is negative, which makes frame 0 land in the middle of the buffer.
        a.pos = mPos - mWindowStart;
        a.limit = mWindowLimit - mWindowStart;
        a.fraction = mFraction;
        a.vibratoPhase = mVibratoPhase;
        if (mix && mix->gains)
            a.gains = mix->gains + produced;
        produced += gen(a, out + static_cast<std::ptrdiff_t>(produced) * stride, n - produced);
        mPos = mWindowStart + a.pos;
        mFraction = a.fraction;
        mVibratoPhase = a.vibratoPhase;
    }
    return produced;
}

// Skips frames without output. Settle then walks over each junction passed, acquiring every block
// on the way, so a long skip can end the voice if one of them is late.
void PitchShifter::AddPitchOffset(int frames) noexcept
{
    ZV_SAFE_ASSERT_RETURN(frames >= 0, );
    if (mMode == kEnded || frames == 0)
        return;
    mPos += frames;
    Settle();
}

bool PitchShifter::AwaitBlock(const BlockRecord& r) noexcept
{
    // A missing status word counts as a failure, which also keeps the wait loop from dereferencing
    // null. The acquire order keeps reads of the block's data from moving ahead of this check.
    std::uint32_t status = r.status ? r.status->load(std::memory_order_acquire) : kBlockFailed;
    if (status == kBlockReady)
        return true;
    // Only an offline render may wait for the disk, and never for long: a block that
    // stays behind is counted as lost like any other.
    if (status != kBlockFailed && (mWaitMode & kWaitProcessLevel1) && mWait) {
        for (int waited = 0; waited < config::kDataWaitLimitMs; waited += config::kDataWaitStepMs) {
            mWait(config::kDataWaitStepMs);
            status = r.status->load(std::memory_order_acquire);
            if (status == kBlockReady)
                return true;
            if (status == kBlockFailed)
                break;
        }
    }
    sDsLosses.fetch_add(1, std::memory_order_relaxed);
    return false;
}

// With a prefetch of 2 it stops at three records, the current one included. It breaks at the first
// refusal because a record's block is computed from record 0, so the indices must stay
// consecutive. Record 0 has to be valid, hence the mHasCurrent test in Produce.
void PitchShifter::TopUp() noexcept
{
    // Keeps the blocks up to the current one + prefetch ordered; a refused order is tried
    // again at the next run or block.
    while (mOrdered <= mPrefetch && mOrdered < config::kBlockRecords) {
        const std::uint64_t block
            = static_cast<std::uint64_t>(Record(0).index) + static_cast<std::uint64_t>(mOrdered);
        if (block > mLastBlock || !Order(static_cast<std::uint32_t>(block)))
            break;
    }
}

// The record is filled and counted only once the cache has given a handle, so a refusal changes
// nothing.
bool PitchShifter::Order(std::uint32_t block) noexcept
{
    int ready = 0;
    void* handle = mDisk->OrderBuffer(block, &ready);
    if (!handle)
        return false;
    BlockRecord& r = Record(mOrdered);
    r = BlockRecord {};
    r.handle = handle;
    r.index = block;
    ++mOrdered;
    return true;
}

// Called only when the current block is not the last. A failure makes Settle end the voice, so
// each exit must leave record 1 in a state Deinit can handle.
bool PitchShifter::AcquireNext() noexcept
{
    // The current block is record 0, so an order made here lands in record 1.
    if (mOrdered < 2 && !Order(Record(0).index + 1)) {
        sDsLosses.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    BlockRecord& next = Record(1);
    next.data = mDisk->AcquireBuffer(next.handle, &next.status);
    if (!next.data) {
        // The cache has given the block up; there is nothing to release or refuse.
        next.handle = nullptr;
        sDsLosses.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (!AwaitBlock(next)) {
        // Released here because Deinit takes only record 0 for acquired and would refuse this one;
        // the cleared record has no handle and is skipped there.
        mDisk->ReleaseBuffer(next.handle);
        next = BlockRecord {};
        return false;
    }
    return true;
}

// Lays out C frames before the junction and C after it. Frames a side cannot supply become zeros:
// the left part is padded at its front so its last frame still touches the junction, the right
// part at its end.
void PitchShifter::FillCarry(const std::uint8_t* left, std::int64_t leftFrames, const std::uint8_t* right,
    std::int64_t rightFrames, std::int64_t junction) noexcept
{
    constexpr std::int64_t C = config::kCarryFrames;
    const std::size_t fb = static_cast<std::size_t>(mFrameBytes);
    const std::int64_t l = left ? std::min(C, leftFrames) : 0;
    std::memset(mCarry, 0, static_cast<std::size_t>(C - l) * fb);
    if (l > 0)
        std::memcpy(mCarry + static_cast<std::size_t>(C - l) * fb,
            left + static_cast<std::size_t>(leftFrames - l) * fb, static_cast<std::size_t>(l) * fb);
    const std::int64_t r = right ? std::min(C, rightFrames) : 0;
    std::uint8_t* half = mCarry + static_cast<std::size_t>(C) * fb;
    if (r > 0)
        std::memcpy(half, right, static_cast<std::size_t>(r) * fb);
    std::memset(half + static_cast<std::size_t>(r) * fb, 0, static_cast<std::size_t>(C - r) * fb);
    mWindow = mCarry;
    mWindowStart = junction - C;
    // The limit leaves two more frames readable after the last position. At the sample's end it is
    // cut to the total, so the final frames play with zeros behind them.
    mWindowLimit = std::min(junction + C - 2, mTotalFrames);
    mMode = kCarry;
}

void PitchShifter::SetDirect() noexcept
{
    const BlockRecord& r = Record(0);
    const std::int64_t start = BlockStart(r.index);
    mWindow = r.data;
    mWindowStart = start;
    // For 1000 frames starting at 0 the limit is 998: the last position is 997, and frames 998 and
    // 999 can still be read after it. The remaining two positions are played from the carry
    // buffer.
    mWindowLimit = std::min(start + BlockFrames(r.index) - 2, mTotalFrames);
    mMode = kDirect;
}

// Each pass either returns or moves to another window, so the loop also serves a position several
// blocks ahead. False means the voice has ended and its blocks are handed back.
bool PitchShifter::Settle() noexcept
{
    for (;;) {
        if (mMode == kEnded)
            return false;
        if (mMode == kPending) {
            // The start block was acquired by Init but may still be loading.
            const BlockRecord& r = Record(0);
            if (!AwaitBlock(r)) {
                End();
                return false;
            }
            const std::int64_t start = BlockStart(r.index);
            // Starting on a block's first frame uses a carry window with zeros before it, because
            // the block holds no earlier frame; this applies to a later block too.
            if (mPos == start)
                FillCarry(nullptr, 0, r.data, BlockFrames(r.index), start); // nothing before the start
            else
                SetDirect();
            continue;
        }
        if (mPos >= mTotalFrames) {
            End();
            return false;
        }
        if (mPos < mWindowLimit)
            return true;
        if (mMode == kCarry) {
            // Past the junction's window: read the block after it directly.
            if (!mHasCurrent) {
                End();
                return false;
            }
            // Record 0 is already the block after the junction, as the ring was advanced when the
            // carry was filled.
            SetDirect();
            continue;
        }
        // At the end of the current block: carry its tail and the next block's head.
        BlockRecord& cur = Record(0);
        const std::int64_t frames = BlockFrames(cur.index);
        const std::int64_t junction = BlockStart(cur.index) + frames;
        if (cur.index == mLastBlock) {
            // The tail is copied first, so the last block can be released before those frames are
            // played.
            FillCarry(cur.data, frames, nullptr, 0, junction);
            mDisk->ReleaseBuffer(cur.handle);
            cur = BlockRecord {};
            mOrdered = 0;
            mHasCurrent = false;
            continue;
        }
        if (!AcquireNext()) {
            End();
            return false;
        }
        const BlockRecord& next = Record(1);
        FillCarry(cur.data, frames, next.data, BlockFrames(next.index), junction);
        // Only after both sides have been copied may the old block go back to the cache.
        mDisk->ReleaseBuffer(cur.handle);
        cur = BlockRecord {};
        // Record 1 becomes record 0. The mask wraps the ring and requires kBlockRecords to be a
        // power of two. TopUp has to follow, since it counts from the new current block.
        mCurrent = (mCurrent + 1) & (config::kBlockRecords - 1);
        --mOrdered;
        TopUp();
    }
}

void PitchShifter::End() noexcept
{
    Deinit();
}

// Can be called repeatedly: after the first call no record is counted, so nothing is handed back
// twice.
void PitchShifter::Deinit() noexcept
{
    if (mDisk) {
        for (int k = 0; k < mOrdered; ++k) {
            BlockRecord& r = Record(k);
            // The handle is null when the cache had given the block up.
            if (!r.handle)
                continue;
            if (k == 0 && mHasCurrent)
                mDisk->ReleaseBuffer(r.handle);
            else
                mDisk->RefuseBuffer(r.handle);
            r = BlockRecord {};
        }
    }
    mOrdered = 0;
    mHasCurrent = false;
    mMode = kEnded;
    mWindow = nullptr;
}

} // namespace Zorvanta
