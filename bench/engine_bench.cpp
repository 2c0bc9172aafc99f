// The whole sampler as a host runs it: the engine library loaded from its bundle, the
// demo bank the build makes, blocks of 512 frames at 44100 Hz on one thread. Two loads:
//   GuitarStrums  six-note strums every eighth note at 120 beats per minute, down and up,
//                 changing chord every bar, with pitch bend and modulation moving;
//   Voices64      a pool of 64 voices kept full: four of 64 keys struck every block.
// "realtime" is the real-time factor on one core: seconds of audio rendered per second
// of processor time. "voices" is the mean number of voices sounding, "ns/voice-sample"
// the processor time per voice and frame. Both loads use cubic interpolation.
//   Reference     the best plain kernel of a voice's core work over the demo bank's
//                 samples, for the 64 voices of Voices64 (same keys, same restarts), in
//                 one pass per voice, eight frames at a time in AVX2 with FMA where the
//                 processor has them (as the engine then does), else four in SSE2: cubic
//                 interpolation of a 16-bit mono sample at the key's transposing step,
//                 times an envelope ramp (each frame's gain from the start value and its
//                 distance from it), times the two stereo levels, added into the stereo
//                 bus. Its ns/voice-sample is the limit the engine's figures are
//                 compared with in the same run.
//   ReferenceScalar  the same voices as a plain scalar loop with one gain, the yardstick
//                 of earlier runs.
//   GuitarStrumsPaired, Voices64Paired  the load and both references in turns of 128
//                 blocks, each turn's time counted to its own side; "/Reference" and
//                 "/ReferenceScalar" are the load's ns/voice-sample over theirs in that
//                 run, steadier on a busy machine than ratios of separate runs.
#include "BenchKit.h"
#include "PluckTone.h"

#include "base/SoftSynth.h"
#include "sampler/IGuitar.h"
#include "sampler/ISampler.h"
#include "sampler/SamplerExports.h"
#include "sampler/SamplerPars.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 512;

class Session {
public:
    explicit Session(int voices)
    {
        kvbench::UsePrivateFolders();
        void* lib = dlopen(KAVELIN_ENGINE_SO, RTLD_NOW | RTLD_LOCAL);
        auto create = lib ? reinterpret_cast<CreateEngineWithParamsFn>(dlsym(lib, "createEngineWithParams"))
                          : nullptr;
        engine = create ? create(KAVELIN_DEMO_BANKS, false, voices, 1) : nullptr;
        if (!engine)
            return;
        engine->SetSampleRate(static_cast<float>(kRate));
        engine->SetBlockSize(kBlock);
        engine->SetMaxOutputs(2);
        engine->Resume();
        engine->SetCurrentProcessLevel(ZVSS_CPL_Offline);
        // Cubic interpolation, the work the reference kernel does.
        engine->GetISampler()->SetPar(Zorvanta::SamplerPars::NumberOf(Zorvanta::kRowPchQual), 1);
        if (engine->GetIGuitar()->GetNumInstruments() > 0)
            engine->GetIGuitar()->SetCurrentInstrument(0);
        ready = WaitUntilPlayable();
    }
    ~Session()
    {
        if (engine)
            engine->Destroy();
    }

    void Send(int status, int data1, int data2, int frame)
    {
        const char msg[3] = {static_cast<char>(status), static_cast<char>(data1), static_cast<char>(data2)};
        engine->ProcessEvent(msg, frame);
    }
    void Render()
    {
        float* outs[2] = {left.data(), right.data()};
        engine->ProcessReplacing(outs, kBlock);
    }
    int Voices() { return engine->GetISampler()->GetPar(ISampler::kStatusVoices); }

