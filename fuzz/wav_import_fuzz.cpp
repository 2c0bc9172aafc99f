// A WAV file that a source bank's sample names: its description and its wave imported,
// then the wave exported again (also as 16 bits) and the export imported, which must give
// the same description.
#include "FuzzKit.h"

#include "bankdb/SDBRecords.h"

#include <cstdlib>
#include <cstring>

using namespace Zorvanta;

namespace {

bool SameDescription(const StgSampleInfo& a, const StgSampleInfo& b)
{
    return a.sampleRate == b.sampleRate && a.format == b.format && a.channels == b.channels
        && a.frames == b.frames && a.rootKey == b.rootKey && a.cLayerLoops == b.cLayerLoops
        && (a.cLayerLoops == 0
            || std::memcmp(a.pLayerLoops, b.pLayerLoops, sizeof(LayerLoop) * a.cLayerLoops) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::WriteScratch("take.wav", data, size);
    const std::string bank = kvfuzz::Scratch() + "/source.zvd";

    CSDBISampleWave sample;
    sample.SetBankPath(bank.c_str());
    CopyStgStr(sample.m_info.file, "take.wav");
    if (!sample.GetExtFileInfo() || sample.m_info.frames == 0 || !sample.GetExtFileData())
        return 0;
    const std::string exported = kvfuzz::Scratch() + "/export.wav";
    if (!sample.ExportToFile(exported.c_str()))
        std::abort();
    CSDBISampleWave again;
    again.SetBankPath(bank.c_str());
    CopyStgStr(again.m_info.file, "export.wav");
    if (!again.GetExtFileInfo() || !SameDescription(sample.m_info, again.m_info))
        std::abort();
    sample.ExportToFile24((kvfuzz::Scratch() + "/export16.wav").c_str());
    return 0;
}
