/*
 * Checks how typed values, strings and arrays travel through the stream classes over memory
 * buffers, standard files and small scripted inputs. Strings are stored as a four-byte length
 * followed by their characters, and much of the work here feeds in lengths that the data does not
 * honour. The inputs differ in what they know: a memory stream raises when data runs out, a file
 * or pipe reports failure, and a random-access input can refuse a length before reading on.
 * Wrappers share the position of the stream they wrap, so the underlying buffer is rewound before
 * the next reader starts.
 */
#include "base/Stream.h"
#include "base/StreamBuffer.h"

#include "ByteString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::Bytes;

namespace {

std::string Contents(const StreamBuffer& b)
{
    return std::string(static_cast<const char*>(b.GetBuffer()), b.GetSize());
}

// An input over fixed bytes that records the size of every raw read asked of it. Over
// InputStream it is forward-only and cannot tell how much follows, like a pipe.
template <typename Base>
class Recording : public Base {
public:
    using InputStream::Read;
    explicit Recording(std::string data) : m_data(std::move(data)) {}

    // Delivers as much as is left, down to 0 at the end, and never raises. The requested size is
    // recorded before it is cut down, so a test sees what the reader asked for and not what it
    // got.
    size_t Read(void* data, size_t count) override
    {
        requests.push_back(count);
        size_t n = std::min(count, m_data.size() - m_pos);
        std::memcpy(data, m_data.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    // Gives 0 when nothing was asked, since max_element has no element to point to in an empty
    // list.
    size_t LargestRequest() const { return requests.empty() ? 0 : *std::max_element(requests.begin(), requests.end()); }

    std::vector<size_t> requests;

protected:
    std::string m_data;
    size_t m_pos = 0;
};

using ScriptedInput = Recording<InputStream>;

// A random-access input whose Seek stops at the end, like a file; Remaining() comes from
// the default built on Seek.
class ClampedInput : public Recording<InputRandomAccessStream> {
public:
    using Recording::Recording;

    size_t Seek(size_t offset, int origin) override
    {
        // Origin 1 counts from the position, 2 from the end, and other values from the start. The
        // result is then cut to the data size, so a caller learns of a short move only from the
        // returned position.
        size_t target = origin == 1 ? m_pos + offset : origin == 2 ? m_data.size() + offset : offset;
        m_pos = std::min(target, m_data.size());
        return m_pos;
    }
    // Reports the end without cutting anything, as this input is read-only.
    size_t EndAtPos() override { return m_data.size(); }
};

// A standard I/O file holding the given bytes, positioned at the start.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) : handle(std::tmpfile())
    {
        std::fwrite(bytes.data(), 1, bytes.size(), handle);
        // Standard I/O needs a repositioning call between writing and reading the same file; this
        // one also puts the first read at byte 0.
        std::rewind(handle);
    }
    ~TempFile() { std::fclose(handle); }
    FILE* handle;
};

// Puts a length word in machine order before the tail. The two need not agree, which is how the
// tests below build damaged strings.
std::string WithLength(int32_t length, const std::string& tail)
{
    std::string s(4, '\0');
    std::memcpy(s.data(), &length, 4);
    return s + tail;
}

} // namespace

TEST(Stream, TypedValuesTravelInMachineOrderAndTheSwapReaderReversesThem)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    out.WriteInt32(0x01020304);
    out.WriteUInt16(0x0A0B);
    out.WriteInt64(0x0102030405060708LL);
    out.WriteFloat32(1.5f);
    out.WriteFloat64(-2.25);
    // On a little-endian machine the low byte of 0x01020304 comes first.
    EXPECT_EQ(Contents(buffer).substr(0, 4), Bytes({4, 3, 2, 1}));

    buffer.Seek(0, 0);
    // The position belongs to the buffer, so the rewind above serves this new stream and whatever
    // wraps it.
    MemoryStream plain(buffer);
    NoSwapByteOrderInputRandomAccessStream through(plain);
    EXPECT_EQ(through.ReadInt32(), 0x01020304);
    EXPECT_EQ(through.ReadUInt16(), 0x0A0B);
    EXPECT_EQ(through.ReadInt64(), 0x0102030405060708LL);
    EXPECT_EQ(through.ReadFloat32(), 1.5f);
    EXPECT_EQ(through.ReadFloat64(), -2.25);

