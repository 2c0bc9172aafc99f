// Packed chords as the guitar's chord messages and states carry them: every 4-byte window
// of the input read as a packet, packed back and read again (see ChordPacketCheck.h).
#include "ChordPacketCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::CheckChordPackets(data, size);
    return 0;
}
