// MIDI files written by the track model: a few notes with meter, key and tempo, and an
// empty track.
#include "FuzzKit.h"
#include "MfxEvents.h"

#include "base/FileBytes.h"
#include "base/MidiFile.h"
#include "base/MidiTrack.h"

#include <string>

using namespace Zorvanta;

namespace {

std::string FileOf(CMidiTrack& track, int numerator, int power, int tempo100, int key)
{
    MIDIFILE mf;
    std::string bytes;
    if (track.SaveMidiFile(mf, numerator, power, tempo100, key) == 0) {
        StringOutputStream out(bytes);
        mf_save(&mf, out);
    }
    mf_free(&mf);
    return bytes;
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    CMidiTrack notes;
    for (int i = 0; i < 8; ++i)
        notes.insert(kvtest::Note(i * 240, 60 + (i % 3) * 4, 100, 200));
    seeds.Add("notes.mid", FileOf(notes, 3, 2, 9000, 1));
    CMidiTrack empty;
    seeds.Add("empty.mid", FileOf(empty, 4, 2, 12000, 0));
}
