#pragma once
// File helpers shared by the chord-map readers and writers: whole-file reads with a size
// cap (so every length inside can be checked against the bytes really there), atomic
// replacement, and names taken from paths.
//
// Thread roles: [control].

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/String.h"

namespace Zorvanta {
class InputStream;
class OutputStream;
} // namespace Zorvanta

namespace chordfiles {

// Largest chord-map or library file we read; far above any real one.
inline constexpr size_t kMaxFileSize = 64u << 20;

enum class ReadResult {
    Ok,
    NotOpened, // missing or unreadable
    TooLarge, // above the cap, or the read failed part way
};

ReadResult ReadWholeFile(const char* path, std::string& bytes, size_t maxSize = kMaxFileSize);

// Writes the bytes to a new file beside path and renames it over path, so readers see
// either the old file or the whole new one, never a part. The folder must exist. On
// failure whatever was at path stays (a file that did not exist is not left behind).
bool WriteFileAtomically(const char* path, const std::string& bytes);

// Longest map or default name the files carry; longer ones are cut on writing and taken
// as damage on reading.
inline constexpr int32_t kMaxNameLength = 64 << 10;

// The string form (int32 length, then the bytes) with every part checked: false when the
// length is missing, negative, above kMaxNameLength or beyond the data, or the bytes run
// out. The text is cut at its first NUL, as the base library's reader does.
bool ReadName(Zorvanta::InputStream& in, Zorvanta::String& name);
bool WriteName(Zorvanta::OutputStream& out, const Zorvanta::String& name);

// The name part of a path (after its last '/' or '\'), up to the last '.' in it.
Zorvanta::String NameFromPath(const char* path);

// Runs write against a memory stream and gives back what it wrote.
template<class F> std::string Serialize(F&& write);

// Runs read against a memory stream over bytes. False when read returned false or the
// data ran out (the memory stream raised).
template<class F> bool Parse(const std::string& bytes, F&& read);

} // namespace chordfiles

#include "base/StreamBuffer.h"

template<class F> std::string chordfiles::Serialize(F&& write)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream stream(buffer);
    write(static_cast<Zorvanta::OutputStream&>(stream));
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

template<class F> bool chordfiles::Parse(const std::string& bytes, F&& read)
{
    Zorvanta::StreamBuffer buffer(bytes.data(), bytes.size());
    Zorvanta::MemoryStream stream(buffer);
    try {
        return read(static_cast<Zorvanta::InputStream&>(stream));
    } catch (const Zorvanta::StreamBufferException&) {
        return false;
    }
}
