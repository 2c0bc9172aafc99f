/*
 * Writes and reads trees of chunks, each made of a four-character id, a 32-bit length and a body,
 * with a zero byte after an odd body. A list is a chunk whose body starts with a type id and goes
 * on with more chunks. Both classes keep a stack of open chunks: opening or creating one goes down
 * a level and Close comes back up. Most tests compare with bytes put together by hand from Le32,
 * Chunk and List, so that reader and writer are not only checked against each other. A refused
 * call returns false and leaves its reason in GetStatus.
 */
#include "base/ChunkData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Zorvanta;

// The first letter sits in the lowest byte, so an id stored in little-endian order reads as its
// letters: L is 0x4C, T is 0x54.
static_assert(ChunkId("LIST") == 0x5453494Cu);
static_assert(ChunkId('Z', 'V', 'D', 'F') == ChunkId("ZVDF"));

namespace {

constexpr uint32_t kZVDF = ChunkId("ZVDF");

// Built by shifts, so the bytes come out the same whatever the byte order of the machine.
std::string Le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// A chunk as it lies on disk; pad adds the zero byte after an odd body.
std::string Chunk(const char* id, const std::string& body, bool pad = true)
{
    // The length is that of the body alone. The pad byte is not in it, but a list built around
    // this chunk counts it, since it is then part of the list's own body.
    std::string s = std::string(id, 4) + Le32(static_cast<uint32_t>(body.size())) + body;
    if (pad && body.size() % 2 != 0)
        s += '\0';
    return s;
}

// The type belongs to the body, so an empty list has length 4. Another id than LIST makes the kind
// of list a reader must be told about through SetListIds.
std::string List(const char* type, const std::string& children, const char* id = "LIST")
{
    return Chunk(id, std::string(type, 4) + children);
}

std::string Contents(const StreamBuffer& b)
{
    return std::string(static_cast<const char*>(b.GetBuffer()), b.GetSize());
}

// A reader on a caller's memory stream, so that tests can watch the position.
struct StreamReader {
    explicit StreamReader(std::string data)
        : bytes(std::move(data))
        , buffer(bytes.data(), bytes.size())
        , stream(buffer)
    {
        reader.Attach(&stream);
    }
    // Each of these four is built from the one before it, so their order matters: the reader goes
    // first on destruction and the bytes last.
    std::string bytes;
    StreamBuffer buffer;
    MemoryStream stream;
    InputChunkData reader;
};

// Counts references; the test owns it.
class TestData : public IData {
public:
    explicit TestData(std::string bytes)
        : m_bytes(std::move(bytes))
    {
    }
    int32_t AddRef() override { return ++refs; }
    // Only counts and does not delete, so a test can keep the object on the stack and read refs
    // after a reader has let go.
    int32_t Release() override { return --refs; }
    uint32_t GetSize() const override { return static_cast<uint32_t>(m_bytes.size()); }
    const uint8_t* GetBuffer() const override
    {
        return m_bytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(m_bytes.data());
    }
    // Starts at 1 for the test's own reference, so an attached reader shows as 2.
    int32_t refs = 1;

private:
    std::string m_bytes;
};

} // namespace

TEST(ChunkData, OddItemsArePaddedAndOnlyTheEnclosingListCountsThePad)
{
    StreamBuffer buffer;
    OutputChunkData writer(&buffer);
    ASSERT_EQ(writer.GetStatus(), 0);
    ASSERT_TRUE(writer.CreateList(ChunkId("test")));
    EXPECT_EQ(writer.GetCurrentId(), ChunkId("test"));
    ASSERT_TRUE(writer.PutItem(ChunkId("name"), "abc", 3));
    ASSERT_TRUE(writer.PutItem(ChunkId("valu"), 0x01020304u));
    ASSERT_TRUE(writer.Close());
    ASSERT_TRUE(writer.Detach());

    // The list's length is 4 for its type, 12 for "name" (header 8, body 3, pad 1) and 12 for
    // "valu" (header 8, body 4). The length of "name" itself stays 3.
    const std::string expected = std::string("LIST") + Le32(4 + 12 + 12) + "test" + "name" + Le32(3) + "abc"
        + std::string(1, '\0') + "valu" + Le32(4) + Le32(0x01020304u);
    EXPECT_EQ(Contents(buffer), expected);
    EXPECT_EQ(Contents(buffer), List("test", Chunk("name", "abc") + Chunk("valu", Le32(0x01020304u))));
}

