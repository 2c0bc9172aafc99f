#pragma once
// Chunk trees: nested, tagged chunks in a seekable byte stream. They carry the sampler's
// state and presets, its parameter blocks, the bank and program listings that the bank
// storage hands out in IData containers, and extra data of bank records.
//
// A chunk on disk:
//
//   offset      size     field
//   0           4        identifier, four bytes in file order
//   4           4        length: unsigned, the bytes of the body (the pad byte not counted)
//   8           length   body
//   8 + length  0 or 1   a zero pad byte when the length is odd
//
// Lengths travel through the stream's own 32-bit operations (little-endian here). A list
// is a chunk whose identifier is "LIST", or one the reader registered with SetListIds
// (for example "ZVDF"); its body is a four-byte list type followed by child chunks, each
// padded, so a list's length is always even and counts its children's pad bytes. Any
// other chunk is an item: raw bytes, a 32-bit value (length 4) or the characters of a
// string (no terminator). Readers also take numbers of length 2 and 8.
//
// Identifiers in code are 32-bit values whose least significant byte is the first byte
// in the file: ChunkId("LIST") == 0x5453494C. Build them with ChunkId, never with
// multi-character literals, whose value the compiler chooses.
//
// An open list is known by its list type: GetCurrentId() of an open list is its type,
// not "LIST" or the registered identifier.
//
// Readers walk the stream and seek over what they do not want; they never load a tree.
// Data handed to a reader holds one top-level chunk; bytes after it are not visited.
// A reader never throws on damaged data and never seeks outside it: a chunk that does
// not fit in the data, or in the chunk that holds it, is refused (kPastEnd) and the
// reader stays where it was. A writer lets StreamBufferException through when its
// buffer cannot grow; detach it afterwards.
//
// Every operation returns false on failure and leaves a status (GetStatus). Callers test
// GetStatus() == 0 after constructing a reader or writer.
//
// Thread roles: [any], one thread at a time per object. Attaching allocates nothing;
// reading a string item allocates and writing may grow a buffer, so neither is for the
// audio thread.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/IData.h"
#include "base/Stream.h"
#include "base/StreamBuffer.h"
#include "base/String.h"

