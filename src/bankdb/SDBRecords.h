#pragma once
// The record interpreters of the bank file: one class per record type that decodes a
// payload into its description (m_info), encodes it back, gives its exact size and
// orders records of its type. Payload encodings (little-endian):
//   short string     1 length byte n, n bytes (at most 255), no terminator
//   parameter bytes  u32 length p, p opaque bytes (often a chunk tree)
//   envelope blob    u32 0 (none), or u32 L followed by L bytes whose first word is L
//   loop             {identifier, start frame, end frame, play count}, 4 x u32
//   format word      bits 0-30 bits per sample, bit 31 IEEE float
//
// Payloads by type (sizes exact; GetSize() is what Write produces):
//   0  info      name, description, value 1-4, parameters             22 + n + d + p
//   16 preset    name, number, parameters (a sampler preset)          9 + n + p
//   17 bank      name, number, flag, parameters                       13 + n + p
//   18 program   name, number, flag, third value, parameters          17 + n + p
//   19 region    name, low key, high key, low vel., high vel., params 21 + n + p
//   20 layer     gain, pan, flags, time ms, envelope, sample id, par. 28 + L + p
//   21 installed name, rate, format, channels, frames, root key, fine tune, gain,
//                envelope, loop count, loops, wave size W, 512 - (P mod 512) zero bytes
//                (P the file position after the wave size), the wave, P mod 512 zero
//                bytes, parameters                      557 + n + L + 16 loops + W + p
//   21 source    name, external file, rate ... gain, envelope, loops, stored size K,
//                raw size S, K wave bytes (raw when K = S, else compressed),
//                parameters                             50 + n + f + L + 16 loops + K + p
//
// Decoders check every inner length against the bytes left in the payload before they
// allocate for it, so a damaged record fails cleanly; they also refuse loop counts of
// 1,000,000 or more, installed waves of size 0 or shorter than their frames, formats with
// less than 8 bits per sample or no channel (installed samples: other than one or two),
// and envelope blobs whose first word is not their length. Layer pans and sample tunes
// are held to the ranges the voices take (SamplerStorage.h) as they are read.
//
// Source samples may name an external WAV file instead of holding a wave. The name is
// resolved inside the folder of the bank being read: absolute names, ".." and anything
// that is not a regular file there are refused.
//
// Thread roles: [control]. An interpreter belongs to one thread at a time.

#include <cstdint>
#include <string>

#include "bankdb/SDB.h"
#include "bankdb/SamplerStorage.h" // LayerLoop

namespace Zorvanta {

class OutputChunkData;

constexpr uint32_t kLoopCountLimit = 1000000;
constexpr uint32_t kFormatFloat = 0x80000000u;
// Frames of silence before and after a wave loaded with guard zones.
constexpr uint32_t kGuardFrames = 256;

// Bytes per frame of a format word and channel count (0 when either is unusable).
uint32_t BytesPerFrame(uint32_t format, uint32_t channels);

// Parameter bytes: up to 256 live in the inline buffer, longer ones in a heap block of
// exactly their length.
struct StgPars {
    StgPars() = default;
    ~StgPars();
    StgPars(const StgPars&) = delete;
    StgPars& operator=(const StgPars&) = delete;

    uint8_t inlineBytes[256];
    uint8_t* pData = nullptr; // inlineBytes, a heap block, or null
    uint32_t length = 0;
};

// A text into a 256-byte name, cut at 255 characters; null gives "".
void CopyStgStr(char (&dst)[256], const char* src);
// Sets the parameter bytes from memory (none for length 0).
bool CopyStgPars(StgPars& pars, const void* data, uint32_t length);
// Reads length parameter bytes; fails, reading nothing, when fewer remain.
bool ReadStgPars(StgPars& pars, CXReader& reader, uint32_t length);
void FreeStgPars(StgPars& pars);
// A 32-bit length and the bytes.
bool ReadUnknownParams(CXReader& reader, StgPars& pars);
bool WriteUnknownParams(CXFile* file, const StgPars& pars);

// Envelope blobs: a heap block of L bytes that starts with L, or null.
uint32_t EnvelopeLength(const uint8_t* blob);
// A copy of the blob (its length from its first word); null gives null and true.
bool CopyEnvelope(uint8_t** dst, const uint8_t* blob);
void FreeEnvelope(uint8_t** blob);

// A reference-counted copy of parameter bytes handed to the sampler.
class StgParsCopy final : public IData {
public:
    // Null for no bytes or when memory is short.
    static StgParsCopy* Create(const StgPars& pars);

