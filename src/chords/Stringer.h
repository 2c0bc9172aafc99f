#pragma once
// Line readers for the text files of chord sheets and the Joystick mode: AStringer over a
// text buffer, AStreamStringer over a byte stream. A line ends at CR or LF; a pair of
// line-end characters (CR LF, LF CR, CR CR, LF LF) ends one line, so an empty line directly
// after a line end is not reported.
//
// Thread roles: a reader belongs to the thread that uses it [control].

#include <cstddef>

#include "base/String.h"

namespace Zorvanta {
class InputStream;
}

class AStringer {
public:
    AStringer() = default;
    // Over the bytes from begin up to (not including) end; nothing is copied.
    AStringer(const char* begin, const char* end) { Reset(begin, end); }
    AStringer(const char* text, size_t length)
        : AStringer(text, text + length)
    {
    }

    void Reset(const char* begin, const char* end)
    {
        m_begin = m_lineStart = m_scan = begin;
        m_end = end;
    }

    // The next line into line; false when the buffer is used up.
    bool getNext(Zorvanta::String& line);

private:
    const char* m_begin = nullptr;
    const char* m_lineStart = nullptr;
    const char* m_scan = nullptr;
    const char* m_end = nullptr;
};

class AStreamStringer {
public:
    // The stream is not owned and must outlive the reader.
    explicit AStreamStringer(Zorvanta::InputStream* in)
        : m_in(in)
    {
    }

    // The next line into line; false at the end of the stream. The end is where the
    // stream says so or where a read delivers no byte, whichever comes first, so a stream
    // that cannot report its end still finishes.
    bool getNext(Zorvanta::String& line);

private:
    bool ReadChar(char& c);

    Zorvanta::InputStream* m_in;
    char m_pending = 0;
    bool m_hasPending = false;
    bool m_ended = false;
};