    IZorvantaSamplerEngine* engine = nullptr;
    bool ready = false;

private:
    bool WaitUntilPlayable()
    {
        for (int i = 0; i < 1000; ++i) {
            Send(0x90, 52, 1, 0);
            const bool sounding = Voices() > 0;
            Send(0xB0, 120, 0, 0);
            Render();
            if (sounding) {
                for (int k = 0; k < 400 && Voices() > 0; ++k)
                    Render();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::vector<float> left = std::vector<float>(kBlock);
    std::vector<float> right = std::vector<float>(kBlock);
};

void Report(benchmark::State& state, long long voiceSum, double cpuSeconds)
{
    const double blocks = static_cast<double>(state.iterations());
    const double audio = blocks * kBlock / kRate;
    state.counters["realtime"] = cpuSeconds > 0 ? audio / cpuSeconds : 0.0;
    state.counters["voices"] = blocks > 0 ? static_cast<double>(voiceSum) / blocks : 0.0;
    const double voiceSamples = static_cast<double>(voiceSum) * kBlock;
    state.counters["ns/voice-sample"] = voiceSamples > 0 ? cpuSeconds * 1e9 / voiceSamples : 0.0;
}

// The strum performance, a block at a time.
class Strums {
public:
    static constexpr int kPoolVoices = 128;
    explicit Strums(Session& s) : mS(s) { }
    // Renders one block; returns the voices sounding after it.
    int Block()
    {
        static constexpr int chords[4][6] = {{40, 47, 52, 55, 59, 64}, {45, 52, 57, 60, 64, 69},
            {43, 47, 50, 55, 59, 67}, {38, 45, 50, 57, 62, 66}};
        constexpr long eighth = kRate * 60 / 120 / 2; // frames
        while (mNextStrum < mFrame + kBlock) {
            const int at = static_cast<int>(mNextStrum - mFrame);
            const int* chord = chords[(mStrum / 8) % 4];
            const bool down = mStrum % 2 == 0;
            if (mHeld)
                for (int k = 0; k < 6; ++k)
                    mS.Send(0x80, mHeld[k], 0, at);
            for (int k = 0; k < 6; ++k)
                mS.Send(0x90, chord[down ? k : 5 - k], down ? 100 - 5 * k : 80 - 4 * k, at + 4 * k);
            mHeld = chord;
            ++mStrum;
            mNextStrum += eighth;
        }
        mS.Send(0xE0, 0, 0x40 + static_cast<int>((mFrame / kBlock) % 8), 0);
        mS.Send(0xB0, 1, static_cast<int>((mFrame / kBlock) % 64), 256);
        mS.Render();
        mFrame += kBlock;
        return mS.Voices();
    }

private:
    Session& mS;
    long mFrame = 0;
    long mNextStrum = 0;
    int mStrum = 0;
    const int* mHeld = nullptr;
};

// A pool of 64 voices kept full, a block at a time: four of 64 keys struck every block,
// so every voice that ends is taken at once.
class KeyRotation {
public:
    static constexpr int kPoolVoices = 64;
    explicit KeyRotation(Session& s) : mS(s) { }
    int Block()
    {
        for (int k = 0; k < 4; ++k, mKey = (mKey + 1) % 64) {
            mS.Send(0x80, 30 + mKey, 0, 0);
            mS.Send(0x90, 30 + mKey, 70 + mKey / 2, 32 * k);
        }
        mS.Render();
        return mS.Voices();
    }

private:
    Session& mS;
    int mKey = 0;
};

// False, the benchmark skipped with the reason, when the session cannot play.
bool Playable(benchmark::State& state, const Session& s)
{
    if (!s.ready)
        state.SkipWithError("the engine library or its demo bank could not be used");
    return s.ready;
}

template <class Load> void Engine(benchmark::State& state)
{
    Session s(Load::kPoolVoices);
    if (!Playable(state, s))
        return;
    Load load(s);
    long long voiceSum = 0;
    const double start = kvbench::ThreadSeconds();
    for (auto _ : state)
        voiceSum += load.Block();
    Report(state, voiceSum, kvbench::ThreadSeconds() - start);
}

void GuitarStrums(benchmark::State& state) { Engine<Strums>(state); }
BENCHMARK(GuitarStrums)->Unit(benchmark::kMicrosecond)->Apply(kvbench::FixedIterations);

void Voices64(benchmark::State& state) { Engine<KeyRotation>(state); }
BENCHMARK(Voices64)->Unit(benchmark::kMicrosecond)->Apply(kvbench::FixedIterations);

// Keys and restarts as Voices64 plays them: voice v holds key 30 + v and starts again
// every 64 / 4 blocks, four voices a block.
constexpr int kVoices = 64;
constexpr int kRestartBlocks = kVoices / 4;

struct Voice {
    const std::vector<std::int16_t>* sample;
    std::uint32_t step;
    std::uint64_t position; // 15 fraction bits
    float gainLeft, gainRight;
};

std::vector<Voice> ReferenceVoices(std::vector<std::vector<std::int16_t>>& samples)
{
    for (int root : kvtest::kPluckRoots)
        samples.push_back(kvtest::PluckSamples(root));
    std::vector<Voice> voices;
    for (int v = 0; v < kVoices; ++v) {
        const int key = 30 + v;
        const int root = kvtest::PluckRootFor(key);
        int index = 0;
        while (kvtest::kPluckRoots[index] != root)
            ++index;
        const double ratio = std::pow(2.0, (key - root) / 12.0);
        const float gain = 0.2f + 0.01f * static_cast<float>(v % 32);
        voices.push_back(Voice {&samples[static_cast<std::size_t>(index)],
            static_cast<std::uint32_t>(ratio * 32768.0), 0, 0.8f * gain, 0.6f * gain});
    }
    return voices;
}

// Frames a voice plays this block before its window would pass the sample's end.
int FramesBeforeEnd(const Voice& voice, std::uint64_t acc)
{
    const std::uint64_t last = (voice.sample->size() - 3) << 15;
    return acc >= last ? 0 : static_cast<int>(std::min<std::uint64_t>(kBlock, (last - acc + voice.step - 1) / voice.step));
}

// The old scalar loop over the 64 voices, a block at a time.
class ScalarPool {
public:
    const char* Label() const { return ""; }
    void Block()
    {
        std::fill(mOut.begin(), mOut.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v) {
            Voice& voice = mVoices[static_cast<std::size_t>(v)];
            if ((mBlock + v / 4) % kRestartBlocks == 0)
                voice.position = 32768; // one frame in: the window reaches one behind
            const std::int16_t* __restrict x = voice.sample->data();
            float* __restrict o = mOut.data();
            const std::uint64_t step = voice.step;
            std::uint64_t acc = voice.position;
            const int n = FramesBeforeEnd(voice, acc);
            const float gl = voice.gainLeft, gr = voice.gainRight;
            for (int i = 0; i < n; ++i) {
                const std::int16_t* p = x + (acc >> 15);
                const float xm = p[-1], x0 = p[0], x1 = p[1], x2 = p[2];
                const float t = static_cast<float>(acc & 32767) * (1.0f / 32768.0f);
                const float y = x0
                    + t * (0.5f * (x1 - xm)
                          + t * ((xm + 2.0f * x1 - 0.5f * (5.0f * x0 + x2)) + t * 0.5f * (x2 + 3.0f * (x0 - x1) - xm)));
                const float s = y * (1.0f / 32767.0f);
                o[2 * i] += gl * s;
                o[2 * i + 1] += gr * s;
                acc += step;
            }
            voice.position = acc;
        }
        benchmark::DoNotOptimize(mOut.data());
        benchmark::ClobberMemory();
        ++mBlock;
    }

private:
    std::vector<std::vector<std::int16_t>> mSamples;
    std::vector<Voice> mVoices = ReferenceVoices(mSamples);
    std::vector<float> mOut = std::vector<float>(2 * kBlock);
    long long mBlock = 0;
};

template <class Pool> void Kernel(benchmark::State& state)
{
    Pool pool;
    state.SetLabel(pool.Label());
    const double start = kvbench::ThreadSeconds();
    for (auto _ : state)
        pool.Block();
    Report(state, static_cast<long long>(state.iterations()) * kVoices, kvbench::ThreadSeconds() - start);
}

void ReferenceScalar(benchmark::State& state) { Kernel<ScalarPool>(state); }
BENCHMARK(ReferenceScalar)->Unit(benchmark::kMicrosecond)->Apply(kvbench::FixedIterations);

// A slow decay, as a voice's envelope ramps over a block.
constexpr float kDecay = -1.0f / (4 * kRate);

float ReferenceLevel(long long block, int v)
{
    return 1.0f - 0.25f * static_cast<float>((block + v / 4) % kRestartBlocks) / kRestartBlocks;
}

void ReferenceVoiceSse2(Voice& voice, float* o, int n, float level)
{
    const std::int16_t* x = voice.sample->data();
    const std::uint64_t step = voice.step;
    std::uint64_t acc = voice.position;
    const __m128 gl = _mm_set1_ps(voice.gainLeft * (1.0f / 32767.0f));
    const __m128 gr = _mm_set1_ps(voice.gainRight * (1.0f / 32767.0f));
    const __m128 lanes = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    for (int i = 0; i < n; i += 4) {
        auto window = [&](int l) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + ((acc + l * step) >> 15) - 1));
        };
        const __m128i f = _mm_and_si128(_mm_setr_epi32(static_cast<int>(acc), static_cast<int>(acc + step),
                                            static_cast<int>(acc + 2 * step), static_cast<int>(acc + 3 * step)),
            _mm_set1_epi32(32767));
        const __m128i a = _mm_unpacklo_epi16(window(0), window(1));
        const __m128i b = _mm_unpacklo_epi16(window(2), window(3));
        const __m128i lo = _mm_unpacklo_epi32(a, b);
        const __m128i hi = _mm_unpackhi_epi32(a, b);
        const __m128 xm = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(lo, lo), 16));
        const __m128 x0 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(lo, lo), 16));
        const __m128 x1 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(hi, hi), 16));
        const __m128 x2 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(hi, hi), 16));
        const __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(f), _mm_set1_ps(1.0f / 32768.0f));
        const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(x1, xm));
        const __m128 c2 = _mm_sub_ps(_mm_add_ps(xm, _mm_add_ps(x1, x1)),
            _mm_mul_ps(half, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(5.0f), x0), x2)));
        const __m128 c3 = _mm_mul_ps(half, _mm_sub_ps(_mm_add_ps(x2, _mm_mul_ps(_mm_set1_ps(3.0f), _mm_sub_ps(x0, x1))), xm));
        const __m128 y = _mm_add_ps(x0, _mm_mul_ps(t, _mm_add_ps(c1, _mm_mul_ps(t, _mm_add_ps(c2, _mm_mul_ps(t, c3))))));
        const __m128 g = _mm_add_ps(_mm_set1_ps(level), _mm_mul_ps(_mm_add_ps(_mm_set1_ps(static_cast<float>(i)), lanes), _mm_set1_ps(kDecay)));
        const __m128 s = _mm_mul_ps(y, g);
        const __m128 l = _mm_mul_ps(s, gl), r = _mm_mul_ps(s, gr);
        float* p = o + 2 * i;
        _mm_storeu_ps(p, _mm_add_ps(_mm_loadu_ps(p), _mm_unpacklo_ps(l, r)));
        _mm_storeu_ps(p + 4, _mm_add_ps(_mm_loadu_ps(p + 4), _mm_unpackhi_ps(l, r)));
        acc += 4 * step;
    }
    voice.position = acc;
}