    int32_t AddRef() override;
    int32_t Release() override;
    uint32_t GetSize() const override { return m_size; }
    const uint8_t* GetBuffer() const override { return m_data; }

private:
    StgParsCopy() = default;
    ~StgParsCopy();

    std::atomic<int32_t> m_refs {1};
    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
};

// Descriptions, in payload order.

struct StgDBInfo {
    char name[256] = {};
    char description[256] = {}; // "MAC Version": sample words are big-endian
    uint32_t value1 = 0; // sample rate of an installed bank
    uint32_t value2 = 0; // 1 reduced, 0 full
    uint32_t value3 = 0;
    uint32_t value4 = 0;
    StgPars pars;
};

struct StgPresetInfo {
    char name[256] = {};
    uint32_t number = 0;
    StgPars pars; // a sampler preset chunk tree
};

struct StgBankInfo {
    char name[256] = {};
    uint32_t number = 0;
    uint32_t flag = 0;
    StgPars pars;
};

struct StgProgramInfo {
    char name[256] = {};
    uint32_t number = 0;
    uint32_t flag = 0; // non-zero: no key list
    uint32_t third = 0; // default 1
    StgPars pars;
};

struct StgRegionInfo {
    char name[256] = {};
    StgPars pars;
    int32_t lowKey = 0; // default 0
    int32_t highKey = 0; // default 255
    int32_t lowVelocity = 0; // default 1
    int32_t highVelocity = 0; // default 127
};

struct StgLayerInfo {
    StgPars pars;
    int32_t gain = 0; // default 0
    uint32_t pan = 0; // 0..127, default 64
    uint32_t flags = 0; // default 1; bit 0 key tracking
    uint32_t time = 0; // milliseconds
    uint8_t* pEnvelope = nullptr; // blob or null
    uint32_t sampleId = 0; // default kSDBNone
};

struct StgSampleEUInfo {
    char name[256] = {};
    StgPars pars;
    uint32_t sampleRate = 0;
    uint32_t format = 0;
    uint32_t channels = 0;
    uint32_t frames = 0;
    uint32_t rootKey = 0;
    int32_t fineTune = 0; // cents
    int32_t gain = 0;
    uint8_t* pEnvelope = nullptr;
    uint32_t cLayerLoops = 0;
    LayerLoop* pLayerLoops = nullptr;
    uint64_t wavePos = 0; // file position of the wave (a multiple of 512)
    uint32_t lWave = 0; // wave bytes
    uint8_t* pWave = nullptr; // the wave when loaded, 256 frames of zeros before and after it
};

struct StgSampleInfo {
    char name[256] = {};
    char file[256] = {}; // external WAV file, relative to the bank's folder
    uint32_t sampleRate = 0;
    uint32_t format = 0;
    uint32_t channels = 0;
    uint32_t frames = 0;
    uint32_t rootKey = 0;
    int32_t fineTune = 0;
    int32_t gain = 0;
    uint8_t* pEnvelope = nullptr;
    uint32_t cLayerLoops = 0;
    LayerLoop* pLayerLoops = nullptr;
    uint32_t lCompr = 0; // stored bytes; equal to lWave for a raw wave
    uint32_t lWave = 0; // raw bytes
    StgPars pars;
    uint8_t* pWave = nullptr;
};

// A record whose description (m_info) carries parameter bytes (m_info.pars); the copy
// handed to the sampler is made from them.
template<typename Info> class CSDBIRecord : public CSDBInterpreter {
public:
    IData* GetParametersCopy() override { return StgParsCopy::Create(m_info.pars); }

    Info m_info;

protected:
    CSDBIRecord(uint8_t type, uint32_t id, uint32_t parentId)
        : CSDBInterpreter(type, id, parentId)
    {
    }
};

class CSDBIInfo : public CSDBIRecord<StgDBInfo> {
public:
    explicit CSDBIInfo(uint32_t id = kSDBNone, uint32_t parentId = kSDBNone);
    using CSDBInterpreter::Read;
    using CSDBInterpreter::Write;
    bool Read(CXFile* file, unsigned length) override;
    bool Write(CXFile* file) override;
    unsigned GetSize() override;
    void Clear();
    // The bank information list: "ZVDF"/"LFLD" holding "LIST"/"FLDT" with "FSNM",
    // "FSDS", "FIR1" to "FIR4" (only those not 0) and "FVRD" (only with parameters).
    bool PutData(OutputChunkData* out);
    // The description says the bank stores its sample words big-endian.
    bool IsBigEndian() const;
};

class CSDBIPreset : public CSDBIRecord<StgPresetInfo> {
public:
    explicit CSDBIPreset(uint32_t id = kSDBNone, uint32_t parentId = kSDBNone);
    using CSDBInterpreter::Read;
    using CSDBInterpreter::Write;
    bool Read(CXFile* file, unsigned length) override;
    bool Write(CXFile* file) override;
    int Compare(CSDBInterpreter& other) override;
    unsigned GetSize() override;
    void Clear();
};

class CSDBIBank : public CSDBIRecord<StgBankInfo> {
public:
    explicit CSDBIBank(uint32_t id = kSDBNone, uint32_t parentId = kSDBNone);
    using CSDBInterpreter::Read;
    using CSDBInterpreter::Write;
    bool Read(CXFile* file, unsigned length) override;
    bool Write(CXFile* file) override;
    int Compare(CSDBInterpreter& other) override;
    unsigned GetSize() override;
    void Clear();
};

class CSDBIProgram : public CSDBIRecord<StgProgramInfo> {
public:
    explicit CSDBIProgram(uint32_t id = kSDBNone, uint32_t parentId = kSDBNone);
    using CSDBInterpreter::Read;
    using CSDBInterpreter::Write;
    bool Read(CXFile* file, unsigned length) override;
    bool Write(CXFile* file) override;
    int Compare(CSDBInterpreter& other) override;
    unsigned GetSize() override;
    void Clear();
};

class CSDBIRegion : public CSDBIRecord<StgRegionInfo> {
public:
    explicit CSDBIRegion(uint32_t id = kSDBNone, uint32_t parentId = kSDBNone);
    using CSDBInterpreter::Read;
    using CSDBInterpreter::Write;
    bool Read(CXFile* file, unsigned length) override;
    bool Write(CXFile* file) override;
    int Compare(CSDBInterpreter& other) override;
    unsigned GetSize() override;
    void Clear();
};

class CSDBILayer : public CSDBIRecord<StgLayerInfo> {
public:
    explicit CSDBILayer(uint32_t id = kSDBNone, uint32_t parentId = kSDBNone);
    ~CSDBILayer() override;
    using CSDBInterpreter::Read;
    using CSDBInterpreter::Write;
    bool Read(CXFile* file, unsigned length) override;
    bool Write(CXFile* file) override;
    int Compare(CSDBInterpreter& other) override;
    unsigned GetSize() override;
    void Clear();
};

// How much of a sample a read brings into memory.
using LOADTYPE = int;

// Installed sample (type 21 in "WVEU" banks). Load type 0: the description only (the wave
// is skipped; its file position is noted); 1: the wave too, with guard zones.
class CSDBISampleEU : public CSDBIRecord<StgSampleEUInfo> {
public:
    enum : int {
        kDescription = 0,
        kWave = 1,
    };

