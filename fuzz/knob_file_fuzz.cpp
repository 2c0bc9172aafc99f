// Knob files and preset files as the program loads them from disk. A knob file that
// loads is saved again, and the saved file must give a fresh set the same values; a
// preset file's presets are then applied to the knobs and the file saved again.
#include "FuzzKit.h"
#include "KnobKit.h"

#include <cstdlib>
#include <cstring>

namespace {

bool SameValue(const MXKnobType& type, long a, long b)
{
    if (!type.IsText())
        return a == b;
    const char* x = reinterpret_cast<const char*>(a);
    const char* y = reinterpret_cast<const char*>(b);
    return std::strcmp(x ? x : "", y ? y : "") == 0;
}

void KnobFile(const std::string& path, long mask)
{
    kvfuzz::KnobWorld world;
    if (!world.knobs.Load(path.c_str(), mask))
        return;
    const std::string saved = kvfuzz::Scratch() + "/saved.qbk";
    if (!world.knobs.Save(saved.c_str(), mask))
        std::abort();
    kvfuzz::KnobWorld again;
    if (!again.knobs.Load(saved.c_str(), mask))
        std::abort();
    // Preset names apply presets in file order, so only sets without them must match.
    if (mask & MXKNOB_MASK_PRESETNAMES)
        return;
    for (long i = 0; i < world.table.GetCount(); ++i) {
        const MXKnobType& type = world.table.GetType(i);
        if (!SameValue(type, world.knobs.p(type.mIndex), again.knobs.p(type.mIndex)))
            std::abort();
    }
}

void PresetFile(const std::string& path)
{
    kvfuzz::KnobWorld world;
    world.master.Load(path.c_str());
    for (size_t l = 0; l < world.master.GetListCount(); ++l) {
        const MXPresets* list = world.master.GetList(l);
        for (size_t i = 0; i < list->GetCount() && i < 16; ++i)
            list->SetKnobsVal(list->GetName(i).c_str(), world.knobs);
    }
    const std::string saved = kvfuzz::Scratch() + "/saved.qbp";
    world.master.Save(saved.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader input(data, size);
    const uint8_t choice = input.Byte();
    const std::string_view file = input.Rest();
    const std::string path = kvfuzz::WriteScratch("input", file.data(), file.size());
    if (choice & 1)
        PresetFile(path);
    else
        KnobFile(path, ((choice >> 1) & 0x0F) | ((choice & 0x20) ? MXKNOB_MASK_PRESETNAMES : 0));
    return 0;
}
