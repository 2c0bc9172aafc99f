// Voice-samples per second: the sampler's headline cost. First the resampling generators
// alone, for each family (mono or stereo, linear or cubic, 16-bit or float) at unity
// pitch, transposed and with vibrato, streaming through cache-sized blocks; then whole
// voices (generator, envelope, filters, mixing into the channel) as a channel runs them.
#include "bankdb/SamplerStorage.h"
#include "sampler/Articulation.h"
#include "sampler/Globals.h"
#include "sampler/Oscillator.h"
#include "sampler/PitchShifter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace Zorvanta;

namespace {

// Every block of one sample, each in a buffer of its own, always ready.
class ReadyBlocks final : public IDiskService {
public:
    ReadyBlocks(const std::vector<std::uint8_t>& wave, std::uint32_t blockBytes)
    {
        for (std::size_t at = 0; at < wave.size(); at += blockBytes) {
            // The last block may be shorter than the rest: it holds whatever remains of the wave.
            const std::size_t n = std::min<std::size_t>(blockBytes, wave.size() - at);
            mBlocks.emplace_back(wave.begin() + static_cast<std::ptrdiff_t>(at),
                wave.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
    }
    void* OrderBuffer(unsigned int block, int* ready) override
    {
        if (ready)
            *ready = 1;
        // The handle is the address of a vector in mBlocks, which is never changed after the
        // constructor, so it stays valid as long as this object. An index past the last block
        // gives null.
        return block < mBlocks.size() ? &mBlocks[block] : nullptr;
    }
    const std::uint8_t* AcquireBuffer(void* handle, const std::atomic<std::uint32_t>** status) override
    {
        *status = &mReady;
        return static_cast<std::vector<std::uint8_t>*>(handle)->data();
    }
    // Nothing is counted or reused: the blocks belong to this object until it is destroyed, so
    // giving one back needs no work.
    void ReleaseBuffer(void*) override { }
    void RefuseBuffer(void*) override { }

private:
    std::vector<std::vector<std::uint8_t>> mBlocks;
    // One flag shared by all blocks. It is never written again, so a reader never has to wait.
    std::atomic<std::uint32_t> mReady {kBlockReady};
};

// A few seconds of a two-partial tone in the format.
std::vector<std::uint8_t> Tone(int bits, bool isFloat, int channels, int frames)
{
    const int bytes = bits / 8;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(frames) * channels * bytes);
    std::uint8_t* p = out.data();
    for (int i = 0; i < frames; ++i) {
        // The second channel's first partial is one radian ahead, so the two sides differ.
        for (int c = 0; c < channels; ++c, p += bytes) {
            const double v = 0.6 * std::sin(0.031 * i + c) + 0.2 * std::sin(0.17 * i);
            if (isFloat) {
                const float x = static_cast<float>(v);
                std::memcpy(p, &x, 4);
            } else {
                // The partials add up to 0.8 at most, so the value stays within about 26214 and
                // fits 16 bits. This branch writes two bytes whatever bits says, so integer tones
                // must be asked for with 16.
                const auto x = static_cast<std::int16_t>(v * 32767.0);
                std::memcpy(p, &x, 2);
            }
        }
    }
    return out;
}

_Layer LayerOf(int bits, bool isFloat, int channels, int frames, IDiskService* disk)
{
    // Starts from all zeros, so fields not set here, such as the root key and flags that BM_Voices
    // fills in later, are zero.
    _Layer l {};
    l.sampleRate = 44100;
    l.format = static_cast<std::uint32_t>(bits) | (isFloat ? PitchShifter::kFormatFloat : 0u);
    l.channels = static_cast<std::uint32_t>(channels);
    l.frames = static_cast<std::uint32_t>(frames);
    l.pan = 64;
    l.gain = 1.0;
    l.blockBytes = kStreamBlockBytes;
    // The layer keeps just a pointer, so the disk object has to outlive everything that plays the
    // layer.
    l.sample = disk;
    return l;
}

// 132300 frames, or three seconds at 44100 Hz.
constexpr int kSampleFrames = 3 * 44100;
constexpr int kBlockFrames = 512;

void CountVoiceSamples(benchmark::State& state, std::int64_t frames)
{
    // kIsRate makes the library divide the total by the measured time.
    state.counters["voice-samples/s"]
        = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// Args: stereo, float, cubic, pitch (0 unity, 1 transposed, 2 vibrato).
void BM_Generator(benchmark::State& state)
{
    const int channels = state.range(0) ? 2 : 1;
    const bool isFloat = state.range(1) != 0;
    const int bits = isFloat ? 32 : 16;
    const int quality = static_cast<int>(state.range(2));
    const int pitch = static_cast<int>(state.range(3));
    const auto wave = Tone(bits, isFloat, channels, kSampleFrames);
    ReadyBlocks disk(wave, kStreamBlockBytes);
    const _Layer layer = LayerOf(bits, isFloat, channels, kSampleFrames, &disk);
    PitchShifter::Setup setup;
    setup.quality = quality;
    // Both the transposed and the vibrato case use this bend of 57644; vibrato then adds its depth
    // on top, so its cost shows against the transposed case.
    const int bends = pitch == 0 ? 0 : 7 * 8192 + 300;
    PitchShifter ps;
    std::vector<float> out(2 * kBlockFrames);
    auto start = [&] {
        ps.Init(0, bends, &layer, 0, setup);
        ps.SetVibratoDepth(pitch == 2 ? 80 : 0);
    };
    start();
    std::int64_t frames = 0;
    for (auto _ : state) {
        const int got = ps.GetSamples(out.data(), kBlockFrames);
        benchmark::DoNotOptimize(out.data());
        frames += got;
        // Fewer frames than asked for means the sample has run out, so it starts again and the
        // loop keeps measuring sound. The frames are added as delivered, so a short last block
        // isn't counted as 512.
        if (got < kBlockFrames)
            start();
    }
    CountVoiceSamples(state, frames);
}
// 2 by 2 by 2 by 3 arguments make 24 runs.
BENCHMARK(BM_Generator)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {0, 1, 2}})
    ->ArgNames({"stereo", "float", "cubic", "pitch"});

// A channel's worth of voices, each through its whole path, per engine block.
void BM_Voices(benchmark::State& state)
{
    const int channels = state.range(0) ? 2 : 1;
    const bool transposed = state.range(1) != 0;
    constexpr int kVoices = 16;
    _Globals globals(0, 1);
    globals.SetSampleRate(44100.0f);
    globals.Par2Smpl();
    globals.Stat2Smpl();
    globals.Par2Glob();
    _Articulation art(0, globals);
    art.Par2Art();
    art.Opt2Art();
    const auto wave = Tone(16, false, channels, kSampleFrames);
    ReadyBlocks disk(wave, kStreamBlockBytes);
    PlayMe note {};
    note.numLayers = 1;
    note.layers[0] = LayerOf(16, false, channels, kSampleFrames, &disk);
    note.layers[0].rootKey = 60;
    note.layers[0].flags = transposed ? 1 : 0;
    // Declared after the globals, the articulation, the disk and the note, so the voices are
    // destroyed before the objects they play from.
    std::vector<std::unique_ptr<Oscillator>> voices;
    for (int i = 0; i < kVoices; ++i)
        voices.push_back(std::make_unique<Oscillator>(globals.mixer, globals));
    auto start = [&](int i) {
        ExtNote rec;
        // With a root key of 60, transposed voices play keys 61 to 67, one to seven semitones up,
        // and the others play the root itself.
        rec.key = rec.sampleKey = 60 + (transposed ? 1 + i % 7 : 0);
        rec.velocity = 100;
        voices[static_cast<std::size_t>(i)]->Play(0, &note, &rec, &art);
    };
    for (int i = 0; i < kVoices; ++i)
        start(i);
    std::int64_t frames = 0;
    for (auto _ : state) {
        globals.mixer.BeginBlock(kBlockFrames);
        // The voices add into one shared channel buffer, so it is cleared for each block or the
        // sums would pile up from block to block.
        globals.mixer.WipeChannelBuffer();
        // A voice that reports its end is started again at once and runs from the next block on,
        // which keeps all 16 in play.
        for (int i = 0; i < kVoices; ++i)
            if (!voices[static_cast<std::size_t>(i)]->Run())
                start(i);
        benchmark::DoNotOptimize(globals.mixer.ChannelBuffer());
        // Counts 16 * 512 = 8192 voice-samples per block, and a voice that ends partway through
        // still counts in full.
        frames += static_cast<std::int64_t>(kVoices) * kBlockFrames;
    }
    CountVoiceSamples(state, frames);
}
BENCHMARK(BM_Voices)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"stereo", "transposed"});

} // namespace
