#pragma once
// Zorvanta::IChordAudition: lets a panel that shows chords (the library filter's chord
// wheel, the favourite-chords list) sound one through the song-track editor, which
// knows whether the song is playing and how loud an audition is.
//
// PlayChord first ends a chord still sounding, then plays the new one; an empty chord,
// or a regular chord whose root or type is unset, only ends the one sounding. StopChord
// ends the sounding chord and does nothing when none sounds.
//
// Thread roles: [ui] both operations.

class Kord;

namespace Zorvanta {

class IChordAudition {
public:
    virtual void PlayChord(const Kord& chord) = 0;
    virtual void StopChord() = 0;

protected:
    ~IChordAudition() = default;
};

} // namespace Zorvanta
