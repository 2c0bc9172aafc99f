/*
 * Checks a reference-counted byte buffer and the memory stream laid over it. Data enters through
 * Write, and one position, shared by reading, writing and seeking, decides where the next access
 * falls. Two kinds of memory are compared: blocks from an allocator, which grow on demand, and
 * caller memory, whose size is fixed. Most failing calls are followed by a look at the size,
 * position or bytes, because a refused operation must leave them as they were. Ownership is
 * checked by counting the allocator's calls and references, and by letting threads race to release
 * one buffer.
 */
#include "base/StreamBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Zorvanta;

namespace {

std::string Contents(const StreamBuffer& b)
{
    return std::string(static_cast<const char*>(b.GetBuffer()), b.GetSize());
}

// Runs the operation and gives back the id of the StreamBufferException it raises; an exception of
// another type passes through to the test. ADD_FAILURE does not leave the function, so a value
// must still be returned when nothing was raised.
StreamBufferException::ExceptId RaisedBy(auto&& operation)
{
    try {
        operation();
    } catch (const StreamBufferException& e) {
        return e.GetId();
    }
    ADD_FAILURE() << "no StreamBufferException";
    return static_cast<StreamBufferException::ExceptId>(-1);
}

// malloc-backed, counting its calls; refuses blocks above `limit`. Lives on the stack, so
// Release only counts.
class CountingAllocator : public Allocator {
public:
    int32_t AddRef() override { return ++refs; }
    int32_t Release() override { return --refs; }
    void* Alloc(size_t size) override { return std::malloc(size); }
    void* Realloc(void* block, size_t size) override
    {
        ++reallocs;
        // A refusal returns null without touching the old block, as a failing realloc does, so the
        // buffer can go on using what it had.
        return size > limit ? nullptr : std::realloc(block, size);
    }
    void Free(void* block) override
    {
        ++frees;
        std::free(block);
    }

    // Starts at 1 for the test's own reference, so a test expects 1 again once its buffer is gone.
    int32_t refs = 1;
    int reallocs = 0;
    int frees = 0;
    size_t limit = SIZE_MAX;
};

} // namespace

TEST(StreamBuffer, AReadPastTheEndRaisesAndKeepsThePosition)
{
    const char data[] = "abcdefgh";
    StreamBuffer buffer(data, 8);
    buffer.Seek(5, 0);
    char out[4] = {};
    // Four bytes are wanted at position 5 of 8, where three remain. The read must not take those
    // three as a partial result, so "fgh" can still be read afterwards.
    EXPECT_EQ(RaisedBy([&] { buffer.Read(out, 4); }), StreamBufferException::ReadPastEnd);
    // A move by zero from the current position is how these tests ask where the buffer stands.
    // Origin 0 counts from the start, 1 from the position and 2 from the end.
    EXPECT_EQ(buffer.Seek(0, 1), 5u);
    EXPECT_EQ(buffer.Read(out, 3), 3u);
    EXPECT_EQ(std::string(out, 3), "fgh");
    EXPECT_EQ(buffer.Read(out, 0), 0u);
    // The position is now at the end, where one byte would raise; the null destination is answered
    // with 0 before that matters.
    EXPECT_EQ(buffer.Read(nullptr, 1), 0u);
}

TEST(StreamBuffer, WritesExtendAGrowableBufferAndOverwriteInside)
{
    StreamBuffer buffer;
    buffer.Write("01234567", 8);
    buffer.Seek(5, 0);
    // From position 5 the first three bytes overwrite "567" and the other seven extend the buffer,
    // giving 5 + 10 = 15.
    EXPECT_EQ(buffer.Write("ABCDEFGHIJ", 10), 10u);
    EXPECT_EQ(buffer.GetSize(), 15u);
    EXPECT_EQ(buffer.Seek(0, 1), 15u);
    buffer.Seek(2, 0);
    buffer.Write("xy", 2);
    EXPECT_EQ(Contents(buffer), "01xy4ABCDEFGHIJ");
    EXPECT_EQ(buffer.Write(nullptr, 3), 0u);
    EXPECT_EQ(buffer.GetSize(), 15u);
}

TEST(StreamBuffer, CallerMemoryIsOverwrittenInPlaceButNeverGrows)
{
    char memory[10];
    std::memcpy(memory, "0123456789", 10);
    StreamBuffer buffer(memory, 10);
    // Caller memory cannot be extended, so the seek stops at 10 and does not raise.
    EXPECT_EQ(buffer.Seek(100, 0), 10u);
    EXPECT_EQ(buffer.GetSize(), 10u);
    EXPECT_EQ(buffer.EndAtPos(), 10u);

    buffer.Seek(8, 0);
    // 8 + 3 is one more than the memory holds. The whole write is refused, with no partial "ab"
    // stored, and the position stays at 8.
    EXPECT_EQ(RaisedBy([&] { buffer.Write("abc", 3); }), StreamBufferException::NoAllocator);
    EXPECT_EQ(std::string(memory, 10), "0123456789");
    EXPECT_EQ(buffer.Seek(0, 1), 8u);
    buffer.Write("ab", 2);
    EXPECT_EQ(std::string(memory, 10), "01234567ab");

    buffer.Seek(4, 0);
    // On caller memory EndAtPos does not cut: the position is 4, yet the size stays 10.
    EXPECT_EQ(buffer.EndAtPos(), 10u);
    EXPECT_EQ(RaisedBy([&] { buffer.Grow(20); }), StreamBufferException::NoAllocator);
}

