// Knob files and preset files written by the knob set and the presets master themselves.
// The first byte of a seed chooses the reader (bit 0 clear: knob file, set: preset file).
#include "FuzzKit.h"
#include "KnobKit.h"
#include "TempDir.h"

namespace {

long Text(const char* s)
{
    return reinterpret_cast<long>(s);
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    kvtest::TempDir dir;
    KnobWorld world;
    world.knobs.p(9, 11, false, false);
    world.knobs.p(10, -3, false, false);
    world.knobs.p(20, Text("Nylon"), false, false);
    world.master.GetPresetByID(MXFourCC("CHRT"))->AddPreset("Open", world.knobs);
    world.knobs.p(9, 2, false, false);
    world.master.GetPresetByID(MXFourCC("CHRT"))->AddPreset("Barre", world.knobs);
    world.knobs.p(21, Text("Open"), false, false);
    world.master.GetPresetByID(MXFourCC("KBRD"))->AddPreset("Stage", world.knobs);
    world.knobs.p(22, Text("Stage"), false, false);

    const std::string knobs = dir.file("knobs.qbk");
    world.knobs.Save(knobs.c_str(), MXKNOB_F_USER | MXKNOB_F_LAYOUT | MXKNOB_F_MASTER | MXKNOB_MASK_PRESETNAMES);
    // Choice bits 1-4 are the storage classes read, bit 5 the preset names.
    seeds.Add("knobs", std::string(1, '\x1E') + kvtest::ReadFileBytes(knobs));
    seeds.Add("knobs_with_names", std::string(1, '\x3E') + kvtest::ReadFileBytes(knobs));

    const std::string presets = dir.file("Presets.qbp");
    world.master.Save(presets.c_str());
    seeds.Add("presets", std::string(1, '\x01') + kvtest::ReadFileBytes(presets));
}
