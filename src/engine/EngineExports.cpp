// The exports of the engine library: the sampler factories, and (from the bank
// database) the process-wide bank objects, which the samplers are pointed at here.
#include "bankdb/MainObjects.h"
#include "base/Module.h"
#include "sampler/Sampler.h"
#include "sampler/SamplerExports.h"

using namespace Zorvanta;

namespace {

void UseBankObjects()
{
    Module::InitSelfLocation();
    SamplerEngine::BankObjects objects;
    objects.create = &CreateMainObjects;
    objects.query = &QuerySamplerStorageFactory;
    objects.destroy = &DestroyMainObjects;
    SamplerEngine::SetBankObjects(objects);
}

} // namespace

ZV_EXPORT IZorvantaSamplerEngine* createEngine(bool outputFormat, int voices)
{
    UseBankObjects();
    const String folder = Sampler::GetAppFolder();
    LockEngines lock;
    return create_sampler(1, folder, outputFormat, voices, kSamplerBankTag);
}

ZV_EXPORT IZorvantaSamplerEngine* createEngineWithParams(
    const char* folder, bool outputFormat, int voices, int veryDefaults)
{
    UseBankObjects();
    const String where = folder ? String(folder) : Sampler::GetAppFolder();
    return create_sampler(veryDefaults, where, outputFormat, voices, kSamplerBankTag);
}

ZV_EXPORT IZorvantaSamplerEngine* createEngineWithPath(const char* folder, bool outputFormat, int voices)
{
    return createEngineWithParams(folder, outputFormat, voices, 1);
}
