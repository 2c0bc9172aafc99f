/*
 * Turns typed values, strings and arrays into raw byte transfers and back. The base classes build
 * typed operations on the raw Read and Write, the signed ones by way of the unsigned overload of
 * the same width, so one virtual override serves both. Strings use the integer overloads for their
 * length and the raw call for their characters. Wrappers forward to a stream they refer to but do
 * not own. Failure shows as a short count or false, and a partial transfer is not rolled back.
 */
#include "base/Stream.h"

#include "base/Assert.h"

#include <algorithm>
#include <cstring>

namespace Zorvanta {

namespace {

// First allocation for a string whose stream cannot say how much data follows; each
// further step doubles, so a damaged length costs at most about twice the data present.
constexpr size_t kStringReadStep = 64 * 1024;

// Swaps through an integer of the same width, so a float's bits are reversed as they stand; memcpy
// keeps this within the aliasing rules. For example 0x11223344 becomes 0x44332211.
template <typename T>
T Reversed(T v)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    if constexpr (sizeof(T) == 2) {
        uint16_t b;
        std::memcpy(&b, &v, 2);
        b = __builtin_bswap16(b);
        std::memcpy(&v, &b, 2);
    } else if constexpr (sizeof(T) == 4) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        b = __builtin_bswap32(b);
        std::memcpy(&v, &b, 4);
    } else {
        uint64_t b;
        std::memcpy(&b, &v, 8);
        b = __builtin_bswap64(b);
        std::memcpy(&v, &b, 8);
    }
    return v;
}

// A short read gives false but may already have overwritten some bytes of v, so callers must not
// use v then.
template <typename T>
bool ReadRaw(InputStream& in, T& v)
{
    return in.Read(static_cast<void*>(&v), sizeof v) == sizeof v;
}

template <typename T>
bool WriteRaw(OutputStream& out, T v)
{
    return out.Write(static_cast<const void*>(&v), sizeof v) == sizeof v;
}

} // namespace

// ---- InputStream

bool InputStream::IsEOF()
{
    return false;
}

size_t InputStream::ReadArray(void* data, size_t count, size_t size)
{
    // Dividing avoids a product that wraps: with a 64-bit size_t, 2^61 + 1 elements of 8 bytes
    // would otherwise ask for just 8 bytes and look like a small successful read.
    if (size != 0 && count > SIZE_MAX / size) {
        RejectLength();
        return 0;
    }
    return Read(data, count * size);
}

bool InputStream::Read(unsigned char& v) { return ReadRaw(*this, v); }
bool InputStream::Read(unsigned short& v) { return ReadRaw(*this, v); }
bool InputStream::Read(unsigned int& v) { return ReadRaw(*this, v); }
bool InputStream::Read(unsigned long long& v) { return ReadRaw(*this, v); }
bool InputStream::Read(float& v) { return ReadRaw(*this, v); }
bool InputStream::Read(double& v) { return ReadRaw(*this, v); }

bool InputStream::Read(signed char& v) { return Read(reinterpret_cast<unsigned char&>(v)); }
bool InputStream::Read(short& v) { return Read(reinterpret_cast<unsigned short&>(v)); }
bool InputStream::Read(int& v) { return Read(reinterpret_cast<unsigned int&>(v)); }
bool InputStream::Read(long long& v) { return Read(reinterpret_cast<unsigned long long&>(v)); }

// This and the readers below return 0 both for a stored zero and for a failed read; use Read with
// a reference where the difference matters. Bytes from a partial read are discarded.
int8_t InputStream::ReadInt8()
{
    signed char v = 0;
    return Read(v) ? v : 0;
}

int16_t InputStream::ReadInt16()
{
    short v = 0;
    return Read(v) ? v : 0;
}

int32_t InputStream::ReadInt32()
{
    int v = 0;
    return Read(v) ? v : 0;
}

int64_t InputStream::ReadInt64()
{
    long long v = 0;
    return Read(v) ? v : 0;
}

uint8_t InputStream::ReadUInt8()
{
    unsigned char v = 0;
    return Read(v) ? v : 0;
}

uint16_t InputStream::ReadUInt16()
{
    unsigned short v = 0;
    return Read(v) ? v : 0;
}

uint32_t InputStream::ReadUInt32()
{
    unsigned int v = 0;
    return Read(v) ? v : 0;
}

uint64_t InputStream::ReadUInt64()
{
    unsigned long long v = 0;
    return Read(v) ? v : 0;
}

float InputStream::ReadFloat32()
{
    float v = 0;
    return Read(v) ? v : 0.0f;
}

double InputStream::ReadFloat64()
{
    double v = 0;
    return Read(v) ? v : 0.0;
}