    buffer.Seek(0, 0);
    SwapByteOrderInputRandomAccessStream swapped(plain);
    EXPECT_EQ(swapped.ReadInt32(), 0x04030201);
    EXPECT_EQ(swapped.ReadUInt16(), 0x0B0A);
    EXPECT_EQ(swapped.ReadInt64(), 0x0807060504030201LL);
    // Bit patterns are compared, not values, since reversed bytes make an unrelated number: 1.5f
    // is 0x3FC00000 and must arrive as 0x0000C03F. memcpy gets at the bits without breaking the
    // aliasing rules.
    float f = 1.5f, fr = swapped.ReadFloat32();
    uint32_t fb, frb;
    std::memcpy(&fb, &f, 4);
    std::memcpy(&frb, &fr, 4);
    EXPECT_EQ(frb, __builtin_bswap32(fb));
    double d = -2.25, dr = 0;
    ASSERT_TRUE(swapped.Read(dr));
    uint64_t db, drb;
    std::memcpy(&db, &d, 8);
    std::memcpy(&drb, &dr, 8);
    EXPECT_EQ(drb, __builtin_bswap64(db));
    // The five values take 4 + 2 + 8 + 4 + 8 = 26 bytes, and the swapping reader must have
    // consumed exactly those.
    EXPECT_TRUE(swapped.IsEOF());
}

TEST(Stream, AStringIsItsLengthThenItsCharacters)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    EXPECT_TRUE(out.Write(String("abc")));
    EXPECT_TRUE(out.WriteString(String()));
    // An empty string still writes its length word, hence the four closing zeros.
    EXPECT_EQ(Contents(buffer), Bytes({3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0}));

    CountingStream counter;
    EXPECT_TRUE(counter.Write(String("hello")));
    // Four bytes of length and five characters.
    EXPECT_EQ(counter.GetCount(), 9u);

    buffer.Seek(0, 0);
    MemoryStream in(buffer);
    EXPECT_EQ(in.ReadString(), "abc");
    // Starts with text so that reading an empty string is seen to replace it.
    String s("previous");
    EXPECT_TRUE(in.Read(s));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(Stream, AStringWithANulReadsBackCutThereAndStillSucceeds)
{
    // The length is given explicitly, because building from the literal alone would stop at the
    // NUL.
    const std::string stored = WithLength(5, std::string("ab\0cd", 5));
    TempFile file(stored);
    SimpleStream<FILE*> fileStream(file.handle);
    String s;
    EXPECT_TRUE(fileStream.Read(s));
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(s.GetLength(), 2);

    StreamBuffer buffer(stored.data(), stored.size());
    MemoryStream memory(buffer);
    EXPECT_EQ(memory.ReadString(), "ab");
    // All five stored characters are consumed although the result keeps two; otherwise the next
    // value would be read from "cd".
    EXPECT_TRUE(memory.IsEOF());
}

TEST(Stream, AStringThatEndsEarlyFailsOnAFileAndRaisesOnAMemoryStream)
{
    // Promises six characters and holds three.
    const std::string stored = WithLength(6, "abc");
    TempFile file(stored);
    SimpleStream<FILE*> fileStream(file.handle);
    String s("kept");
    EXPECT_FALSE(fileStream.Read(s));
    // A failed read leaves the target alone, so the text must go into it only after it has arrived
    // whole.
    EXPECT_EQ(s, "kept");

    StreamBuffer buffer(stored.data(), stored.size());
    MemoryStream memory(buffer);
    try {
        memory.Read(s);
        FAIL() << "no exception";
    } catch (const StreamBufferException& e) {
        EXPECT_EQ(e.GetId(), StreamBufferException::ReadPastEnd);
    }
    EXPECT_EQ(s, "kept");
}

// A stream that ends inside the length word used to read as an empty string and success.
TEST(Stream, AStringWhoseLengthWordIsCutShortFails)
{
    // Two of the four length bytes. They would make a believable small number, so the reader has
    // to check how many bytes it received.
    TempFile file(std::string("\x03\x00", 2));
    SimpleStream<FILE*> fileStream(file.handle);
    String s("kept");
    EXPECT_FALSE(fileStream.Read(s));
    EXPECT_EQ(s, "kept");
}

