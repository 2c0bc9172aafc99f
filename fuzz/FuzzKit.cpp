#include "FuzzKit.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace kvfuzz {

namespace {

// The folder scratch folders go in: TMPDIR when set, else the memory-backed /dev/shm
// (targets that write and sync a bank per input then never wait for a disk), else /tmp.
std::string ScratchBase()
{
    if (const char* base = std::getenv("TMPDIR"); base && *base)
        return base;
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

struct ScratchFolder {
    ScratchFolder()
    {
        std::string templ = ScratchBase() + "/kavelin-fuzz-XXXXXX";
        if (!mkdtemp(templ.data()))
            throw std::runtime_error("mkdtemp failed for " + templ);
        path = templ;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// Straight to the descriptor: a stream's buffer and locale cost more than the write for
// the small files a target writes per input. Written over the old bytes and cut to size
// afterwards, so that a memory-backed file keeps its pages from one input to the next.
void WriteBytes(const std::string& path, const void* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    const off_t length = static_cast<off_t>(size);
    const char* at = static_cast<const char*>(data);
    while (ok && size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            at += n;
            size -= static_cast<size_t>(n);
        }
    }
    if (ok && ::ftruncate(fd, length) != 0)
        ok = false;
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (!ok)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

const std::string& Scratch()
{
    static ScratchFolder folder;
    return folder.path;
}

std::string WriteScratch(const std::string& name, const void* data, size_t size)
{
    std::string path = Scratch() + "/" + name;
    WriteBytes(path, data, size);
    return path;
}

std::string PreferenceFileOf(const std::string& domain)
{
    const std::string config = Scratch() + "/config";
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    return config + "/" + domain + ".json";
}

void ReplaceFile(const std::string& path, const void* data, size_t size)
{
    const std::string next = WriteScratch("next", data, size);
    std::filesystem::rename(next, path);
}

std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size)
{
    std::vector<std::string> pieces;
    if (size > 0)
        pieces.emplace_back();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    return pieces;
}

uint8_t Reader::Byte()
{
    return m_pos < m_size ? m_data[m_pos++] : 0;
}

uint16_t Reader::U16()
{
    uint16_t lo = Byte();
    return static_cast<uint16_t>(lo | Byte() << 8);
}

uint32_t Reader::U32()
{
    uint32_t lo = U16();
    return lo | static_cast<uint32_t>(U16()) << 16;
}

std::string_view Reader::Take(size_t n)
{
    n = std::min(n, m_size - m_pos);
    std::string_view part(reinterpret_cast<const char*>(m_data) + m_pos, n);
    m_pos += n;
    return part;
}

void Seeds::Add(const std::string& name, std::string_view bytes)
{
    WriteBytes(m_folder + "/" + name, bytes.data(), bytes.size());
    ++m_count;
}

} // namespace kvfuzz
