/*
 * Keeps each preference domain as a JSON file and serves reads from a process-wide cache of parsed
 * files. Get walks the cached tree after Refresh has compared the file's stamp with the cached
 * one. Set goes past the cache: it locks the file, reads it again, applies one change, replaces
 * the file and drops the cached entry, so the next read parses the new content. gCacheLock guards
 * the cache and is not held while Set waits for the file lock, so reads can go on meanwhile. Until
 * Open has set a path, the other methods fail or return a default value.
 */
#include "platform/PreferenceFile.h"

#include "platform/FileSystem.h"
#include "platform/StandardFolders.h"

#include <json/json.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Zorvanta::platform {

namespace {

// JSON has no type for raw bytes, so they are stored as an object with this one member holding
// base64 text. Such an object counts as a value, not as a dictionary.
const char kBytesTag[] = "$bytes";

// --- base64 -------------------------------------------------------------------------

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters, and a rest of one or two bytes is padded: "M" gives "TQ=="
// and "Ma" gives "TWE=".
std::string EncodeBase64(const std::string& bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The detour through uint8_t keeps bytes from 0x80 up from being sign-extended into the
        // neighbouring bits.
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8
            | uint8_t(bytes[i + 2]);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (i < bytes.size()) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

int Sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Accepts neither white space nor a length that is not a multiple of four, and "=" only at the
// very end. On failure bytes may hold the part decoded so far.
bool DecodeBase64(const std::string& text, std::string& bytes)
{
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        // For "TQ==" pad is 2: the sextets 19, 16, 0, 0 make n = 0x4D0000, and only its top byte,
        // "M", is appended.
        int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        uint32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            int v = k >= 4 - pad ? 0 : Sextet(text[i + k]);
            if (v < 0)
                return false;
            n = n << 6 | uint32_t(v);
        }
        bytes += char(n >> 16);
        if (pad < 2)
            bytes += char((n >> 8) & 0xFF);
        if (pad < 1)
            bytes += char(n & 0xFF);
    }
    return true;
}

// --- JSON values ----------------------------------------------------------------------

bool IsBytesObject(const Json::Value& v)
{
    return v.isObject() && v.size() == 1 && v.isMember(kBytesTag) && v[kBytesTag].isString();
}

bool IsDictionary(const Json::Value& v)
{
    return v.isObject() && !IsBytesObject(v);
}

// The bytes test has to come before the general object test, which would match a tagged object
// too. Numbers outside the range of int, fractions, booleans, arrays, null and undecodable bytes
// become kOther. For a dictionary only the type is reported, not its members.
PreferenceValue FromJson(const Json::Value& v)
{
    PreferenceValue value;
    if (v.isIntegral() && v.isInt()) {
        value = PreferenceValue::Integer(v.asInt());
    } else if (v.isString()) {
        value = PreferenceValue::Text(v.asString());
    } else if (IsBytesObject(v)) {
        std::string bytes;
        if (DecodeBase64(v[kBytesTag].asString(), bytes))
            value = PreferenceValue::Bytes(std::move(bytes));
        else
            value.type = PreferenceValue::kOther;
    } else if (v.isObject()) {
        value.type = PreferenceValue::kDictionary;
    } else {
        value.type = PreferenceValue::kOther;
    }
    return value;
}

Json::Value ToJson(const PreferenceValue& value)
{
    switch (value.type) {
    case PreferenceValue::kInteger:
        return Json::Value(Json::Int(value.integer));
    case PreferenceValue::kString:
        return Json::Value(value.data);
    case PreferenceValue::kBytes: {
        Json::Value tagged(Json::objectValue);
        tagged[kBytesTag] = EncodeBase64(value.data);
        return tagged;
    }
    // Set turns the remaining types away before it gets here.
    default:
        return Json::Value(Json::objectValue);
    }
}

// Parses a domain file; an empty file is an empty domain.
bool Parse(const std::string& content, Json::Value& root)
{
    // Set before anything can fail: Refresh and Set go on with root after a false result and rely
    // on it being an empty object.
    root = Json::Value(Json::objectValue);
    if (content.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // Text after the closing brace makes the parse fail instead of being dropped unnoticed.
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    try {
        if (!reader->parse(content.data(), content.data() + content.size(), &parsed, &errors)
            || !parsed.isObject())
            return false;
    } catch (const std::exception&) {
        return false; // nesting too deep for the parser
    }
    root = std::move(parsed);
    return true;
}

std::string Serialise(const Json::Value& root)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root) + "\n";
}

