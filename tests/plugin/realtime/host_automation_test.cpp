#include "AllocCounter.h"
#include "CountedThread.h"
#include "LockCounter.h"
#include "OutputCounter.h"
#include "SoftSynthKit.h"

#include "plugin/HostParams.h"
#include "plugin/QelPars.h"
#include "sampler/Sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// What a listener heard, in a fixed array: a listener the audio thread calls allocates
// nothing either. Equal only to itself.
template<class T, class Base> struct Record : Base, Zorvanta::Object {
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    bool equals_to(const Zorvanta::AbstractDelegate& other) const override { return &other == this; }
    // Any thread: the render thread and a control thread may both tell it.
    void Add(T value)
    {
        const int n = claimed.fetch_add(1, std::memory_order_relaxed);
        if (n < kKept)
            values[static_cast<size_t>(n)].store(value, std::memory_order_relaxed);
        count.fetch_add(1, std::memory_order_release);
    }
    T At(int i) const { return values[static_cast<size_t>(i)].load(std::memory_order_relaxed); }
    static constexpr int kKept = 1 << 12;
    std::array<std::atomic<T>, kKept> values {};
    std::atomic<int> claimed {0};
    std::atomic<int> count {0};
};
struct ParsHeard : Record<EQelPars, Zorvanta::Delegate1<EQelPars>> {
    void operator()(EQelPars p) override { Add(p); }
};
// The sampler's parameters only: its status numbers come from the bank's own threads.
struct SamplerParsHeard : Record<int, Zorvanta::Delegate1<int>> {
    void operator()(int p) override
    {
        if (p >= 0 && p < plugin::config::kSamplerPars)
            Add(p);
    }
};
struct FxHeard : Record<int, Zorvanta::Delegate1<IQel::FxListenerArgs>> {
    void operator()(IQel::FxListenerArgs a) override { Add(a.slot); }
};
struct KnobsHeard : Record<long, Zorvanta::Delegate2<long, long, void>> {
    void operator()(long knob, long) override { Add(knob); }
};

// The object over two real samplers and a bank of a tone, with its own MIDI part (the
// scheduler and the effect chain), resumed at 44100 Hz in blocks of 256 with the host's
// callback recorded into a fixed array.
struct AutomationRig {
    static constexpr int kBlock = 256;

    explicit AutomationRig(int layout = 0)
    {
        const std::string folder = kvtest::ToneBankFolder(folders);
        app.InitInstance();
        plugin::SoftSynthParts parts;
        parts.samplers = kvtest::RealSamplerFactories();
        parts.worker = &worker;
        synth = new Zorvanta::QelSoftSynth(std::move(parts));
        status = synth->Construct(false, 32, layout, folder.c_str());
        if (status != 0)
            return;
        synth->mHostCallback = &AutomationRig::Told;
        synth->mHostCallbackData = this;
        synth->SetSampleRate(44100.0f);
        synth->SetBlockSize(kBlock);
        synth->Resume();
        outputs.assign(static_cast<size_t>(synth->NumChannels()), std::vector<float>(kBlock));
        for (auto& b : outputs)
            buffers.push_back(b.data());
    }
    ~AutomationRig()
    {
        if (synth)
            synth->Destroy();
    }
    AutomationRig(const AutomationRig&) = delete;
    AutomationRig& operator=(const AutomationRig&) = delete;

    // The value events, from any thread.
    static void Told(int32_t par, int32_t event, void* user)
    {
        if (event != 1)
            return;
        auto& rig = *static_cast<AutomationRig*>(user);
        const int n = rig.toldClaimed.fetch_add(1, std::memory_order_relaxed);
        if (n < static_cast<int>(rig.told.size()))
            rig.told[static_cast<size_t>(n)].store(par, std::memory_order_relaxed);
        rig.toldCount.fetch_add(1, std::memory_order_release);
    }
    void Block() { synth->ProcessReplacing(buffers.data(), kBlock); }
    void Send(int status, int data1, int data2, int frame = 0)
    {
        const char m[4] = {static_cast<char>(status), static_cast<char>(data1), static_cast<char>(data2), 0};
        synth->ProcessEvent(m, frame);
    }
    Zorvanta::Sampler& RealSampler() const { return *dynamic_cast<Zorvanta::Sampler*>(synth->Sampler(0)); }

