// A preference domain's JSON file as another process may have left it: the usual kinds of
// entry read, then a write, which reads the file again under its lock, and must read back.
#include "FuzzKit.h"

#include "base/Preferences.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using Zorvanta::Preferences;

namespace {

constexpr const char* kDomain = "com.zorvanta.fuzz";
std::string gFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string config = kvfuzz::Scratch() + "/config";
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    gFile = config + "/" + kDomain + ".json";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A new file each time, as a writer's rename leaves it, so the parse cache sees it.
    const std::string next = kvfuzz::WriteScratch("next.json", data, size);
    std::rename(next.c_str(), gFile.c_str());

    Preferences prefs(kDomain, false);
    prefs.SetVerbose(false);
    prefs.GetProfileInt("Int", Preferences::kCurrentUser, -1);
    prefs.GetProfileString("Text", Preferences::kCurrentUser, "");
    prefs.GetProfileString("Outer/Inner", Preferences::kCurrentUser, "");
    prefs.GetProfileInt("Outer/Deep/Number", Preferences::kCurrentUser, 0);
    char bytes[64];
    size_t length = sizeof bytes;
    prefs.GetProfileBinary("Bytes", Preferences::kCurrentUser, bytes, &length);
    length = 0;
    prefs.GetProfileBinary("Outer/Bytes", Preferences::kCurrentUser, nullptr, &length);

    const int32_t written = 0x5EED;
    if (!prefs.SetProfileInt("Outer/Written", Preferences::kCurrentUser, &written))
        std::abort();
    if (prefs.GetProfileInt("Outer/Written", Preferences::kCurrentUser, 0) != written)
        std::abort();
    return 0;
}