TEST(ChunkData, ATreeRoundTripsThroughMemory)
{
    StreamBuffer buffer;
    {
        OutputChunkData writer(&buffer);
        // The second argument replaces LIST as the chunk's id, while lupt stays its type. The
        // reader below therefore registers kZVDF before it looks for the list.
        ASSERT_TRUE(writer.CreateList(ChunkId("lupt"), kZVDF));
        ASSERT_TRUE(writer.CreateList(ChunkId("lbii")));
        ASSERT_TRUE(writer.PutItem(ChunkId("inbn"), String("Kavel4")));
        ASSERT_TRUE(writer.PutItem(ChunkId("inin"), 3u));
        ASSERT_TRUE(writer.PutItem(ChunkId("inum"), 0xFFFFFFFFu));
        ASSERT_TRUE(writer.Close());
        ASSERT_TRUE(writer.CreateList(ChunkId("uptd")));
        ASSERT_TRUE(writer.PutItem(ChunkId("pan "), 64u));
        ASSERT_TRUE(writer.Close());
        ASSERT_TRUE(writer.CreateList(ChunkId("none"))); // stays empty: length 4
        ASSERT_TRUE(writer.Close());
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(writer.GetDepth(), 0);
    }

    InputChunkData reader(buffer.GetBuffer(), buffer.GetSize());
    ASSERT_EQ(reader.GetStatus(), 0);
    ASSERT_TRUE(reader.SetListIds(1, &kZVDF));
    ASSERT_TRUE(reader.FindOpenList(ChunkId("lupt"), true));
    EXPECT_EQ(reader.GetCurrentId(), ChunkId("lupt"));

    ASSERT_TRUE(reader.FindOpenList(ChunkId("lbii"), true));
    String name;
    uint32_t program = 0;
    int32_t index = 0;
    EXPECT_TRUE(reader.FindGetItem(ChunkId("inbn"), name));
    EXPECT_STREQ(name, "Kavel4");
    EXPECT_TRUE(reader.FindGetItem(ChunkId("inum"), index)); // searched from the first child
    // The same four bytes FF FF FF FF, read into a signed variable.
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(reader.FindGetItem(ChunkId("inin"), program));
    EXPECT_EQ(program, 3u);
    EXPECT_FALSE(reader.FindGetItem(ChunkId("none"), program));
    EXPECT_EQ(reader.GetStatus(), ChunkData::kNotFound);
    // The failed search before this left lbii open, so one Close still leads back to lupt.
    ASSERT_TRUE(reader.Close());

    ASSERT_TRUE(reader.FindOpenList(ChunkId("uptd"), true));
    EXPECT_TRUE(reader.FindGetItem(ChunkId("pan "), program));
    EXPECT_EQ(program, 64u);
    ASSERT_TRUE(reader.Close());

    size_t remaining = 99;
    // Id 0 opens whatever chunk comes next. After uptd was closed that is the empty list, whose
    // four bytes are used up by its type, so nothing remains.
    ASSERT_TRUE(reader.Open(0, &remaining));
    EXPECT_EQ(reader.GetCurrentId(), ChunkId("none"));
    EXPECT_EQ(remaining, 0u);
    EXPECT_TRUE(reader.IsEOC());
    ASSERT_TRUE(reader.Close());
    // The list just closed was the last child, so lupt is at its end as well.
    EXPECT_TRUE(reader.IsEOC());
    ASSERT_TRUE(reader.Close());
    EXPECT_EQ(reader.GetDepth(), 0);
    EXPECT_FALSE(reader.Close());
    EXPECT_EQ(reader.GetStatus(), ChunkData::kNothingOpen);
}

TEST(ChunkData, AChunkThatDoesNotFitIsRefusedAndTheReaderStaysWhereItWas)
{
    // Each damaged chunk is either the top chunk or the child of a sound list "outr".
    const struct {
        const char* what;
        std::string data;
        // When set, the sound outer list is opened first and the damage is met one level down.
        bool nested;
    } cases[] = {
        {"odd item without its pad byte at the end", "item" + Le32(3) + "abc", false},
        {"length beyond the data", "item" + Le32(100) + "abcd", false},
        {"child longer than the data", List("outr", "item" + Le32(1000) + "abcd"), true},
        {"child header cut short", List("outr", std::string("ite")), true},
        {"child running past its list",
            "LIST" + Le32(4 + 8) + "outr" + "item" + Le32(4) + "abcd" + Chunk("next", "ok"), true},
        {"list too short for its type", List("outr", "LIST" + Le32(2) + "ab"), true},
    };
    // The missing pad leaves 11 bytes where an odd item needs 12. The child that runs past its
    // list still lies within the data: the list's length of 12 covers its type and the child's
    // header, but not the body "abcd". A list of length 2 has no room for its four-byte type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StreamReader r(c.data);
        ASSERT_EQ(r.reader.GetStatus(), 0);
        if (c.nested) {
            ASSERT_TRUE(r.reader.Open(ChunkId("outr")));
        }
        // A refused Open must leave depth, id and stream position as they are here, so that the
        // caller can carry on from the same place.
        const int depth = r.reader.GetDepth();
        const uint32_t current = r.reader.GetCurrentId();
        const size_t pos = r.stream.Tell();

        EXPECT_FALSE(r.reader.Open(0));
        EXPECT_EQ(r.reader.GetStatus(), ChunkData::kPastEnd);
        EXPECT_EQ(r.stream.Tell(), pos);
        EXPECT_EQ(r.reader.GetDepth(), depth);
        EXPECT_EQ(r.reader.GetCurrentId(), current);

        // Searches stop at the damage with its status.
        uint32_t v = 0;
        // Stopping with kPastEnd and not kNotFound tells the caller that the rest of the list
        // could not be read, not that the item is absent.
        EXPECT_FALSE(r.reader.FindGetItem(ChunkId("item"), v));
        EXPECT_EQ(r.reader.GetStatus(), ChunkData::kPastEnd);
        EXPECT_FALSE(r.reader.FindOpenList(0, true));
        EXPECT_EQ(r.reader.GetStatus(), ChunkData::kPastEnd);
        EXPECT_EQ(r.reader.GetDepth(), depth);
    }
}

