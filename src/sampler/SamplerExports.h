#pragma once
// Making samplers. The engine library exports three factories under their plain names,
// which the plug-in front object looks up with dlsym:
//
//   createEngine(outputFormat, voices)                  the application folder, electric
//                                                       defaults, under the engine lock
//   createEngineWithPath(folder, outputFormat, voices)   that folder, electric defaults
//   createEngineWithParams(folder, outputFormat, voices, veryDefaults)
//                                                       that folder (the application
//                                                       folder for null), the given
//                                                       default instrument kind
//
// Each returns a new sampler that the caller owns and destroys with Destroy(), or null
// when no sampler with banks could be made (the bank objects of the process could not
// be created). `outputFormat` not 0: one interleaved host buffer per output pair;
// `voices`: the size of the sampler's oscillator pool. Every call initialises the
// module name and version ("Kavelin", "4") first, so the preferences the sampler reads
// while it is built are this product's.
//
// Thread roles: [control]. createEngine serialises its callers with the engine lock;
// the first sampler's set-up of the bank objects is serialised for every factory
// (SamplerEngine.h).
#include "base/Export.h"
#include "base/SoftSynth.h"

#include <pthread.h>

ZV_EXPORT IZorvantaSamplerEngine* createEngine(bool outputFormat, int voices);
ZV_EXPORT IZorvantaSamplerEngine* createEngineWithPath(const char* folder, bool outputFormat, int voices);
ZV_EXPORT IZorvantaSamplerEngine* createEngineWithParams(
    const char* folder, bool outputFormat, int voices, int veryDefaults);

// Their types, for callers that look them up.
using CreateEngineFn = IZorvantaSamplerEngine* (*)(bool, int);
using CreateEngineWithPathFn = IZorvantaSamplerEngine* (*)(const char*, bool, int);
using CreateEngineWithParamsFn = IZorvantaSamplerEngine* (*)(const char*, bool, int, int);

namespace Zorvanta {

// The bank tag of the installed banks the factories' samplers play.
inline constexpr char kSamplerBankTag[] = "Kavel4";

// The common routine: module name and version, then the sampler; null (and nothing
// left behind) when the sampler got no storage factory.
IZorvantaSamplerEngine* create_sampler(
    int veryDefaults, const char* folder, bool outputFormat, int voices, const char* bankTag);

// The module's location and name, as the library's initialisers set them.
bool initLocation();
bool initModule(const char* name, const char* version);

// The process-wide engine lock under which createEngine builds samplers: a plain mutex,
// usable only when its initialisation succeeded.
class AllEnginesLock {
public:
    AllEnginesLock();
    ~AllEnginesLock();
    AllEnginesLock(const AllEnginesLock&) = delete;
    AllEnginesLock& operator=(const AllEnginesLock&) = delete;

    // False at once when the mutex never came into being; else true when it worked.
    bool lock();
    bool unlock();

private:
    pthread_mutex_t mMutex;
    bool mInitialised = false;
};

AllEnginesLock& allEnginesLock();

// Holds the engine lock for a scope.
class LockEngines {
public:
    LockEngines() { mLocked = allEnginesLock().lock(); }
    ~LockEngines()
    {
        if (mLocked)
            allEnginesLock().unlock();
    }
    LockEngines(const LockEngines&) = delete;
    LockEngines& operator=(const LockEngines&) = delete;

private:
    bool mLocked = false;
};

} // namespace Zorvanta
