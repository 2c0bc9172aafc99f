/*
 * Loads the engine bundle, makes its plug-in and passes the audio callback's calls on to it.
 * Loading fills an EngineBinding only once plug-in and connection both exist, and releasing
 * empties it again. The plug-in is left suspended after loading; SoftSynthEngine, once bound to
 * it, resumes it with the device's rate and block size. For offline rendering, that resume also
 * plays probe notes until the instrument answers.
 */
#include "EngineHost.h"

#include "plugin/PluginCreate.h"
#include "platform/Bundle.h"
#include "sampler/IGuitar.h"
#include "sampler/ISampler.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace standalone {

int LoadSoftSynthBundle(const std::string& path, IZorvantaHost& host, EngineBinding& binding, std::string& error)
{
    using namespace engine_status;
    // A path with a NUL inside would be cut short by c_str() and name another file.
    if (path.empty() || path.find('\0') != std::string::npos) {
        error = "no engine path";
        return kBadPath;
    }
    void* bundle = Zorvanta::platform::LoadBundle(path.c_str());
    if (!bundle) {
        // dlerror() may return null, and reading it clears it, so it is called once and its result
        // kept.
        const char* why = dlerror();
        error = why ? why : "cannot load " + path;
        return kMissing;
    }
    const auto create = reinterpret_cast<SoftSynthCreatePluginFn>(Zorvanta::platform::BundleSymbol(bundle, "SoftSynthCreatePlugin"));
    const auto createLegacy
        = reinterpret_cast<CreatePluginSoftSynthFn>(Zorvanta::platform::BundleSymbol(bundle, "CreatePluginSoftSynth"));
    const auto createRootPane = reinterpret_cast<CreateRootPaneFn>(Zorvanta::platform::BundleSymbol(bundle, "CreateRootPane"));
    // Either creation export will do, but the root-pane export is required. If both kinds are
    // missing, the message names CreateRootPane.
    if ((!create && !createLegacy) || !createRootPane) {
        error = path + " lacks " + (createRootPane ? "SoftSynthCreatePlugin" : "CreateRootPane");
        return kMissing;
    }

    SoftSynthCreateStruct record;
    record.productName = "Kavelin";
    // Separate left and right buffers: the audio callback renders into two of them (a set
    // flag would have the sampler write interleaved frames, twice the block, into the left).
    record.samplerFlag = false;
    record.samplerCount = 128;
    record.outputLayout = 0;
    record.bundle = bundle;
    // The newer export takes the record by pointer and the older one is given the record itself;
    // both are expected to leave their results in it.
    if (create)
        create(&record);
    else
        createLegacy(record);
    if (!record.plugin || !record.connection) {
        std::fprintf(stderr, "%s: Cannot instantiate soft-synth!\n", "LoadSoftSynthBundle");
        // A plug-in without a connection is useless here, so it is destroyed, and binding has not
        // been written yet.
        if (record.plugin)
            record.plugin->Destroy();
        error = "the engine made no plug-in";
        return kNoObject;
    }
    binding.bundle = bundle;
    binding.path = path;
    binding.plugin = record.plugin;
    binding.connection = record.connection;
    binding.query = record.queryInterface;
    // Without the view library there is no root-pane object: the program plays on without
    // the editor.
    binding.rootPane = createRootPane();
    binding.plugin->Suspend();
    binding.connection->Connect(&host);
    return kOk;
}

void ReleaseEngine(EngineBinding& binding)
{
    if (binding.plugin)
        binding.plugin->Suspend();
    if (binding.connection)
        binding.connection->Disconnect();
    if (binding.plugin)
        binding.plugin->Destroy();
    // Clearing the binding makes a second call harmless, as every step above checks for null.
    binding = EngineBinding();
}

// --- SoftSynthEngine -----------------------------------------------------------------------

void SoftSynthEngine::Bind(IZorvantaSoftSynth* plugin, IZorvantaHost* query)
{
    m_plugin = plugin;
    m_query = query;
}

void SoftSynthEngine::ProcessEvent(const char* message, int deltaFrames)
{
    m_plugin->ProcessEvent(message, deltaFrames);
}

void SoftSynthEngine::ProcessReplacing(float** outputs, int frames)
{
    m_plugin->ProcessReplacing(outputs, frames);
}

void SoftSynthEngine::Suspend()
{
    if (m_plugin)
        m_plugin->Suspend();
}

void SoftSynthEngine::Resume(double sampleRate, int blockFrames, bool realTime)
{
    if (!m_plugin)
        return;
    // Rate and block size are set while the plug-in is still suspended, so it resumes with the
    // right values.
    m_plugin->SetSampleRate(static_cast<float>(sampleRate));
    m_plugin->SetBlockSize(blockFrames);
    m_plugin->Resume();
    m_plugin->SetCurrentProcessLevel(realTime ? ZVSS_CPL_Realtime : ZVSS_CPL_Offline);
    // With a real-time device the wait is skipped and the result is always true. Offline it is
    // false if no voice sounded in time, and InstrumentPlayed() reports that.
    m_played = realTime || WaitUntilInstrumentPlays(blockFrames);
}

bool SoftSynthEngine::WaitUntilInstrumentPlays(int blockFrames)
{
    // The instrument loads on its bank's thread: a probe note goes to the sampler itself
    // (not through the guitar engine, which stays untouched) until a voice answers, and
    // is let go again before anything is rendered for real.
    auto* sampler = m_query ? static_cast<IZorvantaSamplerEngine*>(m_query->get_interface("Sampler1")) : nullptr;
    ISampler* pars = sampler ? sampler->GetISampler() : nullptr;
    if (!pars || sampler->GetIGuitar()->GetNumInstruments() < 1)
        return false;
    std::vector<float> left(static_cast<size_t>(blockFrames)), right(static_cast<size_t>(blockFrames));
    float* outputs[2] = {left.data(), right.data()};
    const auto send = [&](int status, int data1, int data2) {
        const char message[4] = {static_cast<char>(status), static_cast<char>(data1), static_cast<char>(data2), 0};
        sampler->ProcessEvent(message, 0);
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kLoadWaitSeconds);
    while (std::chrono::steady_clock::now() < until) {
        send(0x90, 60, 100);
        // The voices are counted before the note is silenced by controller 120, all sound off. The
        // block rendered next goes to scratch buffers and is thrown away.
        const bool sounding = pars->GetPar(ISampler::kStatusVoices) > 0;
        send(0xB0, 120, 0);
        sampler->ProcessReplacing(outputs, blockFrames);
        if (sounding) {
            // Lets the probe die away so that it does not leak into the file. The limit of 400
            // blocks keeps this finite: with 512 frames at 44100 Hz it is about 4.6 seconds of
            // sound.
            for (int i = 0; i < 400 && pars->GetPar(ISampler::kStatusVoices) > 0; ++i)
                sampler->ProcessReplacing(outputs, blockFrames);
            return true;
        }
        // Gives the loading thread time between probes; 10 seconds at 5 ms each allow at most
        // about 2000 tries.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace standalone
