/*
 * Tests a packet in a fixed order, packed chord, channel reset, then string channel, and falls
 * back to the main engine.
 */
#include "guitar/InputRouting.h"

#include "guitar/ChordPacket.h"
#include "guitar/Config.h"

namespace {

bool IsChannelReset(const MXMidiPkt& pkt)
{
    return (pkt.mStatus & 0xF0) == 0xB0 && (pkt.mData1 == 120 || pkt.mData1 == 121 || pkt.mData1 == 123);
}

} // namespace

InputRoute RouteInputPacket(const MXMidiPkt& pkt, bool midiGuitarMode)
{
    if (isChordPkt(pkt))
        return {InputRoute::kChord, 0};
    const int channel = pkt.mStatus & 0x0F;
    const bool stringChannel = channel < guitar::config::kMidiGuitarStrings;
    if (IsChannelReset(pkt)) {
        // Tested before the string routing, which would otherwise send status 0xB0 with data 123
        // to engine 1 alone in MIDI-guitar mode.
        if (channel == 0)
            return {InputRoute::kAllActive, 0};
        if (midiGuitarMode && stringChannel)
            return {InputRoute::kEngine, channel + 1};
        return {InputRoute::kDrop, 0};
    }
    if (midiGuitarMode && pkt.mStatus >= 0x80 && pkt.mStatus <= 0xEF && stringChannel)
        return {InputRoute::kEngine, channel + 1};
    return {InputRoute::kEngine, 0};
}