    kvtest::PluginFolders folders;
    kvtest::TestApp app;
    plugin::WorkerLauncher worker {[](const std::string&, const std::vector<std::string>&) { return true; }};
    Zorvanta::QelSoftSynth* synth = nullptr;
    int status = -1;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> buffers;
    std::array<std::atomic<int>, 1 << 14> told {};
    std::atomic<int> toldClaimed {0};
    std::atomic<int> toldCount {0};
};

// One bar of a player's hands: a chord held (changing each bar), strummed down and up,
// picked keys, a solo line, sustain, bend and modulation sweeps, volume and expression,
// pressure, a parameter message and an effect slot's NRPN.
void PlayBlock(AutomationRig& rig, int block)
{
    static constexpr int kChords[4][3] = {{48, 52, 55}, {53, 57, 60}, {55, 59, 62}, {45, 48, 52}};
    const int bar = block / 16;
    const int step = block % 16;
    const int* chord = kChords[bar % 4];
    const int* last = kChords[(bar + 3) % 4];
    if (step == 0) {
        for (int k = 0; k < 3; ++k) {
            rig.Send(0x80, last[k], 0, k);
            rig.Send(0x90, chord[k], 90 + k, 4 + k);
        }
    }
    if (step % 4 == 2) // strums on the string keys, down then up
        rig.Send(0x90, step % 8 == 2 ? 24 : 25, 100, 10);
    if (step % 4 == 3)
        rig.Send(0x80, step % 8 == 3 ? 24 : 25, 0, 10);
    rig.Send(0x90, 72 + (block % 12), 80, 20); // the solo line
    rig.Send(0x80, 72 + ((block + 11) % 12), 0, 19);
    rig.Send(0xB0, 64, step < 8 ? 127 : 0, 30);
    rig.Send(0xE0, 0, (block * 9) % 128, 40);
    rig.Send(0xB0, 1, (block * 5) % 128, 50);
    rig.Send(0xB0, 7, 100 - step, 60);
    rig.Send(0xB0, 11, 64 + step, 70);
    rig.Send(0xD0, (block * 3) % 128, 0, 80);
    rig.Send(0xF0, block % plugin::config::kHostParams, (block * 7) % 128, 90);
    if (step == 8) {
        rig.Send(0xB0, 99, 2, 100);
        rig.Send(0xB0, 98, bar % 4, 100);
        rig.Send(0xB0, 6, bar % 2, 100);
    }
}

} // namespace