TEST(ChunkData, ARegisteredIdOpensAsAListUnderItsType)
{
    // The chunk's id is ZVDF and its type lupt; which of the two a search matches depends on the
    // registration.
    const std::string data = List("lupt", Chunk("valu", Le32(0x05050505u)), "ZVDF");

    InputChunkData registered(data.data(), data.size());
    ASSERT_TRUE(registered.SetListIds(1, &kZVDF));
    ASSERT_TRUE(registered.FindOpenList(ChunkId("lupt"), true));
    EXPECT_EQ(registered.GetCurrentId(), ChunkId("lupt"));
    uint32_t v = 0;
    EXPECT_TRUE(registered.FindGetItem(ChunkId("valu"), v));
    EXPECT_EQ(v, 0x05050505u);

    // Without the registration it is an item like any other.
    InputChunkData plain(data.data(), data.size());
    EXPECT_FALSE(plain.FindOpenList(ChunkId("lupt"), true));
    EXPECT_EQ(plain.GetStatus(), ChunkData::kNotFound);
    String body;
    EXPECT_TRUE(plain.FindGetItem(kZVDF, body));
    // Taken as an item, the body starts with the type, then the child's id, then the child's
    // length of 4, stored as 04 00 00 00. Its second byte ends the string.
    EXPECT_STREQ(body, "luptvalu\x04"); // up to the first zero byte, in the item's length
}

TEST(ChunkData, FindGetItemSkipsNestedListsWhoseTypeIsTheWantedId)
{
    // Both the list's type and the item inside it carry the wanted id. A search that went down
    // into the list would give 1 instead of 7.
    const std::string nested = List("inum", Chunk("inum", Le32(1)));
    const std::string withItem = List("outr", nested + List("inum", "", "ZVDF") + Chunk("inum", Le32(7)));
    const std::string listsOnly = List("outr", nested);
    const uint32_t ids[] = {kZVDF};

    InputChunkData reader(withItem.data(), withItem.size());
    ASSERT_TRUE(reader.SetListIds(1, ids));
    ASSERT_TRUE(reader.Open(ChunkId("outr")));
    uint32_t v = 0;
    EXPECT_TRUE(reader.FindGetItem(ChunkId("inum"), v));
    EXPECT_EQ(v, 7u);

    InputChunkData none(listsOnly.data(), listsOnly.size());
    ASSERT_TRUE(none.Open(ChunkId("outr")));
    EXPECT_FALSE(none.FindGetItem(ChunkId("inum"), v));
    EXPECT_EQ(none.GetStatus(), ChunkData::kNotFound);
    // The lists passed over were not left open.
    EXPECT_EQ(none.GetDepth(), 1);
}

// A list asked for many items, in any order, answers as a search from its first child
// would: the first item of each id, a missing id not found (also among more ids than one
// index holds, and past a damaged header), each time with the reader back in the list.
TEST(ChunkData, ManyLookupsInOneListFindTheFirstItemOfEachIdInAnyOrder)
{
    std::string children;
    const auto id = [](int n) {
        // Two letters count in base 26, so the 200 ids are distinct: n = 30 gives "ibex", from 30
        // / 26 = 1 and 30 % 26 = 4.
        const char text[5] = {'i', static_cast<char>('a' + n / 26 % 26), static_cast<char>('a' + n % 26), 'x', 0};
        return ChunkId(text[0], text[1], text[2], text[3]);
    };
    const auto idText = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    constexpr int kIds = 200; // more than one index holds
    for (int n = 0; n < kIds; ++n)
        children += Chunk(idText(id(n)).c_str(), Le32(static_cast<uint32_t>(n)));
    // The value 999 would show up if a search returned the last match instead of the first.
    children += Chunk(idText(id(5)).c_str(), Le32(999)); // a later item of the same id
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        // The damaged list ends in a header whose length runs past the list.
        const std::string list = List("outr", children + (damaged ? std::string("bad!") + Le32(1000) : ""));
        InputChunkData reader(list.data(), list.size());
        ASSERT_TRUE(reader.Open(ChunkId("outr")));
        for (int round = 0; round < 2; ++round) {
            for (int k = 0; k < kIds; ++k) {
                // 37 and 200 have no common factor, so k * 37 reaches each of the 200 numbers
                // once, in a jumbled order; the second round starts 11 further on.
                const int n = (k * 37 + round * 11) % kIds;
                uint32_t v = 0;
                ASSERT_TRUE(reader.FindGetItem(id(n), v)) << n;
                EXPECT_EQ(v, static_cast<uint32_t>(n));
                EXPECT_EQ(reader.GetDepth(), 1);
            }
            uint32_t v = 0;
            EXPECT_FALSE(reader.FindGetItem(ChunkId("none"), v));
            // An id that is missing takes the search to the end of the list, so there the damaged
            // header decides the status. The ids found above lie before it and are not affected.
            EXPECT_EQ(reader.GetStatus(), damaged ? ChunkData::kPastEnd : ChunkData::kNotFound);
            EXPECT_EQ(reader.GetDepth(), 1);
        }
    }
}

