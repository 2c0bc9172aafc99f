#include "guitar/HostMidi.h"

bool ToHostMidi(MXMidiPkt& pkt)
{
    const uint8_t status = pkt.mStatus;
    if (status < 0x80)
        return false;
    if (status < 0xF0) { // a channel message, nearly every packet
        const int kind = status & 0xF0;
        if (kind == 0xE0)
            pkt.mData1 &= 0x7F; // the mono-bend marker
        return pkt.mData1 <= 127 && (kind == 0xC0 || kind == 0xD0 || pkt.mData2 <= 127);
    }
    switch (status) {
    case 0xF0: // system exclusive does not fit a packet
    case 0xF7:
    case 0xF4: // undefined
    case 0xF5:
    case 0xF9:
    case 0xFD:
        return false;
    default:
        break;
    }
    if ((status & 0xF0) == 0xE0)
        pkt.mData1 &= 0x7F; // the mono-bend marker
    const bool twoBytes
        = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 || status == 0xF1 || status == 0xF3;
    const bool oneByte = status == 0xF6 || status >= 0xF8;
    if (oneByte)
        return true;
    return pkt.mData1 <= 127 && (twoBytes || pkt.mData2 <= 127);
}
