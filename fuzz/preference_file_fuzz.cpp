// A preference domain's JSON file as another process may have left it: the usual kinds of
// entry read, then a write, which reads the file again under its lock, and must read back.
#include "FuzzKit.h"

#include "base/Preferences.h"

#include <cstdlib>

using Zorvanta::Preferences;

namespace {

constexpr const char* kDomain = "com.zorvanta.fuzz";
std::string gFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFile = kvfuzz::PreferenceFileOf(kDomain);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::ReplaceFile(gFile, data, size);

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
