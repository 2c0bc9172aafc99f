// The MIDI part's state blocks: the first byte chooses the song-track block or the
// pattern-looper block of a plug-in state version (0 to 7). A block that loads is saved
// again, and what was saved must load into a fresh part; the check form must agree with
// the load.
#include "FuzzKit.h"
#include "MidiPartFuzzKit.h"

#include <cstdlib>

using namespace Zorvanta;

namespace {

bool Load(QelMidi& midi, bool track, int version, std::string_view bytes, bool check)
{
    StreamBuffer buffer(bytes.data(), bytes.size());
    MemoryStream in(buffer);
    if (track)
        return check ? midi.CheckTrack(in) : midi.LoadTrack(in);
    return check ? midi.CheckFrom(in, version) : midi.LoadFrom(in, version);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader reader(data, size);
    const uint8_t steer = reader.Byte();
    const bool track = (steer & 8) != 0;
    const int version = steer & 7;
    const std::string_view block = reader.Rest();

    kvfuzz::MidiPart part;
    const bool checked = Load(part.midi, track, version, block, true);
    if (Load(part.midi, track, version, block, false) != checked)
        std::abort();
    if (!checked)
        return 0;
    part.midi.TrackLength();
    const std::string song = kvfuzz::Block([&](OutputStream& o) { part.midi.SaveTrack(o); });
    const std::string looper = kvfuzz::Block([&](OutputStream& o) { part.midi.SaveTo(o, 7); });
    kvfuzz::MidiPart again;
    if (!Load(again.midi, true, 7, song, false) || !Load(again.midi, false, 7, looper, false))
        std::abort();
    return 0;
}
