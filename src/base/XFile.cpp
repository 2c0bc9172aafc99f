/*
 * Wraps a C library stream for record files and adds readers bounded to one region of such a file.
 * The current position lives either in the stream or in a kept value that seeks, skips and direct
 * reads update without moving the stream. Stream operations such as Read and Write first move the
 * stream to the kept value, while direct reads go by position through pread and a window.
 * Position, window and transfer direction are shared state under the stream's recursive lock, so a
 * reader that holds it can still call methods that take it again.
 */
#include "base/XFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdio_ext.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Assert.h"
#include "base/Stream.h"

namespace Zorvanta {

namespace {

constexpr unsigned kMaxShortString = 255;
// Also the largest element WriteSwapArray accepts: a bigger one would make its count of elements
// per write 0.
constexpr int kSwapStaging = 128;

// Holds a stream's lock for a scope.
class StreamLock {
public:
    explicit StreamLock(FILE* f)
        : m_file(f)
    {
        flockfile(m_file);
    }
    ~StreamLock() { funlockfile(m_file); }
    // A copy would unlock the stream twice for one lock taken.
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    FILE* m_file;
};

bool Seek(FILE* f, unsigned long long pos)
{
    // off_t is signed, so a larger value would turn negative in the cast.
    if (pos > static_cast<unsigned long long>(INT64_MAX))
        return false;
    return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
}

bool Tell(FILE* f, unsigned long long& pos)
{
    off_t p = ftello(f);
    if (p < 0)
        return false;
    pos = static_cast<unsigned long long>(p);
    return true;
}

// Reads up to n bytes at pos straight from the descriptor; the count read (less at the end
// of the file or on an error).
unsigned ReadFromDescriptor(int fd, unsigned long long pos, void* data, unsigned n)
{
    auto* bytes = static_cast<char*>(data);
    unsigned done = 0;
    // pread may deliver less than asked, so the loop goes on from pos + done until n is reached,
    // the file ends (0) or an error comes. It uses its own offset and leaves the descriptor's
    // alone, so the stream's position stays true.
    while (done < n) {
        const ssize_t got = ::pread(fd, bytes + done, n - done, static_cast<off_t>(pos + done));
        // A signal interrupted the call before any byte moved; the same piece is asked for again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<unsigned>(got);
    }
    return done;
}

} // namespace

CXFile::~CXFile()
{
    Close();
}

bool CXFile::Open(const char* path, int write)
{
    // Comes before the path check, so a null path also leaves the object closed.
    Close();
    if (!path)
        return false;
    m_file = std::fopen(path, write ? "r+" : "r");
    return m_file != nullptr;
}

bool CXFile::Create(const char* path)
{
    Close();
    if (!path)
        return false;
    m_file = std::fopen(path, "w+");
    return m_file != nullptr;
}

bool CXFile::OpenSame(const CXFile& other)
{
    Close();
    // After the Close above, a file asked to reopen itself has no stream left, so the call fails
    // and the file stays closed.
    if (!other.m_file || &other == this)
        return false;
    struct stat held;
    if (fstat(fileno(other.m_file), &held) != 0)
        return false;
    // /proc/self/fd names the open file itself, even once its path names another or none.
    char link[40];
    // At most 14 characters of path, 11 of number and the terminator: 26 bytes of the 40.
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(other.m_file));
    m_file = std::fopen(link, "r");
    struct stat now;
    if (m_file && (fstat(fileno(m_file), &now) != 0 || now.st_dev != held.st_dev || now.st_ino != held.st_ino))
        Close();
    return m_file != nullptr;
}

void CXFile::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // Back to the state of a fresh object, so that no position, window or seek result of the old
    // file is applied to the next one. The window's memory is kept for reuse.
    m_direction.store(Direction::None, std::memory_order_relaxed);
    m_keptPos.store(kStreamPos, std::memory_order_relaxed);
    m_seeks.store(false, std::memory_order_relaxed);
    m_windowLength = 0;
}

