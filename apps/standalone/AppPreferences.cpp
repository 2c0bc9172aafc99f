/*
 * Turns the values of a preference file into checked settings, writes the engine state and tempo
 * back, and records where the engine bundle was loaded from. The three FromValue functions settle
 * what a wrong type or length becomes, so Read can pass them whatever Get returns. Open comes
 * before the reads and writes, which share one file object; RecordEngineLocation opens its own
 * files in another domain.
 */
#include "AppPreferences.h"

#include <strings.h>

#include <cmath>
#include <cstring>

namespace standalone {

using Zorvanta::platform::PreferenceFile;
using Zorvanta::platform::PreferenceScope;
using Zorvanta::platform::PreferenceValue;

std::string NameFromValue(const PreferenceValue& value)
{
    if (value.type != PreferenceValue::kString)
        return {};
    return value.data.substr(0, std::min(value.data.size(), kMaxNameBytes));
}

bool RestoreFromValue(const PreferenceValue& value)
{
    // Only a leading '0' turns restoring off: an absent key, another type, an empty string and
    // "yes" all leave it on, while "0" and "01" switch it off.
    return value.type != PreferenceValue::kString || value.data.empty() || value.data[0] != '0';
}

std::optional<double> TempoFromValue(const PreferenceValue& value)
{
    double tempo = 0.0;
    // The length test keeps the copy below inside the stored bytes and fills the double
    // completely.
    if (value.type != PreferenceValue::kBytes || value.data.size() != sizeof tempo)
        return std::nullopt;
    std::memcpy(&tempo, value.data.data(), sizeof tempo);
    // The engine divides by the tempo: garbage in the file must not reach it.
    if (!std::isfinite(tempo) || tempo <= 0.0)
        return std::nullopt;
    return tempo;
}

bool AppPreferences::Open()
{
    return m_file.Open(kAppDomain, PreferenceScope::kCurrentUser);
}

SavedSettings AppPreferences::Read()
{
    SavedSettings s;
    m_file.Synchronize();
    s.midiIn = NameFromValue(m_file.Get({"MidiIn"}));
    s.audioOut = NameFromValue(m_file.Get({"AudioOut"}));
    s.restore = RestoreFromValue(m_file.Get({"Restore"}));
    // With restoring off the tempo stays empty, and Application::ReadPreferences then leaves the
    // host's tempo alone.
    if (s.restore)
        s.tempo = TempoFromValue(m_file.Get({"Tempo"}));
    return s;
}

std::optional<std::string> AppPreferences::State()
{
    PreferenceValue value = m_file.Get({"State"});
    if (value.type != PreferenceValue::kBytes)
        return std::nullopt;
    return std::move(value.data);
}

bool AppPreferences::WriteState(const std::string& bytes)
{
    const PreferenceValue value = PreferenceValue::Bytes(bytes);
    return m_file.Set({"State"}, &value);
}

bool AppPreferences::WriteTempo(double tempo)
{
    const PreferenceValue value = PreferenceValue::Bytes(std::string(reinterpret_cast<const char*>(&tempo), sizeof tempo));
    return m_file.Set({"Tempo"}, &value);
}

EngineLocation RecordEngineLocation(const std::string& path)
{
    // The update checker reads the user's value first, so that one decides when present.
    const auto stored = [](PreferenceScope scope) -> std::optional<std::string> {
        PreferenceFile file;
        if (!file.Open(kEngineLocationDomain, scope))
            return std::nullopt;
        PreferenceValue v = file.Get({kEngineLocationKey});
        if (v.type != PreferenceValue::kString)
            return std::nullopt;
        return std::move(v.data);
    };
    std::optional<std::string> found = stored(PreferenceScope::kCurrentUser);
    // The value for all users counts only when the user has no string of their own, so a user's
    // value naming another path is replaced even if the shared one already matches.
    if (!found)
        found = stored(PreferenceScope::kAllUsers);
    if (found && strcasecmp(found->c_str(), path.c_str()) == 0)
        return EngineLocation::kKept;
    PreferenceFile user;
    const PreferenceValue value = PreferenceValue::Text(path);
    // Only the user's scope is written; the value for all users is read but left as it is.
    if (!user.Open(kEngineLocationDomain, PreferenceScope::kCurrentUser) || !user.Set({kEngineLocationKey}, &value))
        return EngineLocation::kWriteFailed;
    return EngineLocation::kWritten;
}

} // namespace standalone
