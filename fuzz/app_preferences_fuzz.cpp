// The program's preference file as another process may have left it: the settings the
// program starts with and the saved engine state. Device names stay within their length,
// a tempo is a finite number above 0 and is read only while restoring is on.
#include "FuzzKit.h"

#include "AppPreferences.h"

#include <cmath>
#include <cstdlib>

namespace {

std::string gFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFile = kvfuzz::PreferenceFileOf(standalone::kAppDomain);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::ReplaceFile(gFile, data, size);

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