bool CXFile::KeepPosition(unsigned long long pos)
{
    // Data still buffered for writing goes first, as a seek would send it, so that the
    // descriptor's reads see it and a failure shows here.
    if (!m_seeks.load(std::memory_order_relaxed) || (__fpending(m_file) > 0 && std::fflush(m_file) != 0))
        return false;
    // The next stream operation seeks to pos first, and that seek already satisfies the library's
    // rule for turning between reading and writing.
    m_direction.store(Direction::None, std::memory_order_relaxed);
    m_keptPos.store(pos, std::memory_order_relaxed);
    return true;
}

bool CXFile::ApplyKeptPosition()
{
    // The exchange marks the position as the stream's own before the seek is tried, so a kept
    // value is applied at most once.
    const unsigned long long pos = m_keptPos.exchange(kStreamPos, std::memory_order_relaxed);
    return pos == kStreamPos || Seek(m_file, pos);
}

bool CXFile::CurrentPos(unsigned long long& pos)
{
    pos = m_keptPos.load(std::memory_order_relaxed);
    return pos != kStreamPos || Tell(m_file, pos);
}

void CXFile::PrepareRead()
{
    // Only a turn from writing costs a seek. Moving by 0 bytes keeps the position and sends out
    // buffered writes; the first read after opening or seeking finds None and needs nothing.
    if (m_direction.exchange(Direction::Reading, std::memory_order_relaxed) == Direction::Writing)
        fseeko(m_file, 0, SEEK_CUR);
}

void CXFile::PrepareWrite()
{
    if (m_direction.exchange(Direction::Writing, std::memory_order_relaxed) == Direction::Reading)
        fseeko(m_file, 0, SEEK_CUR);
}

bool CXFile::Read(void* data, unsigned n)
{
    if (!m_file)
        return false;
    if (!n)
        return true;
    if (!data)
        return false;
    StreamLock lock(m_file);
    if (!ApplyKeptPosition())
        return false;
    // Must follow ApplyKeptPosition: keeping a position set the direction to None, so a stream
    // that has just been moved is not made to seek a second time.
    PrepareRead();
    return std::fread(data, 1, n, m_file) == n;
}

bool CXFile::ReadDirect(void* data, unsigned n)
{
    // Read settles these cases: false for a closed file or a null buffer, true for zero bytes.
    if (!m_file || !n || !data)
        return Read(data, n);
    StreamLock lock(m_file);
    unsigned long long pos;
    // A file that has not sought yet reads through its stream.
    if (!m_seeks.load(std::memory_order_relaxed) || !CurrentPos(pos))
        return Read(data, n);
    // Buffered writes have to reach the system here, or pread would return the bytes from before
    // them.
    if (!KeepPosition(pos))
        return false;
    const unsigned done = ReadByPosition(pos, data, n);
    // A short read still moves the position: asking for 50 bytes at 100 with 20 left in the file
    // ends at 120 and returns false.
    m_keptPos.store(pos + done, std::memory_order_relaxed);
    return done == n;
}

unsigned CXFile::ReadByPosition(unsigned long long pos, void* data, unsigned n)
{
    // From 4096 bytes on, the read goes straight into the caller's buffer and the window keeps its
    // contents.
    if (n >= kWindowSize / 2)
        return ReadFromDescriptor(fileno(m_file), pos, data, n);
    // Refill unless pos lies inside the window. The test for an earlier pos must come before the
    // subtraction, which would wrap round for it.
    if (!m_windowLength || pos < m_windowPos || pos - m_windowPos >= m_windowLength) {
        if (!m_window)
            m_window.reset(new (std::nothrow) unsigned char[kWindowSize]);
        // Without memory for the window the read is still served, only without reading ahead.
        if (!m_window)
            return ReadFromDescriptor(fileno(m_file), pos, data, n);
        m_windowPos = pos;
        m_windowLength = ReadFromDescriptor(fileno(m_file), pos, m_window.get(), kWindowSize);
    }
    // A window at 1000 with 8192 bytes ends before 9192. A read of 100 bytes at 9150 takes 42 from
    // it and the other 58 from the descriptor. A window that was not filled completely gets no
    // second read, as its own read had already stopped early.
    unsigned got = static_cast<unsigned>(std::min<unsigned long long>(n, m_windowLength - (pos - m_windowPos)));
    std::memcpy(data, m_window.get() + (pos - m_windowPos), got);
    // What the window holds of a longer read; the rest comes after it.
    if (got < n && m_windowLength == kWindowSize)
        got += ReadFromDescriptor(fileno(m_file), pos + got, static_cast<char*>(data) + got, n - got);
    return got;
}

