#include "platform/ModuleLocation.h"

#include <cstdlib>
#include <dlfcn.h>
#include <link.h>

namespace Zorvanta::platform {

std::string ModuleFilePath(const void* address)
{
    Dl_info info;
    link_map* map = nullptr;
    if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return {};
    // The program's own entry has no name (dladdr would answer argv[0], which may be
    // relative to a folder we are no longer in); the kernel knows the real file.
    const char* name = map ? map->l_name : info.dli_fname;
    const char* file = name && *name ? name : "/proc/self/exe";
    char* real = realpath(file, nullptr);
    if (!real)
        return name && *name == '/' ? std::string(name) : std::string();
    std::string path(real);
    std::free(real);
    return path;
}

} // namespace Zorvanta::platform
