#pragma once
// PacketRing: the packets any thread hands to the virtual port's sender thread.
//
// A bounded ring of many writers and one reader. Each slot carries a sequence number that
// says whose turn it is: a writer claims a position by compare-and-swap and publishes the
// slot by advancing its number; the reader takes it and hands the slot to the writer one
// lap later. Nothing waits and nothing is allocated.
//
// Thread roles: Push is [any]; Pop belongs to the one reader.
#include "platform/sequencer/SequencerConfig.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Zorvanta::platform {

class PacketRing {
public:
    static constexpr uint32_t kSize = seqconfig::kSendRingSize;
    static_assert((kSize & (kSize - 1)) == 0, "the ring's size is a power of two");

    PacketRing()
    {
        for (uint32_t i = 0; i < kSize; ++i)
            mSlots[i].sequence.store(i, std::memory_order_relaxed);
    }

    // False, and nothing kept, when the ring is full or the packet is empty or longer
    // than seqconfig::kPacketBytes.
    bool Push(const uint8_t* bytes, size_t length)
    {
        if (length == 0 || length > seqconfig::kPacketBytes)
            return false;
        uint32_t pos = mWrite.load(std::memory_order_relaxed);
        Slot* slot;
        for (;;) {
            slot = &mSlots[pos & (kSize - 1)];
            const uint32_t sequence = slot->sequence.load(std::memory_order_acquire);
            const auto lag = static_cast<int32_t>(sequence - pos);
            if (lag == 0) {
                if (mWrite.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                    break;
            } else if (lag < 0) {
                return false; // full
            } else {
                pos = mWrite.load(std::memory_order_relaxed);
            }
        }
        slot->length = static_cast<uint16_t>(length);
        std::memcpy(slot->bytes, bytes, length);
        slot->sequence.store(pos + 1, std::memory_order_release);
        return true;
    }

    // Copies the oldest packet out (seqconfig::kPacketBytes of room); 0 when none is ready.
    size_t Pop(uint8_t* bytes)
    {
        Slot& slot = mSlots[mRead & (kSize - 1)];
        const uint32_t sequence = slot.sequence.load(std::memory_order_acquire);
        if (static_cast<int32_t>(sequence - (mRead + 1)) != 0)
            return 0;
        const size_t length = slot.length;
        std::memcpy(bytes, slot.bytes, length);
        slot.sequence.store(mRead + kSize, std::memory_order_release);
        ++mRead;
        return length;
    }

private:
    struct Slot {
        std::atomic<uint32_t> sequence {0};
        uint16_t length = 0;
        uint8_t bytes[seqconfig::kPacketBytes] = {};
    };
    Slot mSlots[kSize];
    alignas(64) std::atomic<uint32_t> mWrite {0};
    alignas(64) uint32_t mRead = 0;
};

} // namespace Zorvanta::platform
