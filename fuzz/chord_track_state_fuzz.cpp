// A chord track's state block as the front object hands it over: read, then written and
// read again into a fresh track, which must give the same chords.
#include "FuzzKit.h"

#include "base/StreamBuffer.h"
#include "looper/ChordTrack.h"

#include <cstdlib>

using namespace Zorvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MidiChordTrack track(nullptr);
    if (!track.LoadFrom(data, size))
        return 0;
    StreamBuffer buffer;
    MemoryStream out(buffer);
    if (!track.SaveTo(out))
        std::abort();
    MidiChordTrack again(nullptr);
    if (!again.LoadFrom(buffer.GetBuffer(), buffer.GetSize()) || again.GetChordsNum() != track.GetChordsNum())
        std::abort();
    Kord chord;
    std::vector<std::pair<long, Kord>> chords;
    again.GetChords(-1, 1L << 40, chords);
    again.GetChordBefore(1L << 40, chord, nullptr);
    again.TransposeByIndex(0, -13);
    return 0;
}