// --- the process-wide cache of parsed files -----------------------------------------

struct FileStamp {
    // The defaults describe a missing file, so two looks at a file that is still missing compare
    // equal.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    static FileStamp Of(const struct stat& st)
    {
        return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
            && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

struct CachedFile {
    bool parsed = false;
    FileStamp stamp;
    timespec parsedAt {};
    Json::Value root {Json::objectValue};

    // File times move in clock ticks, so a file changed again within the tick in which it
    // was parsed may keep its stamp (a replaced file may even get its old inode number
    // back). Such a parse is trusted only after another read. The change time covers
    // every write and cannot be set back.
    bool IsRacy() const
    {
        if (!stamp.exists)
            return false;
        // A file changed at 10.000 s and parsed at 10.020 s has an age of 20 ms, below the limit
        // of 50, and is read again; parsed at 10.060 s it would be served from the cache. A
        // negative age, after the clock was set back, also counts as racy.
        int64_t age = (int64_t(parsedAt.tv_sec) - stamp.changed.tv_sec) * 1000000000
            + (parsedAt.tv_nsec - stamp.changed.tv_nsec);
        return age < kRacyNanoseconds;
    }
    static constexpr int64_t kRacyNanoseconds = 50 * 1000000;
};

std::mutex gCacheLock;

std::map<std::string, CachedFile>& Cache()
{
    static std::map<std::string, CachedFile> cache;
    return cache;
}

// Brings the cached parse of path up to date; the caller holds gCacheLock.
CachedFile* Refresh(const std::string& path)
{
    // Creates the entry on first use. Forget may erase it, so the returned pointer is valid only
    // while the caller holds the lock.
    CachedFile& cached = Cache()[path];
    struct stat st;
    FileStamp now;
    // A missing file leaves the default stamp and reads as an empty domain. Other errors, such as
    // a denied permission, must not pass for emptiness and make the call fail.
    if (::stat(path.c_str(), &st) == 0)
        now = FileStamp::Of(st);
    else if (errno != ENOENT)
        return nullptr;
    if (cached.parsed && cached.stamp == now && !cached.IsRacy())
        return &cached;
    if (!now.exists) {
        cached.root = Json::Value(Json::objectValue);
        cached.stamp = now;
        cached.parsed = true;
        return &cached;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The file may vanish between stat and open, which amounts to the same as a missing file.
        if (errno != ENOENT)
            return nullptr;
        cached.root = Json::Value(Json::objectValue);
        cached.stamp = FileStamp();
        cached.parsed = true;
        return &cached;
    }
    std::string content;
    // The stamp of what is read, not of what the path names by now.
    bool ok = ::fstat(fd, &st) == 0 && ReadWholeFile(fd, content);
    ::close(fd);
    if (!ok)
        return nullptr;
    FileStamp stamp = FileStamp::Of(st);
    // A racy file is parsed again with an unchanged stamp; this keeps the message about the same
    // damaged content from being repeated.
    bool known = cached.parsed && cached.stamp == stamp;
    if (!Parse(content, cached.root) && !known)
        std::fprintf(stderr, "preferences: \"%s\" is damaged and reads as empty\n", path.c_str());
    cached.stamp = stamp;
    cached.parsed = true;
    // File times come from the real-time clock, and IsRacy subtracts them from this value, so a
    // monotonic clock would not do.
    clock_gettime(CLOCK_REALTIME, &cached.parsedAt);
    return &cached;
}

void Forget(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gCacheLock);
    Cache().erase(path);
}

bool IsUsableKey(const std::string& key)
{
    // A dictionary whose only key was the tag would read back as a bytes value, so the tag is
    // refused as a key.
    return !key.empty() && key != kBytesTag && IsUtf8(key);
}

// Applies one change to a parsed domain.
void Apply(Json::Value& root, const std::vector<std::string>& keys, const PreferenceValue* value)
{
    Json::Value* node = &root;
    // Stops one short of the end, so node becomes the dictionary that holds the last key. Setting
    // {"a", "b", "c"} walks through a and b and then stores c. The last key is taken without a
    // check, so keys must not be empty.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        if (!value) {
            // Removing what is not there creates nothing on the way.
            if (!node->isMember(keys[i]) || !IsDictionary((*node)[keys[i]]))
                return;
            node = &(*node)[keys[i]];
            continue;
        }
        // The index operator inserts null for a missing key. That null, like a plain value
        // standing in the way, is replaced by an empty dictionary.
        Json::Value& child = (*node)[keys[i]];
        if (!IsDictionary(child))
            child = Json::Value(Json::objectValue);
        node = &child;
    }
    if (value)
        (*node)[keys.back()] = ToJson(*value);
    else
        node->removeMember(keys.back());
}

} // namespace

