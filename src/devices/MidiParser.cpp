/*
 * Assembles channel messages one byte at a time, holding the status and the data bytes so far
 * between calls.
 */
#include "devices/MidiParser.h"

namespace Zorvanta::platform {

bool MidiByteParser::Feed(uint8_t byte, MidiMessage& out)
{
    if (byte >= 0xF8)
        return false;
    if (byte >= 0xF0) {
        m_running = 0;
        m_count = 0;
        return false;
    }
    if (byte & 0x80) {
        m_running = byte;
        m_count = 0;
        return false;
    }
    if (!m_running)
        return false;
    m_data[m_count++] = byte;
    const int need = MidiDataBytes(m_running);
    if (m_count < need)
        return false;
    out.status = m_running;
    out.data1 = m_data[0];
    out.data2 = need == 2 ? m_data[1] : 0;
    // The status stays: 90 3C 40 3E 40 gives two note messages.
    m_count = 0;
    return true;
}

} // namespace Zorvanta::platform
