// Chord values of every kind written by Kord itself, one after the other.
#include "FuzzKit.h"

#include "base/StreamBuffer.h"
#include "chords/Kord.h"

using namespace Zorvanta;

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    Kord empty;
    empty.Save(out);
    Kord regular(9, 5, 7, 2, 1, -1);
    regular.Save(out);
    Kord flat(10, 0, -1, 1, -1, 0);
    flat.Save(out);
    Kord fret;
    fret.setFretKord(0, 2, 2, 1, 0, 0, "E major open");
    fret.Save(out);
    seeds.Add("kords", BytesOf(buffer));
}