TEST(ChunkData, FindOpenListVisitsTheListsOfOneTypeInTurn)
{
    // Between the two wanted lists stand a list of another type and a plain item whose id equals
    // the wanted type. Both must be passed over.
    const std::string data = List("outr",
        List("chn ", Chunk("numb", Le32(0))) + List("othr", "") + Chunk("chn ", Le32(9))
            + List("chn ", Chunk("numb", Le32(1))));
    InputChunkData reader(data.data(), data.size());
    ASSERT_TRUE(reader.Open(ChunkId("outr")));

    std::vector<uint32_t> seen;
    bool fromStart = true;
    while (reader.FindOpenList(ChunkId("chn "), fromStart)) {
        uint32_t n = 99;
        EXPECT_TRUE(reader.FindGetItem(ChunkId("numb"), n));
        seen.push_back(n);
        ASSERT_TRUE(reader.Close());
        // From now on the search goes on behind the list just closed. With true it would find the
        // first list again and the loop would not end.
        fromStart = false;
    }
    EXPECT_EQ(seen, (std::vector<uint32_t> {0, 1}));
    EXPECT_EQ(reader.GetStatus(), ChunkData::kNotFound);

    // From the start again, and any type.
    ASSERT_TRUE(reader.FindOpenList(0, true));
    EXPECT_EQ(reader.GetCurrentId(), ChunkId("chn "));
}

TEST(ChunkData, NumericItemsOfLengthTwoFourAndEightAreRead)
{
    // Two bytes are widened by the type of the target: FE FF is 65534 unsigned and -2 signed. Of
    // eight bytes only the low four are kept. Other lengths, zero included, are refused with
    // kBadNumber.
    const struct {
        std::string body;
        bool ok;
        uint32_t asUnsigned;
        int32_t asSigned;
    } cases[] = {
        {std::string("\xFE\xFF", 2), true, 0xFFFEu, -2},
        {Le32(0x80000001u), true, 0x80000001u, INT32_MIN + 1},
        {Le32(0x89ABCDEFu) + Le32(0x01234567u), true, 0x89ABCDEFu, static_cast<int32_t>(0x89ABCDEFu)},
        {std::string("abc"), false, 0, 0},
        {std::string(""), false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.size());
        const std::string data = List("outr", Chunk("numb", c.body));
        InputChunkData reader(data.data(), data.size());
        ASSERT_TRUE(reader.Open(0));
        // 77 must survive a refused read, since the target is only written on success.
        uint32_t u = 77;
        int32_t s = 77;
        EXPECT_EQ(reader.FindGetItem(ChunkId("numb"), u), c.ok);
        EXPECT_EQ(reader.GetStatus(), c.ok ? ChunkData::kOk : ChunkData::kBadNumber);
        EXPECT_EQ(reader.FindGetItem(ChunkId("numb"), s), c.ok);
        EXPECT_EQ(u, c.ok ? c.asUnsigned : 77u);
        EXPECT_EQ(s, c.ok ? c.asSigned : 77);
        EXPECT_EQ(reader.GetDepth(), 1); // the item was closed again
    }
}

TEST(ChunkData, AStringItemEndsAtItsFirstZeroByte)
{
    // The explicit length 5 is needed because the literal alone would end at its inner zero. That
    // byte ends the string on reading, while "Guitar" has no zero and ends with the item.
    const std::string data = List("outr", Chunk("text", std::string("ab\0cd", 5)) + Chunk("full", "Guitar"));
    InputChunkData reader(data.data(), data.size());
    ASSERT_TRUE(reader.Open(0));
    String text = "old";
    EXPECT_TRUE(reader.FindGetItem(ChunkId("text"), text));
    EXPECT_STREQ(text, "ab");
    EXPECT_TRUE(reader.FindGetItem(ChunkId("full"), text));
    EXPECT_STREQ(text, "Guitar");
    // A search that finds nothing keeps the earlier text.
    EXPECT_FALSE(reader.FindGetItem(ChunkId("miss"), text));
    EXPECT_STREQ(text, "Guitar");
}