// A damaged length prefix used to reach the string's length assertion (negative) or to
// allocate up to 2 GB before the short read was seen.
TEST(Stream, DamagedStringLengthsAreRefusedWithoutAllocatingForThem)
{
    // Two negative lengths, one that is plausible but longer than the data, the largest possible,
    // and the first above the permitted maximum.
    const int32_t lengths[] = {-1, INT32_MIN, 1000, INT32_MAX, InputStream::kMaxStringLength + 1};
    for (int32_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string stored = WithLength(length, "abc");
        String s("kept");

        TempFile file(stored);
        SimpleStream<FILE*> fileStream(file.handle);
        EXPECT_FALSE(fileStream.Read(s));

        // This input cannot say how much follows, so a length of 1000 is found to be wrong only by
        // reading. Requests must stay small so that a huge length does not cost a huge block.
        ScriptedInput pipe(stored);
        EXPECT_FALSE(pipe.Read(s));
        EXPECT_LE(pipe.LargestRequest(), 64u * 1024);

        // Here three bytes are known to remain, so the refusal must come straight after the
        // four-byte length word.
        ClampedInput seekable(stored);
        EXPECT_FALSE(seekable.Read(s));
        EXPECT_EQ(seekable.LargestRequest(), 4u) << "characters were read despite the length";
        EXPECT_EQ(s, "kept");

        StreamBuffer buffer(stored.data(), stored.size());
        MemoryStream memory(buffer);
        EXPECT_THROW(memory.Read(s), StreamBufferException);
        // Rewound so that the wrapper meets the damaged length word itself. The exception comes
        // from the memory stream beneath it.
        buffer.Seek(0, 0);
        NoSwapByteOrderInputStream wrapped(memory);
        EXPECT_THROW(wrapped.ReadString(), StreamBufferException);
        EXPECT_EQ(s, "kept");
    }

    // The same damage seen through the byte-swapping reader.
    const std::string reversed = Bytes({0xFF, 0xFF, 0xFF, 0xF0, 'a'});
    StreamBuffer buffer(reversed.data(), reversed.size());
    MemoryStream memory(buffer);
    SwapByteOrderInputRandomAccessStream swapped(memory);
    EXPECT_THROW(swapped.ReadString(), StreamBufferException);
}

TEST(Stream, LongStringsFromAStreamOfUnknownLengthArriveWhole)
{
    // Longer than the 64 KB the test above allows for one request. The lone 'y' at 150 KB would
    // expose a piece that was lost or put in the wrong place.
    std::string text(200 * 1024, 'x');
    text[150 * 1024] = 'y';
    ScriptedInput pipe(WithLength(static_cast<int32_t>(text.size()), text));
    String s;
    ASSERT_TRUE(pipe.Read(s));
    EXPECT_EQ(std::string(s.View()), text);
}

TEST(Stream, TypedReadsThatComeUpShortGiveZero)
{
    TempFile file(Bytes({0x7F}));
    SimpleStream<FILE*> stream(file.handle);
    // One byte is there and two are needed. The result is 0 and not a value made partly from 0x7F.
    EXPECT_EQ(stream.ReadInt16(), 0);
    // A file stream does not report its end even after a short read, so IsEOF is no use as a loop
    // condition on one.
    EXPECT_FALSE(stream.IsEOF());

    TempFile file2(Bytes({1, 2, 3}));
    SimpleStream<FILE*> stream2(file2.handle);
    EXPECT_EQ(stream2.ReadUInt32(), 0u);
    EXPECT_EQ(stream2.ReadFloat64(), 0.0);
}

TEST(Stream, SkipFailsWhenAClampingSeekFallsShort)
{
    ClampedInput in(std::string(8, 'z'));
    EXPECT_TRUE(in.Skip(3));
    // 3 + 10 is beyond the 8 bytes, so Seek stops at 8 and Skip has to notice the difference. The
    // position is not put back.
    EXPECT_FALSE(in.Skip(10));
    EXPECT_EQ(in.Tell(), 8u);
}