String InputStream::ReadString()
{
    String s;
    Read(s);
    return s;
}

// The text is built in a local string and moved into s only after the last byte has arrived, which
// keeps s unchanged on failure. The stream itself stays where the failure left it.
bool InputStream::Read(String& s)
{
    // A length word cut short is damage, not an empty string.
    int32_t length = 0;
    if (!Read(length))
        return false;
    if (length == 0) {
        s.Empty();
        return true;
    }
    if (length < 0 || length > kMaxStringLength) {
        RejectLength();
        return false;
    }
    const size_t n = static_cast<size_t>(length);
    const size_t left = Remaining();
    // Checked before anything is allocated: a length of 1000000 with 20 bytes left is refused at
    // once. A length equal to left passes.
    if (left != kRemainingUnknown && n > left) {
        RejectLength();
        return false;
    }

    String text;
    size_t have = 0;
    // With a known end the whole text is read in one pass. Otherwise the buffer grows only as data
    // proves to be there: 200 KiB arrive as reads of 64, 128 and 8 KiB.
    size_t step = left == kRemainingUnknown ? kStringReadStep : n;
    while (have < n) {
        const size_t want = std::min(n, have + step);
        // The pointer is fetched again on each pass because growing may move the buffer, and the
        // characters already read must survive that. want is at most kMaxStringLength, so it fits
        // an int.
        char* p = text.GetBufferSetLength(static_cast<int>(want));
        if (Read(p + have, want - have) != want - have)
            return false;
        have = want;
        step *= 2;
    }
    text.ReleaseBuffer(-1); // cut at the first NUL, if any
    s = std::move(text);
    return true;
}

size_t InputStream::Remaining()
{
    return kRemainingUnknown;
}

// Does nothing here, so callers still have to return their own failure afterwards; an override may
// raise an error instead.
void InputStream::RejectLength() {}

bool InputStream::CheckLength(size_t count)
{
    const size_t left = Remaining();
    if (left == kRemainingUnknown || count <= left)
        return true;
    RejectLength();
    return false;
}

// ---- OutputStream

size_t OutputStream::WriteArray(const void* data, size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        return 0;
    return Write(data, count * size);
}

bool OutputStream::Write(unsigned char v) { return WriteRaw(*this, v); }
bool OutputStream::Write(unsigned short v) { return WriteRaw(*this, v); }
bool OutputStream::Write(unsigned int v) { return WriteRaw(*this, v); }
bool OutputStream::Write(unsigned long long v) { return WriteRaw(*this, v); }
bool OutputStream::Write(float v) { return WriteRaw(*this, v); }
bool OutputStream::Write(double v) { return WriteRaw(*this, v); }

bool OutputStream::Write(signed char v) { return Write(static_cast<unsigned char>(v)); }
bool OutputStream::Write(short v) { return Write(static_cast<unsigned short>(v)); }
bool OutputStream::Write(int v) { return Write(static_cast<unsigned int>(v)); }
bool OutputStream::Write(long long v) { return Write(static_cast<unsigned long long>(v)); }

bool OutputStream::WriteInt8(int8_t v) { return Write(static_cast<signed char>(v)); }
bool OutputStream::WriteInt16(int16_t v) { return Write(static_cast<short>(v)); }
bool OutputStream::WriteInt32(int32_t v) { return Write(static_cast<int>(v)); }
bool OutputStream::WriteInt64(int64_t v) { return Write(static_cast<long long>(v)); }
bool OutputStream::WriteUInt8(uint8_t v) { return Write(static_cast<unsigned char>(v)); }
bool OutputStream::WriteUInt16(uint16_t v) { return Write(static_cast<unsigned short>(v)); }
bool OutputStream::WriteUInt32(uint32_t v) { return Write(static_cast<unsigned int>(v)); }
bool OutputStream::WriteUInt64(uint64_t v) { return Write(static_cast<unsigned long long>(v)); }
bool OutputStream::WriteFloat32(float v) { return Write(v); }
bool OutputStream::WriteFloat64(double v) { return Write(v); }

bool OutputStream::WriteString(String s)
{
    return Write(s);
}

bool OutputStream::Write(const String& s)
{
    // The length goes out first, so "ab" takes 4 + 2 = 6 bytes and an empty string just 4. If the
    // characters then fail, the length stays written.
    const int length = s.GetLength();
    if (!WriteInt32(length))
        return false;
    if (length == 0)
        return true;
    return Write(s.c_str(), static_cast<size_t>(length)) == static_cast<size_t>(length);
}

// ---- RandomAccess

size_t RandomAccess::Tell()
{
    return Seek(0, 1);
}

