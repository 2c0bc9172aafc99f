/*
 * Checks how tagged chunks are written to and read back from streams: a four-byte identifier, a
 * little-endian 32-bit length, then the body. Expected bytes are assembled by hand and compared
 * with what OutputChunk leaves in a StreamBuffer, while InputChunk reads through a MemoryStream or
 * a file-like stream that never throws. Opening reads the header, and closing either skips to the
 * chunk's end or goes back to its identifier, so positions are checked after both.
 */
#include "base/Chunk.h"
#include "base/StreamBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

using namespace Zorvanta;

namespace {

std::string Le32(uint32_t v)
{
    // Lowest byte first, whatever the host's byte order: 25 becomes 19 00 00 00 in hex.
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

std::string Flat(const char* id, const std::string& body)
{
    // The length counts the body alone, so "Chan" with "abcd" stores 4 but takes 12 bytes. The
    // identifier must have at least four characters.
    return std::string(id, 4) + Le32(static_cast<uint32_t>(body.size())) + body;
}

std::string Contents(const StreamBuffer& b)
{
    // The explicit size keeps zero bytes, which the length fields are full of.
    return std::string(static_cast<const char*>(b.GetBuffer()), b.GetSize());
}

// Reads like a file: short reads at the end, seeks clamp, nothing is raised.
class FileLikeStream : public InputRandomAccessStream {
public:
    using InputStream::Read;
    explicit FileLikeStream(std::string bytes)
        : m_bytes(std::move(bytes))
    {
    }
    size_t Read(void* data, size_t count) override
    {
        // Seek keeps m_pos within the data, so this subtraction cannot wrap; at the end it gives 0
        // and the read returns 0.
        const size_t n = std::min(count, m_bytes.size() - m_pos);
        std::memcpy(data, m_bytes.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    size_t Seek(size_t offset, int origin) override
    {
        size_t target = origin == 0 ? offset : origin == 1 ? m_pos + offset : m_bytes.size() + offset;
        m_pos = std::min(target, m_bytes.size());
        return m_pos;
    }
    size_t EndAtPos() override { return m_bytes.size(); }

private:
    std::string m_bytes;
    size_t m_pos = 0;
};

} // namespace

TEST(Chunk, FlatChunksNestAndRoundTrip)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    OutputChunk preset(out, "Prst");
    ASSERT_TRUE(preset.OpenChunk());
    {
        OutputChunk inner(out);
        ASSERT_TRUE(inner.OpenChunk("iprs"));
        out.Write(String("Kavel4"));
        out.WriteInt32(7);
        // The string is stored as a 4-byte length plus 6 characters, followed by the 4-byte
        // integer: 14, without the chunk's own header.
        EXPECT_EQ(inner.CloseChunk(), 4u + 6u + 4u);
    }
    out.Write("odd", 3); // no padding in flat chunks
    // The outer body includes the inner header: 8 + 14 + 3 = 25.
    EXPECT_EQ(preset.CloseChunk(), 8u + 14u + 3u);
    // Closing fills in the length near the front, yet the stream must stand at the end again for
    // later writes to append.
    EXPECT_EQ(out.Tell(), buffer.GetSize());
    EXPECT_EQ(Contents(buffer), Flat("Prst", Flat("iprs", Le32(6) + "Kavel4" + Le32(7)) + "odd"));

    MemoryStream in(buffer);
    in.Seek(0, 0);
    InputChunk outer(in, "Prst");
    size_t size = 0;
    ASSERT_TRUE(outer.OpenChunk(size));
    EXPECT_EQ(size, 25u);
    InputChunk body(in);
    ASSERT_TRUE(body.OpenChunk(size, "iprs"));
    EXPECT_EQ(size, 14u);
    EXPECT_STREQ(in.ReadString(), "Kavel4");
    EXPECT_EQ(in.ReadInt32(), 7);
    // On reading, CloseChunk returns a stream position, not a length: two headers and 14 body
    // bytes end at 30. Closing the outer chunk then skips the unread "odd" and reaches 33.
    EXPECT_EQ(body.CloseChunk(true), 8u + 8u + 14u);
    EXPECT_EQ(outer.CloseChunk(true), buffer.GetSize());
}

TEST(Chunk, ClosingWithoutSkippingReturnsToTheIdentifier)
{
    const std::string data = Flat("Chan", "abcd") + Flat("GSpr", "");
    StreamBuffer buffer(data.data(), data.size());
    MemoryStream in(buffer);
    InputChunk chunk(in, "GSpr");
    size_t size = 0;

    // Not the expected identifier: false, but the length is there for skipping.
    EXPECT_FALSE(chunk.OpenChunk(size));
    EXPECT_FALSE(chunk.IsDamaged());
    EXPECT_EQ(size, 4u);
    // Back at the identifier, the same object can open the chunk again under another name.
    EXPECT_EQ(chunk.CloseChunk(false), 0u);
    EXPECT_TRUE(chunk.OpenChunk(size, "Chan"));
    EXPECT_EQ(chunk.CloseChunk(true), 12u);

    // Without an argument the identifier from the constructor applies again; "Chan" above counted
    // for that one call.
    EXPECT_TRUE(chunk.OpenChunk(size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(chunk.CloseChunk(true), data.size());
}

TEST(Chunk, AnEmptyChunkHasLengthZeroAndAnUnclosedOneKeepsThePlaceholder)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    OutputChunk empty(out);
    ASSERT_TRUE(empty.OpenChunk("GMOD"));
    EXPECT_EQ(empty.CloseChunk(), 0u);
    OutputChunk unclosed(out, "GPAR");
    ASSERT_TRUE(unclosed.OpenChunk());
    EXPECT_EQ(Contents(buffer), Flat("GMOD", "") + "GPAR" + Le32(0xFFFFFFFFu));
}

// A damaged length must neither seek backwards (an endless loop in a reader that skips
// chunk by chunk) nor forwards past the end (which grows a growable memory stream).
TEST(Chunk, ADamagedLengthIsRejectedInsteadOfFollowed)
{
    const std::string tail = "abcdefgh";
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"the unclosed placeholder -1", "Chan" + Le32(0xFFFFFFFFu) + tail},
        {"a large negative length", "Chan" + Le32(0x80000000u) + tail},
        {"one byte more than follows", "Chan" + Le32(static_cast<uint32_t>(tail.size() + 1)) + tail},
        {"the largest length", "Chan" + Le32(0x7FFFFFFFu) + tail},
        {"a header cut short", std::string("Chan\x01\x00", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The intact first chunk takes 8 + 2 bytes, so the damaged one starts at 10.
        const std::string data = Flat("GSpr", "ok") + c.data;

        // A growable memory stream raises its read-past-end error and does not grow.
        StreamBuffer buffer;
        buffer.Write(data.data(), data.size());
        buffer.Seek(0, 0);
        MemoryStream memory(buffer);
        InputChunk fromMemory(memory, "Chan");
        size_t size = 99;
        fromMemory.OpenChunk(size);
        fromMemory.CloseChunk(true);
        try {
            fromMemory.OpenChunk(size);
            ADD_FAILURE() << "no StreamBufferException";
        } catch (const StreamBufferException& e) {
            EXPECT_EQ(e.GetId(), StreamBufferException::ReadPastEnd);
        }
        EXPECT_TRUE(fromMemory.IsDamaged());
        // The first chunk had set size to 2, so 0 shows that the failing call cleared it although
        // it threw.
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(memory.Tell(), 10u);
        EXPECT_EQ(buffer.GetSize(), data.size());

        // Other streams make OpenChunk fail; skipping a damaged chunk ends the data.
        FileLikeStream file(data);
        InputChunk fromFile(file, "Chan");
        int chunks = 0;
        // The first pass skips the intact chunk and the second meets the damaged one. The limit of
        // 10 turns a reader that makes no progress into a failed test instead of a hang.
        while (file.Remaining() > 0 && chunks < 10) {
            // False on both passes for different reasons: first the identifier differs, then it
            // matches but the header is damaged.
            const bool isChan = fromFile.OpenChunk(size);
            EXPECT_FALSE(isChan);
            if (fromFile.IsDamaged()) {
                EXPECT_EQ(size, 0u);
                EXPECT_EQ(file.Tell(), 10u);
                EXPECT_EQ(fromFile.CloseChunk(false), 10u);
            }
            fromFile.CloseChunk(true);
            ++chunks;
        }
        EXPECT_EQ(chunks, 2);
        EXPECT_EQ(file.Tell(), data.size());
    }
}

// Counterpart to the "one byte more" case: 8 header bytes plus 5 body bytes end exactly at 13, the
// stream's size, so the limit itself is still valid.
TEST(Chunk, ALengthReachingExactlyTheEndIsAccepted)
{
    const std::string data = Flat("ZVWv", "12345");
    FileLikeStream file(data);
    InputChunk chunk(file, "ZVWv");
    size_t size = 0;
    EXPECT_TRUE(chunk.OpenChunk(size));
    EXPECT_FALSE(chunk.IsDamaged());
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(chunk.GetStart(), 0u);
    EXPECT_EQ(chunk.GetDataPos(), 8u);
    EXPECT_EQ(chunk.CloseChunk(true), data.size());
}