    CSDBISampleEU(uint32_t id = kSDBNone, uint32_t parentId = kSDBNone, LOADTYPE load = kDescription);
    ~CSDBISampleEU() override;
    using CSDBInterpreter::Read;
    using CSDBInterpreter::Write;
    bool Read(CXFile* file, unsigned length) override;
    // Needs the wave in memory.
    bool Write(CXFile* file) override;
    int Compare(CSDBInterpreter& other) override;
    unsigned GetSize() override;
    void Clear();

    // Allocates lWave bytes of wave (with guard zones for load type 1); requires that no
    // wave is allocated and lWave is above 0.
    bool SmplMemAlloc();
    // Frees the wave and clears its size.
    void SmplMemFree();

    LOADTYPE m_loadType;

private:
    uint8_t* m_pBlock = nullptr; // the allocation behind m_info.pWave
};

// The description-only reader the storage uses.
class CSDBISampleEUInfo : public CSDBISampleEU {
public:
    explicit CSDBISampleEUInfo(uint32_t id = kSDBNone, uint32_t parentId = kSDBNone)
        : CSDBISampleEU(id, parentId, kDescription)
    {
    }
};

// The wave-carrying form the bank manager writes.
class CSDBISampleEUWave : public CSDBISampleEU {
public:
    explicit CSDBISampleEUWave(uint32_t id = kSDBNone, uint32_t parentId = kSDBNone)
        : CSDBISampleEU(id, parentId, kWave)
    {
    }
    // Frees any wave, sets lWave and allocates it (zeroed).
    bool AllocWave(uint32_t size);
    // AllocWave and copy.
    bool CopyWave(const void* data, uint32_t size);
};

// Source sample (type 21 in "WVDB" banks). Load type 0: description, with the record's
// own wave when it has one, else the description from the external file; 1: description
// only (a wave in the record is skipped; without one the external file's description is
// read); 2: description and wave with guard zones, from the record or the external file.
class CSDBISample : public CSDBIRecord<StgSampleInfo> {
public:
    enum : int {
        kDefault = 0,
        kDescription = 1,
        kWaveGuarded = 2,
    };

