/*
 * Keeps records as raw bytes in one malloc block and moves them with memmove, knowing only their
 * size. OpenGap and CloseGap shift the tail and leave the count, the capacity and the block to
 * Realloc, so a pointer into the block may be stale after a call.
 */
#include "base/StructArray.h"

#include <cstdint>
#include <cstdlib>

namespace Zorvanta {

StructArrayStorage::StructArrayStorage(int elemSize, int step)
    : m_elemSize(elemSize > 0 ? elemSize : 1)
    , m_step(step > 0 ? step : 1)
{
}

StructArrayStorage::~StructArrayStorage()
{
    std::free(m_block);
}

bool StructArrayStorage::Realloc(int n)
{
    if (n < 0)
        return false;
    if (n == 0) {
        std::free(m_block);
        m_block = nullptr;
        m_capacity = 0;
        m_count = 0;
        return true;
    }
    // Rounds up in 64 bits so the sum cannot overflow: with a step of 8, n = 9 gives (9 + 7) / 8 *
    // 8 = 16.
    long long capacity = (static_cast<long long>(n) + m_step - 1) / m_step * m_step;
    if (capacity > INT32_MAX)
        return false;
    if (capacity != m_capacity) {
        void* block = std::realloc(m_block, static_cast<size_t>(capacity) * static_cast<size_t>(m_elemSize));
        if (block) {
            m_block = static_cast<unsigned char*>(block);
            m_capacity = static_cast<int>(capacity);
        } else if (capacity > m_capacity) {
            return false;
        }
        // A block that could not shrink stays as it is, larger than needed.
    }
    m_count = n;
    return true;
}

bool StructArrayStorage::OpenGap(int index, int n)
{
    if (index < 0 || index > m_count || n < 0 || n > INT32_MAX - m_count)
        return false;
    if (n == 0)
        return true;
    int old = m_count;
    if (!Realloc(old + n))
        return false;
    size_t size = static_cast<size_t>(m_elemSize);
    // Runs after Realloc, since the tail needs the new room. The ranges may overlap, which memcpy
    // does not allow.
    std::memmove(m_block + (static_cast<size_t>(index) + n) * size,
        m_block + static_cast<size_t>(index) * size, static_cast<size_t>(old - index) * size);
    return true;
}

void StructArrayStorage::CloseGap(int index, int n)
{
    if (index < 0 || n <= 0 || n > m_count - index)
        return;
    size_t size = static_cast<size_t>(m_elemSize);
    std::memmove(m_block + static_cast<size_t>(index) * size,
        m_block + (static_cast<size_t>(index) + n) * size, static_cast<size_t>(m_count - index - n) * size);
    // Shrinks only after the tail has moved down, or its last records could be cut off.
    Realloc(m_count - n);
}

} // namespace Zorvanta