__attribute__((target("avx2,fma"))) void ReferenceVoiceAvx2(Voice& voice, float* o, int n, float level)
{
    const std::int16_t* x = voice.sample->data();
    const std::uint64_t step = voice.step;
    std::uint64_t acc = voice.position;
    const __m256 pan = _mm256_setr_ps(voice.gainLeft, voice.gainRight, voice.gainLeft, voice.gainRight,
        voice.gainLeft, voice.gainRight, voice.gainLeft, voice.gainRight);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 lanes = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    // The positions' low bits move on in their lanes; the fractions are those bits.
    const auto low = [&](std::uint64_t l) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(acc + l * step)); };
    __m256i positions = _mm256_setr_epi32(low(0), low(1), low(2), low(3), low(4), low(5), low(6), low(7));
    const __m256i advance = _mm256_set1_epi32(static_cast<std::int32_t>(static_cast<std::uint32_t>(8 * step)));
    for (int i = 0; i + 8 <= n; i += 8) {
        const std::int16_t* base = x - 1;
        const __m128i q[8] = {_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + (acc >> 15))),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + ((acc + step) >> 15))),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + ((acc + 2 * step) >> 15))),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + ((acc + 3 * step) >> 15))),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + ((acc + 4 * step) >> 15))),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + ((acc + 5 * step) >> 15))),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + ((acc + 6 * step) >> 15))),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + ((acc + 7 * step) >> 15)))};
        const __m256i fv = _mm256_and_si256(positions, _mm256_set1_epi32(32767));
        positions = _mm256_add_epi32(positions, advance);
        __m128i part[2][4];
        for (int h = 0; h < 2; ++h) {
            const __m128i a = _mm_unpacklo_epi16(q[4 * h], q[4 * h + 1]);
            const __m128i b = _mm_unpacklo_epi16(q[4 * h + 2], q[4 * h + 3]);
            const __m128i lo = _mm_unpacklo_epi32(a, b);
            const __m128i hi = _mm_unpackhi_epi32(a, b);
            part[h][0] = _mm_unpacklo_epi16(lo, lo);
            part[h][1] = _mm_unpackhi_epi16(lo, lo);
            part[h][2] = _mm_unpacklo_epi16(hi, hi);
            part[h][3] = _mm_unpackhi_epi16(hi, hi);
        }
        __m256 w[4];
        for (int k = 0; k < 4; ++k)
            w[k] = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_set_m128i(part[1][k], part[0][k]), 16));
        const __m256 xm = w[0], x0 = w[1], x1 = w[2], x2 = w[3];
        const __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(fv),
            _mm256_set1_ps(1.0f / 32768.0f));
        const __m256 c1 = _mm256_mul_ps(half, _mm256_sub_ps(x1, xm));
        const __m256 c2 = _mm256_fnmadd_ps(half, _mm256_fmadd_ps(_mm256_set1_ps(5.0f), x0, x2), _mm256_add_ps(xm, _mm256_add_ps(x1, x1)));
        const __m256 c3 = _mm256_mul_ps(half, _mm256_sub_ps(_mm256_fmadd_ps(_mm256_set1_ps(3.0f), _mm256_sub_ps(x0, x1), x2), xm));
        const __m256 y = _mm256_fmadd_ps(t, _mm256_fmadd_ps(t, _mm256_fmadd_ps(t, c3, c2), c1), x0);
        const __m256 g = _mm256_fmadd_ps(_mm256_add_ps(_mm256_set1_ps(static_cast<float>(i)), lanes), _mm256_set1_ps(kDecay),
            _mm256_set1_ps(level * (1.0f / 32767.0f)));
        const __m256 s = _mm256_mul_ps(y, g);
        const __m256 lo = _mm256_unpacklo_ps(s, s), hi = _mm256_unpackhi_ps(s, s);
        float* p = o + 2 * i;
        _mm256_storeu_ps(p, _mm256_fmadd_ps(_mm256_permute2f128_ps(lo, hi, 0x20), pan, _mm256_loadu_ps(p)));
        _mm256_storeu_ps(p + 8, _mm256_fmadd_ps(_mm256_permute2f128_ps(lo, hi, 0x31), pan, _mm256_loadu_ps(p + 8)));
        acc += 8 * step;
    }
    voice.position = acc;
}