    CSDBISample(uint32_t id = kSDBNone, uint32_t parentId = kSDBNone, LOADTYPE load = kDefault);
    ~CSDBISample() override;
    using CSDBInterpreter::Read;
    using CSDBInterpreter::Write;
    bool Read(CXFile* file, unsigned length) override;
    bool Write(CXFile* file) override;
    int Compare(CSDBInterpreter& other) override;
    unsigned GetSize() override;
    void Clear();

    // The bank file whose folder external WAV names are resolved in (ReadNote sets it).
    void SetBankPath(const char* bankPath);

    bool SmplMemAlloc();
    void SmplMemFree();

    // With a wave in memory: compresses it and sets lCompr to the stored size; when that
    // fails, or there is no wave, lCompr = lWave and the result is false. Call it before
    // GetSize and Write.
    bool CalcCompressSize();
    // The stored bytes: the raw wave when lCompr = lWave, else the wave compressed again.
    bool WriteIntWave(CXFile* file);
    // Reads lCompr stored bytes and leaves lWave bytes of wave in memory.
    bool ReadIntWave(CXReader& reader);

    // The description from the external WAV file ("fmt ", "data", "smpl"). A file that
    // is missing gives no wave and 0 frames (true); a malformed or refused one false.
    bool GetExtFileInfo();
    // The external file's wave into memory (after GetExtFileInfo).
    bool GetExtFileData();
    // Writes the wave in memory as a WAV file.
    bool ExportToFile(const char* path);
    // As ExportToFile, but a 24-bit wave becomes 16-bit (the upper two bytes of each
    // sample).
    bool ExportToFile24(const char* path);

    LOADTYPE m_loadType;

private:
    // The number of stored bytes Write will put in the record.
    uint32_t StoredSize() const;
    bool SetWave(const uint8_t* data, uint32_t size);

    uint8_t* m_pBlock = nullptr;
    std::string m_folder;
};

class CSDBISampleInfo : public CSDBISample {
public:
    explicit CSDBISampleInfo(uint32_t id = kSDBNone, uint32_t parentId = kSDBNone)
        : CSDBISample(id, parentId, kDescription)
    {
    }
};

class CSDBISampleWave : public CSDBISample {
public:
    explicit CSDBISampleWave(uint32_t id = kSDBNone, uint32_t parentId = kSDBNone)
        : CSDBISample(id, parentId, kWaveGuarded)
    {
    }
};

// Opens name inside folder for reading and returns the descriptor, which the caller
// closes. -2 (refused) for an empty or absolute name, a name with a ".." part, one that
// leads out of the folder through a link, or anything but a regular file; -1 when it
// cannot be opened (missing, no permission).
int OpenInFolder(const char* folder, const char* name);

} // namespace Zorvanta
