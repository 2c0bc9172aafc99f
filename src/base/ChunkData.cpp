/*
 * Reads and writes chunks made of a four-byte identifier, a 32-bit length and a body, nested
 * through lists whose body opens with a four-byte type. Reader and writer use the same level
 * stack, with m_current as the innermost open level. The reader checks a header in ReadHeader
 * before Open enters the chunk, and finds items through small indexes kept per list. The writer
 * appends at m_end, and Resize goes back to patch the length field. Attach comes first; Detach
 * drops whatever levels are still open.
 */
#include "base/ChunkData.h"

#include <climits>
#include <new>
#include <type_traits>

namespace Zorvanta {

namespace {

// The identifier of four bytes in file order.
uint32_t IdOf(const unsigned char (&bytes)[4])
{
    return ChunkId(static_cast<char>(bytes[0]), static_cast<char>(bytes[1]), static_cast<char>(bytes[2]),
        static_cast<char>(bytes[3]));
}

} // namespace

// ---- ChunkData

void ChunkData::Push(const Level& level)
{
    // m_levels keeps the enclosing levels. Nothing is checked here: Open, CreateChunk and
    // CreateList refuse at kMaxDepth before they push.
    m_levels[m_depth++] = m_current;
    m_current = level;
}

void ChunkData::Pop()
{
    // The callers make sure m_depth is above 0; at 0 the decrement would step outside the array.
    m_current = m_levels[--m_depth];
}

void ChunkData::ResetLevels()
{
    m_depth = 0;
    m_current = Level {};
}

// ---- InputChunkData

InputChunkData::InputChunkData(InputRandomAccessStream* stream)
{
    Attach(stream);
}

InputChunkData::InputChunkData(IData* data)
{
    Attach(data);
}

InputChunkData::InputChunkData(const void* data, size_t size)
{
    Attach(data, size);
}

InputChunkData::~InputChunkData()
{
    if (m_attachment != Attachment::None)
        Detach();
}

bool InputChunkData::Attach(InputRandomAccessStream* stream)
{
    if (m_attachment != Attachment::None)
        return Fail(kAttached);
    if (stream == nullptr)
        return Fail(kBadArgument);

    // The root spans the first chunk; only its length is needed, and it must be there.
    const size_t pos = stream->Tell();
    const size_t left = stream->Remaining();
    unsigned char id[4];
    uint32_t length = 0;
    if ((left != InputStream::kRemainingUnknown && left < 8) || stream->Read(id, 4) != 4
        || !stream->Read(length)) {
        stream->Seek(pos, 0);
        return Fail(kPastEnd);
    }
    stream->Seek(pos, 0);

    ResetLevels();
    ForgetIndexes();
    // The root starts at the first chunk itself and not at its body, so that chunk is the root's
    // child. At position 100 with length 20 the root ends at 128, where the chunk ends, and
    // searches from the root stop there.
    m_current.start = pos;
    m_current.dataPos = pos;
    m_current.length = length;
    m_in = stream;
    m_attachment = Attachment::Stream;
    return Succeed();
}

void InputChunkData::AttachMemory(const void* data, size_t size)
{
    // The root is all zero: it ends 8 bytes in, so only the chunk at offset 0 is visited.
    ResetLevels();
    ForgetIndexes();
    // Each layer is built on the one before, so the order is fixed, and Detach takes them down in
    // reverse. A filled m_buffer also tells IndexOfCurrent that the bytes can be scanned directly.
    m_buffer.emplace(data, size);
    m_memoryStream.emplace(*m_buffer);
    m_wrapper.emplace(*m_memoryStream);
    m_in = &*m_wrapper;
    m_in->Seek(0, 0);
}

bool InputChunkData::Attach(IData* data)
{
    if (m_attachment != Attachment::None)
        return Fail(kAttached);
    if (data == nullptr || data->GetBuffer() == nullptr || data->GetSize() == 0)
        return Fail(kBadArgument);
    data->AddRef();
    m_container = data;
    AttachMemory(data->GetBuffer(), data->GetSize());
    m_attachment = Attachment::Container;
    return Succeed();
}

bool InputChunkData::Attach(const void* data, size_t size)
{
    if (m_attachment != Attachment::None)
        return Fail(kAttached);
    if (data == nullptr || size == 0)
        return Fail(kBadArgument);
    m_memory = data;
    m_memorySize = size;
    AttachMemory(data, size);
    m_attachment = Attachment::Memory;
    return Succeed();
}

bool InputChunkData::SetListIds(unsigned count, const uint32_t* ids)
{
    if (count == 0 || ids == nullptr)
        return Fail(kBadArgument);
    // The array is not copied: it has to stay valid until Detach or the next SetListIds. The set
    // decides which children count as items, so indexes made under the old one are dropped.
    m_listIds = ids;
    m_listIdCount = count;
    ForgetIndexes();
    return Succeed();
}

bool InputChunkData::IsListId(uint32_t id) const
{
    if (id == kListId)
        return true;
    for (unsigned i = 0; i < m_listIdCount; ++i)
        if (m_listIds[i] == id)
            return true;
    return false;
}

// Fills chunk from the header at the stream position and leaves the stream at the body. A failure
// does not restore the position: Open does that, and FindItem seeks anew after indexing. m_current
// must still be the enclosing level, since the child is checked against it.
ChunkData::Status InputChunkData::ReadHeader(Level& chunk)
{
    chunk.start = m_in->Tell();
    const size_t left = m_in->Remaining();
    const bool bounded = left != InputStream::kRemainingUnknown;
    if (bounded && left < 8)
        return kPastEnd;

    unsigned char id[4];
    if (m_in->Read(id, 4) != 4 || !m_in->Read(chunk.length))
        return kPastEnd;
    // The whole padded chunk must fit in what was left before the header. With 20 bytes left, a
    // length of 12 fits exactly and 14 does not.
    const uint64_t size = chunk.PaddedEnd() - chunk.start;
    if (bounded && size > left)
        return kPastEnd;
    // A child that overruns its list would make the list's followers look like children.
    if (m_depth > 0 && chunk.PaddedEnd() > m_current.PaddedEnd())
        return kPastEnd;

    chunk.id = IdOf(id);
    if (IsListId(chunk.id)) {
        // A list too short to hold its type is damaged.
        if (chunk.length < 4 || m_in->Read(id, 4) != 4)
            return kPastEnd;
        // The list type takes the place of the container identifier, so Open and the searches
        // match on the type. The body then starts 12 bytes after the chunk's start instead of 8.
        chunk.id = IdOf(id);
    }
    chunk.dataPos = m_in->Tell();
    return kOk;
}

bool InputChunkData::Open(uint32_t id, size_t* remaining)
{
    if (m_in == nullptr)
        return Fail(kNotAttached);
    if (m_depth >= kMaxDepth)
        return Fail(kTooDeep);

    const size_t pos = m_in->Tell();
    Level chunk;
    Status status = ReadHeader(chunk);
    if (status == kOk && id != 0 && id != chunk.id)
        status = kNotFound;
    if (status != kOk) {
        m_in->Seek(pos, 0);
        return Fail(status);
    }
    Push(chunk);
    if (remaining != nullptr)
        *remaining = static_cast<size_t>(chunk.PaddedEnd() - chunk.dataPos);
    return Succeed();
}

bool InputChunkData::Close()
{
    if (m_in == nullptr)
        return Fail(kNotAttached);
    if (m_depth == 0)
        return Fail(kNothingOpen);
    // Goes to the end by the recorded length, however much of the body was read. This must come
    // before Pop, which replaces m_current with the enclosing level.
    m_in->Seek(static_cast<size_t>(m_current.PaddedEnd()), 0);
    Pop();
    return Succeed();
}

bool InputChunkData::IsEOC()
{
    return m_in == nullptr || m_in->Tell() >= m_current.PaddedEnd();
}

bool InputChunkData::FindItem(uint32_t id)
{
    if (m_in == nullptr)
        return Fail(kNotAttached);
    if (id == 0)
        return Fail(kBadArgument);

    if (m_depth >= kMaxDepth) {
        m_in->Seek(static_cast<size_t>(m_current.dataPos), 0);
        return OpenNextChild(false, id); // fails as Open does there
    }
    ItemIndex& index = IndexOfCurrent();
    // Readers mostly ask for the items in the order they were written: the search starts
    // after the last one found.
    for (unsigned k = 0, i = index.next; k < index.count; ++k, ++i) {
        // With A, B and C indexed and B found last, next is 2 and the order is C, A, B. After C,
        // next is 3, equal to count, and wraps to 0.
        if (i >= index.count)
            i = 0;
        if (index.ids[i] == id) {
            index.next = i + 1;
            m_in->Seek(static_cast<size_t>(index.starts[i]), 0);
            return Open(0);
        }
    }
    // A complete index has seen all children, so the item is not there. The stream is left at the
    // list's end, where a child-by-child search would also stop.
    if (index.complete) {
        m_in->Seek(static_cast<size_t>(m_current.PaddedEnd()), 0);
        return Fail(kNotFound);
    }
    // The index stopped at damage or at a full table, so the children are read one by one from the
    // front. An item that lies ahead of the damage is still found.
    m_in->Seek(static_cast<size_t>(m_current.dataPos), 0);
    return OpenNextChild(false, id);
}

InputChunkData::ItemIndex& InputChunkData::IndexOfCurrent()
{
    // listEnd 0 marks a free slot. That cannot be a real end, since a level spans at least its 8
    // header bytes.
    for (ItemIndex& index : m_indexes) {
        if (index.listEnd != 0 && index.listData == m_current.dataPos && index.listEnd == m_current.PaddedEnd()
            && index.depth == m_depth)
            return index;
    }
    ItemIndex& index = m_indexes[m_nextIndex];
    m_nextIndex = (m_nextIndex + 1) % kItemIndexes;
    index.listData = m_current.dataPos;
    index.listEnd = m_current.PaddedEnd();
    index.depth = m_depth;
    index.count = 0;
    index.next = 0;
    index.complete = false;
    const uint64_t end = index.listEnd;
    if (m_buffer.has_value()) {
        IndexBytes(index);
        return index;
    }
    m_in->Seek(static_cast<size_t>(index.listData), 0);
    while (m_in->Tell() < end) {
        Level child;
        if (ReadHeader(child) != kOk)
            return index; // damaged: a search reads up to the damage itself
        // Only the first item with a given identifier is kept, the one a search from the front
        // would reach. Lists are passed over because FindItem looks for items only.
        if (!child.IsList()) {
            bool known = false;
            for (unsigned i = 0; i < index.count && !known; ++i)
                known = index.ids[i] == child.id;
            if (!known) {
                // complete stays false, so FindItem does not take an identifier missing from the
                // table as proof that the item is absent.
                if (index.count == ItemIndex::kItems)
                    return index;
                index.ids[index.count] = child.id;
                index.starts[index.count] = child.start;
                ++index.count;
            }
        }
        m_in->Seek(static_cast<size_t>(child.PaddedEnd()), 0);
    }
    index.complete = true;
    return index;
}

void InputChunkData::IndexBytes(ItemIndex& index) const
{
    // ReadHeader's checks on the bytes in memory, without going through the stream for
    // each header.
    const auto* bytes = static_cast<const unsigned char*>(m_buffer->GetBuffer());
    const uint64_t size = m_buffer->GetSize();
    for (uint64_t pos = index.listData; pos < index.listEnd;) {
        // pos is compared first, as size - pos would wrap around if pos were larger.
        if (pos > size || size - pos < 8)
            return;
        Level child;
        child.start = pos;
        const unsigned char id[4] = {bytes[pos], bytes[pos + 1], bytes[pos + 2], bytes[pos + 3]};
        child.length = static_cast<uint32_t>(bytes[pos + 4]) | static_cast<uint32_t>(bytes[pos + 5]) << 8
            | static_cast<uint32_t>(bytes[pos + 6]) << 16 | static_cast<uint32_t>(bytes[pos + 7]) << 24;
        if (child.PaddedEnd() - pos > size - pos)
            return;
        if (m_depth > 0 && child.PaddedEnd() > m_current.PaddedEnd())
            return;
        child.id = IdOf(id);
        if (IsListId(child.id)) {
            if (child.length < 4)
                return;
        } else {
            bool known = false;
            for (unsigned i = 0; i < index.count && !known; ++i)
                known = index.ids[i] == child.id;
            if (!known) {
                if (index.count == ItemIndex::kItems)
                    return;
                index.ids[index.count] = child.id;
                index.starts[index.count] = child.start;
                ++index.count;
            }
        }
        pos = child.PaddedEnd();
    }
    index.complete = true;
}

void InputChunkData::ForgetIndexes()
{
    for (ItemIndex& index : m_indexes)
        index.listEnd = 0;
}

bool InputChunkData::OpenNextChild(bool list, uint32_t id)
{
    // Taken before Open, which makes the child m_current; the loop needs the end of the enclosing
    // level.
    const uint64_t end = m_current.PaddedEnd();
    while (m_in->Tell() < end) {
        if (!Open(0))
            return false;
        if (m_current.IsList() == list && (id == 0 || m_current.id == id))
            return Succeed();
        Close();
    }
    return Fail(kNotFound);
}

bool InputChunkData::FindGetItem(uint32_t id, String& text)
{
    if (!FindItem(id))
        return false;
    const size_t length = m_current.length;
    if (length > static_cast<size_t>(INT_MAX - 1)) {
        Close();
        return Fail(kNoMemory);
    }
    // Read into a local string, so text changes only on success. Close ends in Succeed and
    // therefore comes before Fail on the error paths.
    String read;
    try {
        char* p = read.GetBufferSetLength(static_cast<int>(length));
        if (length != 0 && m_in->Read(p, length) != length) {
            Close();
            return Fail(kPastEnd);
        }
    } catch (const std::bad_alloc&) {
        Close();
        return Fail(kNoMemory);
    }
    read.ReleaseBuffer(-1); // ends at the first zero byte
    text = std::move(read);
    Close();
    return Succeed();
}

template<typename T> bool InputChunkData::FindGetNumber(uint32_t id, T& value)
{
    using T16 = std::conditional_t<std::is_signed_v<T>, int16_t, uint16_t>;
    using T64 = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;
    if (!FindItem(id))
        return false;
    bool ok = false;
    T v = 0;
    // The stored width decides the read, and the signedness of T decides the widening: a 16-bit
    // 0xFFFE gives -2 as int32_t but 65534 as uint32_t. An 8-byte number keeps its low 32 bits, so
    // 0x100000005 becomes 5.
    switch (m_current.length) {
    case 2: {
        T16 n = 0;
        ok = m_in->Read(n);
        v = n;
        break;
    }
    case 4:
        ok = m_in->Read(v);
        break;
    case 8: {
        T64 n = 0;
        ok = m_in->Read(n);
        v = static_cast<T>(n);
        break;
    }
    default:
        Close();
        return Fail(kBadNumber);
    }
    Close();
    if (!ok)
        return Fail(kPastEnd);
    value = v;
    return Succeed();
}

bool InputChunkData::FindGetItem(uint32_t id, uint32_t& value)
{
    return FindGetNumber(id, value);
}

bool InputChunkData::FindGetItem(uint32_t id, int32_t& value)
{
    return FindGetNumber(id, value);
}

bool InputChunkData::FindOpenList(uint32_t listType, bool fromStart)
{
    if (m_in == nullptr)
        return Fail(kNotAttached);
    if (m_current.dataPos == 0)
        m_current.dataPos = m_in->Tell();
    // Without fromStart the search goes on from the stream's position, so repeated calls, each
    // after a Close, walk through lists of the same type.
    if (fromStart)
        m_in->Seek(static_cast<size_t>(m_current.dataPos), 0);
    return OpenNextChild(true, listType);
}

bool InputChunkData::Detach(void** data, size_t* size)
{
    // Cleared first, so a failed call gives null and 0. Only plain memory sets size; a container
    // or stream leaves it 0.
    if (data != nullptr)
        *data = nullptr;
    if (size != nullptr)
        *size = 0;
    if (m_attachment == Attachment::None)
        return Fail(kNotAttached);

    switch (m_attachment) {
    case Attachment::Memory:
        if (data != nullptr)
            *data = const_cast<void*>(m_memory);
        if (size != nullptr)
            *size = m_memorySize;
        break;
    case Attachment::Container:
        // The pointer comes back without a reference: it stays usable only if someone else still
        // holds one after the Release.
        if (data != nullptr)
            *data = m_container;
        m_container->Release();
        break;
    case Attachment::Stream:
        if (data != nullptr)
            *data = m_in;
        break;
    default:
        break;
    }

    m_wrapper.reset();
    m_memoryStream.reset();
    m_buffer.reset();
    m_in = nullptr;
    m_container = nullptr;
    m_memory = nullptr;
    m_memorySize = 0;
    m_listIds = nullptr;
    m_listIdCount = 0;
    m_attachment = Attachment::None;
    ResetLevels();
    return Succeed();
}

// ---- OutputChunkData

size_t OutputChunkData::BufferStream::Write(const void* data, size_t count)
{
    return m_buffer.Write(data, count);
}
size_t OutputChunkData::BufferStream::Seek(size_t offset, int origin)
{
    return m_buffer.Seek(offset, origin);
}
size_t OutputChunkData::BufferStream::EndAtPos()
{
    return m_buffer.EndAtPos();
}

OutputChunkData::OutputChunkData(OutputRandomAccessStream* stream)
{
    Attach(stream);
}

OutputChunkData::OutputChunkData(IStreamBuffer* buffer)
{
    Attach(buffer);
}

OutputChunkData::~OutputChunkData()
{
    if (m_attachment != Attachment::None)
        Detach();
}

bool OutputChunkData::Attach(OutputRandomAccessStream* stream)
{
    if (m_attachment != Attachment::None)
        return Fail(kAttached);
    if (stream == nullptr)
        return Fail(kBadArgument);
    ResetLevels();
    m_out = stream;
    m_end = stream->Tell();
    m_base = m_end;
    m_attachment = Attachment::Stream;
    return Succeed();
}

bool OutputChunkData::Attach(IStreamBuffer* buffer)
{
    if (m_attachment != Attachment::None)
        return Fail(kAttached);
    if (buffer == nullptr)
        return Fail(kBadArgument);
    ResetLevels();
    buffer->AddRef();
    m_target = buffer;
    m_bufferStream.emplace(*buffer);
    m_out = &*m_bufferStream;
    m_end = m_out->Tell();
    m_base = m_end;
    m_attachment = Attachment::Buffer;
    return Succeed();
}

bool OutputChunkData::Attach()
{
    if (m_attachment != Attachment::None)
        return Fail(kAttached);
    auto* own = new StreamBuffer();
    const bool attached = Attach(own);
    own->Release(); // the writer's reference is the only one
    if (!attached)
        return false;
    m_attachment = Attachment::OwnBuffer;
    return Succeed();
}

bool OutputChunkData::CreateChunk(uint32_t id)
{
    if (m_out == nullptr)
        return Fail(kNotAttached);
    if (id == 0)
        return Fail(kBadArgument);
    if (m_depth >= kMaxDepth)
        return Fail(kTooDeep);

    // The caller may have moved the stream, so writing returns to m_end first. The level's start
    // is the header's position, which lets Revert remove the header too.
    m_out->Seek(static_cast<size_t>(m_end), 0);
    if (!WriteHeader(id, 0))
        return Fail(kWriteFailed);
    Level chunk;
    chunk.id = id;
    chunk.length = 0;
    chunk.start = m_end;
    chunk.dataPos = m_end + 8;
    Push(chunk);
    m_end = chunk.dataPos;
    return Succeed();
}

bool OutputChunkData::Revert()
{
    if (m_out == nullptr)
        return Fail(kNotAttached);
    if (m_depth == 0)
        return Fail(kNothingOpen);
    // start is read before Pop, and Resize then works on the enclosing level. For a child at 12 in
    // a list at 0, the list's length becomes 12 - 0 - 8 = 4, just its type.
    m_out->Seek(static_cast<size_t>(m_current.start), 0);
    Pop();
    return Resize();
}

bool OutputChunkData::Rewind()
{
    if (m_out == nullptr)
        return Fail(kNotAttached);
    if (m_depth == 0)
        return Fail(kNothingOpen);
    m_out->Seek(static_cast<size_t>(m_current.dataPos), 0);
    return Resize();
}

bool OutputChunkData::GetBuffer(const void*& data, unsigned long& size)
{
    data = nullptr;
    size = 0;
    if (m_attachment == Attachment::None)
        return Fail(kNotAttached);
    if (m_target == nullptr)
        return Fail(kNotABuffer);
    const auto* memory = static_cast<const unsigned char*>(m_target->GetBuffer());
    // The contents end where the length field says; a list's length counts its type.
    const uint64_t from = m_depth > 0 ? m_current.dataPos : m_base;
    // A list at 0 with length 18 gives bytes 12 to 26, 14 in all. At depth 0 the range runs from
    // where writing began to m_end.
    const uint64_t to = m_depth > 0 ? m_current.start + 8 + m_current.length : m_end;
    if (memory == nullptr || to > m_target->GetSize() || to < from)
        return Fail(kNotABuffer);
    data = memory + from;
    size = static_cast<unsigned long>(to - from);
    return Succeed();
}

bool OutputChunkData::WriteId(uint32_t id)
{
    // Lowest byte first: 0x04030201 goes out as 01 02 03 04.
    const unsigned char bytes[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
        static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    return m_out->Write(bytes, 4) == 4;
}

bool OutputChunkData::WriteHeader(uint32_t id, uint32_t length)
{
    return WriteId(id) && m_out->Write(length);
}

bool OutputChunkData::CreateList(uint32_t listType, uint32_t chunkId)
{
    if (m_out == nullptr)
        return Fail(kNotAttached);
    if (listType == 0)
        return Fail(kBadArgument);
    if (m_depth >= kMaxDepth)
        return Fail(kTooDeep);

    m_out->Seek(static_cast<size_t>(m_end), 0);
    // The length starts at 4 because it counts the type. As it is not 0, Close keeps a list that
    // got no items.
    if (!WriteHeader(chunkId != 0 ? chunkId : kListId, 4) || !WriteId(listType))
        return Fail(kWriteFailed);
    Level list;
    list.id = listType;
    list.length = 4;
    list.start = m_end;
    list.dataPos = m_end + 12;
    Push(list);
    m_end = list.dataPos;
    return Succeed();
}

bool OutputChunkData::PutItem(uint32_t id, const void* bytes, size_t count)
{
    if (m_out == nullptr)
        return Fail(kNotAttached);
    if (id == 0 || bytes == nullptr || count == 0 || count > UINT32_MAX)
        return Fail(kBadArgument);

    m_out->Seek(static_cast<size_t>(m_end), 0);
    // If a write fails, m_end still marks the end before this item, and the next chunk or item
    // starts there, over the partial bytes.
    if (!WriteHeader(id, static_cast<uint32_t>(count)) || m_out->Write(bytes, count) != count)
        return Fail(kWriteFailed);
    // The pad byte is left out of the item's own length but counted in the list's: 5 bytes are
    // stored with length 5, take 8 + 5 + 1 = 14 bytes and raise an empty list from 4 to 18.
    if ((count & 1) != 0 && !m_out->Write(static_cast<unsigned char>(0)))
        return Fail(kWriteFailed);
    return Resize();
}

bool OutputChunkData::PutItem(uint32_t id, uint32_t value)
{
    return PutItem(id, &value, sizeof value);
}

bool OutputChunkData::PutItem(uint32_t id, const String& text)
{
    // No terminating zero is stored; the chunk length gives the size. An empty text has count 0
    // and is refused as a bad argument.
    return PutItem(id, text.c_str(), static_cast<size_t>(text.GetLength()));
}

bool OutputChunkData::Resize()
{
    if (m_out == nullptr)
        return Fail(kNotAttached);
    // The stream position becomes the new end. Bytes a caller wrote straight to the stream count
    // only once Resize has run, as the other writing calls go back to the old m_end.
    m_end = m_out->Tell();
    if (m_depth > 0) {
        const uint64_t length = m_end - m_current.start - 8;
        if (length > UINT32_MAX)
            return Fail(kBadArgument);
        m_current.length = static_cast<uint32_t>(length);
        m_out->Seek(static_cast<size_t>(m_current.start + 4), 0);
        const bool written = m_out->Write(m_current.length);
        // Back from the length field to the end, because EndAtPos below works on the current
        // position.
        m_out->Seek(static_cast<size_t>(m_end), 0);
        if (!written)
            return Fail(kWriteFailed);
    }
    m_out->EndAtPos();
    return Succeed();
}

bool OutputChunkData::Close()
{
    if (m_out == nullptr)
        return Fail(kNotAttached);
    if (m_depth == 0)
        return Fail(kNothingOpen);

    if (m_current.length == 0) {
        // Nothing was ever written into it: drop the chunk.
        m_end = m_current.start;
        m_out->Seek(static_cast<size_t>(m_end), 0);
        m_out->EndAtPos();
    } else {
        m_out->Seek(static_cast<size_t>(m_end), 0);
        // The level is left even when its length could not be written, so the caller's closes
        // still match its opens.
        if (!Resize()) {
            Pop();
            return false;
        }
    }
    Pop();
    return Succeed();
}

bool OutputChunkData::Detach(IStreamBuffer*& buffer)
{
    buffer = nullptr;
    if (m_attachment == Attachment::None)
        return Fail(kNotAttached);
    if (m_attachment != Attachment::Buffer && m_attachment != Attachment::OwnBuffer)
        return Fail(kNotABuffer);
    // A buffer the caller supplied is handed out with no added reference; the caller's own has to
    // keep it alive past Detach.
    buffer = m_target;
    // The own buffer goes to the caller with the writer's reference.
    if (m_attachment == Attachment::OwnBuffer)
        buffer->AddRef();
    return Detach();
}

bool OutputChunkData::Detach()
{
    if (m_attachment == Attachment::None)
        return Fail(kNotAttached);
    m_bufferStream.reset();
    if (m_target != nullptr)
        m_target->Release();
    m_target = nullptr;
    m_out = nullptr;
    m_end = 0;
    m_base = 0;
    m_attachment = Attachment::None;
    // Levels still open are dropped, not closed: their length fields keep what was last written
    // there.
    ResetLevels();
    return Succeed();
}

} // namespace Zorvanta