bool RandomAccess::Skip(size_t count)
{
    const size_t before = Tell();
    // Unsigned sums wrap correctly for a backward move: from 10, a count of SIZE_MAX - 3 stands
    // for -4 and the expected position is 6.
    return Seek(count, 1) == before + count;
}

size_t InputRandomAccessStream::Remaining()
{
    const size_t pos = Tell();
    const size_t end = Seek(0, 2);
    // Read(String&) calls this between the length and the characters, so without the restore the
    // text would be read from the end.
    Seek(pos, 0);
    return end > pos ? end - pos : 0;
}

// ---- Concrete streams

size_t SimpleStream<FILE*>::Read(void* data, size_t count)
{
    ZV_SAFE_ASSERT_RETURN(m_handle != nullptr, 0);
    if (data == nullptr || count == 0)
        return 0;
    return std::fread(data, 1, count, m_handle);
}

size_t SimpleStream<FILE*>::Write(const void* data, size_t count)
{
    ZV_SAFE_ASSERT_RETURN(m_handle != nullptr, 0);
    if (data == nullptr || count == 0)
        return 0;
    return std::fwrite(data, 1, count, m_handle);
}

// Reports each write as complete, so typed and string writers run to their end; the data is not
// looked at. A string of 3 characters adds 7.
size_t CountingStream::Write(const void*, size_t count)
{
    m_count += count;
    return count;
}

// ---- Pass-through wrappers

bool NoSwapByteOrderInputStream::IsEOF() { return m_in.IsEOF(); }
size_t NoSwapByteOrderInputStream::Read(void* data, size_t count) { return m_in.Read(data, count); }
// Needed because the base would answer kRemainingUnknown, and string lengths would then no longer
// be checked against the wrapped data.
size_t NoSwapByteOrderInputStream::Remaining() { return m_in.Remaining(); }
void NoSwapByteOrderInputStream::RejectLength() { m_in.RejectLength(); }

size_t NoSwapByteOrderOutputStream::Write(const void* data, size_t count) { return m_out.Write(data, count); }

bool NoSwapByteOrderInputRandomAccessStream::IsEOF() { return m_in.IsEOF(); }
size_t NoSwapByteOrderInputRandomAccessStream::Read(void* data, size_t count) { return m_in.Read(data, count); }
size_t NoSwapByteOrderInputRandomAccessStream::Remaining() { return m_in.Remaining(); }
void NoSwapByteOrderInputRandomAccessStream::RejectLength() { m_in.RejectLength(); }
size_t NoSwapByteOrderInputRandomAccessStream::Seek(size_t offset, int origin) { return m_in.Seek(offset, origin); }
bool NoSwapByteOrderInputRandomAccessStream::Skip(size_t count) { return m_in.Skip(count); }
size_t NoSwapByteOrderInputRandomAccessStream::EndAtPos() { return m_in.EndAtPos(); }

size_t NoSwapByteOrderOutputRandomAccessStream::Write(const void* data, size_t count) { return m_out.Write(data, count); }
size_t NoSwapByteOrderOutputRandomAccessStream::Seek(size_t offset, int origin) { return m_out.Seek(offset, origin); }
bool NoSwapByteOrderOutputRandomAccessStream::Skip(size_t count) { return m_out.Skip(count); }
size_t NoSwapByteOrderOutputRandomAccessStream::EndAtPos() { return m_out.EndAtPos(); }

// ---- Byte-swapping reader

bool SwapByteOrderInputRandomAccessStream::IsEOF() { return m_in.IsEOF(); }
// Raw bytes pass unreversed, which is why string characters keep their order while the length
// before them is swapped by Read(unsigned int&).
size_t SwapByteOrderInputRandomAccessStream::Read(void* data, size_t count) { return m_in.Read(data, count); }

size_t SwapByteOrderInputRandomAccessStream::ReadArray(void* data, size_t count, size_t size)
{
    return readArray(m_in, data, count, size);
}

// Uses the typed read of the wrapped stream, so if that one reverses as well, the two cancel out.
// v is reversed only after a complete read.
template <typename T>
static bool ReadReversed(InputStream& in, T& v)
{
    if (!in.Read(v))
        return false;
    v = Reversed(v);
    return true;
}

// Signed reads and the ReadInt and ReadFloat forms need no overrides, since the base routes them
// here. The bytes 00 00 00 05 load as 0x05000000 on a little-endian machine and come out as 5.
bool SwapByteOrderInputRandomAccessStream::Read(unsigned short& v) { return ReadReversed(m_in, v); }
bool SwapByteOrderInputRandomAccessStream::Read(unsigned int& v) { return ReadReversed(m_in, v); }
bool SwapByteOrderInputRandomAccessStream::Read(unsigned long long& v) { return ReadReversed(m_in, v); }
bool SwapByteOrderInputRandomAccessStream::Read(float& v) { return ReadReversed(m_in, v); }
bool SwapByteOrderInputRandomAccessStream::Read(double& v) { return ReadReversed(m_in, v); }

