/*
 * Rewrites separators in place and cuts paths at their last separator, working on the text alone;
 * only FullPathMakeFSRef asks the file system. The UnifiedPath functions look for "/" and nothing
 * else, so a path with backslashes goes through MakeUnifiedPath first, or it counts as having no
 * folder. Their buffer forms share CopyPart for the size check and the copy.
 */
#include "base/Path.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>

namespace Zorvanta {

namespace {

// part needs no terminator of its own, since length alone bounds the copy. A needed size is at
// least 1, so it can't be mistaken for the 0 that means done.
int CopyPart(const char* part, size_t length, char* buffer, size_t size)
{
    if (!buffer || size < length + 1)
        return static_cast<int>(length + 1);
    std::memcpy(buffer, part, length);
    buffer[length] = 0;
    return 0;
}

} // namespace

void MakeUnifiedPath(String& path)
{
    const int length = path.GetLength();
    const char* text = path.c_str();
    const int start = length >= 2 && text[0] == '\\' && text[1] == '\\' ? 2 : 0;
    // Paths here nearly never hold a backslash: then nothing is copied or written.
    const void* first = std::memchr(text + start, '\\', static_cast<size_t>(length - start));
    if (!first)
        return;
    // Kept as an index, because the loop below writes through the pointer from GetBuffer, not
    // through text.
    const int from = static_cast<int>(static_cast<const char*>(first) - text);
    char* p = path.GetBuffer(length);
    for (int i = from; i < length; ++i) {
        if (p[i] == '\\')
            p[i] = '/';
    }
    path.ReleaseBuffer(length);
}

void MakeUnifiedPath(char* path)
{
    if (!path)
        return;
    // path[1] is read only after path[0] proved to be a backslash, so an empty text is not read
    // past its terminator.
    char* p = path[0] == '\\' && path[1] == '\\' ? path + 2 : path;
    for (; *p; ++p)
        if (*p == '\\')
            *p = '/';
}

void MakeWinPath(char* path)
{
    for (char* p = path; p && *p; ++p)
        if (*p == '/')
            *p = '\\';
}

void MakeWinPath(String& path) { path.Replace('/', '\\'); }

int UnifiedPathParseFilePath(const char* path, char* buffer, size_t size)
{
    if (!path)
        return -1;
    const char* slash = std::strrchr(path, '/');
    // In "/a/b.txt" the last slash is at index 2, so length is 3 and "/a/" is copied, which takes
    // 4 bytes.
    size_t length = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    return CopyPart(path, length, buffer, size);
}

int UnifiedPathParseFileName(const char* path, char* buffer, size_t size)
{
    if (!path)
        return -1;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return CopyPart(name, std::strlen(name), buffer, size);
}

String UnifiedPathFolderPart(const char* path)
{
    if (!path)
        return String();
    const char* slash = std::strrchr(path, '/');
    return slash ? String(path, static_cast<int>(slash - path) + 1) : String();
}

String UnifiedPathFileNamePart(const char* path)
{
    if (!path)
        return String();
    const char* slash = std::strrchr(path, '/');
    return String(slash ? slash + 1 : path);
}

String NamePartOfPath(const String& path)
{
    // A backslash wins even when a "/" follows it: "a\b/c" gives "b/c", not "c".
    int cut = path.ReverseFind('\\');
    if (cut < 0)
        cut = path.ReverseFind('/');
    return cut < 0 ? path : path.Mid(cut + 1);
}

int FullPathMakeFSRef(const char* path, FSRef* ref)
{
    if (!path)
        return EINVAL;
    platform::EntryStatus status;
    int rc = platform::GetEntryStatus(path, &status);
    // With a null ref the call is a plain test for existence, answered by rc.
    if (rc == 0 && ref) {
        ref->path = path;
        ref->device = status.device;
        ref->inode = status.inode;
        ref->folder = status.folder;
    }
    return rc;
}

} // namespace Zorvanta
