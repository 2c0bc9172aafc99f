// Knob blocks written by the knob sets themselves: the guitar knobs with a few settings
// changed, in the masks the state and the files use; the editor's knobs; a run of packed
// chords of every kind.
#include "ChordPacketCheck.h"
#include "FuzzKit.h"

#include "base/StreamBuffer.h"
#include "guitar/EditorKnobs.h"
#include "guitar/GuitarKnobs.h"

#include <string>

namespace {

template<class Save> std::string Written(Save&& save)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    save(out);
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    CGuitarKnobs knobs(nullptr, nullptr);
    knobs.p(364, 3, true, true);
    knobs.p(76, 24, true, true);
    knobs.p(1338, 5, true, true);
    knobs.p(918, 6, true, true);
    for (long mask : {0x103L, 0x10FL, 6L})
        seeds.Add("guitar_knobs_" + std::to_string(mask),
            Written([&](Zorvanta::OutputStream& out) { knobs.Save(out, mask); }));

    GuitarUI::GuitarKnobs editor;
    editor.SetPar(13, 7);
    editor.SetPar(11, 3);
    seeds.Add("editor_knobs", Written([&](Zorvanta::OutputStream& out) { editor.Save(out); }));

    seeds.Add("chord_packets", kvfuzz::PackedChords());
}
