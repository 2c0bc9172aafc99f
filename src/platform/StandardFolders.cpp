/*
 * Works out where per-user and system-wide data and settings belong, and creates folders on
 * request. A location comes from an environment variable when that holds an absolute path;
 * otherwise it is a fixed system path or one below the home folder. Nothing is cached, so a
 * changed variable counts from the next call. Naming a folder does not create it: that is left to
 * MakeFolders, which builds a path from the top down.
 */
#include "platform/StandardFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Zorvanta::platform {

namespace {

std::string WithoutTrailingSlashes(std::string path)
{
    // The size test keeps the root: "/srv//" becomes "/srv", but "//" stops at "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The variable's value when it holds an absolute path.
std::string AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    return WithoutTrailingSlashes(value);
}

std::string HomeFolder()
{
    std::string home = AbsoluteFromEnvironment("HOME");
    if (!home.empty())
        return home;
    // sysconf gives -1 when it knows no limit, hence the fallback size.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    // A user without an entry is reported as 0 with found left null, so both are tested. pw_dir
    // points into buffer and is copied before that goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir
        || found->pw_dir[0] != '/')
        return {};
    return WithoutTrailingSlashes(found->pw_dir);
}

std::string FromEnvironmentOrHome(const char* name, const char* belowHome)
{
    std::string folder = AbsoluteFromEnvironment(name);
    if (!folder.empty())
        return folder;
    std::string home = HomeFolder();
    if (home.empty())
        return {};
    // A home of "/" is dropped here, giving "/.config" and not "//.config".
    return (home == "/" ? std::string() : home) + belowHome;
}

bool IsFolder(const char* path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string UserDataFolder()
{
    return FromEnvironmentOrHome("XDG_DATA_HOME", "/.local/share");
}

std::string SystemDataFolder()
{
    std::string folder = AbsoluteFromEnvironment("KAVELIN_SYSTEM_DATA_DIR");
    return folder.empty() ? "/usr/local/share" : folder;
}

std::string UserConfigFolder()
{
    return FromEnvironmentOrHome("XDG_CONFIG_HOME", "/.config");
}

std::string SystemConfigFolder()
{
    std::string folder = AbsoluteFromEnvironment("KAVELIN_SYSTEM_CONFIG_DIR");
    return folder.empty() ? "/etc/xdg" : folder;
}

int MakeFolder(const char* path, mode_t mode)
{
    if (!path || !*path)
        return ENOENT;
    if (::mkdir(path, mode) == 0)
        return 0;
    // Saved at once, because the stat in IsFolder may overwrite errno.
    int error = errno;
    // Some file systems report a missing permission before an existing entry.
    if (IsFolder(path))
        return 0;
    return error == EEXIST ? ENOTDIR : error;
}

int MakeFolders(const char* path, mode_t mode)
{
    if (!path || !*path)
        return ENOENT;
    if (IsFolder(path))
        return 0;
    std::string folder = WithoutTrailingSlashes(path);
    // Starting at 1 skips the root: "/a/b/c" makes "/a", then "/a/b", and the call after the loop
    // makes the last.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        // In "/a//b" the second slash would only name "/a" again.
        if (folder[slash - 1] == '/')
            continue;
        std::string parent = folder.substr(0, slash);
        if (int error = MakeFolder(parent.c_str(), mode))
            return error;
    }
    return MakeFolder(folder.c_str(), mode);
}

} // namespace Zorvanta::platform