TEST(Stream, ReadArrayCountsBytesExceptThroughTheSwapReader)
{
    const std::string stored = Bytes({1, 2, 3, 4, 5, 6});
    uint16_t out[3] = {};
    StreamBuffer buffer(stored.data(), stored.size());
    MemoryStream memory(buffer);
    // Three elements of two bytes count as 6 here, while the swapping reader below answers 3 for
    // the same request. A caller must know which kind of stream it holds before checking the
    // result.
    EXPECT_EQ(memory.ReadArray(out, 3, 2), 6u);

    buffer.Seek(0, 0);
    NoSwapByteOrderInputRandomAccessStream through(memory);
    EXPECT_EQ(through.ReadArray(out, 3, 2), 6u);
    EXPECT_EQ(out[0], 0x0201);

    buffer.Seek(0, 0);
    SwapByteOrderInputRandomAccessStream swapped(memory);
    EXPECT_EQ(swapped.ReadArray(out, 3, 2), 3u);
    EXPECT_EQ(out[0], 0x0102);
    EXPECT_EQ(out[2], 0x0506);

    buffer.Seek(0, 0);
    // Four elements need 8 bytes and 6 are stored; the memory stream raises and does not return a
    // short count.
    EXPECT_THROW(memory.ReadArray(out, 4, 2), StreamBufferException);
}

TEST(Stream, ReadArrayWorksInKilobyteChunksAndSwapsEveryElement)
{
    std::string stored;
    for (int i = 0; i < 1000; ++i) {
        // Low byte first, so after the swap each element must equal the byte-reversed index.
        stored += static_cast<char>(i & 0xFF);
        stored += static_cast<char>(i >> 8);
    }
    ScriptedInput in(stored);
    std::vector<uint16_t> out(1000);
    EXPECT_EQ(readArray(in, out.data(), 1000, 2), 1000u);
    // 1000 elements are 2000 bytes, fetched as one full chunk of 1024 and a rest of 976.
    EXPECT_EQ(in.requests, (std::vector<size_t>{1024, 976}));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(out[i], __builtin_bswap16(static_cast<uint16_t>(i))) << i;
}

TEST(Stream, ReadArrayDeliversOnlyWholeElements)
{
    uint16_t out[4] = {};
    // Five bytes hold two whole elements. The odd fifth byte is not delivered, and out[2] keeps
    // its zero.
    ScriptedInput shortData(Bytes({1, 2, 3, 4, 5}));
    EXPECT_EQ(readArray(shortData, out, 4, 2), 2u);
    EXPECT_EQ(out[1], 0x0304);
    EXPECT_EQ(out[2], 0);

    ScriptedInput any(std::string(2048, 'q'));
    std::vector<char> big(1025);
    // An element one byte larger than the 1024-byte chunk can never be whole within it, so it is
    // refused. Like the null target and the zero count below, it must be turned away before any
    // input is consumed.
    EXPECT_EQ(readArray(any, big.data(), 1, 1025), 0u);
    EXPECT_EQ(readArray(any, nullptr, 1, 2), 0u);
    EXPECT_EQ(readArray(any, out, 0, 2), 0u);
    EXPECT_TRUE(any.requests.empty());
}

TEST(Stream, OSSwapArrayReversesTheBytesOfEachElement)
{
    // Sizes 3 and 5 match no machine integer and so need a general reversal; size 1 must leave the
    // data as it is.
    struct Case {
        size_t size;
        std::string before, after;
    } cases[] = {
        {1, Bytes({1, 2}), Bytes({1, 2})},
        {2, Bytes({1, 2, 3, 4}), Bytes({2, 1, 4, 3})},
        {3, Bytes({1, 2, 3, 4, 5, 6}), Bytes({3, 2, 1, 6, 5, 4})},
        {4, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), Bytes({4, 3, 2, 1, 8, 7, 6, 5})},
        {5, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), Bytes({5, 4, 3, 2, 1, 10, 9, 8, 7, 6})},
        {8, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), Bytes({8, 7, 6, 5, 4, 3, 2, 1})},
    };
    for (const Case& c : cases) {
        std::string data = c.before;
        OSSwapArray(data.data(), data.size() / c.size, c.size);
        EXPECT_EQ(data, c.after) << "size " << c.size;
    }
}

