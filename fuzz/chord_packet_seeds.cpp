// Packed chords of every kind, alone and run together so that windows straddle two.
#include "ChordPacketCheck.h"
#include "FuzzKit.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    const std::string chords = PackedChords();
    seeds.Add("chords", chords);
    for (size_t i = 0; i + 4 <= chords.size(); i += 4)
        seeds.Add("chord_" + std::to_string(i / 4), chords.substr(i, 4));
}
