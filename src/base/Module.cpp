#include "base/Module.h"

#include "base/Assert.h"
#include "base/LogFile.h"
#include "base/Path.h"
#include "base/Preferences.h"
#include "platform/Bundle.h"
#include "platform/ModuleLocation.h"
#include "platform/StandardFolders.h"
#include "platform/SystemInfo.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <new>
#include <sys/stat.h>

namespace Zorvanta {

namespace {

struct ModuleStrings {
    String name;
    String version;
    String modulePath;
    String profileRoot;
    bool inited = false;
    bool located = false;
};

// The strings live in static storage that is built on first use and torn down when the
// module unloads; a use after that (from another module's teardown) builds them again.
constinit std::mutex gLock;
alignas(ModuleStrings) unsigned char stringsPlaceholder[sizeof(ModuleStrings)];
ModuleStrings* gStrings = nullptr;

// The caller holds gLock.
ModuleStrings& Strings()
{
    if (!gStrings)
        gStrings = new (stringsPlaceholder) ModuleStrings;
    return *gStrings;
}

struct StringReleaser {
    ~StringReleaser()
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gStrings) {
            gStrings->~ModuleStrings();
            gStrings = nullptr;
        }
    }
} stringsReleaser;

// Any address inside this module will do for finding the file it came from.
const char gAnchor = 0;

// Removes count trailing folders from a path ending in "/"; empty when it has fewer, as
// for a module that sits in no bundle: an answer, not a fault.
String DropFolders(const String& path, int count)
{
    if (path.IsEmpty())
        return path;
    const char* text = path.c_str();
    int end = path.GetLength();
    if (text[end - 1] == '/')
        --end;
    for (int i = 0; i < count; ++i) {
        while (end > 0 && text[end - 1] != '/')
            --end;
        if (end == 0)
            return String();
        --end; // the "/" before the folder dropped
    }
    // One copy, the "/" after what is kept included.
    return String(text, end + 1);
}

bool IsFolder(const char* path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

mode_t FolderMode(int kind)
{
    return kind == Module::kUserAppData || kind == Module::kUserCommonData ? 0700 : 0755;
}

// Appends each non-empty "/"-separated component of relative to path, each followed by
// "/". With create, each folder is made on the way with mode; empty (after one line on
// standard error) when one cannot be made.
String AddComponents(String path, const char* relative, bool create, mode_t mode = 0)
{
    if (!relative)
        return path;
    // Built in one buffer: a copy per component would cost an allocation each.
    std::string out(path.c_str(), static_cast<size_t>(path.GetLength()));
    out.reserve(out.size() + std::strlen(relative) + 1);
    for (const char* p = relative; *p;) {
        const char* end = p;
        while (*end && *end != '/')
            ++end;
        if (end > p) {
            out.append(p, static_cast<size_t>(end - p));
            if (create) {
                if (int error = platform::MakeFolder(out.c_str(), mode)) {
                    zv_trace("mkdir error %d: path = \"%s\"\n", error, out.c_str());
                    return String();
                }
            }
            out += '/';
        }
        p = *end ? end + 1 : end;
    }
    return String(out.c_str(), static_cast<int>(out.size()));
}

String CheckedRoot()
{
    std::lock_guard<std::mutex> lock(gLock);
    ModuleStrings& s = Strings();
    bool sInited = s.inited;
    ZV_ASSERT(sInited);
    return s.profileRoot;
}

// Found when the module loads.
[[maybe_unused]] const bool gLocatedAtLoad = Module::InitSelfLocation();

} // namespace

String Bundle_ref::GetResourcesPath() const
{
    if (m_bundlePath.IsEmpty())
        return String();
    return String(platform::BundleResourcesPath(m_bundlePath).c_str());
}

String Bundle_ref::GetResourcePath(const char* name) const
{
    String path = GetResourcesPath();
    if (!path.IsEmpty() && name)
        path += name;
    return path;
}

