/*
 * Builds and reads a packed list of timed MIDI packets in one caller-owned buffer: a count, then
 * packets of time, length and bytes, back to back. The builder appends and raises the count; the
 * reader walks forward by each stored length. Numbers are copied with memcpy because a packet can
 * start at an unaligned address.
 */
#include "platform/sequencer/MidiPacketList.h"

#include <cstring>

namespace Zorvanta::platform {

namespace {

uint32_t ReadCount(const unsigned char* at)
{
    uint32_t n;
    std::memcpy(&n, at, sizeof n);
    return n;
}

} // namespace

MidiPacketListBuilder::MidiPacketListBuilder(void* buffer, size_t size)
    : mBuffer(static_cast<unsigned char*>(buffer))
    , mSize(size)
{
    // A null mBuffer marks the builder as unusable: Add then refuses every packet and list()
    // returns null.
    if (!mBuffer || mSize < kMidiPacketListHeader) {
        mBuffer = nullptr;
        return;
    }
    const uint32_t zero = 0;
    std::memcpy(mBuffer, &zero, sizeof zero);
    mUsed = kMidiPacketListHeader;
}

bool MidiPacketListBuilder::Add(uint64_t time, const uint8_t* bytes, uint16_t length)
{
    // mUsed never exceeds mSize, so the subtraction cannot wrap. A refused packet leaves the list
    // as it was.
    if (!mBuffer || (length > 0 && !bytes) || mSize - mUsed < kMidiPacketHeader + length)
        return false;
    unsigned char* at = mBuffer + mUsed;
    std::memcpy(at, &time, sizeof time);
    std::memcpy(at + 8, &length, sizeof length);
    if (length > 0)
        std::memcpy(at + kMidiPacketHeader, bytes, length);
    mUsed += kMidiPacketHeader + length;
    const uint32_t count = ReadCount(mBuffer) + 1;
    std::memcpy(mBuffer, &count, sizeof count);
    return true;
}

const MidiPacketList* MidiPacketListBuilder::list() const
{
    return reinterpret_cast<const MidiPacketList*>(mBuffer);
}

uint32_t MidiPacketCount(const MidiPacketList* list)
{
    return list ? ReadCount(list->count) : 0;
}

size_t MidiPacketListLength(const MidiPacketList* list)
{
    if (!list)
        return 0;
    // Two packets of 3 bytes give the list header plus twice (kMidiPacketHeader + 3).
    size_t length = kMidiPacketListHeader;
    MidiPacketReader reader(list);
    MidiPacketView packet;
    while (reader.Next(packet))
        length += kMidiPacketHeader + packet.length;
    return length;
}

MidiPacketReader::MidiPacketReader(const MidiPacketList* list)
    : mAt(list ? reinterpret_cast<const unsigned char*>(list) + kMidiPacketListHeader : nullptr)
    , mLeft(MidiPacketCount(list))
{
}

bool MidiPacketReader::Next(MidiPacketView& packet)
{
    if (mLeft == 0 || !mAt)
        return false;
    std::memcpy(&packet.time, mAt, sizeof packet.time);
    std::memcpy(&packet.length, mAt + 8, sizeof packet.length);
    // The view points into the list and copies nothing, so the buffer must outlive it.
    packet.bytes = mAt + kMidiPacketHeader;
    mAt += kMidiPacketHeader + packet.length;
    --mLeft;
    return true;
}

} // namespace Zorvanta::platform