namespace Zorvanta {

// The identifier of the four bytes a, b, c, d in file order.
constexpr uint32_t ChunkId(char a, char b, char c, char d) noexcept
{
    return static_cast<uint32_t>(static_cast<unsigned char>(a))
        | static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8
        | static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16
        | static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// The identifier of a four-character text: ChunkId("ZVDF").
template<size_t N> constexpr uint32_t ChunkId(const char (&text)[N]) noexcept
{
    static_assert(N == 5, "a chunk identifier has four characters");
    return ChunkId(text[0], text[1], text[2], text[3]);
}

class ChunkData {
public:
    enum Status : int {
        kOk = 0,
        kBadArgument = 1, // null stream, buffer or memory, zero size, zero identifier or
                          // list type, empty item or string, SetListIds without ids
        kAttached = 2, // Attach on an attached object
        kNotAttached = 3,
        kNotFound = 4, // identifier does not match, or no such child
        kPastEnd = 5, // the chunk runs past the end of the data or of its list
        kNoMemory = 6,
        kTooDeep = 7, // kMaxDepth chunks are already open
        kNotABuffer = 8, // Detach(IStreamBuffer*&) of a writer on a caller's stream
        kNothingOpen = 9, // Close at depth 0
        kBadNumber = 10, // numeric item whose length is not 2, 4 or 8
        kWriteFailed = 11, // the stream took fewer bytes than were written
    };

    static constexpr int kMaxDepth = 16;
    static constexpr uint32_t kListId = ChunkId("LIST");

    ChunkData(const ChunkData&) = delete;
    ChunkData& operator=(const ChunkData&) = delete;

    // The status of the last operation.
    Status GetStatus() const noexcept { return m_status; }
    // Chunks open, 0 to kMaxDepth.
    int GetDepth() const noexcept { return m_depth; }
    // The current chunk's identifier (an open list's type); 0 at depth 0.
    uint32_t GetCurrentId() const noexcept { return m_current.id; }

protected:
    ChunkData() = default;
    ~ChunkData() = default;

    struct Level {
        uint32_t id = 0;
        uint32_t length = 0; // the length field
        uint64_t start = 0; // where the identifier is
        uint64_t dataPos = 0; // where the contents begin: start + 8, or start + 12 for a list

        uint64_t PaddedEnd() const { return start + 8 + length + (length & 1u); }
        bool IsList() const { return dataPos == start + 12; }
    };

    enum class Attachment { None, Memory, Container, Buffer, Stream, OwnBuffer };

    bool Fail(Status status)
    {
        m_status = status;
        return false;
    }
    bool Succeed()
    {
        m_status = kOk;
        return true;
    }
    // Saves the current level and makes level the current one.
    void Push(const Level& level);
    // Restores the enclosing level.
    void Pop();
    void ResetLevels();

    Level m_levels[kMaxDepth];
    Level m_current;
    int m_depth = 0;
    Status m_status = kOk;
    Attachment m_attachment = Attachment::None;
};

class InputChunkData : public ChunkData {
public:
    InputChunkData() = default;
    explicit InputChunkData(InputRandomAccessStream* stream);
    explicit InputChunkData(IData* data);
    InputChunkData(const void* data, size_t size);
    // Detaches.
    ~InputChunkData();

    // Reads from the caller's stream, which stays the caller's, starting at its position:
    // the root spans the chunk there. Fails (kPastEnd) when no chunk header fits.
    bool Attach(InputRandomAccessStream* stream);
    // Reads the container's bytes in place and holds a reference to it until Detach.
    bool Attach(IData* data);
    // Reads size bytes of caller memory in place.
    bool Attach(const void* data, size_t size);

    // Identifiers whose chunks are lists besides "LIST". The array stays the caller's and
    // must outlive the reading; Detach forgets it.
    bool SetListIds(unsigned count, const uint32_t* ids);

    // Opens the chunk at the stream position; id 0 takes any. remaining, when given,
    // receives the bytes from the contents to the padded end. On failure the position
    // and the level stay as they were.
    bool Open(uint32_t id, size_t* remaining = nullptr);
    // Moves to the current chunk's padded end and restores the enclosing level.
    bool Close();
    // True when the position is at or past the padded end of the current chunk.
    bool IsEOC();

    // Finds an item among the children of the current chunk, always from its first child
    // (nested lists are skipped, whatever their type), reads it and closes it again.
    // A string ends at its first zero byte. Numbers of length 2 and 8 are widened or
    // truncated to 32 bits; other lengths fail with kBadNumber.
    bool FindGetItem(uint32_t id, String& text);
    bool FindGetItem(uint32_t id, uint32_t& value);
    bool FindGetItem(uint32_t id, int32_t& value);

    // Finds the next child list of the given type (0: any) and leaves it open. The search
    // starts at the first child with fromStart, otherwise at the stream position, so that
    // repeated calls visit the lists of one type in turn.
    bool FindOpenList(uint32_t listType, bool fromStart);

    // Ends reading and hands back what was read: the memory and its size, the container
    // (whose reference is released) or the caller's stream. Both outputs are optional and
    // set to 0 first.
    bool Detach(void** data = nullptr, size_t* size = nullptr);

private:
    bool IsListId(uint32_t id) const;
    // Reads and checks the header of the chunk at the position into chunk.
    Status ReadHeader(Level& chunk);
    // Finds the item and leaves it open.
    bool FindItem(uint32_t id);
    // Opens the first child from the position that is a list (or an item) whose identifier
    // (a list's type) is id, 0 taking any.
    bool OpenNextChild(bool list, uint32_t id);
    // FindGetItem of a 32-bit number, signed or not.
    template<typename T> bool FindGetNumber(uint32_t id, T& value);
    void AttachMemory(const void* data, size_t size);

    // The items of a few lists read lately, each list's headers read once: a state reader
    // asks one list for dozens of items, and reading every header from its first child
    // for each would be quadratic. An index holds the first item of each identifier (the
    // one a search from the first child finds); one whose list has more identifiers than
    // it holds, or a damaged header, is not complete, and a search it cannot answer reads
    // the list as before.
    struct ItemIndex {
        static constexpr unsigned kItems = 96;
        uint64_t listData = 0;
        uint64_t listEnd = 0; // 0: unused
        int depth = 0;
        unsigned count = 0;
        unsigned next = 0; // where the next search starts
        bool complete = false;
        uint32_t ids[kItems] = {};
        uint64_t starts[kItems] = {};
    };
    static constexpr unsigned kItemIndexes = 4;
    // The current list's index, made when there is none; never null.
    ItemIndex& IndexOfCurrent();
    // Fills the new index of the current list from the bytes of a memory attachment.
    void IndexBytes(ItemIndex& index) const;
    void ForgetIndexes();
    ItemIndex m_indexes[kItemIndexes];
    unsigned m_nextIndex = 0;

    InputRandomAccessStream* m_in = nullptr;
    IData* m_container = nullptr;
    const void* m_memory = nullptr;
    size_t m_memorySize = 0;
    const uint32_t* m_listIds = nullptr;
    unsigned m_listIdCount = 0;

    // The stream over memory and container attachments.
    std::optional<StreamBuffer> m_buffer;
    std::optional<MemoryStream> m_memoryStream;
    std::optional<NoSwapByteOrderInputRandomAccessStream> m_wrapper;
};

class OutputChunkData : public ChunkData {
public:
    OutputChunkData() = default;
    explicit OutputChunkData(OutputRandomAccessStream* stream);
    explicit OutputChunkData(IStreamBuffer* buffer);
    // Detaches; open lists stay as they are.
    ~OutputChunkData();

    // Writes to the caller's stream at its position.
    bool Attach(OutputRandomAccessStream* stream);
    // Writes into the buffer at its position, holding a reference until Detach.
    bool Attach(IStreamBuffer* buffer);
    // Writes into a growable buffer of the writer's own, which Detach() releases and
    // Detach(IStreamBuffer*&) hands over with the writer's reference.
    bool Attach();

    // Opens a list at the end: identifier chunkId ("LIST" when 0), length 4, the type.
    // The list becomes the current chunk.
    bool CreateList(uint32_t listType, uint32_t chunkId = 0);

    // Append an item at the end (padded to even) and bring the current list's length up
    // to date. Identifier 0, no bytes or an empty string write nothing (kBadArgument).
    bool PutItem(uint32_t id, const void* bytes, size_t count);
    bool PutItem(uint32_t id, uint32_t value);
    bool PutItem(uint32_t id, const String& text);
    // Items of length 2 and 8. Only arguments of exactly those widths choose them, so a
    // plain int or unsigned still writes four bytes.
    template<typename T>
        requires std::same_as<T, uint16_t>
    bool PutItem(uint32_t id, T value)
    {
        return PutItem(id, &value, sizeof value);
    }
    template<typename T>
        requires(std::unsigned_integral<T> && sizeof(T) == 8)
    bool PutItem(uint32_t id, T value)
    {
        const uint64_t wide = value;
        return PutItem(id, &wide, sizeof wide);
    }

    // Opens a plain chunk (no list type) at the end: identifier, length 0. kTooDeep when
    // kMaxDepth chunks are open.
    bool CreateChunk(uint32_t id);
    // Drops the open chunk with everything in it: the end moves back to its header, the
    // enclosing level becomes current and its length is brought up to date. kNothingOpen
    // at depth 0.
    bool Revert();
    // Empties the open chunk: the end moves back to the start of its contents (a list
    // keeps its type) and its length is brought up to date. kNothingOpen at depth 0.
    bool Rewind();
    // The open chunk's contents in the buffer (after a list's type), or at depth 0 all
    // that was written since attaching. Valid until the next write. kNotABuffer on a
    // caller's stream; data and size are null and 0 on failure.
    bool GetBuffer(const void*& data, unsigned long& size);

    // Takes the position as the end, writes the current chunk's length, returns to the end
    // and cuts the stream there.
    bool Resize();
    // Finalises the current chunk's length (a chunk still of length 0 is dropped) and
    // restores the enclosing level. An enclosing list's length is brought up to date by
    // its own next item or Close, so close every list before detaching.
    bool Close();

    // Ends writing into a buffer and hands it back; the writer's reference is released
    // (for its own buffer: passed to the caller, who releases it).
    bool Detach(IStreamBuffer*& buffer);
    // Ends writing, whatever the attachment.
    bool Detach();

private:
    // An output stream over any IStreamBuffer.
    class BufferStream final : public OutputRandomAccessStream {
    public:
        using OutputStream::Write;
        explicit BufferStream(IStreamBuffer& buffer)
            : m_buffer(buffer)
        {
        }
        size_t Write(const void* data, size_t count) override;
        size_t Seek(size_t offset, int origin) override;
        size_t EndAtPos() override;

    private:
        IStreamBuffer& m_buffer;
    };

    bool WriteHeader(uint32_t id, uint32_t length);
    bool WriteId(uint32_t id);

    OutputRandomAccessStream* m_out = nullptr;
    IStreamBuffer* m_target = nullptr;
    std::optional<BufferStream> m_bufferStream;
    uint64_t m_end = 0; // where the next chunk is written
    uint64_t m_base = 0; // where writing began
};

} // namespace Zorvanta