void Module::Init(const char* name, const char* version)
{
    InitSelfLocation();
    std::lock_guard<std::mutex> lock(gLock);
    ModuleStrings& s = Strings();
    s.name = name ? String(name) : String();
    s.version = version ? String(version) : String();
    s.profileRoot = String("com.zorvanta.") + s.name;
    if (version)
        s.profileRoot += String(".") + s.version;
    s.inited = true;
}

bool Module::InitSelfLocation()
{
    std::lock_guard<std::mutex> lock(gLock);
    ModuleStrings& s = Strings();
    if (s.located)
        return true;
    std::string file = platform::ModuleFilePath(&gAnchor);
    if (file.empty())
        return false;
    s.modulePath = UnifiedPathFolderPart(file.c_str());
    s.located = true;
    return true;
}

void Module::SetLocation(const char* filePath)
{
    ZV_SAFE_ASSERT_RETURN(filePath, );
    std::lock_guard<std::mutex> lock(gLock);
    ModuleStrings& s = Strings();
    s.modulePath = UnifiedPathFolderPart(filePath);
    s.located = true;
}

String Module::GetModulePath()
{
    InitSelfLocation();
    std::lock_guard<std::mutex> lock(gLock);
    return Strings().modulePath;
}

String Module::GetName()
{
    std::lock_guard<std::mutex> lock(gLock);
    return Strings().name;
}

String Module::GetVersion()
{
    std::lock_guard<std::mutex> lock(gLock);
    return Strings().version;
}

String Module::GetProfileRoot()
{
    std::lock_guard<std::mutex> lock(gLock);
    return Strings().profileRoot;
}

String Module::GetContentsPath()
{
    return DropFolders(GetModulePath(), 1);
}

String Module::GetFolderPath()
{
    return DropFolders(GetModulePath(), 3);
}

Bundle_ref Module::getBundleMacho()
{
    Bundle_ref bundle;
    String path = DropFolders(GetModulePath(), 2);
    if (!path.IsEmpty() && IsFolder(path))
        bundle.m_bundlePath = path;
    return bundle;
}

String Module::GetAppSubfolderAnyVersion()
{
    String name = GetName();
    String folder = "Zorvanta/";
    if (!name.IsEmpty())
        folder += name + "/";
    return folder;
}

String Module::GetAppSubfolder()
{
    String folder = GetAppSubfolderAnyVersion();
    String version = GetVersion();
    if (!version.IsEmpty())
        folder += version + "/";
    return folder;
}

String Module::GetPath(int kind)
{
    String path;
    switch (kind) {
    case kModuleFolder:
        path = GetFolderPath();
        break;
    case kUserAppData:
    case kUserCommonData:
    case kAllUsersData: {
        std::string folder
            = kind == kAllUsersData ? platform::SystemDataFolder() : platform::UserDataFolder();
        // The user's folder is made when missing; the system's is only ever found.
        bool present = kind == kAllUsersData
            ? IsFolder(folder.c_str())
            : !folder.empty() && platform::MakeFolders(folder.c_str(), 0700) == 0;
        if (present)
            path = folder.c_str();
        break;
    }
    default:
        return String();
    }
    if (!path.IsEmpty()) {
        MakeUnifiedPath(path);
        if (path[path.GetLength() - 1] != '/')
            path += '/';
    }
    return path;
}

String Module::GetPathSubfolder(int kind, const char* relative)
{
    String path = GetPath(kind);
    if (path.IsEmpty())
        return path;
    return AddComponents(path, relative, false);
}

String Module::GetPathCreateSubfolder(int kind, const char* relative)
{
    if (kind < kModuleFolder || kind > kAllUsersData)
        return String();
    String tried;
    for (int k = kind;; --k) {
        String base = GetPath(k);
        // Kinds 1 and 2 share one folder: a failure there is not worth a second try.
        if (!base.IsEmpty() && base != tried) {
            String path = AddComponents(base, relative, true, FolderMode(k));
            if (!path.IsEmpty())
                return path;
        }
        tried = base;
        // The module folder is for what is installed with it, never for data of ours.
        if (k <= kUserAppData)
            return String();
    }
}

int Module::GetProfileInt(const char*, const char* entry, int defaultValue, bool allUsers)
{
    Preferences store(CheckedRoot(), allUsers);
    if (!store.IsInitialized())
        return defaultValue;
    return store.GetProfileInt(entry, store.GetUser(), defaultValue);
}

