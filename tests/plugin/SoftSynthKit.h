#pragma once
// The soft-synth object built in a test program: sampler factories that hand out fake
// samplers (editor/FakeSampler.h) or real ones over a fixture bank, a MIDI part whose block
// processing a test scripts, and a host that offers a recording MIDI output.
#include "EffectKit.h"
#include "editor/FakeSampler.h"
#include "FixtureBank.h"
#include "ToneBank.h"

#include "bankdb/MainObjects.h"
#include "plugin/QelSoftSynth.h"
#include "sampler/Sampler.h"
#include "sampler/SamplerExports.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kvtest {

// The fake factories: each call takes the next entry of the script (an instrument list,
// or nothing for a factory that fails) and records its arguments.
struct FakeFactories {
    struct Call {
        std::string factory;
        bool flag;
        int count;
        int mode;
    };
    static std::deque<std::optional<std::vector<std::string>>>& Script()
    {
        static std::deque<std::optional<std::vector<std::string>>> script;
        return script;
    }
    static std::vector<Call>& Calls()
    {
        static std::vector<Call> calls;
        return calls;
    }
    static std::vector<FakeSampler*>& Made()
    {
        static std::vector<FakeSampler*> made;
        return made;
    }
    static void Reset()
    {
        Script().clear();
        Calls().clear();
        Made().clear();
    }
    static IZorvantaSamplerEngine* Next(const char* factory, bool flag, int count, int mode)
    {
        Calls().push_back({factory, flag, count, mode});
        if (Script().empty())
            return nullptr;
        auto entry = Script().front();
        Script().pop_front();
        if (!entry)
            return nullptr;
        Made().push_back(new FakeSampler(*entry));
        return Made().back();
    }
    static IZorvantaSamplerEngine* WithParams(const char*, bool flag, int count, int mode)
    {
        return Next("withParams", flag, count, mode);
    }
    static IZorvantaSamplerEngine* WithPath(const char*, bool flag, int count)
    {
        return Next("withPath", flag, count, -1);
    }
    static IZorvantaSamplerEngine* Plain(bool flag, int count) { return Next("plain", flag, count, -1); }
    static plugin::SamplerFactories Factories()
    {
        return {&FakeFactories::WithParams, &FakeFactories::WithPath, &FakeFactories::Plain};
    }
};

// The real sampler factory of the engine library, made here from the sampler and bank
// libraries.
inline IZorvantaSamplerEngine* RealSampler(const char* folder, bool flag, int count, int mode)
{
    Zorvanta::SamplerEngine::BankObjects objects;
    objects.create = &CreateMainObjects;
    objects.query = &QuerySamplerStorageFactory;
    objects.destroy = &DestroyMainObjects;
    Zorvanta::SamplerEngine::SetBankObjects(objects);
    const Zorvanta::String where = folder ? Zorvanta::String(folder) : Zorvanta::Sampler::GetAppFolder();
    return Zorvanta::create_sampler(mode, where.c_str(), flag, count, Zorvanta::kSamplerBankTag);
}

// The engine library's three sampler factories, made from the real sampler.
inline plugin::SamplerFactories RealSamplerFactories()
{
    return {&RealSampler, [](const char* folder, bool flag, int count) { return RealSampler(folder, flag, count, 1); },
        nullptr};
}

// A bank folder in the test's data folder holding the bank of a 220 Hz tone on key 60; its
// path ends in "/".
inline std::string ToneBankFolder(const PluginFolders& folders)
{
    const std::string folder = folders.xdg.dir.file("banks") + "/";
    std::filesystem::create_directories(folder);
    WriteFileBytes(folder + "Kavel4_0AC44.zvn", WriteBank(BankWithWave(SineWave(220.0, 88200))));
    return folder;
}

