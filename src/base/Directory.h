#pragma once
// Zorvanta::Directory: lists the entries of one folder (not recursively) and offers each
// to a filter. Links stand for their targets.
//
// Thread roles: [control]; a Directory belongs to the thread that uses it.

#include "base/String.h"

#include <cstdint>
#include <memory>

namespace Zorvanta {

namespace platform {
class FolderIterator;
}

// One folder entry.
struct tagDirObjInfo {
    static constexpr uint32_t kFolder = 1; // the entry (or the target of a link) is a folder

    uint32_t attributes = 0;
    String path; // the full path, of any length
};

using DirFilter = bool (*)(tagDirObjInfo* entry, void* user);

class Directory {
public:
    Directory();
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // Lists the folder part of path (up to its last "/"; a file-name pattern after it, such
    // as "*.zv?", is ignored, so the filter alone decides); a null path lists "/". False
    // when the folder does not exist or cannot be listed.
    bool Open(const char* path, DirFilter filter, void* user);
    // The next entry the filter accepts (every entry without a filter), copied to info when
    // info is not null. False at the end of the folder or when not open.
    bool GetObject(tagDirObjInfo* info);
    void Close();

private:
    std::unique_ptr<platform::FolderIterator> m_iterator;
    bool m_open = false;
    DirFilter m_filter = nullptr;
    void* m_user = nullptr;
};

} // namespace Zorvanta
