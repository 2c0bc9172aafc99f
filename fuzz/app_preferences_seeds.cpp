// Preference files written by the program's own writers: devices, restore, tempo and an
// engine state.
#include "FuzzKit.h"
#include "TempDir.h"

#include "AppPreferences.h"

#include <cstdlib>

using Zorvanta::platform::PreferenceValue;

void kvfuzz::WriteSeeds(kvfuzz::Seeds& seeds)
{
    kvtest::TempDir dir;
    // Set before either Open, so that both preference objects look for their file under the
    // temporary folder.
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    Zorvanta::platform::PreferenceFile file;
    if (!file.Open(standalone::kAppDomain, Zorvanta::platform::PreferenceScope::kCurrentUser))
        std::abort();
    const PreferenceValue midi = PreferenceValue::Text("Keystation 49: MIDI 1");
    const PreferenceValue audio = PreferenceValue::Text("system:playback_1");
    // Restoring must be on, or the target would not read the tempo written below.
    const PreferenceValue restore = PreferenceValue::Text("1");
    file.Set({"MidiIn"}, &midi);
    file.Set({"AudioOut"}, &audio);
    file.Set({"Restore"}, &restore);
    standalone::AppPreferences prefs;
    // The explicit length keeps the bytes from the null on: 5 letters and 3 more make 8.
    if (!prefs.Open() || !prefs.WriteTempo(96.5) || !prefs.WriteState(std::string("state\0\x01\xFF", 8)))
        std::abort();
    seeds.Add("settings", kvtest::ReadFileBytes(prefs.Path()));
}