TEST(ChunkData, SixteenChunksMayBeOpenAndNoMore)
{
    StreamBuffer buffer;
    OutputChunkData writer(&buffer);
    for (int i = 0; i < ChunkData::kMaxDepth; ++i)
        ASSERT_TRUE(writer.CreateList(ChunkId("nest"))) << i;
    EXPECT_FALSE(writer.CreateList(ChunkId("nest")));
    EXPECT_EQ(writer.GetStatus(), ChunkData::kTooDeep);
    // An item written in one call does not stay open, so it still fits inside the sixteenth list.
    ASSERT_TRUE(writer.PutItem(ChunkId("leaf"), 1u));
    while (writer.GetDepth() > 0)
        ASSERT_TRUE(writer.Close());
    writer.Detach();

    InputChunkData reader(buffer.GetBuffer(), buffer.GetSize());
    for (int i = 0; i < ChunkData::kMaxDepth; ++i)
        ASSERT_TRUE(reader.Open(ChunkId("nest"))) << i;
    // On the reading side Open would put the item on the stack as a seventeenth chunk, so it is
    // refused there.
    EXPECT_FALSE(reader.Open(ChunkId("leaf")));
    EXPECT_EQ(reader.GetStatus(), ChunkData::kTooDeep);
    EXPECT_EQ(reader.GetDepth(), ChunkData::kMaxDepth);
    // The refused leaf is still ahead in the innermost list.
    EXPECT_FALSE(reader.IsEOC());
}

TEST(ChunkData, OpenOfAnotherIdFailsAndLeavesThePosition)
{
    StreamReader r(List("outr", Chunk("item", "ab")));
    ASSERT_TRUE(r.reader.Open(ChunkId("outr")));
    const size_t pos = r.stream.Tell();
    EXPECT_FALSE(r.reader.Open(ChunkId("othr")));
    EXPECT_EQ(r.reader.GetStatus(), ChunkData::kNotFound);
    EXPECT_EQ(r.stream.Tell(), pos);
    size_t remaining = 0;
    // The same chunk can still be opened after the mismatch. The remaining size is the body, the
    // two bytes of "ab", without the header.
    EXPECT_TRUE(r.reader.Open(ChunkId("item"), &remaining));
    EXPECT_EQ(remaining, 2u);
}

TEST(ChunkData, OnlyTheFirstTopLevelChunkIsVisited)
{
    const std::string data = Chunk("frst", Le32(1)) + Chunk("scnd", Le32(2));
    uint32_t v = 0;

    InputChunkData memory(data.data(), data.size());
    EXPECT_TRUE(memory.FindGetItem(ChunkId("frst"), v));
    // The root covers the first chunk only, although the data goes on behind it.
    EXPECT_FALSE(memory.FindGetItem(ChunkId("scnd"), v));

    // On a caller's stream the root spans the chunk at the stream's position.
    StreamBuffer buffer(data.data(), data.size());
    MemoryStream stream(buffer);
    // Each chunk takes 8 + 4 = 12 bytes, so 12 is where the second one starts.
    stream.Seek(12, 0);
    InputChunkData onStream(&stream);
    ASSERT_EQ(onStream.GetStatus(), 0);
    // Attaching has to read the header to learn the chunk's size, and it puts the stream back
    // afterwards.
    EXPECT_EQ(stream.Tell(), 12u);
    EXPECT_TRUE(onStream.FindGetItem(ChunkId("scnd"), v));
    EXPECT_EQ(v, 2u);
    EXPECT_FALSE(onStream.FindGetItem(ChunkId("frst"), v));
}

TEST(ChunkData, ReadersRefuseBadArgumentsAndSecondAttachments)
{
    const std::string data = Chunk("item", "ab");
    InputChunkData reader;
    uint32_t v = 0;
    EXPECT_FALSE(reader.Open(0));
    EXPECT_EQ(reader.GetStatus(), ChunkData::kNotAttached);
    EXPECT_FALSE(reader.FindGetItem(ChunkId("item"), v));
    EXPECT_EQ(reader.GetStatus(), ChunkData::kNotAttached);
    EXPECT_FALSE(reader.Detach());
    EXPECT_EQ(reader.GetStatus(), ChunkData::kNotAttached);

    EXPECT_FALSE(reader.Attach(nullptr, 4));
    EXPECT_EQ(reader.GetStatus(), ChunkData::kBadArgument);
    EXPECT_FALSE(reader.Attach(data.data(), 0));
    // A bare nullptr would fit more than one overload, so the casts choose the one to test.
    EXPECT_FALSE(reader.Attach(static_cast<InputRandomAccessStream*>(nullptr)));
    EXPECT_FALSE(reader.Attach(static_cast<IData*>(nullptr)));
    TestData empty {std::string()};
    EXPECT_FALSE(reader.Attach(&empty));
    EXPECT_EQ(reader.GetStatus(), ChunkData::kBadArgument);
    // A refused container must not keep an extra reference.
    EXPECT_EQ(empty.refs, 1);
    EXPECT_FALSE(reader.SetListIds(0, &kZVDF));
    EXPECT_FALSE(reader.SetListIds(1, nullptr));
    EXPECT_EQ(reader.GetStatus(), ChunkData::kBadArgument);

    // A stream with no room for a chunk header.
    StreamBuffer tiny("abc", 3);
    // Three bytes cannot hold the eight of a header.
    MemoryStream tinyStream(tiny);
    EXPECT_FALSE(reader.Attach(&tinyStream));
    EXPECT_EQ(reader.GetStatus(), ChunkData::kPastEnd);

    // The refusals above left the reader unattached and still usable.
    ASSERT_TRUE(reader.Attach(data.data(), data.size()));
    EXPECT_FALSE(reader.Attach(data.data(), data.size()));
    EXPECT_EQ(reader.GetStatus(), ChunkData::kAttached);
    // Id 0 means any chunk to Open and FindOpenList, but an item has to be asked for by its id.
    EXPECT_FALSE(reader.FindGetItem(0, v));
    EXPECT_EQ(reader.GetStatus(), ChunkData::kBadArgument);
}

