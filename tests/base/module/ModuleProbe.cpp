// A module in a bundle folder that reports where it finds itself, for the module tests.
// It carries its own copy of the base library, as every deliverable does.
#include "base/Module.h"

#include <cstddef>
#include <cstring>

using Zorvanta::Module;
using Zorvanta::String;

// Copies one of the module's paths into buffer; the length, or -1 for an unknown one.
extern "C" __attribute__((visibility("default"))) int kavelin_module_probe(
    int which, char* buffer, size_t size)
{
    if (!Module::InitSelfLocation())
        return -1;
    String path;
    switch (which) {
    case 0:
        path = Module::GetModulePath();
        break;
    case 1:
        path = Module::GetContentsPath();
        break;
    case 2:
        path = Module::GetFolderPath();
        break;
    case 3:
        path = Module::getBundleMacho().GetBundlePath();
        break;
    case 4:
        path = Module::getBundleMacho().GetResourcePath("Defaults.qbk");
        break;
    case 5:
        path = Module::GetPath(Module::kModuleFolder);
        break;
    default:
        return -1;
    }
    size_t length = static_cast<size_t>(path.GetLength());
    if (length + 1 > size)
        return -1;
    std::memcpy(buffer, path.c_str(), length + 1);
    return static_cast<int>(length);
}