bool CXFile::Write(const void* data, unsigned n)
{
    if (!m_file)
        return false;
    // Zero bytes succeed before the pointer is looked at; WriteString relies on this for a null
    // string.
    if (!n)
        return true;
    if (!data)
        return false;
    StreamLock lock(m_file);
    if (!ApplyKeptPosition())
        return false;
    // The window may hold the bytes about to be replaced, and a later direct read would serve the
    // old ones.
    m_windowLength = 0;
    PrepareWrite();
    return std::fwrite(data, 1, n, m_file) == n;
}

bool CXFile::ReadAtPos(unsigned long long pos, void* data, unsigned n)
{
    if (!m_file || (!data && n))
        return false;
    if (pos > static_cast<unsigned long long>(INT64_MAX))
        return false;
    StreamLock lock(m_file);
    // Straight from the descriptor: the stream's position, buffer and state stay as they
    // are, and no seek there and back is made. Written data still buffered goes first.
    if (__fpending(m_file) > 0 && std::fflush(m_file) != 0)
        return false;
    return ReadFromDescriptor(fileno(m_file), pos, data, n) == n;
}

bool CXFile::SeekToPos(unsigned long long pos)
{
    // No position lies there, and the last value would read as "the stream's own" once kept.
    if (!m_file || pos > static_cast<unsigned long long>(INT64_MAX))
        return false;
    StreamLock lock(m_file);
    if (KeepPosition(pos))
        return true;
    // The real seek below replaces whatever was kept, so a stale value must not survive it.
    m_keptPos.store(kStreamPos, std::memory_order_relaxed);
    m_direction.store(Direction::None, std::memory_order_relaxed);
    // Once one seek has worked, the file seeks: later ones are only kept.
    const bool ok = Seek(m_file, pos);
    // On a stream that cannot seek, such as a pipe, this stays false and ReadDirect goes on
    // through the stream.
    m_seeks.store(ok, std::memory_order_relaxed);
    return ok;
}

bool CXFile::Skip(unsigned long long n)
{
    if (!m_file)
        return false;
    if (n > static_cast<unsigned long long>(INT64_MAX))
        return false;
    StreamLock lock(m_file);
    unsigned long long pos;
    // The limit is tested by subtraction, so that pos + n is only formed when it fits. Landing
    // after the end of the file is allowed; a later read then comes short.
    if (m_seeks.load(std::memory_order_relaxed) && CurrentPos(pos))
        return n <= static_cast<unsigned long long>(INT64_MAX) - pos && KeepPosition(pos + n);
    m_keptPos.store(kStreamPos, std::memory_order_relaxed);
    m_direction.store(Direction::None, std::memory_order_relaxed);
    return fseeko(m_file, static_cast<off_t>(n), SEEK_CUR) == 0;
}

bool CXFile::SeekToEnd(unsigned long long& pos)
{
    if (!m_file)
        return false;
    StreamLock lock(m_file);
    m_keptPos.store(kStreamPos, std::memory_order_relaxed);
    m_direction.store(Direction::None, std::memory_order_relaxed);
    return fseeko(m_file, 0, SEEK_END) == 0 && Tell(m_file, pos);
}

bool CXFile::GetCurrentPos(unsigned long long& pos)
{
    if (!m_file)
        return false;
    StreamLock lock(m_file);
    return CurrentPos(pos);
}