TEST(Stream, RandomAccessInputsKnowWhatRemainsAndWrappersPassItOn)
{
    const std::string stored(10, 'r');
    StreamBuffer buffer(stored.data(), stored.size());
    MemoryStream memory(buffer);
    memory.Skip(3);
    EXPECT_EQ(memory.Remaining(), 7u);
    NoSwapByteOrderInputStream plain(memory);
    SwapByteOrderInputRandomAccessStream swapped(memory);
    EXPECT_EQ(plain.Remaining(), 7u);
    EXPECT_EQ(swapped.Remaining(), 7u);
    // Exactly the remaining 7 bytes are accepted. With 8 the failure takes the form of the wrapped
    // stream: an exception from memory here, false from the clamped input below.
    EXPECT_TRUE(plain.CheckLength(7));
    EXPECT_THROW(swapped.CheckLength(8), StreamBufferException);

    ClampedInput seekable(stored);
    seekable.Skip(4);
    EXPECT_EQ(seekable.Remaining(), 6u);
    // The default Remaining seeks to the end to measure, so it has to return to position 4
    // afterwards.
    EXPECT_EQ(seekable.Tell(), 4u);
    EXPECT_FALSE(seekable.CheckLength(7));

    TempFile file(stored);
    SimpleStream<FILE*> fileStream(file.handle);
    EXPECT_EQ(fileStream.Remaining(), InputStream::kRemainingUnknown);
    // With the remainder unknown, a check accepts even a gigabyte. Passing it is therefore no
    // promise that the data exists.
    EXPECT_TRUE(fileStream.CheckLength(1u << 30));
}

namespace {
// Stands in for any file class with read and write members, which may report errors as -1.
struct FakeFile {
    // Gives a short count at the end of the content and -1 on a forced failure. The flag is not
    // cleared here, so later reads fail as well.
    long read(void* data, size_t n)
    {
        if (failNext)
            return -1;
        size_t k = std::min(n, content.size() - pos);
        std::memcpy(data, content.data() + pos, k);
        pos += k;
        return static_cast<long>(k);
    }
    // Appends without moving pos, so a test can write and then read from the beginning with no
    // seek.
    long write(const void* data, size_t n)
    {
        content.append(static_cast<const char*>(data), n);
        return static_cast<long>(n);
    }
    std::string content;
    size_t pos = 0;
    bool failNext = false;
};
} // namespace

TEST(Stream, SimpleStreamsMoveBytesThroughTheFileTheyReferTo)
{
    FakeFile fake;
    SimpleStream<FakeFile> stream(fake);
    EXPECT_TRUE(stream.Write(String("hi")));
    EXPECT_TRUE(stream.WriteInt16(-2));
    EXPECT_EQ(stream.ReadString(), "hi");
    EXPECT_EQ(stream.ReadInt16(), -2);
    fake.failNext = true;
    char c;
    // The -1 from the file must become 0; converted to size_t it would look like an enormous
    // successful read.
    EXPECT_EQ(stream.Read(&c, 1), 0u);

    TempFile first("A");
    TempFile second("B");
    FILE* handle = first.handle;
    // The stream refers to the variable handle and not to its value at this moment. Assigning the
    // second file below redirects it, and the variable must outlive the stream.
    SimpleStream<FILE*> fileStream(handle);
    EXPECT_EQ(fileStream.ReadUInt8(), 'A');
    handle = second.handle;
    EXPECT_EQ(fileStream.ReadUInt8(), 'B');
    EXPECT_FALSE(fileStream.IsEOF());
}

TEST(Stream, SixtyFourBitLongsUseTheEightByteOperations)
{
    StreamBuffer buffer;
    MemoryStream stream(buffer);
    // Where long has 64 bits, int64_t may be long or long long, which are distinct types. Both
    // must reach the eight-byte operations, giving 16 bytes for the two values.
    int64_t v = -5;
    uint64_t u = 7;
    EXPECT_TRUE(stream.Write(v));
    EXPECT_TRUE(stream.Write(u));
    EXPECT_EQ(buffer.GetSize(), 16u);
    stream.Seek(0, 0);
    int64_t v2 = 0;
    uint64_t u2 = 0;
    EXPECT_TRUE(stream.Read(v2));
    EXPECT_TRUE(stream.Read(u2));
    EXPECT_EQ(v2, -5);
    EXPECT_EQ(u2, 7u);
}
