/*
 * Sorts out the statuses with no host form first, then checks only the data bytes a message really
 * has, so a stray second byte cannot reject a two-byte one.
 */
#include "guitar/HostMidi.h"

bool SystemToHostMidi(MXMidiPkt& pkt)
{
    const uint8_t status = pkt.mStatus;
    if (status < 0x80)
        return false;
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
    const bool twoBytes = status == 0xF1 || status == 0xF3;
    const bool oneByte = status == 0xF6 || status >= 0xF8;
    if (oneByte)
        return true;
    return pkt.mData1 <= 127 && (twoBytes || pkt.mData2 <= 127);
}
