/*
 * Moves small files to and from memory in one piece, failing rather than handing back part of a
 * file.
 */
#include "base/FileBytes.h"

#include "base/File.h"
#include "platform/FileSystem.h"

namespace Zorvanta {

bool ReadFileBytes(const char* path, std::string& bytes, size_t maxBytes)
{
    bytes.clear();
    if (!path || !*path)
        return false;
    File file(path, File::kAccessRead, File::kOpenExisting);
    if (!file.isOK())
        return false;
    const uint64_t length = file.length();
    // Checked before the resize, so an oversized file costs no memory.
    if (length > maxBytes)
        return false;
    bytes.resize(static_cast<size_t>(length));
    // A file that shrank after length() reads short and counts as a failure.
    if (length > 0 && file.read(bytes.data(), bytes.size()) != bytes.size()) {
        bytes.clear();
        return false;
    }
    return true;
}

bool ReplaceFileBytes(const char* path, const std::string& bytes)
{
    if (!path || !*path)
        return false;
    platform::LockedFile lock;
    return lock.Lock(path) && lock.Replace(bytes);
}

} // namespace Zorvanta
