#pragma once
// The region table of one loaded program: each region's key and velocity ranges with up
// to four layers described for the oscillators, sorted by key and velocity and indexed by
// key, so that a note lookup is a short walk over the regions of one key.
//
// The table is built on the bank's loading thread and published once complete (the
// storage's loading state); from then on it never changes until the storage is destroyed,
// so Find reads it without any lock and allocates nothing.
//
// Thread roles: building and clearing are [control]; Find is [audio].

#include <cstdint>

#include "bankdb/SamplerStorage.h"
#include "base/StructArray.h"

namespace Zorvanta {

class OpenedSmpl;
struct StgRegionInfo;
struct StgLayerInfo;
struct StgSampleEUInfo;

constexpr int kMaxLayers = 4;
constexpr int kKeyCount = 256;
constexpr int kRegionGrowth = 12;

// One region. Owns the copies in its layers and one reference on each opened sample.
struct RegionElem : StructElem {
    int32_t lowKey = 0;
    int32_t highKey = 0;
    int32_t lowVelocity = 0;
    int32_t highVelocity = 0;
    PlayMe play {};
    OpenedSmpl* samples[kMaxLayers] = {};

    // Releases, from the last layer to the first, each layer's copies and its sample.
    void Clear();
    // Forgets the layers: the bytes now live elsewhere.
    void Spoil() { play.numLayers = 0; }
};

// Order of the table: low key, high key, low velocity, high velocity, each ascending.
int RgnsCompare(const RegionElem& a, const RegionElem& b);

// "RIST", "RIF1" and "RIF2" of a region's parameter bytes: the chunk list "ZVDF" holding
// the list "LWVD", inside it the list "WVDT" with the three 32-bit items; 0 for each one
// that is absent, and for a string number outside 0..6.
void ReadRegionStrings(
    const uint8_t* params, uint32_t length, uint32_t* rist, uint32_t* rif1, uint32_t* rif2);

// Fills a layer from its records (all but the opened sample). `whole`: the sample is held
// whole in memory. False when a copy cannot be made; what was copied stays in the layer
// for RegionElem::Clear.
bool FillLayer(_Layer& layer, const StgRegionInfo& region, const StgLayerInfo& layerInfo,
    const StgSampleEUInfo& sample, bool whole);

class CRegionTable {
public:
    CRegionTable();
    ~CRegionTable() { Clear(); }
    CRegionTable(const CRegionTable&) = delete;
    CRegionTable& operator=(const CRegionTable&) = delete;

    // [control] Takes the element (it is spoiled); false when the table cannot grow, the
    // element then still owning what it had.
    bool Append(RegionElem& element);
    // [control] Sorts the table and builds the key index: for each key the first region
    // whose range holds it, or -1.
    void Finish();
    // [control] Releases every region and resets the index.
    void Clear();

    int GetCount() const { return m_regions.GetCount(); }
    const RegionElem& operator[](int i) const { return m_regions[i]; }
    // [any] The index entry of a key below 256.
    int32_t GetIndex(unsigned key) const { return key < kKeyCount ? m_index[key] : -1; }

    // [audio] The layers of the first region, from the key's index entry on, whose key
    // range holds the key and whose velocity range holds the velocity; null when none.
    // Only on a finished table.
    PlayMe* Find(unsigned key, unsigned velocity);

private:
    CStructArray<RegionElem> m_regions {kRegionGrowth};
    int32_t m_index[kKeyCount];
};

} // namespace Zorvanta
