#include "chords/Stringer.h"

#include "base/Stream.h"

namespace {

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

bool AStringer::getNext(Zorvanta::String& line)
{
    if (!m_lineStart || m_lineStart >= m_end)
        return false;
    m_scan = m_lineStart;
    while (m_scan < m_end && !IsLineEnd(*m_scan))
        ++m_scan;
    line = Zorvanta::String(m_lineStart, static_cast<int>(m_scan - m_lineStart));
    const char* next = m_scan;
    if (next < m_end) {
        ++next;
        if (next < m_end && IsLineEnd(*next))
            ++next;
    }
    m_lineStart = next;
    return true;
}

bool AStreamStringer::ReadChar(char& c)
{
    if (m_ended || !m_in)
        return false;
    // Asking first keeps streams that raise on a read past their end quiet.
    if (m_in->IsEOF() || m_in->Read(&c, 1) != 1) {
        m_ended = true;
        return false;
    }
    return true;
}

bool AStreamStringer::getNext(Zorvanta::String& line)
{
    if (!m_hasPending && (m_ended || !m_in || m_in->IsEOF()))
        return false;

    line.Empty();
    bool any = false;
    bool endedLine = false;
    if (m_hasPending) {
        m_hasPending = false;
        any = true;
        line += m_pending; // never a line end: those are consumed where they are read
    }
    char c = 0;
    while (!endedLine && ReadChar(c)) {
        any = true;
        if (IsLineEnd(c))
            endedLine = true;
        else
            line += c;
    }
    if (!any)
        return false; // the data ended exactly at the previous line end

    if (endedLine && ReadChar(c) && !IsLineEnd(c)) {
        m_pending = c;
        m_hasPending = true;
    }
    return true;
}