// The host drives the object from a render thread of its own, which opens no audio scope:
// a busy performance with every host parameter automated between blocks (manual effect
// slots included), their values and texts read back there, while the editor adds and
// removes listeners and the control thread sweeps knobs and changes presets. Nothing on
// the render thread allocates, frees, waits on a lock or writes output.
TEST(HostAutomationThreads, EveryParameterAutomatedFromTheRenderThreadAllocatesLocksAndPrintsNothing)
{
    AutomationRig rig;
    ASSERT_EQ(rig.status, 0);
    ASSERT_TRUE(kvtest::WaitUntilPlayable(*rig.synth->Sampler(0), [&] { rig.Block(); }));
    auto& s = *rig.synth;
    std::vector<long> knobs;
    for (const plugin::HostParRecord& r : plugin::gPars)
        if (r.kind == plugin::kHostQelPar)
            knobs.push_back(gEQelPars2PrivPars[r.target].knob);
    const Zorvanta::Ref<ParsHeard> resident(new ParsHeard);
    s.AddParChangedDelegate(resident.get());

    std::atomic<bool> stop {false};
    std::atomic<int> editorRounds {0};
    std::thread editor([&] {
        while (!stop.load()) {
            const Zorvanta::Ref<ParsHeard> pars(new ParsHeard);
            const Zorvanta::Ref<FxHeard> fx(new FxHeard);
            const Zorvanta::Ref<KnobsHeard> k(new KnobsHeard);
            const Zorvanta::Ref<SamplerParsHeard> sp(new SamplerParsHeard);
            s.AddParChangedDelegate(pars.get());
            s.AddFxListener(fx.get());
            s.AddKnobChangedDelegate(k.get(), knobs.data(), knobs.size());
            s.GetISampler()->AddParChangedDelegate(sp.get());
            std::this_thread::yield();
            s.RemoveParChangedDelegate(pars.get());
            s.RemoveFxListener(fx.get());
            s.RemoveKnobChangedDelegate(k.get());
            s.GetISampler()->RemoveParChangedDelegate(sp.get());
            editorRounds.fetch_add(1);
        }
    });
    std::thread control([&] {
        for (int i = 0; !stop.load(); ++i) {
            s.SetKnobValue(plugin::config::kCtrlFirstKnob + 2, i % 2);
            s.SetKnobValue(plugin::config::kKnobSlideVelocityUp, i % 100);
            if (i % 50 == 0)
                s.SetPreset(IQel::kPresetHuman, nullptr);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    const float sweep[] = {0.0f, 0.3f, 0.7f, 1.0f, 0.5f, 0.1f, 0.9f, 0.0f};
    std::atomic<size_t> allocations {0}, frees {0}, locks {0}, output {0};
    std::atomic<int> blocks {0};
    std::thread render([&] {
        kvtest::HostRenderThread host;
        rig.Block(); // the thread the host renders on is known from its first call
        kvtest::ResetAudioThreadAllocations();
        kvtest::ResetAudioThreadBlockingLocks();
        kvtest::ResetAudioThreadOutputCalls();
        char text[32];
        for (int block = 0; block < 64 * 8 || editorRounds.load() < 50; ++block) {
            PlayBlock(rig, block);
            const float v = sweep[(block / plugin::config::kHostParams) % std::size(sweep)];
            for (int i = 0; i < plugin::config::kHostParams; ++i) {
                s.SetParam(i, i % 3 == 0 ? v : 1.0f - v);
                (void)s.GetParam(i);
                s.GetParamDisplay(i, text, sizeof text);
            }
            rig.Block();
            blocks.store(block + 1);
            if (block > 64 * 64)
                break; // bounded, whatever the editor's pace
        }
        allocations = kvtest::AudioThreadAllocations();
        frees = kvtest::AudioThreadFrees();
        locks = kvtest::AudioThreadBlockingLocks();
        output = kvtest::AudioThreadOutputCalls();
    });
    render.join();
    stop.store(true);
    editor.join();
    control.join();

    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(frees.load(), 0u);
    EXPECT_EQ(locks.load(), 0u);
    EXPECT_EQ(output.load(), 0u);
    EXPECT_GT(editorRounds.load(), 0);
    // The automation was heard, not dropped.
    EXPECT_GT(resident->count.load(), 0);
    EXPECT_GT(rig.toldCount.load(), 0);
    if (!kvtest::CountsCAllocations() || !kvtest::CountsBlockingLocks() || !kvtest::CountsOutputCalls())
        std::printf("note: under a sanitizer only operator new is counted\n");
    s.RemoveParChangedDelegate(resident.get());
}

// What the listeners of one object heard of a run of parameter sets, per kind in order.
struct Heard {
    std::vector<float> values;
    std::vector<long> knobs;
    std::vector<int> pars, samplerPars, toldQel, toldSampler;
};

// Sets the host parameters in order, from a render thread of the host's or from this
// thread, and reads on the control side what reached the engine, the sampler and the
// listeners (the sampler's posted notifications delivered first).
Heard SetInOrder(const std::vector<int>& order, const std::vector<float>& values, bool fromRenderThread)
{
    AutomationRig rig;
    EXPECT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    std::thread first([&] { rig.Block(); });
    first.join();
    if (!fromRenderThread)
        s.Suspend(); // the host stopped its render thread
    rig.RealSampler().DeliverNotifications();
    const Zorvanta::Ref<ParsHeard> pars(new ParsHeard);
    const Zorvanta::Ref<SamplerParsHeard> samplerPars(new SamplerParsHeard);
    s.AddParChangedDelegate(pars.get());
    s.GetISampler()->AddParChangedDelegate(samplerPars.get());
    const int toldBefore = rig.toldCount.load();
    const auto setAll = [&] {
        for (size_t k = 0; k < order.size(); ++k)
            s.SetParam(order[k], values[k]);
    };
    if (fromRenderThread) {
        std::thread render([&] {
            setAll();
            rig.Block();
        });
        render.join();
    } else {
        setAll();
    }
    Heard h;
    if (fromRenderThread)
        h.samplerPars.push_back(samplerPars->count.load()); // none before the delivery
    rig.RealSampler().DeliverNotifications();
    for (int p : order) {
        h.values.push_back(s.GetParam(p));
        const plugin::HostParRecord& r = plugin::gPars[p];
        if (r.kind == plugin::kHostQelPar)
            h.knobs.push_back(s.KnobValue(gEQelPars2PrivPars[r.target].knob));
    }
    for (int i = 0; i < pars->count.load(); ++i)
        h.pars.push_back(pars->At(i));
    for (int i = 0; i < samplerPars->count.load(); ++i)
        h.samplerPars.push_back(samplerPars->At(i));
    for (int i = toldBefore; i < rig.toldCount.load(); ++i) {
        const int par = rig.told[static_cast<size_t>(i)].load();
        (plugin::gPars[par].kind == plugin::kHostQelPar ? h.toldQel : h.toldSampler).push_back(par);
    }
    s.RemoveParChangedDelegate(pars.get());
    s.GetISampler()->RemoveParChangedDelegate(samplerPars.get());
    return h;
}

// The list without repeats, each at its first place: a sampler parameter changed again
// while its notification waits is delivered once, with its last value.
std::vector<int> Once(const std::vector<int>& v)
{
    std::vector<int> out;
    for (int x : v)
        if (std::find(out.begin(), out.end(), x) == out.end())
            out.push_back(x);
    return out;
}

// Parameters set from the render thread reach the guitar engine's knobs and the sampler,
// and their listeners hear them in the order they were set, as when a control thread sets
// them: the editor's parameter listeners and the host at once, the sampler's listeners
// (and the host, of those) when the control side asks for what the audio thread left
// pending, once per parameter.
TEST(HostAutomationThreads, ParametersSetOnTheRenderThreadReachEngineSamplerAndListenersInOrder)
{
    // Editor and sampler parameters, interleaved, each set to the other end of its range.
    std::vector<int> order;
    std::vector<float> values;
    for (int i = 0; i < plugin::config::kHostParams; ++i) {
        const plugin::HostParRecord& r = plugin::gPars[i];
        if (r.kind == plugin::kHostManualFx || (r.kind == plugin::kHostQelPar && (r.target == kQelMode || r.target == kQelPatternMode)))
            continue;
        order.push_back(i);
        values.push_back(i % 2 ? 1.0f : 0.0f);
    }
    const Heard control = SetInOrder(order, values, false);
    const Heard render = SetInOrder(order, values, true);
    EXPECT_EQ(render.values, control.values);
    EXPECT_EQ(render.knobs, control.knobs);
    EXPECT_EQ(render.pars, control.pars);
    EXPECT_EQ(render.toldQel, control.toldQel);
    EXPECT_EQ(render.toldSampler, Once(control.toldSampler));
    ASSERT_FALSE(render.samplerPars.empty());
    EXPECT_EQ(render.samplerPars[0], 0);
    EXPECT_EQ(std::vector<int>(render.samplerPars.begin() + 1, render.samplerPars.end()), Once(control.samplerPars));
    EXPECT_FALSE(control.pars.empty());
    EXPECT_FALSE(control.samplerPars.empty());
}

// A parameter set on another thread keeps the control path: its listeners hear it on that
// thread at once, the sampler's too.
TEST(HostAutomationThreads, AParameterSetOffTheRenderThreadIsDeliveredThereAtOnce)
{
    AutomationRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    std::thread render([&] { rig.Block(); });
    render.join();
    rig.RealSampler().DeliverNotifications();
    const Zorvanta::Ref<SamplerParsHeard> samplerPars(new SamplerParsHeard);
    s.GetISampler()->AddParChangedDelegate(samplerPars.get());
    s.SetParam(0, s.GetParam(0) < 0.5f ? 1.0f : 0.0f);
    EXPECT_EQ(samplerPars->count.load(), 1);
    s.GetISampler()->RemoveParChangedDelegate(samplerPars.get());
}