int Module::WriteProfileInt(const char*, const char* entry, int value, bool allUsers)
{
    Preferences store(CheckedRoot(), allUsers);
    int32_t number = value;
    return store.IsInitialized() && store.SetProfileInt(entry, store.GetUser(), &number) ? 0 : -1;
}

String Module::GetProfileString(const char*, const char* entry, const char* defaultValue, bool allUsers)
{
    Preferences store(CheckedRoot(), allUsers);
    if (!store.IsInitialized())
        return String(defaultValue);
    return store.GetProfileString(entry, store.GetUser(), defaultValue);
}

int Module::WriteProfileString(const char*, const char* entry, const char* value, bool allUsers)
{
    Preferences store(CheckedRoot(), allUsers);
    return store.IsInitialized() && store.SetProfileString(entry, store.GetUser(), value) ? 0 : -1;
}

bool Module::GetProfileBinary(const char*, const char* entry, void* buffer, size_t* size, bool allUsers)
{
    Preferences store(CheckedRoot(), allUsers);
    return store.IsInitialized() && store.GetProfileBinary(entry, store.GetUser(), buffer, size);
}

int Module::WriteProfileBinary(const char*, const char* entry, const void* bytes, size_t count, bool allUsers)
{
    Preferences store(CheckedRoot(), allUsers);
    return store.IsInitialized() && store.SetProfileBinary(entry, store.GetUser(), bytes, count) ? 0 : -1;
}

void Module::Init(const char* path, const char* name, const char* version)
{
    Init(name, version);
    if (!path)
        return;
    const char* slash = std::strrchr(path, '/');
    std::lock_guard<std::mutex> lock(gLock);
    ModuleStrings& s = Strings();
    s.modulePath = slash ? String(path, static_cast<int>(slash - path + 1)) : String(path);
    s.located = true;
}

String Module::GetModuleName()
{
    String path = GetModulePath();
    if (!path.IsEmpty() && path[path.GetLength() - 1] == '/')
        path = path.Left(path.GetLength() - 1);
    // Less "Linux" and "Contents"; what is left ends in the bundle's folder.
    for (int i = 0; i < 2; ++i) {
        const int n = path.ReverseFind('/');
        ZV_CHECK_OR(n >= 0, return String());
        path = path.Left(n);
    }
    const int n = path.ReverseFind('/');
    ZV_CHECK_OR(n >= 0, return String());
    return path.Mid(n + 1);
}

Bundle_ref Module::getMainBundle()
{
    Bundle_ref bundle;
    const std::string exe = platform::ExecutablePath();
    String path;
    bool mainBundle = false;
    if (!exe.empty()) {
        const String folder = UnifiedPathFolderPart(exe.c_str());
        // A program inside a bundle runs from "<Name>.bundle/Contents/Linux/".
        const char* inside = "/Contents/Linux/";
        const int at = folder.GetLength() - static_cast<int>(std::strlen(inside));
        if (at > 0 && std::strcmp(folder.c_str() + at, inside) == 0) {
            path = DropFolders(folder, 2);
            mainBundle = IsFolder(path);
        }
    }
    // A program outside a bundle is an expected case: no bundle, no message.
    if (mainBundle)
        bundle.m_bundlePath = path;
    return bundle;
}

bool Module::EnsureFolderExists(const char* path)
{
    if (!path || !*path)
        return false;
    const String user = GetPath(kUserAppData);
    const bool private_ = !user.IsEmpty() && std::strncmp(path, user.c_str(), static_cast<size_t>(user.GetLength())) == 0;
    return !AddComponents(String(path[0] == '/' ? "/" : ""), path, true, private_ ? 0700 : 0755).IsEmpty();
}

int Module::GetProfileInt_ThrowExcept(const char*, const char*, int)
{
    bool sInited = false;
    {
        std::lock_guard<std::mutex> lock(gLock);
        sInited = Strings().inited;
    }
    ZV_CHECK_OR(sInited, return 0);
    return 0;
}

} // namespace Zorvanta
