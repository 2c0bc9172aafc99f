// Drops from other programs: a "text/uri-list" of any bytes into local paths.
#include "platform/x11/UriList.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string list(reinterpret_cast<const char*>(data), size);
    for (const std::string& path : zorvanta::x11::LocalPathsFromUriList(list, "host")) {
        // Every path taken is absolute and free of zero bytes.
        if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