// The best plain kernel over the 64 voices, a block at a time.
class SimdPool {
public:
    const char* Label() const { return mAvx2 ? "AVX2 with FMA" : "SSE2"; }
    void Block()
    {
        std::fill(mBus.begin(), mBus.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v) {
            Voice& voice = mVoices[static_cast<std::size_t>(v)];
            if ((mBlock + v / 4) % kRestartBlocks == 0)
                voice.position = 32768;
            const int n = FramesBeforeEnd(voice, voice.position) & ~7;
            if (mAvx2)
                ReferenceVoiceAvx2(voice, mBus.data(), n, ReferenceLevel(mBlock, v));
            else
                ReferenceVoiceSse2(voice, mBus.data(), n, ReferenceLevel(mBlock, v));
        }
        benchmark::DoNotOptimize(mBus.data());
        benchmark::ClobberMemory();
        ++mBlock;
    }

private:
    std::vector<std::vector<std::int16_t>> mSamples;
    std::vector<Voice> mVoices = ReferenceVoices(mSamples);
    std::vector<float> mBus = std::vector<float>(2 * kBlock + 16);
    const bool mAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    long long mBlock = 0;
};

void Reference(benchmark::State& state) { Kernel<SimdPool>(state); }
BENCHMARK(Reference)->Unit(benchmark::kMicrosecond)->Apply(kvbench::FixedIterations);

