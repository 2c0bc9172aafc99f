#pragma once
// In-memory binary data: a reference-counted StreamBuffer (a block with a size and a
// position that grows through an exchangeable allocator, or wraps caller memory and
// cannot grow) and MemoryStream, the random-access streams over one.
//
// A buffer that cannot grow, cannot get more memory, or is read past its end raises a
// StreamBufferException by value. Growing keeps spare capacity (GetSize is unaffected),
// so building a blob by many small writes costs linear time; bytes added by a seek past
// the end are zero. Readers must still check lengths before acting on them
// (InputStream::CheckLength): a seek past the end of a growable buffer extends it.
//
// The virtual operations below are in a fixed slot order that separately built code
// (the bank storage interfaces) relies on: add new ones only at the end of a class.
//
// Thread roles: reference counts are atomic [any]; every other operation is used by one
// thread at a time [any]. Growing allocates, so writing is not for the audio thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/Coverage.h"
#include "base/Exception.h"
#include "base/Stream.h"

namespace Zorvanta {

// Objects behind this interface are destroyed only through Release.
class IRefCounter {
public:
    // Both return the new count.
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;

protected:
    ~IRefCounter() = default;
};

class Allocator : public IRefCounter {
public:
    virtual void* Alloc(size_t size) = 0;
    // Null when the block cannot be resized; the old block then stays valid.
    virtual void* Realloc(void* block, size_t size) = 0;
    virtual void Free(void* block) = 0;

protected:
    ~Allocator() = default;
};

// malloc, realloc and free; count 1 at construction, deletes itself at 0.
class MemAllocator final : public Allocator {
public:
    MemAllocator() = default;
    MemAllocator(const MemAllocator&) = delete;
    MemAllocator& operator=(const MemAllocator&) = delete;

    int32_t AddRef() override;
    int32_t Release() override;
    void* Alloc(size_t size) override;
    void* Realloc(void* block, size_t size) override;
    void Free(void* block) override;

private:
    ~MemAllocator() = default;
    std::atomic<int32_t> m_refs{1};
};

class IStreamBuffer : public IRefCounter {
public:
    // Raises ReadPastEnd (nothing copied, position kept) when count exceeds what remains.
    virtual size_t Read(void* data, size_t count) = 0;
    // Extends the data when needed; raises NoAllocator or AllocFailed when it cannot.
    virtual size_t Write(const void* data, size_t count) = 0;
    // origin 0: from the start, 1: from the position, 2: from the end; offsets wrap.
    // Beyond the end, a growable buffer grows, any other clamps. Returns the position.
    virtual size_t Seek(size_t offset, int origin) = 0;
    virtual void* GetBuffer() const = 0;
    virtual size_t GetSize() const = 0;
    // Hands the block and its size to the caller and leaves the buffer empty and unable
    // to grow. Returns the allocator that frees the block, with one reference the caller
    // now holds, or null when the memory was never the buffer's.
    virtual Allocator* Detach(void*& data, size_t& size) = 0;
    // Cuts (a growable buffer) at the position; returns the size.
    virtual size_t EndAtPos() = 0;

protected:
    ~IStreamBuffer() = default;
};

class StreamBuffer final : public IStreamBuffer {
public:
    // Empty and growable through its own MemAllocator; count 1.
    StreamBuffer();
    // Over size bytes of caller memory, read or overwritten in place; never grows.
    StreamBuffer(const void* data, size_t size);
    // Empty and growable through allocator, on which it takes one reference.
    explicit StreamBuffer(Allocator& allocator);
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    int32_t AddRef() override;
    // Deletes the buffer at 0.
    int32_t Release() override;
    size_t Read(void* data, size_t count) override;
    size_t Write(const void* data, size_t count) override;
    size_t Seek(size_t offset, int origin) override;
    void* GetBuffer() const override;
    size_t GetSize() const override;
    Allocator* Detach(void*& data, size_t& size) override;
    size_t EndAtPos() override;

    // Frees the block through the allocator, if there is one.
    virtual ~StreamBuffer();
    // Sets the size to newSize; added bytes are zero. Raises NoAllocator or AllocFailed
    // (nothing changed). Returns the block.
    virtual void* Grow(size_t newSize);

    // Bytes the block can hold before it must be reallocated.
    size_t GetCapacity() const { return m_capacity; }

