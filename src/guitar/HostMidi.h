#pragma once
// What of the engine's output may go on to a host's MIDI output. The packets the engine
// writes are meant for the sampler: in the multizone layouts note numbers are sampler keys
// up to 255, the sampler's per-note messages name those keys, and a mono bend sets bit 7
// of the pitch wheel's first data byte. None of that is MIDI. The soft-synth context
// passes every packet to the sampler as it is and, before a packet goes to the host's MIDI
// output, through ToHostMidi.
//
// Thread roles: [any]; a pure function.
#include "base/MfxEvent.h"

// Makes the packet valid MIDI, or answers false when it has no MIDI form and must not
// reach the host: the engine's own statuses (below 0x80), any message with a data byte
// above 127 (a note or key pressure on a sampler key, a sampler message naming one), the
// system messages a 4-byte packet cannot carry (system exclusive) and the undefined ones.
// The pitch wheel loses the mono-bend marker and passes.
// Inline for the channel messages, nearly every packet; the rest in SystemToHostMidi.
bool SystemToHostMidi(MXMidiPkt& pkt);
inline bool ToHostMidi(MXMidiPkt& pkt)
{
    const int kind = pkt.mStatus & 0xF0;
    if (pkt.mStatus < 0x80 || kind == 0xF0)
        return SystemToHostMidi(pkt);
    if (kind == 0xE0)
        pkt.mData1 &= 0x7F; // the mono-bend marker
    return pkt.mData1 <= 127 && (kind == 0xC0 || kind == 0xD0 || pkt.mData2 <= 127);
}
