/*
 * Wraps the file calls that other code builds on: status and rename helpers that return errno
 * values, a folder lister, and a lock that can replace the file it guards. ReadAll and Replace
 * work on the descriptor and path that Lock stored, and fail without them. One Lock serves one
 * Replace: afterwards the descriptor still refers to the file that was replaced, so a further
 * change starts with a new Lock.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zorvanta::platform {

namespace {

// Replacing a file that other writers keep replacing may need a few rounds; a writer
// that keeps losing the race gives up rather than spin for ever.
constexpr int kLockAttempts = 1000;

// A path that cannot be resolved, such as that of a file not created yet, comes back as given, so
// Lock can still create it.
std::string ResolvedPath(const char* path)
{
    char* real = realpath(path, nullptr);
    if (!real)
        return path;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

// write may accept only part of the data: if it takes 4 of 10 bytes, the next round offers the
// remaining 6.
bool WriteAllFd(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A rename survives a crash for certain only once the folder holding the entry is flushed. Failure
// is not reported, since the new file is already in place by then. The folder of "a/b" is "a", of
// "/b" it is "/", and of "b" it is ".".
void SyncFolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool ReadWholeFile(int fd, std::string& content)
{
    content.clear();
    char buffer[8192];
    off_t offset = 0;
    for (;;) {
        // The explicit offset makes repeated reads start at 0. A file of 10000 bytes arrives as
        // 8192, then 1808, and the following 0 ends the loop.
        ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        content.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
}

int GetEntryStatus(const char* path, EntryStatus* status)
{
    if (!path)
        return EINVAL;
    struct stat st;
    if (::stat(path, &st) != 0)
        return errno;
    if (status) {
        status->device = st.st_dev;
        status->inode = st.st_ino;
        status->folder = S_ISDIR(st.st_mode);
    }
    return 0;
}

int RenameNoReplace(const char* from, const char* to)
{
    if (!from || !to)
        return EINVAL;
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // These two codes can mean that the exclusive form is not supported. Others, EEXIST included,
    // are the final answer.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the exclusive form: check first, accepting the small window.
    struct stat st;
    // lstat also finds a dangling link at the new path, which stat would report as missing.
    if (::lstat(to, &st) == 0)
        return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
}

FolderIterator::~FolderIterator()
{
    Close();
}

bool FolderIterator::Open(const char* folder)
{
    Close();
    if (!folder || !*folder)
        return false;
    DIR* dir = ::opendir(folder);
    if (!dir)
        return false;
    m_dir = dir;
    m_folder = folder;
    if (m_folder.back() != '/')
        m_folder += '/';
    return true;
}

void FolderIterator::Close()
{
    if (m_dir) {
        ::closedir(static_cast<DIR*>(m_dir));
        m_dir = nullptr;
    }
}

bool FolderIterator::Next(FolderEntry& entry)
{
    if (!m_dir)
        return false;
    for (;;) {
        dirent* d = ::readdir(static_cast<DIR*>(m_dir));
        if (!d)
            return false;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        entry.path = m_folder + name;
        entry.folder = d->d_type == DT_DIR;
        // The entry type may be unknown on some file systems, so lstat settles it. Links need the
        // second look through stat to learn the kind of their target.
        if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::lstat(entry.path.c_str(), &st) != 0) {
                entry.folder = false;
            } else if (S_ISLNK(st.st_mode)) {
                if (::stat(entry.path.c_str(), &st) == 0) {
                    entry.folder = S_ISDIR(st.st_mode);
                    entry.path = ResolvedPath(entry.path.c_str());
                } else {
                    entry.folder = false;
                }
            } else {
                entry.folder = S_ISDIR(st.st_mode);
            }
        }
        return true;
    }
}

LockedFile::~LockedFile()
{
    Unlock();
}

bool LockedFile::Lock(const char* path)
{
    Unlock();
    if (!path || !*path)
        return false;
    std::string target = ResolvedPath(path);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(fd);
            return false;
        }
        // Another writer may have renamed a new file over the path while we waited; the
        // lock on the old one then guards nothing.
        struct stat held, current;
        // Suppose we waited on inode 7 while a writer renamed inode 8 into place: held is 7,
        // current is 8, and the next round opens the path afresh.
        if (::fstat(fd, &held) == 0 && ::stat(target.c_str(), &current) == 0 && held.st_dev == current.st_dev
            && held.st_ino == current.st_ino) {
            m_fd = fd;
            m_path = target;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void LockedFile::Unlock()
{
    if (m_fd >= 0) {
        ::close(m_fd); // releases the lock
        m_fd = -1;
    }
    m_path.clear();
}

bool LockedFile::ReadAll(std::string& content)
{
    content.clear();
    if (m_fd < 0)
        return false;
    return ReadWholeFile(m_fd, content);
}

bool LockedFile::Replace(const std::string& content)
{
    if (m_fd < 0)
        return false;
    struct stat held;
    if (::fstat(m_fd, &held) != 0)
        return false;
    // The temporary file shares the folder because rename cannot cross file systems. mkostemp
    // fills in the X's within the string itself.
    std::string temp = m_path + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // mkostemp creates the file with mode 0600, hence the fchmod. The flush must precede the
    // rename, or a crash could leave the name on a file whose data never reached the disk.
    bool ok = ::fchmod(fd, held.st_mode & 07777) == 0 && WriteAllFd(fd, content.data(), content.size())
        && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even when an earlier
    // step failed.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.c_str(), m_path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolderOf(m_path);
    return true;
}

} // namespace Zorvanta::platform
