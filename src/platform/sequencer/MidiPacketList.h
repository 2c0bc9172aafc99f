#pragma once
// A list of time-stamped MIDI packets, laid out as one run of bytes: the packet count
// (32 bits), then per packet its time (64 bits), its length (16 bits) and its bytes, each
// packet straight after the one before. A list of n packets thus takes 4 + the sum of
// (10 + length) bytes. Numbers are in the machine's byte order and need no alignment, so
// a list may live in any byte buffer.
//
// Thread roles: plain data; a builder and the list it fills belong to one thread.
#include <cstddef>
#include <cstdint>

namespace Zorvanta::platform {

// The first bytes of a list; the packets follow it in the same buffer.
struct MidiPacketList {
    unsigned char count[4];
};

inline constexpr size_t kMidiPacketListHeader = 4;
inline constexpr size_t kMidiPacketHeader = 10;

// One packet as read from a list.
struct MidiPacketView {
    uint64_t time = 0;
    uint16_t length = 0;
    const uint8_t* bytes = nullptr;
};

// Fills a list in a caller's buffer.
class MidiPacketListBuilder {
public:
    // Starts an empty list; a buffer smaller than the header gives no list.
    MidiPacketListBuilder(void* buffer, size_t size);
    // Appends one packet; false, and the list unchanged, when it does not fit.
    bool Add(uint64_t time, const uint8_t* bytes, uint16_t length);
    // Null when the buffer was too small for a list.
    const MidiPacketList* list() const;

private:
    unsigned char* mBuffer;
    size_t mSize;
    size_t mUsed = 0;
};

// The number of packets.
uint32_t MidiPacketCount(const MidiPacketList* list);
// The bytes the list takes: 4 + the sum of (10 + length).
size_t MidiPacketListLength(const MidiPacketList* list);

// Walks the packets in order.
class MidiPacketReader {
public:
    explicit MidiPacketReader(const MidiPacketList* list);
    // The next packet; false after the last.
    bool Next(MidiPacketView& packet);

private:
    const unsigned char* mAt;
    uint32_t mLeft;
};

} // namespace Zorvanta::platform
