// A MIDI file read into the file record from a path, as the editor opens patterns, then
// used the ways the pattern tools use it: tempo conversions, meter and key rewrites on a
// copy of each track, the track model with its edits, and the record written back.
#include "FuzzKit.h"

#include "base/FileBytes.h"
#include "base/MidiFile.h"
#include "base/MidiTrack.h"

#include <cstdlib>
#include <string>

using namespace Zorvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = kvfuzz::WriteScratch("fuzz.mid", data, size);
    MIDIFILE mf;
    if (mf_load(&mf, path.c_str()) != MF_OK) {
        if (mf.first)
            std::abort(); // a failed load holds no tracks
        return 0;
    }
    for (_track* t = mf.first; t; t = t->next) {
        if (!mf_check_track(*t))
            continue;
        const long ms = tick2msec(*t, 100000, mf.division);
        if (ms >= 0 && msec2tick(*t, ms, mf.division) < 0)
            std::abort();
        _track copy;
        if (copy_track(&copy, t) == MF_OK) {
            set_meter(&copy, 3, 3);
            set_sig(&copy, -2);
        }
        std::free(copy.block);
    }
    CMidiTrack track;
    if (track.LoadMidiFile(mf) == 0) {
        int histogram = 0;
        track.GetRhythmComplexity(histogram);
        track.GetMask(16, 16);
        track.DeleteDoubles(30);
        track.Quantize(120, 1L << 24);
        track.Slice(1, 0, 4);
        track.EatEmptyBars(track.barLength());
        std::string bytes;
        StringOutputStream out(bytes);
        track.Save(out);
    }
    std::string bytes;
    StringOutputStream out(bytes);
    mf_save(&mf, out);
    mf_free(&mf);
    return 0;
}