TEST(ChunkData, DetachHandsBackWhatWasRead)
{
    const std::string data = Chunk("item", "ab");
    // Neither null nor 0 at the start, so that the values Detach stores can be told from the old
    // ones.
    void* p = reinterpret_cast<void*>(1);
    size_t n = 1;

    InputChunkData reader(data.data(), data.size());
    ASSERT_TRUE(reader.Open(0));
    // Detaching is allowed with a chunk still open; the depth falls back to 0.
    ASSERT_TRUE(reader.Detach(&p, &n));
    EXPECT_EQ(p, data.data());
    EXPECT_EQ(n, data.size());
    EXPECT_EQ(reader.GetDepth(), 0);

    TestData container(data);
    ASSERT_TRUE(reader.Attach(&container));
    EXPECT_EQ(container.refs, 2);
    ASSERT_TRUE(reader.Detach(&p, &n));
    EXPECT_EQ(p, &container);
    // For a container the pointer is the object itself and not its bytes, so there is no size to
    // give.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(container.refs, 1);

    StreamBuffer buffer(data.data(), data.size());
    MemoryStream stream(buffer);
    ASSERT_TRUE(reader.Attach(&stream));
    ASSERT_TRUE(reader.Detach(&p, nullptr));
    // The pointer passes through void*, so it must be compared as the base class the reader was
    // given. The address of that base part need not be the address of the MemoryStream.
    EXPECT_EQ(p, static_cast<InputRandomAccessStream*>(&stream));

    // A reader that goes out of scope attached lets go of its container.
    {
        // Detach is not called here, so the destructor has to give the reference back.
        InputChunkData scoped(&container);
        EXPECT_EQ(container.refs, 2);
    }
    EXPECT_EQ(container.refs, 1);
}

TEST(ChunkData, WritersRefuseBadArgumentsAndWriteNothing)
{
    OutputChunkData unattached;
    EXPECT_FALSE(unattached.PutItem(ChunkId("item"), 1u));
    EXPECT_EQ(unattached.GetStatus(), ChunkData::kNotAttached);
    EXPECT_FALSE(unattached.CreateList(ChunkId("list")));
    EXPECT_EQ(unattached.GetStatus(), ChunkData::kNotAttached);
    EXPECT_FALSE(unattached.Attach(static_cast<IStreamBuffer*>(nullptr)));
    EXPECT_EQ(unattached.GetStatus(), ChunkData::kBadArgument);

    StreamBuffer buffer;
    OutputChunkData writer(&buffer);
    ASSERT_TRUE(writer.CreateList(ChunkId("list")));
    // Taken with the list open. None of the refused calls may add even a header to these bytes.
    const std::string before = Contents(buffer);
    const char byte = 'x';
    EXPECT_FALSE(writer.PutItem(0, 1u));
    EXPECT_EQ(writer.GetStatus(), ChunkData::kBadArgument);
    EXPECT_FALSE(writer.PutItem(ChunkId("item"), nullptr, 1));
    EXPECT_FALSE(writer.PutItem(ChunkId("item"), &byte, 0));
    // An empty string is refused like a size of 0, so the writer makes no item without a body from
    // it.
    EXPECT_FALSE(writer.PutItem(ChunkId("item"), String()));
    EXPECT_EQ(writer.GetStatus(), ChunkData::kBadArgument);
    EXPECT_FALSE(writer.CreateList(0));
    EXPECT_EQ(writer.GetStatus(), ChunkData::kBadArgument);
    EXPECT_EQ(Contents(buffer), before);
    EXPECT_EQ(writer.GetDepth(), 1);

    EXPECT_FALSE(writer.Attach(&buffer));
    EXPECT_EQ(writer.GetStatus(), ChunkData::kAttached);
    ASSERT_TRUE(writer.Close());
    // The only open chunk was closed one line above.
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(writer.GetStatus(), ChunkData::kNothingOpen);
    EXPECT_EQ(Contents(buffer), List("list", ""));
}

TEST(ChunkData, AWriterOnACallersStreamWritesAtItsPositionAndKeepsTheStream)
{
    StreamBuffer buffer;
    MemoryStream stream(buffer);
    // The four bytes in front show that the writer starts at the stream's position and fills in
    // lengths relative to it, not to the start of the buffer.
    stream.Write("head", 4);
    {
        OutputChunkData writer(&stream);
        ASSERT_TRUE(writer.CreateList(ChunkId("abcd"), kZVDF));
        ASSERT_TRUE(writer.PutItem(ChunkId("text"), String("odd")));
        ASSERT_TRUE(writer.Close());
        // Not null, so the failing Detach can be seen to clear it.
        IStreamBuffer* handed = &buffer;
        EXPECT_FALSE(writer.Detach(handed));
        EXPECT_EQ(writer.GetStatus(), ChunkData::kNotABuffer);
        EXPECT_EQ(handed, nullptr);
        // The refusal before left the writer attached, so the plain form still succeeds.
        EXPECT_TRUE(writer.Detach());
    }
    EXPECT_EQ(Contents(buffer), "head" + List("abcd", Chunk("text", "odd"), "ZVDF"));
    // Filling in a length means going back in the stream; Close must return to the end, or the
    // caller's next write would land on top of the chunks.
    EXPECT_EQ(stream.Tell(), buffer.GetSize());
}

