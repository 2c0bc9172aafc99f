#pragma once
// Shared by the fuzz targets and their seed writers (see README).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvfuzz {

// A folder of this process for the files a target needs (an input saved as a bank file, a
// preference folder); made on first use, removed with its contents at exit.
const std::string& Scratch();
// Writes the bytes to Scratch()/name, replacing what was there; returns the path.
std::string WriteScratch(const std::string& name, const void* data, size_t size);

// Points XDG_CONFIG_HOME at a folder of Scratch() (call it from LLVMFuzzerInitialize) and
// gives the path of the domain's preference file there.
std::string PreferenceFileOf(const std::string& domain);
// Puts the bytes in place of the file at path as a writer's rename leaves it: a new file
// each time, so a parse cache keyed on the file sees it.
void ReplaceFile(const std::string& path, const void* data, size_t size);
// The input as a command line: its pieces between NUL bytes; none for no bytes.
std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size);

// Takes an input apart from the front: leading bytes steer the target (which entry point,
// how many notes), the rest is the payload. Past the end every read gives zeros.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte();
    uint16_t U16(); // little-endian
    uint32_t U32(); // little-endian
    // Up to n bytes.
    std::string_view Take(size_t n);
    // A length byte, then up to that many bytes.
    std::string_view Short() { return Take(Byte()); }
    std::string_view Rest() { return Take(m_size - m_pos); }
    size_t Left() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The folder a seed writer fills: one file per seed.
class Seeds {
public:
    explicit Seeds(std::string folder) : m_folder(std::move(folder)) {}
    // Writes the seed; a second seed of the same name replaces the first.
    void Add(const std::string& name, std::string_view bytes);
    int Count() const { return m_count; }

private:
    std::string m_folder;
    int m_count = 0;
};

// The bytes of a stream buffer (anything with GetBuffer and GetSize).
template<typename Buffer> std::string BytesOf(const Buffer& buffer)
{
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

// Every seed writer defines this: it adds its inputs, made with the project's own writers.
void WriteSeeds(Seeds& seeds);

} // namespace kvfuzz
