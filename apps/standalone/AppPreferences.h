#pragma once
// The program's preferences, in the domain "com.zorvanta.Kavelin" of the current user
// (platform/PreferenceFile.h; every write reaches the file at once):
//
//   "MidiIn"   string  the MIDI source chosen (absent: the first source found is used)
//   "AudioOut" string  the audio output chosen (absent: the system's default)
//   "Restore"  string  "1" or "0": restore tempo and engine state at start; on unless
//                      its first character is "0"
//   "Tempo"    bytes   the tempo, a double of 8 bytes in the machine's order
//   "State"    bytes   the engine state
//
// A string key holding another type counts as absent, and so does a "Tempo" of another
// length than 8 bytes or one that is no tempo (not a finite number above 0).
//
// And the engine's location, in the domain "com.zorvanta.softsynth" under the key
// "Kavelin": the path of the engine bundle the program loaded, which the update checker
// reads to find the installed product.
//
// Thread roles: [control], the program's main thread.
#include "platform/PreferenceFile.h"

#include <optional>
#include <string>

namespace standalone {

inline constexpr const char* kAppDomain = "com.zorvanta.Kavelin";
inline constexpr const char* kEngineLocationDomain = "com.zorvanta.softsynth";
inline constexpr const char* kEngineLocationKey = "Kavelin";

// Device names are kept to this many bytes, as the devices compare them.
inline constexpr size_t kMaxNameBytes = 260;

// What ReadPreferences gives the program.
struct SavedSettings {
    std::string midiIn;
    std::string audioOut;
    bool restore = true;
    // Only read while restore is on.
    std::optional<double> tempo;
};

// The values one by one, as stored values are read.
std::string NameFromValue(const Zorvanta::platform::PreferenceValue& value);
bool RestoreFromValue(const Zorvanta::platform::PreferenceValue& value);
std::optional<double> TempoFromValue(const Zorvanta::platform::PreferenceValue& value);

class AppPreferences {
public:
    // Opens the user's domain; false when its file cannot be read (reads then give the
    // defaults and writes fail).
    bool Open();
    const std::string& Path() const { return m_file.Path(); }

    SavedSettings Read();
    // The stored engine state; none when absent or not bytes.
    std::optional<std::string> State();
    // False when the file cannot be written.
    bool WriteState(const std::string& bytes);
    bool WriteTempo(double tempo);

private:
    Zorvanta::platform::PreferenceFile m_file;
};

enum class EngineLocation {
    kKept, // the value found first already names path
    kWritten, // the user's value now names it
    kWriteFailed,
};

// Records path as the engine's location for the current user unless the value found
// first (the user's, else the one for all users) already names it, compared without
// regard to case.
EngineLocation RecordEngineLocation(const std::string& path);

} // namespace standalone
