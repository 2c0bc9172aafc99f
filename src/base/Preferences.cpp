/*
 * Stores and reads typed values in up to two files of one domain, one per kind of user. The
 * setters wrap a value and pass it to PutObject; the getters ask GetObjectOfType and fall back
 * when the type differs. Both ways first split the entry with SplitEntry, which also refuses work
 * until Initialize has succeeded, and then take the file from FileFor. The user passed with each
 * call picks the file; the one given to Initialize only decides which file is opened at that
 * point.
 */
#include "base/Preferences.h"

#include "base/LogFile.h"

#include <cstring>

namespace Zorvanta {

using platform::PreferenceFile;
using platform::PreferenceScope;

Preferences::Preferences(const char* applicationId, bool allUsers)
{
    // The result of Initialize is dropped here, so a caller learns of a failure through
    // IsInitialized.
    if (applicationId)
        Initialize(applicationId, allUsers);
}

bool Preferences::Initialize(const char* applicationId, bool allUsers)
{
    m_initialized = false;
    m_domain.clear();
    // Both files are replaced, not just the one about to be used: FileFor keeps a file that is
    // already open, and would go on serving the previous domain from it.
    for (PreferenceFile& file : m_files)
        file = PreferenceFile();
    if (!applicationId)
        return false;
    IOLog1(m_verbose, "%s App '%s'\n", "Initialize:", applicationId);
    m_domain = applicationId;
    m_user = allUsers ? kAnyUser : kCurrentUser;
    // Opening this file is what tests the domain name. The other user's file stays closed until a
    // call asks for it, and its failure to open doesn't change m_initialized.
    PreferenceFile* file = FileFor(m_user);
    m_initialized = file != nullptr;
    IOLog1(m_verbose, "%s Synchronizing %d\n", "Initialize:", m_initialized ? 1 : 0);
    return m_initialized;
}

// Each user's file is opened (and read) when first used.
PreferenceFile* Preferences::FileFor(User user)
{
    // A failed open is not remembered: while the file is not open, the next call for the same user
    // tries again.
    PreferenceFile& file = m_files[user == kAnyUser ? 1 : 0];
    if (!file.IsOpen()
        && !file.Open(
            m_domain.c_str(), user == kAnyUser ? PreferenceScope::kAllUsers : PreferenceScope::kCurrentUser))
        return nullptr;
    return &file;
}

// Cuts "Outer/Inner" into the keys "Outer" and "Inner". One empty key spoils the whole entry, so
// "/a", "a//b" and "a/" all give false with keys left empty, and no partial path reaches the file.
bool Preferences::SplitEntry(const char* entry, std::vector<std::string>& keys, const char* prefix) const
{
    keys.clear();
    if (m_initialized && entry && *entry) {
        for (const char* p = entry;;) {
            const char* slash = std::strchr(p, '/');
            size_t length = slash ? static_cast<size_t>(slash - p) : std::strlen(p);
            if (length == 0) {
                keys.clear();
                break;
            }
            keys.emplace_back(p, length);
            // The last key has no slash after it, which makes this the one way out with true. For
            // "a/" p moves on to the terminator instead, and the next round finds length 0.
            if (!slash)
                return true;
            p = slash + 1;
        }
    }
    IOLog1(m_verbose, "%s Not initialized or invalid Entry (%p).\n", prefix, static_cast<const void*>(entry));
    return false;
}

bool Preferences::PutObject(const char* entry, const PreferenceValue* value, User user)
{
    std::vector<std::string> keys;
    if (!SplitEntry(entry, keys, "PutObject:"))
        return false;
    IOLog1(m_verbose, "%s Setting Entry '%s'\n", "PutObject:", entry);
    PreferenceFile* file = FileFor(user);
    // A file that can't be opened and a refused Set give the same false; the caller can't tell
    // them apart.
    bool ok = file && file->Set(keys, value);
    IOLog1(m_verbose, "%s Synchronizing %d\n", "SetSynchronizeProperty:", ok ? 1 : 0);
    return ok;
}

PreferenceValue Preferences::GetObjectOfType(const char* entry, PreferenceValue::Type type, User user)
{
    std::vector<std::string> keys;
    if (!SplitEntry(entry, keys, "GetObjectOfType:"))
        return {};
    IOLog1(m_verbose, "%s Getting Entry '%s'\n", "GetObjectOfType:", entry);
    PreferenceFile* file = FileFor(user);
    if (!file)
        return {};
    PreferenceValue value = file->Get(keys);
    // This only adds a log line; the type check below is what turns the dictionary away.
    if (value.type == PreferenceValue::kDictionary && type != PreferenceValue::kDictionary)
        IOLog1(m_verbose, "%s Attempt to get Dictionary as value\n", "GetDictEntryValue:");
    if (value.type != type)
        return {};
    return value;
}

bool Preferences::SetProfileInt(const char* entry, User user, const int32_t* value)
{
    if (!value)
        return PutObject(entry, nullptr, user);
    PreferenceValue wrapped = PreferenceValue::Integer(*value);
    return PutObject(entry, &wrapped, user);
}

bool Preferences::SetProfileString(const char* entry, User user, const char* text)
{
    if (!text)
        return PutObject(entry, nullptr, user);
    PreferenceValue wrapped = PreferenceValue::Text(text);
    // The check comes before PutObject, so a refused text leaves the value stored earlier in
    // place.
    if (!platform::IsUtf8(wrapped.data)) {
        IOLog1(m_verbose, "SetString: CFString NULL\n");
        return false;
    }
    return PutObject(entry, &wrapped, user);
}

bool Preferences::SetProfileBinary(const char* entry, User user, const void* bytes, size_t count)
{
    // Empty data can't be stored: a count of 0 removes the entry, and a later GetProfileBinary
    // answers false for it.
    if (!bytes || count == 0)
        return PutObject(entry, nullptr, user);
    // Built with an explicit count, so zero bytes inside the data are kept.
    PreferenceValue wrapped = PreferenceValue::Bytes(std::string(static_cast<const char*>(bytes), count));
    return PutObject(entry, &wrapped, user);
}

int32_t Preferences::GetProfileInt(const char* entry, User user, int32_t defaultValue)
{
    PreferenceValue value = GetObjectOfType(entry, PreferenceValue::kInteger, user);
    // Testing the type, not the number, lets a stored 0 win over a default of 5.
    int32_t result = value.type == PreferenceValue::kInteger ? value.integer : defaultValue;
    IOLog1(m_verbose, "GetInt: result %d\n", result);
    return result;
}

String Preferences::GetProfileString(const char* entry, User user, const char* defaultValue)
{
    PreferenceValue value = GetObjectOfType(entry, PreferenceValue::kString, user);
    String result = value.type == PreferenceValue::kString
        ? String(value.data.data(), static_cast<int>(value.data.size()))
        : String(defaultValue);
    IOLog1(m_verbose, "GetString: result '%s'\n", result.c_str());
    return result;
}

bool Preferences::GetProfileBinary(const char* entry, User user, void* buffer, size_t* size)
{
    if (!size)
        return false;
    PreferenceValue value = GetObjectOfType(entry, PreferenceValue::kBytes, user);
    if (value.type != PreferenceValue::kBytes)
        return false;
    size_t stored = value.data.size();
    // On entry *size is the room in buffer. With 10 bytes stored and *size 4, nothing is copied
    // and *size becomes 10, so a second call with 10 bytes of room succeeds. If a longer value was
    // written in between, that call fails too and reports the new length, so a caller should be
    // ready to repeat it.
    if (!buffer || stored > *size) {
        IOLog1(m_verbose, "%s buffer null or overflow (%d > %d)\n", "GetBinary:", static_cast<int>(stored),
            static_cast<int>(*size));
        *size = stored;
        return false;
    }
    std::memcpy(buffer, value.data.data(), stored);
    *size = stored;
    IOLog1(m_verbose, "%s %d bytes copied\n", "GetBinary:", static_cast<int>(stored));
    return true;
}

bool Preferences::GetProfileBool(const char* entry, User user, bool defaultValue)
{
    PreferenceValue value = GetObjectOfType(entry, PreferenceValue::kInteger, user);
    const bool result = value.type == PreferenceValue::kInteger ? value.integer != 0 : defaultValue;
    IOLog1(m_verbose, "GetBool: result '%s'\n", result ? "Yes" : "No");
    return result;
}

bool Preferences::SetProfileBool(const char* entry, User user, const bool* value)
{
    // value is followed only when it isn't null. For null, stored is 0 but goes unused, because
    // the null passed on removes the entry instead of writing false.
    const int32_t stored = value && *value ? 1 : 0;
    return SetProfileInt(entry, user, value ? &stored : nullptr);
}

String Preferences::GetEntryNextPartString(const char* path)
{
    // "Outer/Inner/Key" gives "Inner/Key". A lone key, a null path and "Outer/" all give an empty
    // string, so an empty result does not show which of them was passed.
    const char* slash = path ? std::strchr(path, '/') : nullptr;
    return slash ? String(slash + 1) : String();
}

} // namespace Zorvanta
