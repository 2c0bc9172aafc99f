/*
 * Path helpers that answer an empty path or folder with a plain negative result, before the file
 * system is asked.
 */
#include "plugin/PluginFiles.h"

#include <cstdio>
#include <sys/stat.h>

namespace plugin {

bool IsReadableFile(const Zorvanta::String& path)
{
    if (path.IsEmpty())
        return false;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

Zorvanta::String FileIn(const Zorvanta::String& folder, const char* name)
{
    if (folder.IsEmpty() || !name)
        return Zorvanta::String();
    // No separator is inserted, so folder has to end in one already.
    return folder + name;
}

} // namespace plugin
