#pragma once
// Fixed sizes of the virtual MIDI port: its send ring and the bytes of one packet.
namespace Zorvanta::platform::seqconfig {

// Packets waiting for the port's sender thread; a full ring drops the newest.
inline constexpr unsigned kSendRingSize = 256;
// The longest packet the port takes whole (a packet list's packet holds at most this).
inline constexpr unsigned kPacketBytes = 256;
// Bytes of one message the sequencer's MIDI encoder may gather (system exclusive).
inline constexpr unsigned kEncoderBytes = 256;

} // namespace Zorvanta::platform::seqconfig
