/*
 * Wraps one C stream that open() sets and close() clears; the other operations test that pointer
 * first, so on a closed file they do nothing and give 0 or false.
 */
#include "base/File.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Zorvanta {

File::File(const char* path, unsigned access, unsigned share)
{
    open(path, access, share);
}

File::~File()
{
    close();
}

bool File::open(const char* path, unsigned access, unsigned)
{
    // The old file goes first, so a failed open leaves the object closed, not on the earlier file.
    close();
    if (!path)
        return false;
    const char* mode = nullptr;
    if (access == kAccessRead)
        mode = "rb";
    else if (access == kAccessWrite)
        mode = "wb";
    else
        return false;
    m_file = std::fopen(path, mode);
    return m_file != nullptr;
}

void File::close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

uint64_t File::length()
{
    if (!m_file)
        return 0;
    // fstat does not see bytes still in the stream's buffer: with 10 unflushed bytes in a new file
    // it would report 0.
    std::fflush(m_file);
    struct stat st;
    if (fstat(fileno(m_file), &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

bool File::seteof()
{
    if (!m_file)
        return false;
    // Flushing first keeps buffered bytes from being written after the cut, which could lengthen
    // the file again.
    if (std::fflush(m_file) != 0)
        return false;
    off_t position = ftello(m_file);
    return position >= 0 && ftruncate(fileno(m_file), position) == 0;
}

int File::seek(int64_t offset, int origin)
{
    if (!m_file)
        return 0;
    return fseeko(m_file, static_cast<off_t>(offset), origin);
}

size_t File::read(void* buffer, size_t n)
{
    if (!m_file || !buffer)
        return 0;
    return std::fread(buffer, 1, n, m_file);
}

size_t File::write(const void* buffer, size_t n)
{
    if (!m_file || !buffer)
        return 0;
    return std::fwrite(buffer, 1, n, m_file);
}

} // namespace Zorvanta
