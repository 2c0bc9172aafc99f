#pragma once
// Shared by the plug-in state target and its seed writer: one soft-synth object of the
// process over a real sampler without banks, its folders (application data, module,
// Joystick mode) inside the scratch folder, so no input reads or writes the user's files.
#include "FuzzKit.h"
#include "JoystickFuzzKit.h"

#include "bankdb/MainObjects.h"
#include "base/Module.h"
#include "plugin/QelSoftSynth.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerExports.h"

#include <cstdlib>
#include <filesystem>

namespace kvfuzz {

inline IZorvantaSamplerEngine* FuzzSampler(const char*, bool flag, int count, int mode)
{
    Zorvanta::SamplerEngine::BankObjects objects;
    objects.create = &CreateMainObjects;
    objects.query = &QuerySamplerStorageFactory;
    objects.destroy = &DestroyMainObjects;
    Zorvanta::SamplerEngine::SetBankObjects(objects);
    const std::string banks = Scratch() + "/banks/";
    std::filesystem::create_directories(banks);
    return Zorvanta::create_sampler(mode, banks.c_str(), flag, count, Zorvanta::kSamplerBankTag);
}

inline Zorvanta::QelSoftSynth& FuzzSynth()
{
    static Zorvanta::QelSoftSynth* synth = [] {
        JoystickFolder();
        const std::string base = Scratch() + "/plugin/";
        std::filesystem::create_directories(base + "data");
        std::filesystem::create_directories(base + "config");
        std::filesystem::create_directories(base + "Kavelin.bundle/Contents/Linux");
        setenv("XDG_DATA_HOME", (base + "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (base + "config").c_str(), 1);
        Zorvanta::Module::SetLocation((base + "Kavelin.bundle/Contents/Linux/KavelinEngine.so").c_str());
        static plugin::WorkerLauncher worker([](const std::string&, const std::vector<std::string>&) { return true; });
        plugin::SoftSynthParts parts;
        parts.samplers = {&FuzzSampler, nullptr, nullptr};
        parts.worker = &worker;
        auto* made = new Zorvanta::QelSoftSynth(std::move(parts));
        if (made->Construct(false, 32, 0, nullptr) != 0)
            std::abort();
        return made;
    }();
    return *synth;
}

} // namespace kvfuzz
