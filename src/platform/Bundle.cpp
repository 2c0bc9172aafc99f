/*
 * Turns a bundle folder or a plain library path into a dlopen handle and looks up symbols through
 * it. LoadBundle asks BundleExecutablePath for the file to open, which consults the disk to tell a
 * folder from a library, whereas BundleResourcesPath merely builds a string and does not check
 * that anything exists.
 */
#include "platform/Bundle.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace Zorvanta::platform {

namespace {

std::string TrimmedFolder(const char* path)
{
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool IsFolder(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string BundleExecutablePath(const char* path)
{
    if (!path)
        return {};
    if (!IsFolder(path))
        return path;
    std::string folder = TrimmedFolder(path);
    size_t slash = folder.rfind('/');
    std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    // The extension is dropped but a leading dot is kept: "/a/Synth.bundle/" ends in
    // "/Contents/Linux/Synth.so", while a folder called ".x" keeps its whole name.
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return folder + "/Contents/Linux/" + name + ".so";
}

std::string BundleResourcesPath(const char* path)
{
    if (!path)
        return {};
    return TrimmedFolder(path) + "/Contents/Resources/";
}

void* LoadBundle(const char* path)
{
    if (!path || !*path)
        return nullptr;
    std::string executable = BundleExecutablePath(path);
    // dlopen searches the library path for names without a slash; a bundle is always a
    // file-system location.
    if (executable.find('/') == std::string::npos)
        executable = "./" + executable;
    return dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* BundleSymbol(void* handle, const char* name)
{
    if (!handle || !name)
        return nullptr;
    return dlsym(handle, name);
}

} // namespace Zorvanta::platform
