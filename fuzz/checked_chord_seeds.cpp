// Chord values of every kind in their stream form, written by Kord itself, one after the
// other, as drags and chord tracks carry them.
#include "FuzzKit.h"

#include "editor/CheckedChordReader.h"

#include "chords/Kord.h"

void kvfuzz::WriteSeeds(kvfuzz::Seeds& seeds)
{
    using Zorvanta::checkedchord::KordBytes;
    Kord fret;
    fret.setFretKord(-1, 0, 2, 2, 1, 0);
    fret.setName("Am open");
    seeds.Add("regular", KordBytes(Kord(9, 36, -1, 1, 0, 0)));
    seeds.Add("accidentals", KordBytes(Kord(10, 5, 3, 4, -1, 1)));
    seeds.Add("fret", KordBytes(fret));
    seeds.Add("empty", KordBytes(Kord()));
    seeds.Add("several", KordBytes(Kord(1, 70, 11, 0, 1, -1)) + KordBytes(fret) + KordBytes(Kord()));
}
