#pragma once
// Preference domains on Linux: one JSON file per domain and scope, the user's in
// $XDG_CONFIG_HOME/<domain>.json and the one for all users in the system config folder
// (see StandardFolders.h). A value is found by a path of keys: every key but the last
// names a dictionary (a JSON object). The three value types stay apart: a 32-bit integer
// is a JSON integer, a string is a JSON string (UTF-8), and bytes are the object
// {"$bytes": "<base64>"}, so "$bytes" cannot be used as a key.
//
// Reads see the file as it is now: the parsed file is kept for the process and parsed
// again only when the file has changed. Each write goes straight to the file: under an
// exclusive lock it reads the file again, applies its own change only, and renames a new
// file over the old one, so writers in several processes never lose each other's keys.
// A file that cannot be parsed reads as empty; the first write keeps its bytes beside it
// as "<domain>.json.damaged" before starting afresh.
//
// Thread roles: [control]. Different PreferenceFile objects may be used on different
// threads at once.

#include <cstdint>
#include <string>
#include <vector>

namespace Zorvanta::platform {

struct PreferenceValue {
    enum Type {
        kMissing,
        kInteger,
        kString,
        kBytes,
        kDictionary,
        kOther, // any other JSON value (a real, a boolean, an array, a large number...)
    };

    Type type = kMissing;
    int32_t integer = 0;
    std::string data; // the text or the bytes

    static PreferenceValue Integer(int32_t value) { return {kInteger, value, {}}; }
    static PreferenceValue Text(std::string text) { return {kString, 0, std::move(text)}; }
    static PreferenceValue Bytes(std::string bytes) { return {kBytes, 0, std::move(bytes)}; }
};

enum class PreferenceScope { kCurrentUser, kAllUsers };

class PreferenceFile {
public:
    // Chooses the domain's file and reads it (Synchronize). False for a name that is
    // empty, holds "/" or is "." or "..", or when the file cannot be read.
    bool Open(const char* domain, PreferenceScope scope);
    bool IsOpen() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }

    // Parses the file again when it changed since it was last parsed. A missing file is
    // an empty domain; false when the file exists but cannot be read.
    bool Synchronize();

    // The value under the keys, as the file holds it now.
    PreferenceValue Get(const std::vector<std::string>& keys);

    // Sets the value under the keys, replacing whatever is in the way with dictionaries;
    // a null value removes the last key. False when not open, a key is empty, "$bytes" or
    // not UTF-8, a string is not UTF-8, or the file cannot be written.
    bool Set(const std::vector<std::string>& keys, const PreferenceValue* value);

private:
    std::string m_path;
    std::string m_folder;
    unsigned m_folderMode = 0700;
};

// True when text is well-formed UTF-8.
bool IsUtf8(const std::string& text);

} // namespace Zorvanta::platform
