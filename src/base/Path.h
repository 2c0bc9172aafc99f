#pragma once
// Path-string helpers. A unified path uses "/" only (a network path keeps its leading
// "\\" pair). Paths have no length limit; the buffer forms leave sizing to the caller.
//
// Thread roles: [any] for the pure string helpers, [control] for FullPathMakeFSRef.

#include "base/String.h"

#include <cstddef>
#include <cstdint>

namespace Zorvanta {

// Every backslash becomes "/", except a leading pair, which stays as it is.
void MakeUnifiedPath(String& path);
void MakeUnifiedPath(char* path);
// Every "/" becomes a backslash.
void MakeWinPath(char* path);
void MakeWinPath(String& path);

// Copies the folder part of path, up to and including its last "/" (empty when it has
// none), NUL-terminated: 0 when done. When buffer is null or too small nothing is copied
// and the size needed (part length + 1) is returned. A null path gives -1.
int UnifiedPathParseFilePath(const char* path, char* buffer, size_t size);
// The same for the part after the last "/" (the whole path when it has none).
int UnifiedPathParseFileName(const char* path, char* buffer, size_t size);

// The same parts as strings.
String UnifiedPathFolderPart(const char* path);
String UnifiedPathFileNamePart(const char* path);

// The text after the last backslash, else after the last "/", else the whole string.
String NamePartOfPath(const String& path);

// What the file system knows of an existing entry.
struct FSRef {
    String path;
    uint64_t device = 0;
    uint64_t inode = 0;
    bool folder = false;
};

// 0 when path names an existing entry (links followed) and ref now describes it;
// otherwise the system's error number (ENOENT for a missing entry) and ref is unchanged.
int FullPathMakeFSRef(const char* path, FSRef* ref);

} // namespace Zorvanta
