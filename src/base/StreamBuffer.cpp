/*
 * Moves bytes in and out of one memory block at a shared position. Write, Seek past the end and
 * EndAtPos change the size through Grow, which asks Reserve for room, so zero filling and the
 * growth policy each sit in one place. A null m_allocator marks wrapped caller memory: Grow throws
 * there, while Seek clamps. MemoryStream holds no position of its own, so streams over the same
 * buffer move each other's position.
 */
#include "base/StreamBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Zorvanta {

String Exception::GetText() const
{
    return String("Zorvanta::Exception");
}

String StreamBufferException::GetText() const
{
    if (m_text.IsEmpty())
        m_text.Format("Zorvanta::StreamBufferException<%d>", static_cast<int>(m_id));
    return m_text;
}

// ---- MemAllocator

int32_t MemAllocator::AddRef()
{
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t MemAllocator::Release()
{
    // Acquire-release order lets the thread that drops the last reference see the other holders'
    // writes before it deletes the object.
    const int32_t n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

void* MemAllocator::Alloc(size_t size) { return std::malloc(size); }
void* MemAllocator::Realloc(void* block, size_t size) { return std::realloc(block, size); }
void MemAllocator::Free(void* block) { std::free(block); }

// ---- StreamBuffer

StreamBuffer::StreamBuffer() : m_allocator(new MemAllocator), m_ownsMemory(true) {}

// Leaves m_allocator null, so the destructor does not free this memory. Null data forces the size
// to 0, and m_capacity can copy m_size because m_size is declared first.
StreamBuffer::StreamBuffer(const void* data, size_t size)
    : m_block(static_cast<unsigned char*>(const_cast<void*>(data)))
    , m_size(data != nullptr ? size : 0)
    , m_capacity(m_size)
{
}

StreamBuffer::StreamBuffer(Allocator& allocator) : m_allocator(&allocator), m_ownsMemory(true)
{
    // The caller keeps its own reference; this one is given back by the destructor or by Detach.
    allocator.AddRef();
}

StreamBuffer::~StreamBuffer()
{
    if (m_allocator != nullptr) {
        // The block goes back first, since the Release that follows may destroy the allocator.
        if (m_block != nullptr)
            m_allocator->Free(m_block);
        m_allocator->Release();
    }
}

int32_t StreamBuffer::AddRef()
{
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t StreamBuffer::Release()
{
    const int32_t n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

ZV_NO_COVERAGE size_t StreamBuffer::Read(void* data, size_t count)
{
    if (count == 0 || data == nullptr)
        return 0;
    // Comparing with what remains avoids the sum m_pos + count, which could wrap for a huge count.
    if (count > m_size - m_pos)
        throw StreamBufferException(StreamBufferException::ReadPastEnd, *this);
    std::memcpy(data, m_block + m_pos, count);
    m_pos += count;
    return count;
}

ZV_NO_COVERAGE size_t StreamBuffer::Write(const void* data, size_t count)
{
    if (count == 0 || data == nullptr)
        return 0;
    if (count > m_size - m_pos) {
        // A wrapped sum would reach Grow as a small size and cut the data, so it is refused here
        // with the error the buffer would give anyway.
        if (count > SIZE_MAX - m_pos)
            throw StreamBufferException(
                m_allocator != nullptr ? StreamBufferException::AllocFailed : StreamBufferException::NoAllocator,
                *this);
        Grow(m_pos + count);
    }
    std::memcpy(m_block + m_pos, data, count);
    m_pos += count;
    return count;
}

size_t StreamBuffer::Seek(size_t offset, int origin)
{
    // Backward moves rely on unsigned wrapping: at position 10, origin 1 with offset size_t(-4)
    // gives 6. An origin other than 1 or 2 counts from the start.
    size_t target = offset;
    if (origin == 1)
        target = m_pos + offset;
    else if (origin == 2)
        target = m_size + offset;
    if (target > m_size) {
        if (m_allocator != nullptr)
            Grow(target);
        else
            target = m_size;
    }
    m_pos = target;
    return target;
}

void* StreamBuffer::GetBuffer() const
{
    return m_block;
}

size_t StreamBuffer::GetSize() const
{
    return m_size;
}

Allocator* StreamBuffer::Detach(void*& data, size_t& size)
{
    data = m_block;
    size = m_size;
    Allocator* handed = nullptr;
    if (m_allocator != nullptr) {
        if (m_ownsMemory) {
            // The caller's reference is taken before the buffer's own is dropped; in the other
            // order the count could reach 0 and destroy the allocator being handed over.
            m_allocator->AddRef();
            m_ownsMemory = false;
            handed = m_allocator;
        }
        m_allocator->Release();
    }
    m_allocator = nullptr;
    m_block = nullptr;
    m_size = 0;
    m_pos = 0;
    m_capacity = 0;
    return handed;
}

size_t StreamBuffer::EndAtPos()
{
    // At position 0 this frees the block as well, because Grow(0) keeps none.
    if (m_allocator != nullptr && m_pos != m_size)
        Grow(m_pos);
    return m_size;
}

void* StreamBuffer::Grow(size_t newSize)
{
    if (m_allocator == nullptr)
        throw StreamBufferException(StreamBufferException::NoAllocator, *this);
    if (newSize > m_size) {
        // Reserve throws before m_size changes, so a failed growth leaves the contents and size as
        // they were.
        Reserve(newSize);
        std::memset(m_block + m_size, 0, newSize - m_size);
    } else if (newSize == 0 && m_block != nullptr) {
        // An empty buffer holds no block.
        m_allocator->Free(m_block);
        m_block = nullptr;
        m_capacity = 0;
    }
    // A shrunk buffer keeps its capacity for the writes that usually follow.
    m_size = newSize;
    return m_block;
}

void StreamBuffer::Reserve(size_t needed)
{
    // Starting empty, needing 10 bytes reserves 64, needing 65 then reserves 96, and needing 200
    // reserves exactly 200, as half as much again would be just 144. Above two thirds of SIZE_MAX
    // the sum would overflow, so the exact need is used.
    if (needed <= m_capacity)
        return;
    // Half as much again each time: appends cost amortised linear time.
    size_t capacity = m_capacity > SIZE_MAX / 3 * 2 ? needed : std::max<size_t>(m_capacity + m_capacity / 2, 64);
    capacity = std::max(capacity, needed);
    void* block = m_allocator->Realloc(m_block, capacity);
    if (block == nullptr && capacity != needed) {
        // Spare room is a luxury; try for exactly what is needed.
        capacity = needed;
        block = m_allocator->Realloc(m_block, capacity);
    }
    if (block == nullptr)
        throw StreamBufferException(StreamBufferException::AllocFailed, *this);
    // Stored only after success: a failed Realloc leaves the old block valid and still owned
    // through m_block.
    m_block = static_cast<unsigned char*>(block);
    m_capacity = capacity;
}

// ---- MemoryStream

bool MemoryStream::IsEOF()
{
    // Seek(0, 1) moves nothing and so serves to ask for the position.
    return m_buffer->Seek(0, 1) == m_buffer->GetSize();
}

size_t MemoryStream::Read(void* data, size_t count) { return m_buffer->Read(data, count); }
size_t MemoryStream::Write(const void* data, size_t count) { return m_buffer->Write(data, count); }
size_t MemoryStream::Seek(size_t offset, int origin) { return m_buffer->Seek(offset, origin); }
size_t MemoryStream::EndAtPos() { return m_buffer->EndAtPos(); }

size_t MemoryStream::Remaining()
{
    return m_buffer->GetSize() - m_buffer->Seek(0, 1);
}

void MemoryStream::RejectLength()
{
    throw StreamBufferException(StreamBufferException::ReadPastEnd, *m_buffer);
}

} // namespace Zorvanta
