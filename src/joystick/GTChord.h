#pragma once
// Zuruvove::AGTChord: the chord value the strummer plays: a chord name's fields (root,
// type, bass, how root and bass are written, transposition) plus whether it is valid,
// whether it was given from outside (by the host or the song), how many buttons of the
// chosen chord-tab entry are not pressed, and the neck position.
//
// It keeps the fields of an AChord_t rather than an AChord_t itself, whose display text
// is allocated: the performers copy and compare chords on the audio thread. The text is
// made on demand by toAChord [control].
//
// The packed chord name (32 bits): byte 0 root, byte 1 type, byte 2 bass (signed bytes:
// -1 none, -2 no chord), byte 3 the transposition modulo 12 in its low four bits, bit 5
// when the root is written with a sharp, bit 4 when a bass is present and written with a
// sharp. The three notes are stored as they were before the transposition, so that
// unpacking (which applies the transposition) gives the same chord back.
//
// Thread roles: a value [any], except the conversions from and to AChord_t [control].
#include "chords/ChordName.h"

#include <cstdint>

class Kord;

namespace Zuruvove {

// True for the types of the known chord suffixes (the chord types a name may have). [any]
bool IsKnownChordType(int type);

class AGTChord {
public:
    using Mod = AChord_t::enChordMod;

    // Empty chord (root, type and bass -1), not valid, marker 0, extra buttons 5,
    // position 1.
    AGTChord() = default;

    // [control] Valid as the name is, extra buttons 0, marker 0, the name's position or 1.
    AGTChord& operator=(const AChord_t& name);
    // [control] The chord name with its text.
    AChord_t toAChord() const;

    // A regular chord value of these fields at this position, no accidental marks.
    void setChord(int root, int type, int bass, int position);

    bool operator==(const AGTChord& other) const;
    bool operator!=(const AGTChord& other) const { return !(*this == other); }

    // The name's own validity: no chord, or a root 0 to 12 of a known type.
    bool isValidName() const;

    uint32_t getPacked() const;
    // Rebuilds the name from a packed word; the other fields are kept.
    void Unpack(uint32_t packed);
    // Moves root and bass by n semitones and adds n to the transposition, as
    // AChord_t::Transpose does.
    void Transpose(int n);

    int root = -1;
    int type = -1;
    int bass = -1;
    Mod rootMod = AChord_t::kNatural;
    Mod bassMod = AChord_t::kNatural;
    int transposition = 0;
    bool valid = false;
    uint8_t outside = 0;
    int extraButtons = 5;
    int position = 1;
};

} // namespace Zuruvove
