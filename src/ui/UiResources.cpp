/*
 * Turns resource names into paths under one folder and reads those files whole. A folder given to
 * SetFolder goes before the bundle's, and Folder looks this up at each call, so a change counts
 * from the next request.
 */
#include "ui/UiResources.h"

#include "base/Module.h"

#include <cstdio>
#include <sys/stat.h>

namespace Zorvanta::UiResources {

namespace {

String gFolder;

String PathOf(const char* name)
{
    const String folder = Folder();
    if (folder.IsEmpty() || !name || !*name)
        return String();
    return folder + name;
}

bool IsRegularFile(const String& path, off_t* size)
{
    struct stat st;
    if (path.IsEmpty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = st.st_size;
    return true;
}

} // namespace

String Folder()
{
    if (!gFolder.IsEmpty())
        return gFolder;
    Bundle_ref bundle = Module::getBundleMacho();
    return bundle.IsValid() ? bundle.GetResourcesPath() : String();
}

void SetFolder(const char* path)
{
    gFolder = path ? path : "";
    // PathOf simply joins folder and name, so "/tmp/res" is kept as "/tmp/res/".
    if (!gFolder.IsEmpty() && gFolder[gFolder.GetLength() - 1] != '/')
        gFolder += '/';
}

bool Exists(const char* name) { return IsRegularFile(PathOf(name), nullptr); }

bool ReadFile(const char* name, std::string& bytes, std::size_t limit)
{
    const String path = PathOf(name);
    off_t size = 0;
    // The size is checked before any memory is taken for the contents; a file of exactly limit
    // bytes still passes.
    if (!IsRegularFile(path, &size) || size < 0 || static_cast<std::size_t>(size) > limit)
        return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    // An empty file succeeds with empty bytes, without a read.
    const std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got != bytes.size())
        return false;
    return true;
}

} // namespace Zorvanta::UiResources