// Blocks a side renders in a turn: enough that the caches it finds emptied by the
// others weigh little, few enough that the turns come every few milliseconds.
constexpr int kTurnBlocks = 128;

// A load and both references in turns of kTurnBlocks blocks, each turn's processor time
// counted to its own side: a change in the machine's load reaches all three alike, so
// the ratios ("/Reference", "/ReferenceScalar": the load's ns/voice-sample over theirs)
// hold still where figures of separate runs would not.
template <class Load> void Paired(benchmark::State& state)
{
    Session s(Load::kPoolVoices);
    if (!Playable(state, s))
        return;
    Load load(s);
    SimdPool simd;
    ScalarPool scalar;
    state.SetLabel(simd.Label());
    long long voiceSum = 0;
    double engine = 0.0, best = 0.0, plain = 0.0;
    for (auto _ : state) {
        const double t0 = kvbench::ThreadSeconds();
        for (int b = 0; b < kTurnBlocks; ++b)
            voiceSum += load.Block();
        const double t1 = kvbench::ThreadSeconds();
        for (int b = 0; b < kTurnBlocks; ++b)
            simd.Block();
        const double t2 = kvbench::ThreadSeconds();
        for (int b = 0; b < kTurnBlocks; ++b)
            scalar.Block();
        const double t3 = kvbench::ThreadSeconds();
        engine += t1 - t0, best += t2 - t1, plain += t3 - t2;
    }
    const double blocks = static_cast<double>(state.iterations()) * kTurnBlocks;
    const double voiceSamples = static_cast<double>(voiceSum) * kBlock;
    state.counters["voices"] = blocks > 0 ? static_cast<double>(voiceSum) / blocks : 0.0;
    const double ns = voiceSamples > 0 ? engine * 1e9 / voiceSamples : 0.0;
    state.counters["ns/voice-sample"] = ns;
    const double kernelSamples = blocks * kVoices * kBlock;
    state.counters["/Reference"] = best > 0 ? ns / (best * 1e9 / kernelSamples) : 0.0;
    state.counters["/ReferenceScalar"] = plain > 0 ? ns / (plain * 1e9 / kernelSamples) : 0.0;
}

void GuitarStrumsPaired(benchmark::State& state) { Paired<Strums>(state); }
BENCHMARK(GuitarStrumsPaired)->Unit(benchmark::kMicrosecond)->Apply(kvbench::FixedIterations);

void Voices64Paired(benchmark::State& state) { Paired<KeyRotation>(state); }
BENCHMARK(Voices64Paired)->Unit(benchmark::kMicrosecond)->Apply(kvbench::FixedIterations);

} // namespace
