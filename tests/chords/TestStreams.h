#pragma once
// Inputs and blob builders for the chord-model reader tests.
#include "base/Stream.h"
#include "base/StreamBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace chordtest {

// A forward-only input that cannot tell where its data ends (IsEOF stays false,
// Remaining is unknown); at the end its reads just come back short, like a pipe.
class PipeInput : public Zorvanta::InputStream {
public:
    using InputStream::Read;
    explicit PipeInput(std::string data)
        : m_data(std::move(data))
    {
    }
    size_t Read(void* data, size_t count) override
    {
        ++reads;
        const size_t n = std::min(count, m_data.size() - m_pos);
        std::memcpy(data, m_data.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    size_t consumed() const { return m_pos; }
    int reads = 0;

private:
    std::string m_data;
    size_t m_pos = 0;
};

// A memory stream over a copy of some bytes; damaged reads raise StreamBufferException.
class MemoryInput {
public:
    explicit MemoryInput(std::string data)
        : m_data(std::move(data))
        , m_buffer(m_data.data(), m_data.size())
        , m_stream(m_buffer)
    {
    }
    Zorvanta::MemoryStream& stream() { return m_stream; }

private:
    std::string m_data;
    Zorvanta::StreamBuffer m_buffer;
    Zorvanta::MemoryStream m_stream;
};

// Builds little-endian blobs by hand, independently of the writers under test.
class Blob {
public:
    Blob& i8(int v)
    {
        bytes += static_cast<char>(v);
        return *this;
    }
    Blob& i32(int64_t v)
    {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((u >> (8 * i)) & 0xFF);
        return *this;
    }
    Blob& text(const std::string& s)
    {
        i32(static_cast<int64_t>(s.size()));
        bytes += s;
        return *this;
    }
    // One map entry: key, then six frets.
    Blob& entry(int root, int type, int bass, int position, std::initializer_list<int> frets)
    {
        i8(root).i8(type).i8(bass).i8(position);
        for (int f : frets)
            i8(f);
        return *this;
    }
    Blob& raw(const std::string& s)
    {
        bytes += s;
        return *this;
    }
    std::string bytes;
};

} // namespace chordtest