TEST(ChunkData, AWriterOnABufferHoldsAReferenceUntilItHandsTheBufferBack)
{
    // On the heap, because its life is governed by the reference count and ends with the last
    // Release below.
    auto* buffer = new StreamBuffer();
    OutputChunkData writer(buffer);
    EXPECT_EQ(buffer->AddRef(), 3); // ours, the writer's, and this probe
    buffer->Release();
    ASSERT_TRUE(writer.PutItem(ChunkId("item"), 1u));

    IStreamBuffer* handed = nullptr;
    ASSERT_TRUE(writer.Detach(handed));
    EXPECT_EQ(handed, buffer);
    // The probe gives 2, so the count had dropped to 1: the writer gave up its reference, and the
    // pointer handed back brings none of its own.
    EXPECT_EQ(buffer->AddRef(), 2);
    buffer->Release();
    EXPECT_EQ(Contents(*buffer), Chunk("item", Le32(1)));
    EXPECT_FALSE(writer.Detach(handed));
    EXPECT_EQ(writer.GetStatus(), ChunkData::kNotAttached);
    buffer->Release();
}

TEST(ChunkData, WritingIntoAFullFixedBufferRaisesTheBuffersError)
{
    char memory[16] = {};
    StreamBuffer fixed(memory, sizeof memory);
    OutputChunkData writer(&fixed);
    ASSERT_TRUE(writer.CreateList(ChunkId("list")));
    // The list uses 12 of the 16 bytes (header 8, type 4), and the 4 left cannot hold the next
    // header. This failure is an exception from the buffer and not a false result.
    EXPECT_THROW(writer.PutItem(ChunkId("item"), "0123456789", 10), StreamBufferException);
    EXPECT_TRUE(writer.Detach());
}

TEST(ChunkDataWriter, ItemsOfTwoAndEightBytesHaveTheirLengthsAndPlainIntegersStayFourBytes)
{
    OutputChunkData writer;
    // Without an argument the writer makes a buffer of its own.
    ASSERT_TRUE(writer.Attach());
    ASSERT_TRUE(writer.CreateList(ChunkId("nums")));
    ASSERT_TRUE(writer.PutItem(ChunkId("shrt"), static_cast<uint16_t>(0x0102)));
    ASSERT_TRUE(writer.PutItem(ChunkId("long"), static_cast<uint64_t>(0x0102030405060708ull)));
    // On platforms where uint64_t is unsigned long, this literal has another type of the same size
    // and must still choose the eight-byte form.
    ASSERT_TRUE(writer.PutItem(ChunkId("ullg"), 9ull));
    ASSERT_TRUE(writer.PutItem(ChunkId("int "), 7)); // an int is still a 32-bit item
    EXPECT_FALSE(writer.PutItem(0, static_cast<uint16_t>(1)));
    EXPECT_EQ(writer.GetStatus(), ChunkData::kBadArgument);
    const void* data = nullptr;
    unsigned long size = 0;
    ASSERT_TRUE(writer.GetBuffer(data, size));
    // With a list open, GetBuffer gives the children written so far, without the list's header and
    // type.
    EXPECT_EQ(std::string(static_cast<const char*>(data), size),
        Chunk("shrt", std::string("\x02\x01", 2)) + Chunk("long", std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8))
            + Chunk("ullg", std::string("\x09\0\0\0\0\0\0\0", 8)) + Chunk("int ", Le32(7)));
    OutputChunkData unattached;
    EXPECT_FALSE(unattached.PutItem(ChunkId("shrt"), static_cast<uint16_t>(1)));
    EXPECT_EQ(unattached.GetStatus(), ChunkData::kNotAttached);
}

TEST(ChunkDataWriter, RevertingAFreshChunkLeavesTheOutputAsBeforeAndTheNextWriteTakesItsPlace)
{
    OutputChunkData writer;
    ASSERT_TRUE(writer.Attach());
    ASSERT_TRUE(writer.CreateList(ChunkId("outr")));
    ASSERT_TRUE(writer.PutItem(ChunkId("kept"), 1u));
    ASSERT_TRUE(writer.CreateChunk(ChunkId("gone")));
    ASSERT_TRUE(writer.PutItem(ChunkId("deep"), 2u));
    // Takes back the open chunk with everything inside it and goes up one level, unlike Close,
    // which would keep it.
    ASSERT_TRUE(writer.Revert());
    EXPECT_EQ(writer.GetDepth(), 1);
    // Also checked with nothing written into the chunk yet.
    ASSERT_TRUE(writer.CreateChunk(ChunkId("none")));
    ASSERT_TRUE(writer.Revert());
    ASSERT_TRUE(writer.PutItem(ChunkId("next"), 3u));
    ASSERT_TRUE(writer.Close());
    IStreamBuffer* handed = nullptr;
    ASSERT_TRUE(writer.Detach(handed));
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(handed->GetBuffer()), handed->GetSize()),
        List("outr", Chunk("kept", Le32(1)) + Chunk("next", Le32(3))));
    // Here the caller must release the buffer, whereas a buffer the caller supplied comes back
    // without an added reference.
    EXPECT_EQ(handed->Release(), 0); // the writer's own buffer, handed over with its reference
}