    // Read and Write of one small value (count > 0), inline for the memory streams' typed
    // values: the same bytes and the same errors. True when it moved them.
    bool ReadValue(void* data, size_t count);
    bool WriteValue(const void* data, size_t count);

private:
    void Reserve(size_t needed);

    std::atomic<int32_t> m_refs{1};
    Allocator* m_allocator = nullptr;
    unsigned char* m_block = nullptr;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
    uint64_t m_capacity = 0;
    bool m_ownsMemory = false;
};

class StreamBufferException : public Exception {
public:
    enum ExceptId : int32_t {
        NoAllocator = 0, // the buffer has no allocator and cannot grow
        AllocFailed = 1, // the allocator could not provide the larger block
        ReadPastEnd = 2, // a read asked for more bytes than remain
    };

    StreamBufferException(ExceptId id, StreamBuffer& buffer) : m_buffer(buffer), m_id(id) {}
    StreamBufferException(const StreamBufferException&) = default;
    ~StreamBufferException() override = default;

    // "Zorvanta::StreamBufferException<id>", formed on the first call.
    String GetText() const override;

    ExceptId GetId() const { return m_id; }
    // Valid only while the buffer lives.
    StreamBuffer& GetBuffer() const { return m_buffer; }

private:
    StreamBuffer& m_buffer;
    ExceptId m_id;
    mutable String m_text;
};

ZV_NO_COVERAGE inline bool StreamBuffer::ReadValue(void* data, size_t count)
{
    if (count > m_size - m_pos)
        throw StreamBufferException(StreamBufferException::ReadPastEnd, *this);
    std::memcpy(data, m_block + m_pos, count);
    m_pos += count;
    return true;
}

ZV_NO_COVERAGE inline bool StreamBuffer::WriteValue(const void* data, size_t count)
{
    if (count > m_size - m_pos)
        return Write(data, count) == count; // grows, or raises as Write does
    std::memcpy(m_block + m_pos, data, count);
    m_pos += count;
    return true;
}

// Random-access input and output over a buffer that the caller keeps alive; takes no
// reference on it. Every operation of a memory stream that runs past the end of the data
// (typed reads, strings, arrays, and damaged lengths) raises ReadPastEnd.
class MemoryStream : public InputRandomAccessStream, public OutputRandomAccessStream {
public:
    using InputStream::Read;
    using OutputStream::Write;

    explicit MemoryStream(StreamBuffer& buffer) : m_buffer(&buffer) {}

    bool IsEOF() override;
    size_t Read(void* data, size_t count) override;
    size_t Write(const void* data, size_t count) override;
    size_t Seek(size_t offset, int origin) override;
    size_t EndAtPos() override;
    size_t Remaining() override;
    void RejectLength() override;

    // Typed values go straight to the buffer: the same bytes as the base classes' forms,
    // without their chain of calls (a state holds thousands of small values).
    bool Read(unsigned char& v) override { return Take(v); }
    bool Read(unsigned short& v) override { return Take(v); }
    bool Read(unsigned int& v) override { return Take(v); }
    bool Read(unsigned long long& v) override { return Take(v); }
    bool Read(float& v) override { return Take(v); }
    bool Read(double& v) override { return Take(v); }
    bool Read(signed char& v) override { return Take(v); }
    bool Read(short& v) override { return Take(v); }
    bool Read(int& v) override { return Take(v); }
    bool Read(long long& v) override { return Take(v); }
    bool Write(unsigned char v) override { return Put(v); }
    bool Write(unsigned short v) override { return Put(v); }
    bool Write(unsigned int v) override { return Put(v); }
    bool Write(unsigned long long v) override { return Put(v); }
    bool Write(float v) override { return Put(v); }
    bool Write(double v) override { return Put(v); }
    bool Write(signed char v) override { return Put(v); }
    bool Write(short v) override { return Put(v); }
    bool Write(int v) override { return Put(v); }
    bool Write(long long v) override { return Put(v); }

    StreamBuffer& GetStreamBuffer() const { return *m_buffer; }

private:
    template <typename T>
    ZV_NO_COVERAGE bool Take(T& v)
    {
        return m_buffer->ReadValue(&v, sizeof v);
    }
    template <typename T>
    ZV_NO_COVERAGE bool Put(T v)
    {
        return m_buffer->WriteValue(&v, sizeof v);
    }

    StreamBuffer* m_buffer;
};

} // namespace Zorvanta