// Bytes past the end used to be whatever the allocator left there, including text that an
// earlier EndAtPos had cut off.
TEST(StreamBuffer, SeekingPastTheEndOfAGrowableBufferExtendsItWithZeros)
{
    StreamBuffer buffer;
    buffer.Write("0123456789", 10);
    EXPECT_EQ(buffer.Seek(100, 0), 100u);
    EXPECT_EQ(buffer.GetSize(), 100u);
    EXPECT_EQ(Contents(buffer).substr(0, 10), "0123456789");
    EXPECT_EQ(Contents(buffer).substr(10), std::string(90, '\0'));

    buffer.Seek(4, 0);
    EXPECT_EQ(buffer.EndAtPos(), 4u);
    EXPECT_EQ(Contents(buffer), "0123");
    // Two past the end of "0123" is position 6. The two bytes gained lie where "45" stood before
    // the cut, so they must be cleared again.
    buffer.Seek(2, 2);
    EXPECT_EQ(Contents(buffer), std::string("0123\0\0", 6));
    // The offset is unsigned, so a backward move relies on wraparound: 6 + size_t(-6) is 0.
    buffer.Seek(size_t(-6), 1);
    EXPECT_EQ(buffer.Seek(0, 1), 0u);
    // Ending at position 0 leaves no block behind, which is why GetBuffer is null and not a
    // pointer to zero bytes.
    EXPECT_EQ(buffer.EndAtPos(), 0u);
    EXPECT_EQ(buffer.GetBuffer(), nullptr);
}

TEST(StreamBuffer, ManySmallAppendsReallocateRarely)
{
    CountingAllocator allocator;
    {
        // The inner scope destroys the buffer before the frees and references are counted below.
        StreamBuffer buffer(allocator);
        EXPECT_EQ(allocator.refs, 2);
        for (int i = 0; i < 100000; ++i)
            buffer.Write("0123456789", 10);
        EXPECT_EQ(buffer.GetSize(), 1000000u);
        EXPECT_GE(buffer.GetCapacity(), buffer.GetSize());
        // Growing to fit at each append would take about 100000 calls. Staying under 40 requires
        // spare capacity that grows with the size.
        EXPECT_LT(allocator.reallocs, 40);
    }
    EXPECT_EQ(allocator.frees, 1);
    EXPECT_EQ(allocator.refs, 1);
}

TEST(StreamBuffer, AFailedGrowthRaisesAllocFailedAndChangesNothing)
{
    CountingAllocator allocator;
    allocator.limit = 1000;
    StreamBuffer buffer(allocator);
    buffer.Write("abc", 3);
    buffer.Seek(1, 0);
    // Growth to 5000 is over the limit of 1000, and so are the 1 + 2000 bytes of the write below.
    // Neither may move the position from 1.
    EXPECT_EQ(RaisedBy([&] { buffer.Seek(5000, 0); }), StreamBufferException::AllocFailed);
    EXPECT_EQ(RaisedBy([&] { buffer.Write(std::string(2000, 'x').data(), 2000); }), StreamBufferException::AllocFailed);
    EXPECT_EQ(Contents(buffer), "abc");
    EXPECT_EQ(buffer.Seek(0, 1), 1u);

    // When spare room is refused, exactly what is needed still succeeds.
    buffer.Seek(0, 2);
    // 3 + 697 needs 700 bytes. A capacity of exactly 700 shows that the fallback asked for no
    // spare room; the next 300 bytes then land exactly on the limit.
    buffer.Write(std::string(697, 'y').data(), 697);
    EXPECT_EQ(buffer.GetCapacity(), 700u);
    buffer.Write(std::string(300, 'z').data(), 300);
    EXPECT_EQ(buffer.GetSize(), 1000u);
    EXPECT_EQ(buffer.GetCapacity(), 1000u);
}

