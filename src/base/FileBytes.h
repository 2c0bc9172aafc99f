#pragma once
// Whole-file reads and crash-safe whole-file saves for the small binary files of the
// MIDI-effect framework (knob-value and preset files), and an output stream that collects
// bytes in memory so a file is written in one piece.
//
// Thread roles: [control].

#include "base/Stream.h"

#include <cstddef>
#include <string>

namespace Zorvanta {

// The whole file into bytes; false when it cannot be opened or read, or is longer than
// maxBytes.
bool ReadFileBytes(const char* path, std::string& bytes, size_t maxBytes);

// Writes bytes to a new file beside path and renames it over path, under the file's
// writer lock, so readers see the old or the new file whole and a failed save leaves the
// old one as it was.
bool ReplaceFileBytes(const char* path, const std::string& bytes);

class StringOutputStream : public OutputStream {
public:
    using OutputStream::Write;

    explicit StringOutputStream(std::string& bytes)
        : m_bytes(bytes)
    {
    }
    size_t Write(const void* data, size_t count) override
    {
        m_bytes.append(static_cast<const char*>(data), count);
        return count;
    }

private:
    std::string& m_bytes;
};

} // namespace Zorvanta
