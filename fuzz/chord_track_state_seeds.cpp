// Chord track states written by the chord track itself: the new track's one chord, and a
// progression of regular, slash, fret and empty chords.
#include "FuzzKit.h"
#include "LooperFuzzKit.h"

#include "base/StreamBuffer.h"
#include "looper/ChordTrack.h"

using namespace Zorvanta;

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    MidiChordTrack track(nullptr);
    seeds.Add("new", kvfuzz::SavedState(track));
    track.SetChord(Kord(7, 2, -1, 1, 0, 0), 3840);
    track.SetChord(Kord(9, 36, 4, 2, -1, 1), 7680);
    Kord fret;
    fret.setFretKord(-1, 0, 2, 2, 1, 0);
    track.SetChord(fret, 11520);
    track.SetChord(Kord(), 15360);
    seeds.Add("progression", kvfuzz::SavedState(track));
}