TEST(StreamBuffer, DetachHandsTheBlockAndItsAllocatorToTheCaller)
{
    // Must come from new, because the Release that reaches zero deletes the object.
    StreamBuffer* buffer = new StreamBuffer;
    buffer->Write("payload", 7);
    void* block = nullptr;
    size_t size = 0;
    Allocator* allocator = buffer->Detach(block, size);
    ASSERT_NE(allocator, nullptr);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(std::string(static_cast<char*>(block), 7), "payload");
    EXPECT_EQ(buffer->GetSize(), 0u);
    EXPECT_EQ(buffer->GetBuffer(), nullptr);
    // The allocator left with the block, so the emptied buffer can no longer grow.
    EXPECT_EQ(RaisedBy([&] { buffer->Write("x", 1); }), StreamBufferException::NoAllocator);
    // The buffer goes first, which proves that the detached block does not depend on it. The block
    // must then be freed before the allocator's last reference is dropped.
    EXPECT_EQ(buffer->Release(), 0);

    // The sanitizer build reports a double free or a leak here.
    allocator->Free(block);
    EXPECT_EQ(allocator->Release(), 0);

    char memory[4] = {};
    StreamBuffer caller(memory, 4);
    // A null allocator tells the caller that there is nothing to free: the block is the memory it
    // supplied itself.
    EXPECT_EQ(caller.Detach(block, size), nullptr);
    EXPECT_EQ(block, memory);
    EXPECT_EQ(size, 4u);
}

TEST(StreamBuffer, TheLastReleaseDeletesTheBuffer)
{
    CountingAllocator allocator;
    StreamBuffer* buffer = new StreamBuffer(allocator);
    buffer->Write("x", 1);
    EXPECT_EQ(buffer->AddRef(), 2);
    EXPECT_EQ(buffer->Release(), 1);
    EXPECT_EQ(allocator.frees, 0);
    EXPECT_EQ(buffer->Release(), 0);
    EXPECT_EQ(allocator.frees, 1);
    EXPECT_EQ(allocator.refs, 1);
}

TEST(StreamBuffer, ExceptionTextNamesTheReasonAndIsFormedOnce)
{
    StreamBuffer buffer;
    StreamBufferException e(StreamBufferException::AllocFailed, buffer);
    String text = e.GetText();
    EXPECT_EQ(text, "Zorvanta::StreamBufferException<1>");
    // Equal pointers, not just equal text, show that the second call returned the string already
    // formed.
    EXPECT_EQ(e.GetText().c_str(), text.c_str());
    StreamBufferException copy(e);
    EXPECT_EQ(copy.GetId(), StreamBufferException::AllocFailed);
    EXPECT_EQ(&copy.GetBuffer(), &buffer);
    EXPECT_EQ(copy.GetText(), text);
    EXPECT_EQ(StreamBufferException(StreamBufferException::ReadPastEnd, buffer).GetText(),
              "Zorvanta::StreamBufferException<2>");
    EXPECT_EQ(Exception().GetText(), "Zorvanta::Exception");
}

TEST(MemoryStream, SkippingPastTheEndExtendsAGrowableBuffer)
{
    StreamBuffer buffer;
    buffer.Write("0123456789", 10);
    buffer.Seek(0, 0);
    MemoryStream stream(buffer);
    // From position 0 the skip goes 40 bytes past the data; the buffer grows to 50 and the stream
    // stands at its new end.
    EXPECT_TRUE(stream.Skip(50));
    EXPECT_EQ(buffer.GetSize(), 50u);
    EXPECT_TRUE(stream.IsEOF());
}

TEST(MemoryStream, EndOfDataIsSeenAndReadsBeyondItRaise)
{
    StreamBuffer empty;
    EXPECT_TRUE(MemoryStream(empty).IsEOF());

    StreamBuffer buffer;
    MemoryStream stream(buffer);
    stream.WriteInt16(0x1234);
    stream.Seek(0, 0);
    EXPECT_FALSE(stream.IsEOF());
    // Only two bytes exist. The failed four-byte read must consume neither, or the ReadInt16 after
    // it would raise too.
    EXPECT_EQ(RaisedBy([&] { stream.ReadInt32(); }), StreamBufferException::ReadPastEnd);
    EXPECT_EQ(stream.ReadInt16(), 0x1234);
    EXPECT_TRUE(stream.IsEOF());
    EXPECT_EQ(RaisedBy([&] { stream.ReadUInt8(); }), StreamBufferException::ReadPastEnd);

    stream.Seek(1, 0);
    EXPECT_EQ(stream.EndAtPos(), 1u);
    EXPECT_EQ(stream.Remaining(), 0u);
}

TEST(StreamBufferThreads, ReferencesTakenAndDroppedOnManyThreadsDeleteTheBufferOnce)
{
    StreamBuffer* buffer = new StreamBuffer;
    buffer->Write("shared", 6);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Taken before the thread starts. If the thread took its own first reference, the Release
        // below could delete the buffer before the thread got to it.
        buffer->AddRef();
        threads.emplace_back([buffer] {
            for (int i = 0; i < 10000; ++i) {
                buffer->AddRef();
                buffer->Release();
            }
            buffer->Release();
        });
    }
    buffer->Release(); // whichever thread releases last deletes it; the sanitizers watch
    for (std::thread& t : threads)
        t.join();
}