// A MIDI part whose block processing runs what the test gives it; received events are
// recorded (in a reserved vector) and go to the event handler at once.
struct ScriptedMidi : plugin::IMidiPart {
    struct Received {
        uint8_t status, data1, data2;
        long frame;
        bool async;
        bool operator==(const Received&) const = default;
    };
    ScriptedMidi() { received.reserve(4096); }
    void Attach(plugin::IMidiPartOwner* o) override { owner = o; }
    void Reset() override { ++resets; }
    void Resume() override { ++resumes; }
    void SetSampleRate(float r) override { rate = r; }
    void SetBlockSize(int) override { }
    void SetMidiHost(IZorvantaHost*) override { }
    void Receive(const uint8_t* message, long frame, bool async) override
    {
        if (received.size() < received.capacity())
            received.push_back({message[0], message[1], message[2], frame, async});
        const uint8_t m[4] = {message[0], message[1], message[2], 0};
        owner->HandleMidiEvent(m, frame);
    }
    void Process(int frames, bool) override
    {
        if (onBlock)
            onBlock(frames);
    }
    void Stop() override { }
    Zorvanta::MidiEffect* Effect() override { return nullptr; }
    std::function<void(int)> onBlock;
    std::vector<Received> received;
    plugin::IMidiPartOwner* owner = nullptr;
    int resets = 0;
    int resumes = 0;
    float rate = 0;
};

// A host MIDI output that records what it is sent (in a reserved vector).
struct RecordingMidiOut : IMidiOut {
    RecordingMidiOut() { sent.reserve(4096); }
    void SendEvent(const MXMidiPkt& packet, int frame) override { sent.push_back({packet, frame}); }
    std::vector<std::pair<MXMidiPkt, int>> sent;
};

// A host that answers "IMidiOut" (when it has one) and nothing else.
struct FakeHost : IZorvantaHost {
    void* get_interface(const char* name) override
    {
        return midiOut && std::string(name) == "IMidiOut" ? static_cast<IMidiOut*>(midiOut) : nullptr;
    }
    IMidiOut* midiOut = nullptr;
};

// What a SynthRig is built with besides its layout and instruments.
struct SynthOptions {
    std::vector<std::string> instruments = {"Electric Test::Clean"};
    std::vector<std::string> second; // the second sampler's, the first's when empty
    bool realMidi = false; // the object's own MIDI part instead of a scripted one
    std::unique_ptr<plugin::IMidiPart> midi; // a MIDI part of the test's, when given
    Zuruvove::ZuruvoveParts joystick;
    // Makes the object (a test's subclass); a plain QelSoftSynth when empty.
    std::function<Zorvanta::QelSoftSynth*(plugin::SoftSynthParts)> make;
};

// A constructed soft-synth object over fake samplers (one list of instruments per sampler
// the layout needs), with a scripted MIDI part (or its own), in temporary folders.
struct SynthRig {
    explicit SynthRig(int layout = 0, std::vector<std::string> instruments = {"Electric Test::Clean"},
        std::vector<std::string> second = {})
        : SynthRig(layout, Options(std::move(instruments), std::move(second)))
    {
    }
    static SynthOptions Options(std::vector<std::string> instruments, std::vector<std::string> second = {})
    {
        SynthOptions o;
        o.instruments = std::move(instruments);
        o.second = std::move(second);
        return o;
    }
    SynthRig(int layout, SynthOptions options)
    {
        app.InitInstance();
        FakeFactories::Reset();
        FakeFactories::Script().push_back(options.instruments);
        FakeFactories::Script().push_back(options.second.empty() ? options.instruments : options.second);
        plugin::SoftSynthParts parts;
        parts.samplers = FakeFactories::Factories();
        if (options.midi) {
            parts.midi = std::move(options.midi);
        } else if (!options.realMidi) {
            auto scripted = std::make_unique<ScriptedMidi>();
            midi = scripted.get();
            parts.midi = std::move(scripted);
        }
        parts.joystick = std::move(options.joystick);
        parts.worker = &worker;
        synth = options.make ? options.make(std::move(parts)) : new Zorvanta::QelSoftSynth(std::move(parts));
        status = synth->Construct(false, 64, layout, nullptr);
    }
    ~SynthRig()
    {
        synth->Destroy();
        FakeFactories::Reset();
    }
    SynthRig(const SynthRig&) = delete;
    SynthRig& operator=(const SynthRig&) = delete;

    FakeSampler& Sampler(int i) const { return *FakeFactories::Made()[static_cast<size_t>(i)]; }
    Zorvanta::QelSoftSynthContext& Context() const { return *synth->GetContextObject(); }

    PluginFolders folders;
    TestApp app;
    plugin::WorkerLauncher worker {[](const std::string&, const std::vector<std::string>&) { return true; }};
    ScriptedMidi* midi = nullptr;
    Zorvanta::QelSoftSynth* synth = nullptr;
    int status = -1;
};

} // namespace kvtest
