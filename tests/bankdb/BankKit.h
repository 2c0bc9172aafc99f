#pragma once
// Shared helpers of the bank-file tests: fixture files on disk and views of a CSDB's key
// table.
#include <cstdint>
#include <string>
#include <vector>

#include "FixtureBank.h"
#include "TempDir.h"
#include "bankdb/SDB.h"

namespace kvtest {

inline std::string WriteFixture(const TempDir& dir, const std::string& name, const FixBankFile& bank,
    std::vector<FixRecord>* records = nullptr)
{
    std::string path = dir.file(name);
    WriteFileBytes(path, WriteBank(bank, records));
    return path;
}

// Every live entry of the key table in file order.
inline std::vector<Zorvanta::SDBNOTE> LiveNotes(Zorvanta::CSDB& db)
{
    std::vector<Zorvanta::SDBNOTE> out;
    for (const Zorvanta::SDBNOTE* n = db.GetNoteByType(nullptr, Zorvanta::kSDBAnyType); n;
         n = db.GetNoteByType(n, Zorvanta::kSDBAnyType))
        out.push_back(*n);
    return out;
}

// 16-bit mono frames that differ from one another, so a shifted read shows.
inline std::string RampWave(uint32_t frames, uint32_t seed = 1)
{
    std::string w;
    for (uint32_t i = 0; i < frames; ++i) {
        uint16_t v = static_cast<uint16_t>(seed * 977u + i * 131u);
        w.push_back(static_cast<char>(v & 0xFF));
        w.push_back(static_cast<char>(v >> 8));
    }
    return w;
}

// The worked example with every optional field filled: envelopes, loops and parameter
// bytes, tunes and gains.
inline FixBankFile RichBank()
{
    FixBankFile f = MinimalBank(64);
    f.identity = {0x0A0A0A0A, 0x0B0B0B0B, 0x0C0C0C0C, 0x0D0D0D0D};
    f.infoParams = "info-params";
    f.v3 = 7;
    f.v4 = 9;
    FixSample& s = f.samples[0];
    s.wave = RampWave(64);
    s.fineTune = -7;
    s.gain = -100;
    s.envelope = std::string("env-of-sample", 13);
    s.loops = {{1, 2, 30, 0}, {5, 10, 20, 3}};
    s.params = "sample-params";
    FixRegion& r = f.banks[0].programs[0].regions[0];
    r.lowKey = 40;
    r.highKey = 80;
    r.lowVelocity = 10;
    r.highVelocity = 100;
    r.params = "region-params";
    FixLayer& l = r.layers[0];
    l.gain = 5;
    l.pan = 20;
    l.flags = 0;
    l.timeMs = 250;
    l.envelope = std::string("env-of-layer!", 13);
    l.params = "layer-params";
    f.banks[0].name = "Bank One";
    f.banks[0].number = 3;
    f.banks[0].flag = 1;
    f.banks[0].programs[0].number = 12;
    f.banks[0].programs[0].flag = 2;
    f.banks[0].programs[0].third = 5;
    f.presets[0].number = 4;
    return f;
}

} // namespace kvtest
