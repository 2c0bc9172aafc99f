#pragma once
// Packed chords as the guitar's chord messages carry them: every 4-byte window read as a
// packet; a packet that reads as a chord must pack back to one that reads the same chord.
#include "chords/Kord.h"
#include "guitar/ChordPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace kvfuzz {

// How many windows the knob target reads of its own inputs.
inline constexpr size_t kChordWindowsInKnobs = 64;

inline void CheckChordPackets(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 4 <= size; ++i) {
        const MXMidiPkt pkt(data[i], data[i + 1], data[i + 2], data[i + 3]);
        Kord chord;
        if (!pkt2Chord(chord, pkt))
            continue;
        MXMidiPkt packed;
        Kord back;
        if (!chord2Pkt(packed, chord) || !pkt2Chord(back, packed))
            std::abort();
        // A regular chord without root or type is no chord: it packs as the empty one.
        const bool noChord = chord.isRegularKord() && chord.root() == -1;
        if (noChord ? back.kind() != Kord::kEmpty : !(back == chord))
            std::abort();
    }
}

// A run of packed chords of every kind (none, a named chord, frets, a bass over a chord),
// for the seeds.
inline std::string PackedChords()
{
    std::string chords;
    Kord frets;
    frets.setFretKord(-1, 3, 2, 0, 1, 0);
    for (const Kord& k : {Kord(), Kord(9, 1, 4, 2, -1, 1), frets, Kord(0, 70, 11, 4, 1, 1)}) {
        MXMidiPkt pkt;
        if (chord2Pkt(pkt, k))
            chords += std::string {static_cast<char>(pkt.mStatus), static_cast<char>(pkt.mData1),
                static_cast<char>(pkt.mData2), static_cast<char>(pkt.mData3)};
    }
    return chords;
}

} // namespace kvfuzz
