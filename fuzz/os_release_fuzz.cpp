// An os-release file as the usage log's start event reads it: every assignment taken, and
// the distribution's name made from them.
#include "FuzzKit.h"

#include "platform/SystemInfo.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& [key, value] : Zorvanta::platform::ParseOsRelease(text)) {
        // A key is a word, and no value reaches past its line.
        if (key.empty() || key.find_first_of("= \t\n") != std::string::npos || value.find('\n') != std::string::npos)
            __builtin_trap();
    }
    Zorvanta::platform::DistributionName(kvfuzz::WriteScratch("os-release", data, size).c_str());
    return 0;
}
