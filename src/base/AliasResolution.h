#pragma once
// Records of existing file-system entries (FSSpec) and alias resolution, for the code that
// still speaks of them (the bank manager's source and target, the view library's file drags).
//
// An FSSpec only records the resolved path of an entry that exists; nothing stores it.
// An alias is a symbolic link here: resolving follows the whole chain. Paths have no
// length limit of their own.
//
// Statuses: 0 done; -50 a null path; -92 the caller's buffer is too small (the needed size
// is written); -43 no such entry (ENOENT, ENOTDIR); -36 any other failure, with errno kept.
//
// Thread roles: [any]; pure functions over the file system.

#include <string>

namespace Zorvanta {

struct FSSpec {
    std::string path; // absolute, links resolved
};

enum : int {
    kFsNoError = 0,
    kFsParameterError = -50,
    kFsBufferTooSmall = -92,
    kFsNotFound = -43,
    kFsIoError = -36,
};

// 0 and spec filled when path names an existing entry; spec untouched otherwise.
int FullPathMakeFSSpec(const char* path, FSSpec* spec);

// flag is always set to false. The resolved path (links followed) goes to out when out is
// not null and size (its capacity, the terminating zero included) is enough; otherwise,
// -92 with size set to the capacity needed and out untouched. size is unchanged on success.
int FullPathResolveAlias(const char* path, unsigned char& flag, unsigned long& size, char* out);

} // namespace Zorvanta
