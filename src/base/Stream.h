#pragma once
// Byte streams: every binary format of the system is read and written through these.
//
// Typed values travel in the machine's own byte order (little-endian here). Pass-through
// wrappers keep that order; SwapByteOrderInputRandomAccessStream reverses every
// multi-byte value, for data written on a machine of the other order. A string is stored
// as a signed 32-bit length followed by that many characters, no terminator.
//
// The virtual operations below are in a fixed slot order that code built separately
// relies on: add new ones only at the end of a class.
//
// Thread roles: streams hold no locks; one stream is used by one thread at a time [any].
// Reading strings allocates, so streams are not for the audio thread.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/String.h"

namespace Zorvanta {

class InputStream {
public:
    // Returned by Remaining() when the stream cannot tell where its data ends.
    static constexpr size_t kRemainingUnknown = SIZE_MAX;
    // Longest string Read(String&) accepts; longer length prefixes are taken as damage.
    static constexpr int32_t kMaxStringLength = 64 << 20;

    virtual ~InputStream() = default;

    virtual bool IsEOF();
    virtual size_t Read(void* data, size_t count) = 0;
    // Reads count elements of size bytes; returns the number of bytes read.
    virtual size_t ReadArray(void* data, size_t count, size_t size);

    virtual bool Read(unsigned char& v);
    virtual bool Read(unsigned short& v);
    virtual bool Read(unsigned int& v);
    virtual bool Read(unsigned long long& v);
    virtual bool Read(float& v);
    virtual bool Read(double& v);

    virtual bool Read(signed char& v);
    virtual bool Read(short& v);
    virtual bool Read(int& v);
    virtual bool Read(long long& v);

    // The value, or 0 when the read failed.
    virtual int8_t ReadInt8();
    virtual int16_t ReadInt16();
    virtual int32_t ReadInt32();
    virtual int64_t ReadInt64();
    virtual uint8_t ReadUInt8();
    virtual uint16_t ReadUInt16();
    virtual uint32_t ReadUInt32();
    virtual uint64_t ReadUInt64();
    virtual float ReadFloat32();
    virtual double ReadFloat64();

    // Empty when Read(String&) failed.
    virtual String ReadString();
    // False (target unchanged) when the data ends early or its length prefix is damaged:
    // negative, above kMaxStringLength, or beyond Remaining(). The text is cut at its
    // first NUL.
    virtual bool Read(String& s);

    // Bytes left before the end of the data, or kRemainingUnknown. Random-access streams
    // answer through Seek; wrappers ask the stream they wrap.
    virtual size_t Remaining();
    // Called when a length read from the data cannot be right. The base returns and the
    // reader reports false; a memory stream raises the same error as a read past its end.
    virtual void RejectLength();

    // Checks a length read from the data before anything is allocated or skipped for it:
    // true when count bytes may follow; otherwise RejectLength() and false. Every reader
    // of a length-prefixed format should pass its lengths through this.
    bool CheckLength(size_t count);

    // int64_t and uint64_t are long on this platform.
    bool Read(long& v)
    {
        long long t = v;
        bool ok = Read(t);
        v = static_cast<long>(t);
        return ok;
    }
    bool Read(unsigned long& v)
    {
        unsigned long long t = v;
        bool ok = Read(t);
        v = static_cast<unsigned long>(t);
        return ok;
    }
};

class OutputStream {
public:
    virtual ~OutputStream() = default;

    virtual size_t Write(const void* data, size_t count) = 0;
    // Writes count elements of size bytes; returns the number of bytes written.
    virtual size_t WriteArray(const void* data, size_t count, size_t size);

    virtual bool Write(unsigned char v);
    virtual bool Write(unsigned short v);
    virtual bool Write(unsigned int v);
    virtual bool Write(unsigned long long v);
    virtual bool Write(float v);
    virtual bool Write(double v);

    virtual bool Write(signed char v);
    virtual bool Write(short v);
    virtual bool Write(int v);
    virtual bool Write(long long v);

    virtual bool WriteInt8(int8_t v);
    virtual bool WriteInt16(int16_t v);
    virtual bool WriteInt32(int32_t v);
    virtual bool WriteInt64(int64_t v);
    virtual bool WriteUInt8(uint8_t v);
    virtual bool WriteUInt16(uint16_t v);
    virtual bool WriteUInt32(uint32_t v);
    virtual bool WriteUInt64(uint64_t v);
    virtual bool WriteFloat32(float v);
    virtual bool WriteFloat64(double v);

    virtual bool WriteString(String s);
    // Length, then every character (NULs included); true only when all were written.
    // Texts longer than InputStream::kMaxStringLength are written but refused on reading.
    virtual bool Write(const String& s);

    bool Write(long v) { return Write(static_cast<long long>(v)); }
    bool Write(unsigned long v) { return Write(static_cast<unsigned long long>(v)); }
};

// Offsets are unsigned: a backward move is passed as its two's complement.
class RandomAccess {
public:
    // origin 0: from the start, 1: from the position, 2: from the end. Returns the new
    // position.
    virtual size_t Seek(size_t offset, int origin) = 0;
    virtual size_t Tell();
    // True when the position moved by exactly count.
    virtual bool Skip(size_t count);
    // Cuts the data at the position; returns the resulting size.
    virtual size_t EndAtPos() = 0;

protected:
    ~RandomAccess() = default;
};

class InputRandomAccessStream : public InputStream, public virtual RandomAccess {
public:
    using InputStream::Read;
    // End found with Seek(0, 2), then the position restored.
    size_t Remaining() override;
};

class OutputRandomAccessStream : public OutputStream, public virtual RandomAccess {
public:
    using OutputStream::Write;
};

class Stream : public InputStream, public OutputStream {
public:
    using InputStream::Read;
    using OutputStream::Write;
};

// A stream over a file object that it does not own; T provides read(data, n) and
// write(data, n) returning the number of bytes moved (Zorvanta::File does). The end of
// the data shows as a short read; IsEOF stays false.
template <typename T>
class SimpleStream : public Stream {
public:
    using Stream::Read;
    using Stream::Write;

