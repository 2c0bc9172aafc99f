#pragma once
// File-system calls the base library builds on: entry status, folder iteration with links
// followed, and replacing a small shared file safely against crashes and other writers.
//
// Thread roles: every function and object here is [control]; an object belongs to the
// thread that uses it.

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace Zorvanta::platform {

struct EntryStatus {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool folder = false;
};

// 0 when path names an existing entry (links followed), else the errno value.
int GetEntryStatus(const char* path, EntryStatus* status);

// Renames an entry, refusing (EEXIST) to replace one that exists at the new path. 0 on
// success, else the errno value.
int RenameNoReplace(const char* from, const char* to);

// Reads the open file's whole content from its start; the file position stays.
bool ReadWholeFile(int fd, std::string& content);

// One entry of a folder. A symbolic link stands for its target: the target's full path
// and its kind. A link that cannot be followed keeps its own path and counts as a file.
struct FolderEntry {
    std::string path;
    bool folder = false;
};

// Lists one folder, not recursively, without "." and "..".
class FolderIterator {
public:
    FolderIterator() = default;
    ~FolderIterator();
    FolderIterator(const FolderIterator&) = delete;
    FolderIterator& operator=(const FolderIterator&) = delete;

    bool Open(const char* folder);
    void Close();
    bool IsOpen() const { return m_dir != nullptr; }
    // False at the end of the folder or when not open.
    bool Next(FolderEntry& entry);

private:
    void* m_dir = nullptr; // DIR*
    std::string m_folder; // ends with "/"
};

// An exclusive advisory lock on the file at a path (created empty when missing), held for
// the object's lifetime. Writers that replace the file by renaming a new one over it
// (Replace) and lock it through this class never lose each other's work: a writer that
// waited for the lock on a file that has since been replaced locks the new one instead.
// Locks taken by different objects exclude each other, in one process or several.
class LockedFile {
public:
    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Waits for the lock. Links to the file are followed, so a linked file stays linked.
    bool Lock(const char* path);
    bool IsLocked() const { return m_fd >= 0; }
    void Unlock();

    // The file's whole current content.
    bool ReadAll(std::string& content);

    // Writes content to a new file beside the locked one, flushes it to the disk and
    // renames it over the locked one, keeping its permission bits. On failure the old file
    // stays as it was.
    bool Replace(const std::string& content);

private:
    int m_fd = -1;
    std::string m_path;
};

} // namespace Zorvanta::platform