bool CXFile::GetFileSize(unsigned long long& size)
{
    if (!m_file)
        return false;
    StreamLock lock(m_file);
    // Written data still in the stream's buffer counts; flushing leaves the position.
    if (__fpending(m_file) > 0 && std::fflush(m_file) != 0)
        return false;
    struct stat st;
    if (fstat(fileno(m_file), &st) != 0)
        return false;
    size = static_cast<unsigned long long>(st.st_size);
    return true;
}

bool CXFile::GetFileIdentity(uint64_t& device, uint64_t& inode) const
{
    struct stat st;
    if (!m_file || fstat(fileno(m_file), &st) != 0)
        return false;
    // Both values are needed to tell files apart, since inode numbers are unique only within one
    // device.
    device = static_cast<uint64_t>(st.st_dev);
    inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool CXFile::SetEOF()
{
    if (!m_file)
        return false;
    StreamLock lock(m_file);
    unsigned long long pos;
    // The order matters: the stream moves to the kept position, buffered data goes out, and only
    // then does the position serve as the new length. Data flushed after the cut could make the
    // file grow again.
    if (!ApplyKeptPosition() || std::fflush(m_file) != 0 || !Tell(m_file, pos))
        return false;
    m_windowLength = 0;
    return ftruncate(fileno(m_file), static_cast<off_t>(pos)) == 0;
}

bool CXFile::Flush()
{
    if (!m_file)
        return false;
    return std::fflush(m_file) == 0;
}

bool CXFile::Sync()
{
    if (!m_file)
        return false;
    StreamLock lock(m_file);
    // fsync covers only data the system already has, so the stream's buffer must be flushed first.
    return std::fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
}

bool CXFile::Lock()
{
    if (!m_file)
        return false;
    // Each successful call needs its own Unlock, as the lock counts how often its holder took it.
    flockfile(m_file);
    return true;
}

bool CXFile::Unlock()
{
    if (!m_file)
        return false;
    funlockfile(m_file);
    return true;
}

int CXFile::GetLastError()
{
    return m_file ? std::ferror(m_file) : 0;
}

bool CXFile::ReadSwap16(void* v)
{
    return ReadSwapArray(v, 1, 2);
}

bool CXFile::ReadSwap32(void* v)
{
    return ReadSwapArray(v, 1, 4);
}

bool CXFile::ReadSwap64(void* v)
{
    return ReadSwapArray(v, 1, 8);
}

bool CXFile::WriteSwap16(unsigned short v)
{
    return WriteSwapArray(&v, 1, sizeof v);
}

bool CXFile::WriteSwap32(unsigned int v)
{
    return WriteSwapArray(&v, 1, sizeof v);
}

bool CXFile::WriteSwap64(unsigned long long v)
{
    return WriteSwapArray(&v, 1, sizeof v);
}

bool CXFile::ReadSwapArray(void* data, int count, int size)
{
    if (!m_file || count < 0 || size <= 0)
        return false;
    if (count == 0)
        return true;
    if (!data)
        return false;
    // Widened before multiplying, because the product of two int values such as 70000 and 70000
    // would overflow.
    size_t total = static_cast<size_t>(count) * static_cast<size_t>(size);
    StreamLock lock(m_file);
    if (!ApplyKeptPosition())
        return false;
    PrepareRead();
    // A short read returns before the swap, so data then holds what arrived, still in the file's
    // order.
    if (std::fread(data, 1, total, m_file) != total)
        return false;
    OSSwapArray(data, static_cast<size_t>(count), static_cast<size_t>(size));
    return true;
}

bool CXFile::WriteSwapArray(const void* data, int count, int size)
{
    if (!m_file || count < 0 || size <= 0 || size > kSwapStaging)
        return false;
    if (count == 0)
        return true;
    if (!data)
        return false;
    unsigned char staging[kSwapStaging];
    // Whole elements only: 100 elements of 4 bytes go out as 32, 32, 32 and 4, while elements of 3
    // bytes go 42 at a time and use 126 bytes.
    const int perWrite = kSwapStaging / size;
    const auto* src = static_cast<const unsigned char*>(data);
    // Held across the loop so that no other thread's write lands between two pieces; Write takes
    // it again inside.
    StreamLock lock(m_file);
    while (count > 0) {
        int n = count < perWrite ? count : perWrite;
        size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(size);
        std::memcpy(staging, src, bytes);
        OSSwapArray(staging, static_cast<size_t>(n), static_cast<size_t>(size));
        if (!Write(staging, static_cast<unsigned>(bytes)))
            return false;
        src += bytes;
        count -= n;
    }
    return true;
}

bool CXFile::WriteString(const char* s)
{
    if (!m_file)
        return false;
    size_t len = s ? std::strlen(s) : 0;
    unsigned char n = static_cast<unsigned char>(len > kMaxShortString ? kMaxShortString : len);
    StreamLock lock(m_file);
    return Write(&n, 1) && Write(s, n);
}

bool CXFile::ReadString(char** out)
{
    ZV_SAFE_ASSERT_RETURN(out != nullptr, false);
    *out = nullptr;
    unsigned char n;
    if (!Read(&n, 1))
        return false;
    if (!n)
        return true;
    char* s = static_cast<char*>(std::malloc(n + 1u));
    if (!s) {
        // Keeps a caller that carries on in step with the file: the next read starts after this
        // string.
        Skip(n);
        return false;
    }
    if (!Read(s, n)) {
        std::free(s);
        return false;
    }
    s[n] = 0;
    *out = s;
    return true;
}

bool CXFile::ReadString255(char (*out)[256])
{
    ZV_SAFE_ASSERT_RETURN(out != nullptr, false);
    (*out)[0] = 0;
    unsigned char n;
    if (!Read(&n, 1))
        return false;
    // n is at most 255, so the characters and the terminator fit the array without a check.
    if (!Read(*out, n)) {
        (*out)[0] = 0;
        return false;
    }
    (*out)[n] = 0;
    return true;
}

bool CXFile::CheckCreateDir(const char* path, int create)
{
    if (!path || !*path)
        return false;
    struct stat st;
    if (stat(path, &st) == 0)
        return true;
    if (!create)
        return false;
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // For "/a/b//c/" the folder is "/a/b//c" and the parent, once its own trailing slash is gone,
    // "/a/b". A slash at index 0 means the parent is the root, which needs no creating.
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        std::string parent = folder.substr(0, slash);
        while (parent.size() > 1 && parent.back() == '/')
            parent.pop_back();
        if (!CheckCreateDir(parent.c_str(), 1))
            return false;
    }
    if (mkdir(folder.c_str(), 0777) == 0)
        return true;
    // Another creator may have been quicker.
    return errno == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// CXReader

bool CXReader::ReadString(char (*out)[256])
{
    ZV_SAFE_ASSERT_RETURN(out != nullptr, false);
    (*out)[0] = 0;
    unsigned char n;
    if (!Read(&n, 1))
        return false;
    // A length of 10 with 4 bytes left in the region fails here, with only the length byte
    // consumed.
    if (n > Remaining() || !Read(*out, n)) {
        (*out)[0] = 0;
        return false;
    }
    (*out)[n] = 0;
    return true;
}

bool CXReader::ReadLittle8(void* v)
{
    return v && Read(v, 1);
}
bool CXReader::Read16(void* v)
{
    return v && Read(v, 2);
}
bool CXReader::Read32(void* v)
{
    return v && Read(v, 4);
}
bool CXReader::Read64(void* v)
{
    return v && Read(v, 8);
}

// CXFileReadBuff

CXFileReadBuff::CXFileReadBuff(CXFile* file, unsigned n)
{
    ZV_SAFE_ASSERT_RETURN(file != nullptr && file->IsOpen(), );
    file->Lock();
    // Set right after locking, since a non-null m_pfile is what makes Clear unlock. The failure
    // returns below therefore keep the lock until Clear or the destructor.
    m_pfile = file;
    if (!file->GetCurrentPos(m_start))
        return;
    // Only a heap block needs the file's length first; a short region into the reader's
    // own buffer simply fails to read.
    unsigned long long size;
    // The start is compared first so that size - m_start cannot wrap. With a size of 5000 and a
    // start of 3000, at most 2000 bytes pass.
    if (n > kInlineSize && (!file->GetFileSize(size) || m_start > size || n > size - m_start))
        return;
    unsigned char* data = n <= kInlineSize ? m_inline : static_cast<unsigned char*>(std::malloc(n));
    if (!data)
        return;
    if (!file->ReadDirect(data, n)) {
        if (data != m_inline)
            std::free(data);
        return;
    }
    // Set only after a complete read, so a non-null m_pdata stands for m_size readable bytes. An
    // empty region is valid too and points at m_inline.
    m_pdata = data;
    m_size = n;
}

CXFileReadBuff::~CXFileReadBuff()
{
    Clear();
}

void CXFileReadBuff::Clear()
{
    if (m_pdata && m_pdata != m_inline)
        std::free(m_pdata);
    m_pdata = nullptr;
    m_size = 0;
    m_cursor = 0;
    if (m_pfile) {
        m_pfile->Unlock();
        m_pfile = nullptr;
    }
}

bool CXFileReadBuff::Read(void* data, unsigned n)
{
    // m_cursor never exceeds m_size, so the difference cannot wrap, whereas m_cursor + n could.
    if (!m_pdata || n > m_size - m_cursor || (!data && n))
        return false;
    if (n)
        std::memcpy(data, m_pdata + m_cursor, n);
    m_cursor += n;
    return true;
}

bool CXFileReadBuff::Skip(unsigned n)
{
    if (!m_pdata || n > m_size - m_cursor)
        return false;
    m_cursor += n;
    return true;
}

bool CXFileReadBuff::GetCurrentPos(unsigned long long& pos)
{
    if (!m_pdata)
        return false;
    pos = m_start + m_cursor;
    return true;
}

unsigned CXFileReadBuff::Remaining()
{
    return m_pdata ? m_size - m_cursor : 0;
}

// CXFileReader

CXFileReader::CXFileReader(CXFile* file, unsigned n)
{
    ZV_SAFE_ASSERT_RETURN(file != nullptr && file->IsOpen(), );
    file->Lock();
    m_pfile = file;
    if (!file->GetCurrentPos(m_posBegin)) {
        Clear();
        return;
    }
    m_size = n;
}

CXFileReader::~CXFileReader()
{
    Clear();
}

void CXFileReader::Clear()
{
    if (m_pfile) {
        m_pfile->Unlock();
        m_pfile = nullptr;
    }
    m_size = 0;
}

long long CXFileReader::Left()
{
    unsigned long long pos;
    // Asks the file each time instead of counting, so moves made directly on the file are seen.
    // With a start of 100 and a size of 40, position 130 leaves 10, 140 leaves 0, and 99 or 141
    // give -1.
    if (!m_pfile || !m_pfile->GetCurrentPos(pos) || pos < m_posBegin || pos - m_posBegin > m_size)
        return -1;
    return static_cast<long long>(m_size - (pos - m_posBegin));
}

bool CXFileReader::Read(void* data, unsigned n)
{
    long long left = Left();
    if (left < 0 || n > left)
        return false;
    // The region only limits what may be asked for; the read still fails when the file ends
    // sooner.
    return m_pfile->ReadDirect(data, n);
}

bool CXFileReader::Skip(unsigned n)
{
    long long left = Left();
    if (left < 0 || n > left)
        return false;
    return m_pfile->Skip(n);
}

bool CXFileReader::GetCurrentPos(unsigned long long& pos)
{
    return m_pfile && m_pfile->GetCurrentPos(pos);
}

unsigned CXFileReader::Remaining()
{
    long long left = Left();
    return left > 0 ? static_cast<unsigned>(left) : 0;
}

} // namespace Zorvanta