    explicit SimpleStream(T& file) : m_file(file) {}

    size_t Read(void* data, size_t count) override
    {
        auto n = m_file.read(data, count);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    size_t Write(const void* data, size_t count) override
    {
        auto n = m_file.write(data, count);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }

private:
    T& m_file;
};

// A stream over the standard I/O handle that the referenced variable holds at the time
// of each call.
template <>
class SimpleStream<FILE*> : public Stream {
public:
    using Stream::Read;
    using Stream::Write;

    explicit SimpleStream(FILE*& handle) : m_handle(handle) {}

    size_t Read(void* data, size_t count) override;
    size_t Write(const void* data, size_t count) override;

private:
    FILE*& m_handle;
};

// Measures what writing a structure would produce; stores nothing.
class CountingStream : public OutputStream {
public:
    using OutputStream::Write;

    size_t Write(const void* data, size_t count) override;
    uint64_t GetCount() const { return m_count; }

private:
    uint64_t m_count = 0;
};

// Pass-through wrappers: typed values are built from raw reads and writes of the wrapped
// stream in the machine's order, whatever the wrapped stream's own typed operations do.
class NoSwapByteOrderInputStream : public InputStream {
public:
    using InputStream::Read;

    explicit NoSwapByteOrderInputStream(InputStream& in) : m_in(in) {}

    bool IsEOF() override;
    size_t Read(void* data, size_t count) override;
    size_t Remaining() override;
    void RejectLength() override;

private:
    InputStream& m_in;
};

class NoSwapByteOrderOutputStream : public OutputStream {
public:
    using OutputStream::Write;

    explicit NoSwapByteOrderOutputStream(OutputStream& out) : m_out(out) {}

    size_t Write(const void* data, size_t count) override;

private:
    OutputStream& m_out;
};

class NoSwapByteOrderInputRandomAccessStream : public InputRandomAccessStream {
public:
    using InputStream::Read;

    explicit NoSwapByteOrderInputRandomAccessStream(InputRandomAccessStream& in) : m_in(in) {}

    bool IsEOF() override;
    size_t Read(void* data, size_t count) override;
    size_t Remaining() override;
    void RejectLength() override;
    size_t Seek(size_t offset, int origin) override;
    bool Skip(size_t count) override;
    size_t EndAtPos() override;

private:
    InputRandomAccessStream& m_in;
};

class NoSwapByteOrderOutputRandomAccessStream : public OutputRandomAccessStream {
public:
    using OutputStream::Write;

    explicit NoSwapByteOrderOutputRandomAccessStream(OutputRandomAccessStream& out) : m_out(out) {}

    size_t Write(const void* data, size_t count) override;
    size_t Seek(size_t offset, int origin) override;
    bool Skip(size_t count) override;
    size_t EndAtPos() override;

private:
    OutputRandomAccessStream& m_out;
};

// Reads data of the other byte order: the 16-, 32- and 64-bit, float and double reads
// of the wrapped stream are reversed; 8-bit values and string characters are not.
// Unlike every other stream, ReadArray returns whole elements, not bytes.
class SwapByteOrderInputRandomAccessStream : public InputRandomAccessStream {
public:
    using InputStream::Read;

    explicit SwapByteOrderInputRandomAccessStream(InputRandomAccessStream& in) : m_in(in) {}

    bool IsEOF() override;
    size_t Read(void* data, size_t count) override;
    size_t ReadArray(void* data, size_t count, size_t size) override;
    bool Read(unsigned short& v) override;
    bool Read(unsigned int& v) override;
    bool Read(unsigned long long& v) override;
    bool Read(float& v) override;
    bool Read(double& v) override;
    size_t Remaining() override;
    void RejectLength() override;
    size_t Seek(size_t offset, int origin) override;
    bool Skip(size_t count) override;
    size_t EndAtPos() override;

private:
    InputRandomAccessStream& m_in;
};

// Reads count elements of size bytes and reverses the bytes of each, through a 1024-byte
// scratch area (no heap). Returns the number of whole elements delivered; stops at the
// first short read. An element larger than 1024 bytes reads nothing.
size_t readArray(InputStream& in, void* data, size_t count, size_t size);
// The other way: count elements of size bytes, each chunk of at most 1024 bytes
// byte-swapped per element in a scratch area before it is written (data is not changed).
// Answers the elements written, stopping at the first short write; nothing is written when
// count, data or size is zero or an element is larger than 1024 bytes.
size_t writeArray(OutputStream& out, const void* data, size_t count, size_t size);

} // namespace Zorvanta

// Reverses, in place, the bytes of each of count consecutive elements of size bytes.
void OSSwapArray(void* data, size_t count, size_t size);
// The same for elements of 2, 3, 4 and 8 bytes.
void OSSwapArrayInt16(void* data, size_t count);
void OSSwapArrayInt24(void* data, size_t count);
void OSSwapArrayInt32(void* data, size_t count);
void OSSwapArrayInt64(void* data, size_t count);
