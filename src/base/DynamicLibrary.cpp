/*
 * Holds one bundle handle at a time: Load drops the old handle before trying, so a failed load
 * leaves nothing loaded.
 */
#include "base/DynamicLibrary.h"

#include "platform/Bundle.h"

namespace Zorvanta {

bool DynamicLibrary::Load(const char* path)
{
    Free();
    m_bundle = platform::LoadBundle(path);
    return m_bundle != nullptr;
}

void* DynamicLibrary::GetProcAddress(const char* name) const
{
    return platform::BundleSymbol(m_bundle, name);
}

bool DynamicLibrary::Free()
{
    m_bundle = nullptr;
    return true;
}

} // namespace Zorvanta
