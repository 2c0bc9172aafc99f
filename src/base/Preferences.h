#pragma once
// Zorvanta::Preferences: one preference domain (such as "com.zorvanta.Kavelin.4" or
// "com.zorvanta.softsynth") of the current user or of all users. An entry is a key, or a
// path of keys separated by "/" whose leading keys name nested dictionaries
// ("Outer/Inner"). Values are 32-bit integers, strings or bytes, and a value of one type
// never reads as another. Every read sees what other processes have written, and every
// write reaches the domain at once without disturbing keys that others write meanwhile
// (see platform/PreferenceFile.h for the file behind a domain).
//
// Failures never throw: reads give the default, writes give false. With the verbose flag
// (set from construction) every step writes a line to the trace log.
//
// Thread roles: [control]; a Preferences object belongs to the thread that uses it, and
// any number of them may be open on one domain at once.

#include "base/String.h"
#include "platform/PreferenceFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Zorvanta {

using platform::PreferenceValue;

class Preferences {
public:
    enum User { kCurrentUser, kAnyUser };

    // An empty store; with a domain name, Initialize(applicationId, allUsers).
    explicit Preferences(const char* applicationId = nullptr, bool allUsers = false);

    // Opens the domain for the current user or for all users and reads it; the result is
    // also the initialised flag. False for a null or unusable name (one holding "/").
    bool Initialize(const char* applicationId, bool allUsers);
    bool IsInitialized() const { return m_initialized; }
    // The user chosen by Initialize.
    User GetUser() const { return m_user; }
    bool IsVerbose() const { return m_verbose; }
    void SetVerbose(bool verbose) { m_verbose = verbose; }

    // Store a value; a null value pointer, a null text or an empty byte range removes the
    // entry instead. False when not initialised, the entry is unusable (null, an empty
    // key, a key that is not UTF-8), a string is not UTF-8, or the domain cannot be written.
    bool SetProfileInt(const char* entry, User user, const int32_t* value);
    bool SetProfileString(const char* entry, User user, const char* text);
    bool SetProfileBinary(const char* entry, User user, const void* bytes, size_t count);

    int32_t GetProfileInt(const char* entry, User user, int32_t defaultValue);
    String GetProfileString(const char* entry, User user, const char* defaultValue);
    // Copies the stored bytes into buffer when they fit in *size, and sets *size to the
    // stored length. With a null buffer or too small a size it copies nothing, sets *size
    // and returns false, so a caller can ask for the size first. A missing entry gives
    // false and leaves *size as it was.
    bool GetProfileBinary(const char* entry, User user, void* buffer, size_t* size);
    // Booleans are stored as the integers 1 and 0; any other stored integer reads as true.
    // A null value removes the entry.
    bool GetProfileBool(const char* entry, User user, bool defaultValue);
    bool SetProfileBool(const char* entry, User user, const bool* value);
    // The rest of a "/"-separated entry path after its first "/"; empty when it has none.
    static String GetEntryNextPartString(const char* path);

    // The general forms: PutObject stores value (null removes the entry); GetObjectOfType
    // gives the value when it has the wanted type, else one of type kMissing.
    bool PutObject(const char* entry, const PreferenceValue* value, User user);
    PreferenceValue GetObjectOfType(const char* entry, PreferenceValue::Type type, User user);

private:
    platform::PreferenceFile* FileFor(User user);
    bool SplitEntry(const char* entry, std::vector<std::string>& keys, const char* prefix) const;

    std::string m_domain;
    User m_user = kCurrentUser;
    bool m_initialized = false;
    bool m_verbose = true;
    platform::PreferenceFile m_files[2]; // by User
};

} // namespace Zorvanta
