/*
 * Passes MIDI events from one thread to another through two running counts that are masked only
 * when an entry is addressed. A clear is left as a mark for the reader, so that only the reader
 * moves its own count.
 */
#include "devices/MidiEventRing.h"

namespace Zorvanta::platform {

bool MidiEventRing::Push(const MidiEvent& event)
{
    const uint32_t written = m_written.load(std::memory_order_relaxed);
    // The unsigned difference stays right when the counts wrap: written 2 less read 4294967294 is
    // 4.
    if (written - m_read.load(std::memory_order_acquire) >= kSize) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    m_entries[written & (kSize - 1)] = event;
    m_written.store(written + 1, std::memory_order_release);
    return true;
}

const MidiEvent* MidiEventRing::Front()
{
    uint32_t read = m_read.load(std::memory_order_relaxed);
    if (m_clearRequested.load(std::memory_order_acquire)
        && m_clearRequested.exchange(false, std::memory_order_acq_rel)) {
        const uint32_t to = m_clearTo.load(std::memory_order_acquire);
        // The counts wrap; only a mark ahead of the reader moves it.
        if (static_cast<int32_t>(to - read) > 0) {
            read = to;
            m_read.store(read, std::memory_order_release);
        }
    }
    if (read == m_written.load(std::memory_order_acquire))
        return nullptr;
    return &m_entries[read & (kSize - 1)];
}

void MidiEventRing::Pop() { m_read.store(m_read.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

void MidiEventRing::RequestClear()
{
    // The mark is stored before the flag, so a reader that sees the flag also finds the mark.
    m_clearTo.store(m_written.load(std::memory_order_acquire), std::memory_order_release);
    m_clearRequested.store(true, std::memory_order_release);
}

void MidiEventRing::Clear()
{
    m_clearRequested.store(false, std::memory_order_relaxed);
    m_read.store(m_written.load(std::memory_order_acquire), std::memory_order_release);
}

} // namespace Zorvanta::platform
