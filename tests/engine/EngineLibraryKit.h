#pragma once
// The engine library as a host meets it: the bundle loaded with dlopen, samplers made
// through its exported factories, driven only through IZorvantaSamplerEngine, ISampler
// and IGuitar. Banks are fixture files written by the independent bank writer into a
// temporary folder; preferences and data folders point into it as well.
#include "XdgFolders.h"
#include "FixtureBank.h"
#include "SignalKit.h"
#include "TempDir.h"
#include "ToneBank.h"

#include "base/SoftSynth.h"
#include "sampler/IGuitar.h"
#include "sampler/ISampler.h"
#include "sampler/SamplerExports.h"
#include "sampler/SamplerPars.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

// The bundle, loaded once per process and never unloaded.
struct EngineLibrary {
    void* handle = nullptr;
    CreateEngineFn createEngine = nullptr;
    CreateEngineWithPathFn createEngineWithPath = nullptr;
    CreateEngineWithParamsFn createEngineWithParams = nullptr;

    static EngineLibrary& Get()
    {
        static EngineLibrary lib;
        return lib;
    }
    void* Symbol(const char* name) const { return handle ? dlsym(handle, name) : nullptr; }

private:
    EngineLibrary()
    {
        handle = dlopen(KAVELIN_ENGINE_SO, RTLD_NOW | RTLD_LOCAL);
        createEngine = reinterpret_cast<CreateEngineFn>(Symbol("createEngine"));
        createEngineWithPath = reinterpret_cast<CreateEngineWithPathFn>(Symbol("createEngineWithPath"));
        createEngineWithParams = reinterpret_cast<CreateEngineWithParamsFn>(Symbol("createEngineWithParams"));
    }
};

// A sampler of the engine library over one bank folder, set up as the standalone
// application sets one up: rate, block size, outputs, precision, resumed, offline (so
// streamed blocks are waited for), the bank's instrument selected and loaded.
class EngineRig {
public:
    static constexpr const char* kBankFile = "Kavel4_0AC44.zvn";

    explicit EngineRig(
        const FixBankFile& bank, int block = 512, int outputs = 2, bool doubles = false, int voices = 64)
    {
        folder = xdg.dir.file("banks") + "/";
        std::filesystem::create_directories(folder);
        WriteFileBytes(folder + kBankFile, WriteBank(bank));
        if (!Start(44100.0f, block, outputs, doubles, voices, 1))
            return;
        if (guitar->GetNumInstruments() > 0)
            guitar->SetCurrentInstrument(0);
    }
    // A sampler over the bank folder that `populate` fills (it is given the folder, with
    // its "/"), resumed at `rate` with its banks listed and nothing selected.
    EngineRig(const std::function<void(const std::string&)>& populate, float rate, int veryDefaults = 1)
    {
        folder = xdg.dir.file("banks") + "/";
        std::filesystem::create_directories(folder);
        populate(folder);
        Start(rate, 512, 2, false, 64, veryDefaults);
    }
    ~EngineRig()
    {
        if (engine)
            engine->Destroy();
    }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    void Send(int status, int data1, int data2, int frame = 0)
    {
        const char msg[4]
            = {static_cast<char>(status), static_cast<char>(data1), static_cast<char>(data2), 0};
        engine->ProcessEvent(msg, frame);
    }
    // Left and right of bus 0 over `frames`, rendered in host calls of `call` frames.
    std::vector<float> Render(int frames, int call = 0, std::vector<float>* right = nullptr)
    {
        if (call <= 0)
            call = blockSize;
        std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
        std::vector<std::vector<float>> spare(8, std::vector<float>(static_cast<size_t>(call)));
        for (int done = 0; done < frames; done += call) {
            const int n = std::min(call, frames - done);
            float* outs[8];
            for (int k = 0; k < 8; ++k)
                outs[k] = spare[static_cast<size_t>(k)].data();
            outs[0] = l.data() + done;
            outs[1] = r.data() + done;
            engine->ProcessReplacing(outs, n);
        }
        if (right)
            *right = r;
        return l;
    }

    // The program loads on the bank's own thread: wait until a probe note sounds, then
    // silence it again. False when nothing played within twenty seconds.
    bool WaitUntilPlayable(int key = 60)
    {
        return kvtest::WaitUntilPlayable(*engine, [this] { Render(blockSize); }, key);
    }

    bool Start(float rate, int block, int outputs, bool doubles, int voices, int veryDefaults)
    {
        engine = EngineLibrary::Get().createEngineWithParams(folder.c_str(), false, voices, veryDefaults);
        if (!engine)
            return false;
        engine->SetSampleRate(rate);
        engine->SetBlockSize(block);
        engine->SetMaxOutputs(outputs);
        engine->SetProcessPrecision(doubles ? ZVSS_PCSN_64 : ZVSS_PCSN_32);
        engine->Resume();
        engine->SetCurrentProcessLevel(ZVSS_CPL_Offline);
        guitar = engine->GetIGuitar();
        sampler = engine->GetISampler();
        blockSize = block;
        buses = outputs / 2;
        return true;
    }

    XdgFolders xdg;
    std::string folder;
    IZorvantaSamplerEngine* engine = nullptr;
    IGuitar* guitar = nullptr;
    ISampler* sampler = nullptr;
    int blockSize = 512;
    int buses = 1;
};

} // namespace kvtest