bool IsUtf8(const std::string& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned c = s[i];
        size_t length;
        uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read: a text ending in E2 82 announces three
        // bytes but has two, and the loop below would run past its end.
        if (i + length > n)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            code = code << 6 | (s[i + k] & 0x3F);
        }
        // Indexed by sequence length, the smallest code that needs that many bytes. C0 AF decodes
        // to 0x2F, which is below 0x80 and fits in one byte, so it is refused, as are surrogates.
        static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool PreferenceFile::Open(const char* domain, PreferenceScope scope)
{
    // Cleared first, so a refused name does not leave the object working on its earlier domain.
    m_path.clear();
    if (!domain || !*domain)
        return false;
    std::string name(domain);
    // The name becomes a file name in a shared folder; it must not lead out of it.
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        return false;
    bool allUsers = scope == PreferenceScope::kAllUsers;
    std::string folder = allUsers ? SystemConfigFolder() : UserConfigFolder();
    if (folder.empty())
        return false;
    m_folder = folder;
    // Used when Set has to create the folder: the shared one can be read by everyone, the user's
    // own by that user alone.
    m_folderMode = allUsers ? 0755 : 0700;
    m_path = (folder == "/" ? std::string() : folder) + "/" + name + ".json";
    // A file that does not exist yet still counts as success. If it cannot be read, the result is
    // false but the path stays set, and later calls try again.
    return Synchronize();
}

bool PreferenceFile::Synchronize()
{
    if (m_path.empty())
        return false;
    std::lock_guard<std::mutex> lock(gCacheLock);
    return Refresh(m_path) != nullptr;
}

PreferenceValue PreferenceFile::Get(const std::vector<std::string>& keys)
{
    if (m_path.empty() || keys.empty())
        return {};
    std::lock_guard<std::mutex> lock(gCacheLock);
    // Checking the stamp on every read is what makes changes by other processes visible.
    CachedFile* cached = Refresh(m_path);
    if (!cached)
        return {};
    const Json::Value* node = &cached->root;
    for (const std::string& key : keys) {
        // find requires an object, so a path that leads through a plain value or into a tagged
        // bytes object ends here.
        if (!IsDictionary(*node))
            return {};
        node = node->find(key.data(), key.data() + key.size());
        if (!node)
            return {};
    }
    // node points into the cache, so the result is built while the lock is still held.
    return FromJson(*node);
}

bool PreferenceFile::Set(const std::vector<std::string>& keys, const PreferenceValue* value)
{
    if (m_path.empty() || keys.empty())
        return false;
    // Every key is checked before anything on the disk is touched. A null value means removal and
    // skips the type check below.
    for (const std::string& key : keys) {
        if (!IsUsableKey(key))
            return false;
    }
    if (value) {
        switch (value->type) {
        case PreferenceValue::kInteger:
        case PreferenceValue::kBytes:
            break;
        case PreferenceValue::kString:
            if (!IsUtf8(value->data))
                return false;
            break;
        default:
            return false;
        }
    }
    // Lock creates a missing file but not a missing folder.
    if (MakeFolders(m_folder.c_str(), m_folderMode) != 0)
        return false;

    LockedFile file;
    std::string content;
    // Reading under the lock, not from the cache, keeps a change that another writer has just
    // made.
    if (!file.Lock(m_path.c_str()) || !file.ReadAll(content))
        return false;
    Json::Value root;
    bool damaged = !Parse(content, root);
    if (damaged) {
        // The unreadable content is saved beside the file before it is overwritten. If that fails,
        // Set gives up rather than lose it; a later damaged file replaces the saved copy.
        LockedFile aside;
        if (!aside.Lock((m_path + ".damaged").c_str()) || !aside.Replace(content))
            return false;
    }
    Json::Value before = root;
    Apply(root, keys, value);
    // Setting 5 where 5 already stands writes nothing, which leaves the stamp alone and spares
    // other processes a new parse. A damaged file is rewritten even if the change itself had no
    // effect.
    if (!damaged && root == before)
        return true;
    bool ok = file.Replace(Serialise(root));
    // The stamp of the new file cannot be taken safely here (another writer may already
    // have replaced it), so the next read parses it again.
    Forget(m_path);
    return ok;
}

} // namespace Zorvanta::platform
