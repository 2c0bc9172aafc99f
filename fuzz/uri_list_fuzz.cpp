// Drops from other programs: a "text/uri-list" of any bytes into local paths; and the list
// a drag out writes for a path, read back.
#include "platform/x11/UriList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string list(reinterpret_cast<const char*>(data), size);
    for (const std::string& path : zorvanta::x11::LocalPathsFromUriList(list, "host")) {
        // Every path taken is absolute and free of zero bytes.
        if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
            __builtin_trap();
    }
    // Drags out: any absolute path without a zero byte is written so that it reads back.
    const std::string path = "/" + list.substr(0, list.find('\0'));
    const std::vector<std::string> back = zorvanta::x11::LocalPathsFromUriList(zorvanta::x11::UriListFromPaths({path}), "");
    if (back.size() != 1 || back[0] != path)
        __builtin_trap();
    return 0;
}
