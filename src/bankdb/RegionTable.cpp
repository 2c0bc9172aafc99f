/*
 * Builds the region list of a program and answers note lookups from it. FillLayer copies what a
 * layer needs out of the bank's records, Append collects the elements, Finish sorts them and notes
 * for each key where a search begins, and Find walks from there until the low keys pass the note.
 * Finish has to follow the last Append, since it alone points the index at regions. The elements
 * own malloc copies and sample references, which Clear gives back.
 */
#include "bankdb/RegionTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bankdb/SDBRecords.h"
#include "bankdb/SmplPool.h"
#include "base/ChunkData.h"

namespace Zorvanta {

namespace {

// Sample and layer gains share one scale: 10 ^ (sum / kGainScale) is the linear factor.
constexpr double kGainScale = 262144000.0;

// Compares instead of subtracting, so that limits far apart cannot overflow.
int Cmp(int32_t a, int32_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// A malloc copy of n bytes; null for none. False when memory is short.
bool CopyBytes(uint8_t** dst, const void* src, size_t n)
{
    *dst = nullptr;
    // Nothing to copy counts as success with a null pointer, so callers take the length from
    // whether a copy exists.
    if (!src || n == 0)
        return true;
    *dst = static_cast<uint8_t*>(std::malloc(n));
    if (!*dst)
        return false;
    std::memcpy(*dst, src, n);
    return true;
}

} // namespace

void RegionElem::Clear()
{
    // Clamped because the arrays hold kMaxLayers entries. After Spoil the count is 0, so an
    // element whose contents moved on releases nothing.
    uint32_t n = std::min<uint32_t>(play.numLayers, kMaxLayers);
    for (uint32_t i = n; i-- > 0;) {
        _Layer& layer = play.layers[i];
        FreeEnvelope(&layer.envelope);
        std::free(layer.sampleParams);
        std::free(layer.regionParams);
        std::free(layer.loops);
        layer.sampleParams = layer.regionParams = nullptr;
        layer.loops = nullptr;
        layer.sample = nullptr;
        if (samples[i])
            samples[i]->Release();
        samples[i] = nullptr;
    }
    play.numLayers = 0;
}

int RgnsCompare(const RegionElem& a, const RegionElem& b)
{
    if (int c = Cmp(a.lowKey, b.lowKey))
        return c;
    if (int c = Cmp(a.highKey, b.highKey))
        return c;
    if (int c = Cmp(a.lowVelocity, b.lowVelocity))
        return c;
    return Cmp(a.highVelocity, b.highVelocity);
}

void ReadRegionStrings(const uint8_t* params, uint32_t length, uint32_t* rist, uint32_t* rif1, uint32_t* rif2)
{
    *rist = *rif1 = *rif2 = 0;
    if (!params || length == 0)
        return;
    static const uint32_t kZVDF = ChunkId("ZVDF");
    InputChunkData in(params, length);
    if (in.GetStatus() != ChunkData::kOk || !in.SetListIds(1, &kZVDF))
        return;
    // The second list lies inside the first, so the order of the two opens matters.
    if (!in.FindOpenList(ChunkId("LWVD"), true) || !in.FindOpenList(ChunkId("WVDT"), true))
        return;
    in.FindGetItem(ChunkId("RIST"), *rist);
    in.FindGetItem(ChunkId("RIF1"), *rif1);
    in.FindGetItem(ChunkId("RIF2"), *rif2);
    if (!kStringNumberRange.Holds(*rist))
        *rist = 0;
}

bool FillLayer(_Layer& layer, const StgRegionInfo& region, const StgLayerInfo& layerInfo,
    const StgSampleEUInfo& sample, bool whole)
{
    // Must come first: after a failed copy the pointers not reached yet are null, and
    // RegionElem::Clear can free the layer as it stands.
    std::memset(static_cast<void*>(&layer), 0, sizeof layer);
    layer.sampleRate = sample.sampleRate;
    layer.format = sample.format;
    layer.channels = sample.channels;
    layer.frames = sample.frames;
    layer.rootKey = sample.rootKey;
    layer.flags = layerInfo.flags;
    layer.pan = layerInfo.pan;
    layer.fineTune = sample.fineTune;
    // Both gains become doubles before the sum, which therefore cannot overflow an integer. A sum
    // of 0 gives a factor of 1, and 262144000 gives 10.
    layer.gain = std::pow(
        10.0, (static_cast<double>(sample.gain) + static_cast<double>(layerInfo.gain)) / kGainScale);
    // In 64 bits: long times at high rates would wrap in 32.
    uint64_t frames = static_cast<uint64_t>(layerInfo.time) * sample.sampleRate / 1000u;
    // A time of 1500 at 44100 Hz gives 66150 frames; a result beyond 32 bits stays at the maximum
    // instead of wrapping.
    layer.timeFrames = static_cast<uint32_t>(std::min<uint64_t>(frames, 0xFFFFFFFFu));
    layer.blockBytes = whole ? sample.lWave : kStreamBlockBytes;
    ReadRegionStrings(region.pars.pData, region.pars.length, &layer.stringNumber, &layer.rif1, &layer.rif2);

    // The layer's own envelope wins; the sample's is the fallback.
    const uint8_t* envelope = layerInfo.pEnvelope ? layerInfo.pEnvelope : sample.pEnvelope;
    if (!CopyEnvelope(&layer.envelope, envelope))
        return false;
    if (!CopyBytes(&layer.sampleParams, sample.pars.pData, sample.pars.length))
        return false;
    layer.sampleParamsLength = layer.sampleParams ? sample.pars.length : 0;
    if (!CopyBytes(&layer.regionParams, region.pars.pData, region.pars.length))
        return false;
    layer.regionParamsLength = layer.regionParams ? region.pars.length : 0;
    uint8_t* loops = nullptr;
    if (!CopyBytes(&loops, sample.pLayerLoops, sizeof(LayerLoop) * size_t(sample.cLayerLoops)))
        return false;
    layer.loops = reinterpret_cast<LayerLoop*>(loops);
    layer.loopCount = layer.loops ? sample.cLayerLoops : 0;
    return true;
}

CRegionTable::CRegionTable()
{
    std::fill(std::begin(m_index), std::end(m_index), -1);
}

bool CRegionTable::Append(RegionElem& element)
{
    return m_regions.Insert(m_regions.GetCount(), 1, &element);
}

void CRegionTable::Finish()
{
    RegionElem* first = m_regions.GetData();
    // A stable sort keeps regions with equal ranges in the order they were appended, so the
    // earliest of them answers a note.
    if (first)
        std::stable_sort(first, first + m_regions.GetCount(),
            [](const RegionElem& a, const RegionElem& b) { return RgnsCompare(a, b) < 0; });
    std::fill(std::begin(m_index), std::end(m_index), -1);
    const int count = m_regions.GetCount();
    for (int key = 0; key < kKeyCount; ++key) {
        for (int i = 0; i < count; ++i) {
            const RegionElem& r = first[i];
            if (r.lowKey <= key && key <= r.highKey) {
                m_index[key] = i;
                break;
            }
        }
    }
}

void CRegionTable::Clear()
{
    m_regions.Clear();
    std::fill(std::begin(m_index), std::end(m_index), -1);
}

PlayMe* CRegionTable::Find(unsigned key, unsigned velocity)
{
    // Keeps the index access in range; a key of 256 or more simply has no region.
    if (key >= kKeyCount)
        return nullptr;
    int32_t at = m_index[key];
    if (at < 0)
        return nullptr;
    RegionElem* regions = m_regions.GetData();
    const int count = m_regions.GetCount();
    // Widened so that a large unsigned velocity keeps its value when compared with the signed
    // limits.
    const int64_t k = key;
    const int64_t v = velocity;
    // Low keys ascend, so the first one above the key ends the walk. Take region 0 with keys 0 to
    // 127 and velocities 0 to 63, and region 1 with key 60 and velocities 64 to 127: key 60 at
    // velocity 100 starts at region 0, fails on velocity and finds region 1.
    for (int i = at; i < count && regions[i].lowKey <= k; ++i) {
        const RegionElem& r = regions[i];
        // The high key matters too: a wide region sorted first must not let a narrower
        // one beyond the key answer for it.
        if (r.highKey >= k && r.lowVelocity <= v && v <= r.highVelocity)
            return &regions[i].play;
    }
    return nullptr;
}

} // namespace Zorvanta