size_t SwapByteOrderInputRandomAccessStream::Remaining() { return m_in.Remaining(); }
void SwapByteOrderInputRandomAccessStream::RejectLength() { m_in.RejectLength(); }
size_t SwapByteOrderInputRandomAccessStream::Seek(size_t offset, int origin) { return m_in.Seek(offset, origin); }
bool SwapByteOrderInputRandomAccessStream::Skip(size_t count) { return m_in.Skip(count); }
size_t SwapByteOrderInputRandomAccessStream::EndAtPos() { return m_in.EndAtPos(); }

// ---- Free functions

size_t readArray(InputStream& in, void* data, size_t count, size_t size)
{
    if (data == nullptr || count == 0 || size == 0)
        return 0;
    unsigned char scratch[1024];
    // Whole elements per chunk, so none straddles two: size 3 gives 341 elements or 1023 bytes,
    // size 1025 gives 0 and is refused below.
    const size_t perChunk = sizeof scratch / size;
    if (perChunk == 0)
        return 0;

    auto* out = static_cast<unsigned char*>(data);
    size_t done = 0;
    while (done < count) {
        const size_t n = std::min(count - done, perChunk);
        // The division drops a broken last element: 30 bytes of 4-byte elements count as 7, and
        // the 2 left over are consumed but not delivered. The min guards the copy against a stream
        // reporting more than was asked.
        const size_t whole = std::min(in.Read(scratch, n * size) / size, n);
        if (whole != 0) {
            OSSwapArray(scratch, whole, size);
            std::memcpy(out, scratch, whole * size);
            out += whole * size;
            done += whole;
        }
        // A short chunk means the data ended; the bytes of a broken last element are dropped.
        if (whole < n)
            break;
    }
    return done;
}

size_t writeArray(OutputStream& out, const void* data, size_t count, size_t size)
{
    if (data == nullptr || count == 0 || size == 0)
        return 0;
    unsigned char scratch[1024];
    const size_t perChunk = sizeof scratch / size;
    if (perChunk == 0)
        return 0;
    const auto* in = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < count) {
        const size_t n = std::min(count - done, perChunk);
        std::memcpy(scratch, in + done * size, n * size);
        OSSwapArray(scratch, n, size);
        // Counts complete elements only: if 10 bytes of 4-byte elements are accepted the result is
        // 2, though half of the third is already in the output.
        const size_t whole = std::min(out.Write(scratch, n * size) / size, n);
        done += whole;
        if (whole < n)
            break;
    }
    return done;
}

} // namespace Zorvanta

void OSSwapArrayInt16(void* data, size_t count) { OSSwapArray(data, count, 2); }
void OSSwapArrayInt24(void* data, size_t count) { OSSwapArray(data, count, 3); }
void OSSwapArrayInt32(void* data, size_t count) { OSSwapArray(data, count, 4); }
void OSSwapArrayInt64(void* data, size_t count) { OSSwapArray(data, count, 8); }

void OSSwapArray(void* data, size_t count, size_t size)
{
    ZV_SAFE_ASSERT_RETURN(size >= 1, );
    ZV_SAFE_ASSERT_RETURN(data != nullptr || count == 0, );
    auto* p = static_cast<unsigned char*>(data);
    switch (size) {
    case 1:
        return;
    case 2:
        for (size_t i = 0; i < count; ++i, p += 2)
            std::swap(p[0], p[1]);
        return;
    case 3:
        // The middle byte stays put: 1 2 3 becomes 3 2 1.
        for (size_t i = 0; i < count; ++i, p += 3)
            std::swap(p[0], p[2]);
        return;
    case 4:
        for (size_t i = 0; i < count; ++i, p += 4) {
            uint32_t v;
            // Going through memcpy allows elements at any alignment.
            std::memcpy(&v, p, 4);
            v = __builtin_bswap32(v);
            std::memcpy(p, &v, 4);
        }
        return;
    case 8:
        for (size_t i = 0; i < count; ++i, p += 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            v = __builtin_bswap64(v);
            std::memcpy(p, &v, 8);
        }
        return;
    default:
        // Covers the remaining sizes, such as 6 or 16, by reversing each element byte by byte.
        for (size_t i = 0; i < count; ++i, p += size)
            std::reverse(p, p + size);
        return;
    }
}
