// Frames per second of the sampler's mixing and filter kernels at two block sizes.
#include "sampler/EqFilter.h"
#include "sampler/Mixer.h"
#include "sampler/WahWah.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace Zorvanta;

namespace {

// Call it after the timing loop, when the iteration count is final. `frames` is the work of one
// iteration: the total is that times the iterations, and kIsRate makes the library divide it by
// the measured time.
void CountFrames(benchmark::State& state, int frames)
{
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// Writes 2 * frames floats, left and right interleaved, so the buffer must have room for both
// channels whatever the kernel then reads. The two sides get different waves, so neither channel
// is silent or a copy of the other.
void FillStereo(float* buf, int frames)
{
    for (int i = 0; i < frames; ++i)
        buf[2 * i] = std::sin(0.013f * static_cast<float>(i)), buf[2 * i + 1] = std::cos(0.007f * static_cast<float>(i));
}

void BM_OscillatorIntoChannel(benchmark::State& state)
{
    // Range 0 and range 1 follow the order of the lists given to ArgsProduct below, which runs
    // each block size with each channel count, four runs in all.
    const int frames = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    Mixer mixer(0, frames);
    mixer.BeginBlock(frames);
    FillStereo(mixer.OscBuffer(), frames);
    mixer.WipeChannelBuffer();
    for (auto _ : state) {
        mixer.MixOsc2Channel(channels, 40, 0, frames);
        // Makes the compiler treat memory as read here, so the mixed samples must really be
        // written in each iteration.
        benchmark::ClobberMemory();
    }
    CountFrames(state, frames);
}
BENCHMARK(BM_OscillatorIntoChannel)->ArgsProduct({{256, 1024}, {1, 2}})->ArgNames({"frames", "channels"});

void BM_ChannelIntoBus(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    Mixer mixer(0, frames);
    FillStereo(mixer.ChannelBuffer(), frames);
    for (auto _ : state) {
        // Inside the loop because the copy belongs to the first channel of a block: without a new
        // block each time, later iterations would only add.
        mixer.BeginBlock(frames);
        for (int ch = 0; ch < 2; ++ch) { // the first copies, the second adds
            mixer.InitMixChan2Global(0, 30 + 60 * ch, 0.7);
            mixer.MixChan2Global(0, frames);
        }
        benchmark::ClobberMemory();
    }
    // Two channels are mixed per iteration, so a block of 256 counts as 512 frames.
    CountFrames(state, 2 * frames);
}
BENCHMARK(BM_ChannelIntoBus)->Arg(256)->Arg(1024)->ArgName("frames");

// Bus to separate float host buffers; effects 0: output gain only, 1: tremolo and chorus.
void BM_BusIntoHost(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    Mixer mixer(0, frames);
    EffectSettings s{.outputGain = 0.9f};
    // With effects 0 the other settings keep their defaults, which leaves the gain as the only one
    // set here.
    if (state.range(1)) {
        s.tremoloDepth = 80;
        s.tremoloIncrement = Lfo::IncrementFor(5.0);
        s.chorusLevel = 100;
        s.chorusDelay = 700;
        s.chorusDepth1 = 40;
        s.chorusIncrement1 = Lfo::IncrementFor(0.5);
        s.chorusDepth2 = 10;
        s.chorusIncrement2 = Lfo::IncrementFor(1.3);
    }
    mixer.SetEffectSettings(0, s);
    mixer.BeginBlock(frames);
    FillStereo(mixer.BusBuffer(0), frames);
    // One float a frame each, as the interleaved bus is split into two host buffers.
    std::vector<float> left(frames), right(frames);
    void* outs[2] = {left.data(), right.data()};
    for (auto _ : state) {
        mixer.CpyGlobal2Host(outs, 0);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    CountFrames(state, frames);
}
BENCHMARK(BM_BusIntoHost)->ArgsProduct({{256, 1024}, {0, 1}})->ArgNames({"frames", "effects"});

void BM_EqFilter(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    EqFilter filter;
    filter.Init(44100, channels, EqFilter::kHighShelf);
    filter.SetFrequency(1600.0f);
    filter.SetGain(2.0f);
    // Sized for stereo even when the filter runs on one channel, since FillStereo writes two
    // floats a frame.
    std::vector<float> buf(2 * static_cast<std::size_t>(frames));
    FillStereo(buf.data(), frames);
    for (auto _ : state) {
        filter.Flown(buf.data(), frames);
        benchmark::ClobberMemory();
    }
    CountFrames(state, frames);
}
BENCHMARK(BM_EqFilter)->ArgsProduct({{256, 1024}, {1, 2}})->ArgNames({"frames", "channels"});

// Wah over a stereo bus; mode 0 pedal (one design per block), 3 LFO (one per 4 frames).
void BM_WahWah(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    WahWah wah;
    wah.Init(44100, 290.0f, 2.4f);
    wah.SetOn(true);
    // At 256 frames the pedal mode costs one filter design an iteration and the LFO mode 64, so
    // the gap between them is mostly design work.
    wah.SetMode(static_cast<int>(state.range(1)));
    wah.SetLfoDepth(WahWah::LfoDepthFor(60));
    std::vector<float> buf(2 * static_cast<std::size_t>(frames));
    FillStereo(buf.data(), frames);
    for (auto _ : state) {
        wah.mmx_flow(buf.data(), frames);
        benchmark::ClobberMemory();
    }
    CountFrames(state, frames);
}
BENCHMARK(BM_WahWah)->ArgsProduct({{256, 1024}, {WahWah::kPedal, WahWah::kLfo}})->ArgNames({"frames", "mode"});

} // namespace
