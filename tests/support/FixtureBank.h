#pragma once
// An independent writer of installed and source bank files for tests. It knows the byte
// layout and nothing of the engine's bank classes, so the engine's reader and writer can
// be cross-checked against it. Everything is little-endian; records follow one another
// with no padding, and the only alignment is the installed wave's 512-byte boundary.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// Four characters in file order as the 32-bit value a little-endian reader sees.
constexpr uint32_t FourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

struct FixLoop {
    uint32_t identifier = 0, start = 0, end = 0, playCount = 0;
};

struct FixSample {
    std::string name = "S";
    uint32_t rate = 44100;
    uint32_t format = 16; // bits per sample; bit 31 = IEEE float
    uint32_t channels = 1;
    uint32_t rootKey = 60;
    int32_t fineTune = 0;
    int32_t gain = 0;
    std::string envelope;            // blob body after its length word; empty = none
    std::vector<FixLoop> loops;
    std::string wave;                // interleaved frames, exactly as stored
    std::string params;
    // Source banks only.
    std::string externalFile;        // "file" short string
    std::string storedWave;          // K bytes when compressed; empty = raw (K = S)
    uint32_t frames() const;
};

struct FixLayer {
    int32_t gain = 0;
    uint32_t pan = 64;
    uint32_t flags = 1; // bit 0: key tracking
    uint32_t timeMs = 0;
    std::string envelope;
    int sample = 0;     // index into FixBankFile::samples; -1 names a missing record
    uint32_t sampleId = 0; // used instead of `sample` when non-zero
    std::string params;
};

struct FixRegion {
    std::string name = "R";
    int32_t lowKey = 0, highKey = 127, lowVelocity = 1, highVelocity = 127;
    std::vector<FixLayer> layers;
    std::string params;
};

struct FixProgram {
    std::string name = "Prog";
    uint32_t number = 0, flag = 0, third = 1;
    bool withTree = true; // the ZVDF/LPRD tree with PIDT and PILO
    int32_t detune = 0, layout = 0;
    std::vector<FixRegion> regions;
};

struct FixBank {
    std::string name = "Bank";
    uint32_t number = 0, flag = 0;
    std::vector<FixProgram> programs;
};

struct FixPreset {
    std::string name = "Test";
    uint32_t number = 0;
    std::string tree; // sampler preset chunk tree (see MinimalSamplerPreset)
};

struct FixBankFile {
    uint32_t tag = FourCC("WVEU"); // "WVDB" for source banks
    std::array<uint32_t, 4> identity{0x11111111, 0x22222222, 0x33333333, 0x44444444};
    std::string infoName = "Electric Test";
    std::string description = "PC Version";
    uint32_t rate = 44100, reduced = 0, v3 = 0, v4 = 0;
    std::string infoParams;
    std::vector<FixBank> banks;
    std::vector<FixSample> samples;
    std::vector<FixPreset> presets;
    bool quickLoadIndex = false;
};

// Where each record went, in file order.
struct FixRecord {
    uint8_t flags, type;
    uint32_t id, parent;
    uint32_t headerOffset, length;
};

// The bytes of the file; `records` (when given) receives the layout. Ids are handed out
// from 1 in file order: info, then each bank with its programs, regions and layers, then
// the samples, then the presets (the quick-load index, when asked for, comes first and
// takes the id after all others).
std::string WriteBank(const FixBankFile& bank, std::vector<FixRecord>* records = nullptr);

// The sampler preset that makes a bank an instrument: channel 0 listens to MIDI channel
// `midiChannel`, humanisation off, and selects (bank, program) with play layout `play`.
std::string MinimalSamplerPreset(uint32_t bankNumber = 0, uint32_t programNumber = 0, uint32_t play = 0,
                                 uint32_t midiChannel = 1);

// Region parameter bytes naming the string and its two extra values: the chunk list
// "ZVDF"/"LWVD" holding "LIST"/"WVDT" with "RIST", "RIF1" and "RIF2".
std::string RegionStringParams(uint32_t string, uint32_t rif1, uint32_t rif2);

// One bank, one program, one region (keys 0..127), one layer, one 16-bit mono sample of
// `frames` frames filled by `value`, root key 60, plus the minimal preset.
FixBankFile MinimalBank(uint32_t frames = 64, int16_t value = 0x7FFF);

// An independent walk of a bank file's records from offset 20: every header and where it
// lies, up to the first header that does not fit or whose payload would pass the end.
std::vector<FixRecord> ParseBank(const std::string& bytes);
// The payload of a record found by ParseBank.
std::string PayloadOf(const std::string& bytes, const FixRecord& record);
// A little-endian word of a file's bytes.
uint32_t PeekU32(const std::string& bytes, size_t offset);

// Patches bytes of a written file (little-endian words) for damage fixtures.
void PokeU32(std::string& bytes, size_t offset, uint32_t value);
void PokeU8(std::string& bytes, size_t offset, uint8_t value);

} // namespace kvtest
