/*
 * Passes notices between threads through a fixed ring of cells, without locks, and signals a
 * reader through an eventfd. Post claims a position, fills its cell, publishes it by advancing the
 * cell's sequence and then signals. Pop claims the next position, copies the notice out and hands
 * the cell to the following lap.
 */
#include "devices/DeviceNotices.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>

namespace Zorvanta::platform {

// A bounded queue after D. Vyukov's: each cell's sequence says whether it is free for the
// poster of that position or full for the reader of it.
NoticeQueue::NoticeQueue()
{
    for (size_t i = 0; i < kSize; ++i)
        m_cells[i].sequence.store(i, std::memory_order_relaxed);
    // If this fails the descriptor is negative and signalling is skipped, but notices still queue
    // and can be popped.
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

NoticeQueue::~NoticeQueue()
{
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

bool NoticeQueue::Post(DeviceNotice::Kind kind, int64_t value, const char* text)
{
    size_t position = m_enqueue.load(std::memory_order_relaxed);
    Cell* cell;
    for (;;) {
        cell = &m_cells[position & (kSize - 1)];
        const size_t sequence = cell->sequence.load(std::memory_order_acquire);
        // Zero means the cell is free for this position, negative that it still holds last lap's
        // notice, so the ring is full, and positive that another poster took the position. The
        // mask above needs kSize to be a power of two.
        const auto diff = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position);
        if (diff == 0) {
            if (m_enqueue.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (diff < 0) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        } else {
            position = m_enqueue.load(std::memory_order_relaxed);
        }
    }
    cell->notice.kind = kind;
    cell->notice.value = value;
    cell->notice.text[0] = 0;
    if (text) {
        std::strncpy(cell->notice.text, text, sizeof cell->notice.text - 1);
        cell->notice.text[sizeof cell->notice.text - 1] = 0;
    }
    // The release store publishes the fields written above to the acquire load in Pop. Signalling
    // comes after it, so a woken reader can find the notice.
    cell->sequence.store(position + 1, std::memory_order_release);
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        // Non-blocking: a counter already at its maximum still polls readable.
        [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
    }
    return true;
}

bool NoticeQueue::Pop(DeviceNotice& out)
{
    size_t position = m_dequeue.load(std::memory_order_relaxed);
    Cell* cell;
    for (;;) {
        cell = &m_cells[position & (kSize - 1)];
        const size_t sequence = cell->sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position + 1);
        if (diff == 0) {
            if (m_dequeue.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (diff < 0) {
            // Either the queue is empty or a poster has claimed this cell without publishing it
            // yet; that poster's signal is still to come.
            return false;
        } else {
            position = m_dequeue.load(std::memory_order_relaxed);
        }
    }
    out = cell->notice;
    // Done after the copy, as it lets a poster overwrite the cell. With kSize 64, position 0
    // leaves sequence 64, which the poster of position 64 waits for.
    cell->sequence.store(position + kSize, std::memory_order_release);
    return true;
}

void NoticeQueue::Acknowledge()
{
    if (m_wakeFd >= 0) {
        uint64_t count = 0;
        // Reading resets the counter to 0, so one call clears the signals of many posts; with
        // nothing signalled the non-blocking read returns at once.
        [[maybe_unused]] const ssize_t n = read(m_wakeFd, &count, sizeof count);
    }
}

} // namespace Zorvanta::platform
