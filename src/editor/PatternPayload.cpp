/*
 * Flattens a style, a pattern and a tempo type into one byte string and parses it back. The writer
 * appends fields in a fixed order; the reader passes one cursor through the helpers in that same
 * order, so a change to either side needs its twin.
 */
#include "editor/PatternPayload.h"

#include <cstdint>
#include <utility>

namespace Zorvanta {

namespace {

void PutInt32(std::string& out, int32_t v)
{
    // Shifting the unsigned copy makes the byte order independent of the host: 258 becomes 02 01
    // 00 00.
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

bool GetInt32(const unsigned char*& p, const unsigned char* end, int32_t& v)
{
    if (end - p < 4)
        return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= uint32_t(p[i]) << (8 * i);
    p += 4;
    v = static_cast<int32_t>(u);
    return true;
}

bool GetString(const unsigned char*& p, const unsigned char* end, std::string& s)
{
    int32_t length = 0;
    // The length is checked against what remains after its own four bytes: with 10 bytes left at
    // entry, 6 passes and 7 fails. On failure the cursor may already have moved, so the caller
    // must stop.
    if (!GetInt32(p, end, length) || length < 0 || length > end - p)
        return false;
    s.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
    p += length;
    return true;
}

} // namespace

std::string WritePatternPayload(const std::string& style, const std::string& pattern, int tempoType)
{
    std::string out;
    PutInt32(out, static_cast<int32_t>(style.size()));
    out += style;
    PutInt32(out, static_cast<int32_t>(pattern.size()));
    out += pattern;
    out.push_back(static_cast<char>(tempoType));
    return out;
}

bool ReadPatternPayload(const void* data, size_t size, PatternDragPayload& out)
{
    if (!data)
        return false;
    const auto* p = static_cast<const unsigned char*>(data);
    const unsigned char* end = p + size;
    // Parsing into a local leaves out untouched on failure.
    PatternDragPayload read;
    if (!GetString(p, end, read.style) || !GetString(p, end, read.pattern))
        return false;
    // Bytes after this one are ignored.
    const int tempo = p < end ? *p : 0;
    read.tempoType = tempo >= 0 && tempo <= 2 ? tempo : 1;
    out = std::move(read);
    return true;
}

} // namespace Zorvanta
