#pragma once
// The soft-synth object over fake samplers for the host-parameter tests: its packets to
// the guitar engine's input ring taken out, the host callback's events recorded, and a
// host that answers by name.
#include "SoftSynthKit.h"

#include "joystick/Zuruvove.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

// The object, with what waits in the guitar engine's input ring taken out by Posted().
class RecordingSynth : public Zorvanta::QelSoftSynth {
public:
    using QelSoftSynth::QelSoftSynth;
    std::vector<MXMidiPkt> Posted()
    {
        std::vector<MXMidiPkt> taken;
        GetContextObject()->TakeInput([&](const MXMidiPkt& p) { taken.push_back(p); });
        return taken;
    }
};

// A host answering the names it is given.
struct NamedHost : IZorvantaHost {
    void* get_interface(const char* name) override
    {
        asked.push_back(name);
        auto it = answers.find(name);
        return it == answers.end() ? nullptr : it->second;
    }
    std::map<std::string, void*> answers;
    std::vector<std::string> asked;
};

struct HostEvent {
    int par;
    int event;
    bool operator==(const HostEvent&) const = default;
};

struct HostParamsRig {
    explicit HostParamsRig(int layout = 0)
    {
        app.InitInstance();
        FakeFactories::Reset();
        FakeFactories::Script().push_back(std::vector<std::string> {"Electric Test::Clean"});
        FakeFactories::Script().push_back(std::vector<std::string> {"Electric Test::Clean"});
        plugin::SoftSynthParts parts;
        parts.samplers = FakeFactories::Factories();
        auto scripted = std::make_unique<ScriptedMidi>();
        midi = scripted.get();
        parts.midi = std::move(scripted);
        parts.worker = &worker;
        synth = new RecordingSynth(std::move(parts));
        events.reserve(1 << 16);
        status = synth->Construct(false, 64, layout, nullptr);
        synth->mHostCallback = &HostParamsRig::Record;
        synth->mHostCallbackData = this;
    }
    ~HostParamsRig()
    {
        synth->Destroy();
        FakeFactories::Reset();
    }
    HostParamsRig(const HostParamsRig&) = delete;
    HostParamsRig& operator=(const HostParamsRig&) = delete;

    static void Record(int32_t par, int32_t event, void* user)
    {
        auto& list = static_cast<HostParamsRig*>(user)->events;
        if (list.size() < list.capacity())
            list.push_back({par, event});
    }
    FakeSampler& Sampler() const { return *FakeFactories::Made()[0]; }
    Zuruvove::IZuruvovePars& JoyPars() const { return *synth->Joystick().GetIZuruvovePars(); }

    PluginFolders folders;
    TestApp app;
    plugin::WorkerLauncher worker {[](const std::string&, const std::vector<std::string>&) { return true; }};
    ScriptedMidi* midi = nullptr;
    RecordingSynth* synth = nullptr;
    std::vector<HostEvent> events;
    int status = -1;
};

} // namespace kvtest
