// Preference files written through Preferences itself: every kind of value, nested
// dictionaries, and texts that need escaping.
#include "FuzzKit.h"
#include "TempDir.h"

#include "base/Preferences.h"

#include <cstdlib>

using Zorvanta::Preferences;

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    kvtest::TempDir dir;
    // Set before prefs is made, so that its file lands in the temporary folder read back at the
    // end, not in the user's own configuration.
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    Preferences prefs("com.zorvanta.fuzz", false);
    prefs.SetVerbose(false);
    const int32_t number = -42;
    prefs.SetProfileInt("Int", Preferences::kCurrentUser, &number);
    prefs.SetProfileString("Text", Preferences::kCurrentUser, "caf\xC3\xA9 \"quoted\"\n");
    // The slash nests: Inner becomes an entry of a dictionary named Outer.
    prefs.SetProfileString("Outer/Inner", Preferences::kCurrentUser, "/home/user/Banks");
    const int32_t deep = 7;
    prefs.SetProfileInt("Outer/Deep/Number", Preferences::kCurrentUser, &deep);
    // The length is passed explicitly because the first byte is NUL.
    prefs.SetProfileBinary("Bytes", Preferences::kCurrentUser, "\x00\x01\xFF\x7F", 4);
    prefs.SetProfileBinary("Outer/Bytes", Preferences::kCurrentUser, "bank", 4);
    seeds.Add("domain", kvtest::ReadFileBytes(dir.file("com.zorvanta.fuzz.json")));
}