TEST(ChunkDataWriter, RewindEmptiesTheOpenChunkAndAListKeepsItsType)
{
    OutputChunkData writer;
    ASSERT_TRUE(writer.Attach());
    ASSERT_TRUE(writer.CreateList(ChunkId("type"), kZVDF));
    ASSERT_TRUE(writer.PutItem(ChunkId("old "), 1u));
    // The chunk stays open and is filled afresh. A list keeps its type, so its children start
    // again behind those four bytes.
    ASSERT_TRUE(writer.Rewind());
    const void* data = nullptr;
    // Starts at 99 so that the 0 must come from the call.
    unsigned long size = 99;
    ASSERT_TRUE(writer.GetBuffer(data, size));
    EXPECT_EQ(size, 0u);
    ASSERT_TRUE(writer.PutItem(ChunkId("new "), 2u));
    // A plain chunk has no type, so here the rewind goes back to the first byte after the header.
    ASSERT_TRUE(writer.CreateChunk(ChunkId("plan")));
    ASSERT_TRUE(writer.PutItem(ChunkId("x   "), 3u));
    ASSERT_TRUE(writer.Rewind());
    ASSERT_TRUE(writer.GetBuffer(data, size));
    EXPECT_EQ(size, 0u);
    ASSERT_TRUE(writer.PutItem(ChunkId("y   "), 4u));
    ASSERT_TRUE(writer.GetBuffer(data, size));
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), Chunk("y   ", Le32(4)));
    ASSERT_TRUE(writer.Close());
    ASSERT_TRUE(writer.Close());
    ASSERT_TRUE(writer.GetBuffer(data, size)); // depth 0: everything written
    // "old " and "x   " are gone without a gap, and both lengths count only what was written after
    // the rewinds.
    EXPECT_EQ(std::string(static_cast<const char*>(data), size),
        List("type", Chunk("new ", Le32(2)) + Chunk("plan", Chunk("y   ", Le32(4))), "ZVDF"));
    EXPECT_TRUE(writer.Detach()); // releases the own buffer (the leak checker watches)
}

TEST(ChunkDataWriter, TheNewOperationsReportWhyTheyRefuse)
{
    OutputChunkData unattached;
    // Both results start out set, to show that a refusal clears them and does not leave a stale
    // pointer behind.
    const void* data = &unattached;
    unsigned long size = 5;
    EXPECT_FALSE(unattached.GetBuffer(data, size));
    EXPECT_EQ(unattached.GetStatus(), ChunkData::kNotAttached);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(unattached.CreateChunk(ChunkId("item")));
    EXPECT_EQ(unattached.GetStatus(), ChunkData::kNotAttached);
    EXPECT_FALSE(unattached.Revert());
    EXPECT_EQ(unattached.GetStatus(), ChunkData::kNotAttached);
    EXPECT_FALSE(unattached.Rewind());
    EXPECT_EQ(unattached.GetStatus(), ChunkData::kNotAttached);

    OutputChunkData writer;
    ASSERT_TRUE(writer.Attach());
    EXPECT_FALSE(writer.Attach());
    EXPECT_EQ(writer.GetStatus(), ChunkData::kAttached);
    // Attached, but with no chunk open there is nothing to empty or take back.
    EXPECT_FALSE(writer.Rewind());
    EXPECT_EQ(writer.GetStatus(), ChunkData::kNothingOpen);
    EXPECT_FALSE(writer.Revert());
    EXPECT_EQ(writer.GetStatus(), ChunkData::kNothingOpen);
    EXPECT_FALSE(writer.CreateChunk(0));
    EXPECT_EQ(writer.GetStatus(), ChunkData::kBadArgument);
    // Plain chunks share the depth limit with lists.
    for (int i = 0; i < ChunkData::kMaxDepth; ++i)
        ASSERT_TRUE(writer.CreateChunk(ChunkId("deep")));
    EXPECT_FALSE(writer.CreateChunk(ChunkId("deep")));
    EXPECT_EQ(writer.GetStatus(), ChunkData::kTooDeep);

    StreamBuffer buffer;
    MemoryStream stream(buffer);
    OutputChunkData onStream(&stream);
    ASSERT_TRUE(onStream.CreateChunk(ChunkId("item")));
    data = &stream;
    // Writing to a caller's stream works, but the writer then has no buffer it could show. The
    // status differs from that of a writer with nothing attached.
    EXPECT_FALSE(onStream.GetBuffer(data, size));
    EXPECT_EQ(onStream.GetStatus(), ChunkData::kNotABuffer);
    EXPECT_EQ(data, nullptr);
}
