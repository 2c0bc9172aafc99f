#pragma once
// A virtual MIDI source on the ALSA sequencer: a client of our own with one port that
// other programs (a host, a recorder) subscribe to and read as MIDI input. What is sent
// goes straight to the port's subscribers.
//
// Sending never blocks and never allocates: every packet goes through one fixed ring
// (seqconfig::kSendRingSize packets of up to seqconfig::kPacketBytes bytes, many writers)
// to the port's sender thread, which encodes the bytes as sequencer events and writes
// them. A full ring drops the packet; the order of what is taken is kept.
//
// Thread roles: Open, Close, Flush and the destructor are [control]; Send is [any] (the
// audio thread included); the readers are [any].
#include "platform/sequencer/SequencerConfig.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Zorvanta::platform {

class SequencerPort {
public:
    SequencerPort();
    // Closes.
    ~SequencerPort();
    SequencerPort(const SequencerPort&) = delete;
    SequencerPort& operator=(const SequencerPort&) = delete;

    // [control] Opens the sequencer (ALSA's name for it, "default" unless told), names
    // our client, makes the port readable and subscribable as a generic MIDI application
    // port and starts the sender. 0, or the error number (ENOENT when the machine has no
    // sequencer device, EBUSY when already open).
    int Open(const char* clientName, const char* portName, const char* sequencer = "default");
    // [control] Stops the sender (what it has not written is dropped) and closes.
    void Close();
    bool IsOpen() const { return mOpen.load(); }

    // [any] Queues one packet's bytes for the port. False, and nothing sent, when the
    // port is closed, the packet is empty or longer than seqconfig::kPacketBytes, or the
    // ring is full.
    bool Send(const uint8_t* bytes, size_t length);

    // [control] Waits until the sender has written what was queued before the call.
    bool Flush(int timeoutMs);

    // [any] The sequencer address of the port (client, port), -1 while closed.
    int Client() const { return mClient.load(); }
    int Port() const { return mPort.load(); }
    // [any] Packets dropped because the ring was full or the sequencer refused them.
    uint32_t Dropped() const { return mDropped.load(); }

private:
    struct State;
    std::unique_ptr<State> mState;
    std::atomic<bool> mOpen {false};
    std::atomic<int> mClient {-1};
    std::atomic<int> mPort {-1};
    std::atomic<uint32_t> mDropped {0};
};

} // namespace Zorvanta::platform
