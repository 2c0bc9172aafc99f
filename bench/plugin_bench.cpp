// The whole plug-in as a host runs it: the engine library loaded from its bundle, the
// plug-in created through its export over the demo bank the build makes, host MIDI in
// through ProcessEvent, blocks of 256 frames at 44100 Hz on one thread.
//   Strums  a chord held in the chord zone (G, E minor, C, D: a change every bar) and the
//           stroke key struck every eighth note at 120 beats per minute, so the guitar
//           engine strums the chord across the strings (six for G and E minor) each time.
// "realtime" is the real-time factor on one core: seconds of audio rendered per second of
// processor time, for the Joystick mode's render, the MIDI part, the guitar engine and
// the sampler together. "voices" is the mean number of voices sounding.
#include "BenchKit.h"
#include "ToneBank.h"

#include "base/SoftSynth.h"
#include "plugin/IQel.h"
#include "plugin/PluginCreate.h"
#include "sampler/ISampler.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 256;

class HostedPlugin {
public:
    HostedPlugin()
    {
        kvbench::UsePrivateFolders();
        void* lib = dlopen(KAVELIN_ENGINE_SO, RTLD_NOW | RTLD_LOCAL);
        auto create = lib ? reinterpret_cast<SoftSynthCreatePluginWithPathFn>(dlsym(lib, "SoftSynthCreatePluginWithPath"))
                          : nullptr;
        SoftSynthCreateStruct record;
        record.productName = "Kavelin";
        record.samplerCount = 64;
        if (!create || create(&record, KAVELIN_DEMO_BANKS) != 0 || !record.plugin)
            return;
        synth = record.plugin;
        sampler = static_cast<IZorvantaSamplerEngine*>(record.queryInterface->get_interface("Sampler1"));
        auto* qel = static_cast<IQel*>(record.queryInterface->get_interface("IQel"));
        synth->SetSampleRate(static_cast<float>(kRate));
        synth->SetBlockSize(kBlock);
        synth->SetCurrentProcessLevel(ZVSS_CPL_Offline);
        synth->Resume();
        if (!sampler || !qel || !kvtest::WaitUntilPlayable(*sampler, [this] { Render(); }, 52))
            return;
        qel->SetKnobValue(99, 2); // chord keys as a keyboard player means them
        Render();
        ready = true;
    }
    ~HostedPlugin()
    {
        if (synth) {
            synth->Suspend();
            synth->Destroy();
        }
    }
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    void Send(int status, int key, int velocity, int frame)
    {
        const char m[4] = {static_cast<char>(status), static_cast<char>(key), static_cast<char>(velocity), 0};
        synth->ProcessEvent(m, frame);
    }
    void Render()
    {
        float* outs[2] = {left.data(), right.data()};
        synth->ProcessReplacing(outs, kBlock);
    }
    int Voices() { return sampler->GetISampler()->GetPar(ISampler::kStatusVoices); }

    IZorvantaSoftSynth* synth = nullptr;
    IZorvantaSamplerEngine* sampler = nullptr;
    bool ready = false;

private:
    std::vector<float> left = std::vector<float>(kBlock);
    std::vector<float> right = std::vector<float>(kBlock);
};

void Strums(benchmark::State& state)
{
    HostedPlugin p;
    if (!p.ready) {
        state.SkipWithError("the engine library or its demo bank could not be used");
        return;
    }
    const int chords[4][3] = {{55, 59, 62}, {52, 55, 59}, {60, 64, 67}, {50, 54, 57}};
    constexpr int kStroke = 80;
    const long eighth = kRate * 60 / 120 / 2; // frames
    long frame = 0;
    long next = 0;
    int strum = 0;
    const int* held = nullptr;
    long long voiceSum = 0;
    const double start = kvbench::ThreadSeconds();
    for (auto _ : state) {
        while (next < frame + kBlock) {
            const int at = static_cast<int>(next - frame);
            if (strum > 0)
                p.Send(0x80, kStroke, 0, at);
            if (strum % 8 == 0) {
                const int* chord = chords[(strum / 8) % 4];
                if (held)
                    for (int k = 0; k < 3; ++k)
                        p.Send(0x80, held[k], 0, at);
                for (int k = 0; k < 3; ++k)
                    p.Send(0x90, chord[k], 90, at);
                held = chord;
            }
            p.Send(0x90, kStroke, strum % 2 == 0 ? 110 : 85, at);
            ++strum;
            next += eighth;
        }
        p.Render();
        voiceSum += p.Voices();
        frame += kBlock;
    }
    const double cpu = kvbench::ThreadSeconds() - start;
    const double blocks = static_cast<double>(state.iterations());
    state.counters["realtime"] = cpu > 0 ? blocks * kBlock / kRate / cpu : 0.0;
    state.counters["voices"] = blocks > 0 ? static_cast<double>(voiceSum) / blocks : 0.0;
}
BENCHMARK(Strums)->Unit(benchmark::kMicrosecond);

} // namespace
