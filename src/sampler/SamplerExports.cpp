/*
 * Builds samplers for the exported factories and provides the process-wide engine lock. The
 * module's location and name are set before the sampler is constructed, and one that ends up
 * without channels is destroyed again, so callers get either a usable sampler or null.
 */
#include "sampler/SamplerExports.h"

#include "base/Module.h"
#include "sampler/Sampler.h"

namespace Zorvanta {

AllEnginesLock::AllEnginesLock()
{
    mInitialised = pthread_mutex_init(&mMutex, nullptr) == 0;
}

AllEnginesLock::~AllEnginesLock()
{
    // Destroying a mutex whose initialisation failed is undefined behaviour, hence the same flag
    // that makes lock and unlock return false.
    if (mInitialised)
        pthread_mutex_destroy(&mMutex);
}

bool AllEnginesLock::lock()
{
    return mInitialised && pthread_mutex_lock(&mMutex) == 0;
}

bool AllEnginesLock::unlock()
{
    return mInitialised && pthread_mutex_unlock(&mMutex) == 0;
}

AllEnginesLock& allEnginesLock()
{
    static AllEnginesLock lock;
    return lock;
}

bool initLocation()
{
    return Module::InitSelfLocation();
}

bool initModule(const char* name, const char* version)
{
    Module::Init(name, version);
    return true;
}

IZorvantaSamplerEngine* create_sampler(
    int veryDefaults, const char* folder, bool outputFormat, int voices, const char* bankTag)
{
    Module::InitSelfLocation();
    Module::Init("Kavelin", "4");
    auto* sampler = new Sampler(veryDefaults, folder, outputFormat ? 1 : 0, voices, bankTag);
    if (!sampler->HasChannels()) {
        // A sampler without bank objects could only ever be silent: say so instead.
        sampler->Destroy();
        return nullptr;
    }
    return sampler;
}

} // namespace Zorvanta
