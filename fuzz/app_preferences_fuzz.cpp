// The program's preference file as another process may have left it: the settings the
// program starts with and the saved engine state. Device names stay within their length,
// a tempo is a finite number above 0 and is read only while restoring is on.
#include "FuzzKit.h"

#include "AppPreferences.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string gFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string config = kvfuzz::Scratch() + "/config";
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    gFile = config + "/" + standalone::kAppDomain + ".json";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A new file each time, as a writer's rename leaves it, so the parse cache sees it.
    const std::string next = kvfuzz::WriteScratch("next.json", data, size);
    std::rename(next.c_str(), gFile.c_str());

    standalone::AppPreferences prefs;
    if (!prefs.Open())
        return 0;
    const standalone::SavedSettings s = prefs.Read();
    if (s.midiIn.size() > standalone::kMaxNameBytes || s.audioOut.size() > standalone::kMaxNameBytes)
        std::abort();
    if (s.tempo && (!s.restore || !std::isfinite(*s.tempo) || *s.tempo <= 0.0))
        std::abort();
    prefs.State();
    return 0;
}
