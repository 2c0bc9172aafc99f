// WAV files exported by a source sample: 16-bit mono with a root key, fine tune and loops,
// 24-bit stereo, and 32-bit float.
#include "BankSeeds.h"
#include "FuzzKit.h"
#include "TempDir.h"

#include "bankdb/SDBRecords.h"

#include <cstring>

using namespace Zorvanta;

namespace {

// Each call has its own sample and folder, so loops set for one seed do not reach the next.
std::string Export(uint32_t format, uint32_t channels, uint32_t rootKey, int32_t fineTune, bool loops)
{
    // The mask clears the top bit and leaves the width in bits: 24 gives 3 bytes.
    const int bytes = static_cast<int>((format & 0x7FFFFFFF) / 8);
    const std::string wave = kvfuzz::Wave(400, bytes, static_cast<int>(channels));
    CSDBISampleWave sample;
    sample.m_info.sampleRate = 44100;
    sample.m_info.format = format;
    sample.m_info.channels = channels;
    // The same 400 frames the wave was made with; the two numbers must change together.
    sample.m_info.frames = 400;
    sample.m_info.rootKey = rootKey;
    sample.m_info.fineTune = fineTune;
    if (loops) {
        sample.m_info.cLayerLoops = 1;
        sample.m_info.pLayerLoops = static_cast<LayerLoop*>(std::malloc(sizeof(LayerLoop)));
        *sample.m_info.pLayerLoops = LayerLoop {1, 100, 300, 0};
    }
    // Both sizes hold the wave's byte count before SmplMemAlloc is called, and the copy below
    // writes exactly that many bytes into pWave.
    sample.m_info.lWave = sample.m_info.lCompr = static_cast<uint32_t>(wave.size());
    if (!sample.SmplMemAlloc())
        throw std::runtime_error("no wave memory");
    std::memcpy(sample.m_info.pWave, wave.data(), wave.size());
    kvtest::TempDir dir;
    const std::string path = dir.file("export.wav");
    if (!sample.ExportToFile(path.c_str()))
        throw std::runtime_error("export failed");
    // The file is read into the returned string while dir still exists, as dir is destroyed on
    // leaving.
    return kvtest::ReadFileBytes(path);
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    seeds.Add("mono16", Export(16, 1, 60, -12, true));
    seeds.Add("stereo24", Export(24, 2, 52, 30, false));
    seeds.Add("float32", Export(32 | kFormatFloat, 1, 0, 0, false));
}
