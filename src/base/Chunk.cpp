/*
 * Reads and writes flat chunks on random-access streams. The reader notes where a chunk starts and
 * how long its body is, so CloseChunk can skip it or go back. The writer puts down a placeholder
 * length and replaces it on closing.
 */
#include "base/Chunk.h"

#include "base/Assert.h"

#include <cstdint>
#include <cstring>

namespace Zorvanta {

namespace {

void CopyId(char (&to)[4], const char* id)
{
    if (id != nullptr)
        std::memcpy(to, id, 4);
}

} // namespace

// ---- InputChunk

InputChunk::InputChunk(InputRandomAccessStream& stream, const char* expectedId)
    : m_stream(stream)
{
    CopyId(m_expected, expectedId);
    m_start = m_dataPos = stream.Tell();
}

bool InputChunk::Damaged(size_t& size)
{
    size = 0;
    m_length = 0;
    m_dataPos = m_start;
    m_damaged = true;
    m_stream.Seek(m_start, 0);
    m_stream.RejectLength();
    return false;
}

bool InputChunk::OpenChunk(size_t& size, const char* id)
{
    m_start = m_stream.Tell();
    size_t left = m_stream.Remaining();
    const bool bounded = left != InputStream::kRemainingUnknown;
    if (bounded && left < 8)
        return Damaged(size);

    char read[4];
    int32_t length = 0;
    if (m_stream.Read(read, 4) != 4 || !m_stream.Read(length))
        return Damaged(size);
    // left was measured before the header, so its 8 bytes come off. With 20 bytes left, a length
    // of 12 passes and 13 is damage.
    left = bounded ? left - 8 : left;
    if (length < 0 || (bounded && static_cast<size_t>(length) > left))
        return Damaged(size);

    m_dataPos = m_stream.Tell();
    m_length = static_cast<size_t>(length);
    m_damaged = false;
    size = m_length;
    // A different identifier also gives false, but the chunk is not marked damaged, and CloseChunk
    // can still skip it by its length.
    return std::memcmp(read, id != nullptr ? id : m_expected, 4) == 0;
}

size_t InputChunk::CloseChunk(bool skip)
{
    size_t pos;
    if (!skip)
        pos = m_stream.Seek(m_start, 0);
    else if (m_damaged)
        pos = m_stream.Seek(0, 2);
    else
        pos = m_stream.Seek(m_dataPos + m_length, 0);
    m_length = 0;
    return pos;
}

// ---- OutputChunk

OutputChunk::OutputChunk(OutputRandomAccessStream& stream, const char* defaultId)
    : m_stream(stream)
{
    CopyId(m_default, defaultId);
}

bool OutputChunk::OpenChunk(const char* id)
{
    const bool idWritten = m_stream.Write(id != nullptr ? id : m_default, 4) == 4;
    m_lengthPos = m_stream.Tell();
    m_open = idWritten && m_stream.WriteInt32(-1);
    return m_open;
}

size_t OutputChunk::CloseChunk()
{
    ZV_SAFE_ASSERT_RETURN(m_open, 0);
    const size_t end = m_stream.Tell();
    // The body begins after the 4-byte length field: with the field at 4 and the end at 20, the
    // length is 12.
    const size_t length = end - (m_lengthPos + 4);
    m_open = false;
    ZV_SAFE_ASSERT_RETURN(length <= static_cast<size_t>(INT32_MAX), 0);
    m_stream.Seek(m_lengthPos, 0);
    m_stream.WriteInt32(static_cast<int32_t>(length));
    m_stream.Seek(end, 0);
    return length;
}

} // namespace Zorvanta
