#pragma once
// Helpers of the storage tests: the containers read back into plain values, and fixture
// banks with several banks, programs and regions.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "FixtureBank.h"
#include "base/ChunkData.h"
#include "base/IData.h"

namespace kvtest {

struct ParsedItem {
    std::string name;
    uint32_t number = 0;
    uint32_t id = 0;
    uint32_t flag = 0;
    bool operator==(const ParsedItem&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ParsedItem& item)
{
    return os << "{" << item.name << ", " << item.number << ", " << item.id << ", " << item.flag << "}";
}

// Every ITEM of a "ZVDF"/"LITM" container, in order.
inline std::vector<ParsedItem> ParseItems(Zorvanta::IData* data)
{
    using namespace Zorvanta;
    std::vector<ParsedItem> out;
    if (!data)
        return out;
    static const uint32_t zvdf = ChunkId("ZVDF");
    InputChunkData in(data->GetBuffer(), data->GetSize());
    if (in.GetStatus() != ChunkData::kOk || !in.SetListIds(1, &zvdf)
        || !in.FindOpenList(ChunkId("LITM"), true))
        return out;
    for (bool first = true; in.FindOpenList(ChunkId("ITEM"), first); first = false) {
        ParsedItem item;
        String name;
        if (in.FindGetItem(ChunkId("ISNM"), name))
            item.name = name.c_str();
        in.FindGetItem(ChunkId("IINB"), item.number);
        in.FindGetItem(ChunkId("IIID"), item.id);
        in.FindGetItem(ChunkId("IIDR"), item.flag);
        out.push_back(item);
        if (!in.Close())
            break;
    }
    return out;
}

// "FSNM" of a bank description ("ZVDF"/"LFLD"/"FLDT"); "" when missing.
inline std::string BankName(Zorvanta::IData* data)
{
    using namespace Zorvanta;
    if (!data)
        return std::string();
    static const uint32_t zvdf = ChunkId("ZVDF");
    InputChunkData in(data->GetBuffer(), data->GetSize());
    String name;
    if (in.GetStatus() != ChunkData::kOk || !in.SetListIds(1, &zvdf)
        || !in.FindOpenList(ChunkId("LFLD"), true) || !in.FindOpenList(ChunkId("FLDT"), true)
        || !in.FindGetItem(ChunkId("FSNM"), name))
        return std::string();
    return name.c_str();
}

inline std::string Bytes(Zorvanta::IData* data)
{
    if (!data || !data->GetBuffer())
        return std::string();
    return std::string(reinterpret_cast<const char*>(data->GetBuffer()), data->GetSize());
}

// Releases a container at the end of a scope.
struct HeldData {
    Zorvanta::IData* data = nullptr;
    HeldData() = default;
    HeldData(const HeldData&) = delete;
    HeldData& operator=(const HeldData&) = delete;
    ~HeldData() { reset(); }
    void reset()
    {
        if (data)
            data->Release();
        data = nullptr;
    }
    Zorvanta::IData** out()
    {
        reset();
        return &data;
    }
};

inline FixRegion Region(std::string name, int32_t lowKey, int32_t highKey, int32_t lowVel = 1,
    int32_t highVel = 127, int layers = 1, int sample = 0)
{
    FixRegion r;
    r.name = std::move(name);
    r.lowKey = lowKey;
    r.highKey = highKey;
    r.lowVelocity = lowVel;
    r.highVelocity = highVel;
    for (int i = 0; i < layers; ++i) {
        FixLayer l;
        l.sample = sample;
        r.layers.push_back(l);
    }
    return r;
}

inline FixProgram Program(
    std::string name, uint32_t number, std::vector<FixRegion> regions, uint32_t flag = 0)
{
    FixProgram p;
    p.name = std::move(name);
    p.number = number;
    p.flag = flag;
    p.regions = std::move(regions);
    return p;
}

// Two bank records with two programs each (numbers 0 and 1 in both), one sample, two
// presets. Ids (WriteBank's order): info 1; bank "Nylon" 2 with programs 3 (regions 4,
// 6) and 8 (region 9); bank "Steel" 11 with programs 12 (region 13) and 15 (region 16);
// the sample 18; presets 19 and 20.
inline FixBankFile TwoBankFile()
{
    FixBankFile f = MinimalBank(64);
    f.banks.clear();
    FixBank nylon;
    nylon.name = "Nylon";
    nylon.number = 0;
    nylon.programs.push_back(Program("Nylon Open", 0, {Region("A", 40, 50), Region("B", 51, 60)}));
    nylon.programs.push_back(Program("Nylon Mute", 1, {Region("C", 40, 60)}));
    FixBank steel;
    steel.name = "Steel";
    steel.number = 1;
    steel.flag = 1;
    steel.programs.push_back(Program("Steel Open", 0, {Region("D", 30, 70)}));
    steel.programs.push_back(Program("Steel Mute", 1, {Region("E", 30, 70)}, 2));
    f.banks = {nylon, steel};
    f.presets
        = {FixPreset {"Clean", 5, MinimalSamplerPreset()}, FixPreset {"Warm", 6, MinimalSamplerPreset(1, 0)}};
    return f;
}

} // namespace kvtest
