/*
 * Encodes and decodes the payloads of a bank's records and owns the memory of their
 * variable-length parts. Each Read clears the object, then decodes the fields in file order
 * through a reader limited to the payload length. Write emits the same fields in the same order,
 * and GetSize computes their byte count, so the three must change together. Parameter bytes,
 * envelopes and loops go through shared helpers that keep each pointer and its length in step.
 * Installed samples align their wave within the file, while source samples may compress it or name
 * an external file.
 */
#include "bankdb/SDBRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bankdb/RawCompress.h"
#include "base/Assert.h"
#include "base/ChunkData.h"
#include "base/Path.h"
#include "base/PortableHelpers.h"

namespace Zorvanta {

namespace {

// File boundary on which an installed wave starts. The gaps before and after a wave add up to this
// value, and the 557 in CSDBISampleEU::GetSize includes it.
constexpr uint32_t kWaveAlignment = 512;
// Parameter blocks up to this size live inside StgPars itself; longer ones are malloc blocks.
constexpr uint32_t kInlinePars = sizeof(StgPars::inlineBytes);

// Writes fields one after another and remembers the first failure.
class FieldWriter {
public:
    // A null or closed file counts as a failure from the start, so most Write methods need no
    // check of their own.
    explicit FieldWriter(CXFile* file)
        : m_file(file)
        , m_ok(file != nullptr && file->IsOpen())
    {
    }

    // Does nothing once a write has failed, so a later success cannot hide the gap. Length 0 is
    // skipped, which lets Loops and Envelope pass a null pointer with it. A length beyond 32 bits
    // fails instead of being cut by the cast.
    void Bytes(const void* data, size_t n)
    {
        if (m_ok && n)
            m_ok = n <= 0xFFFFFFFFu && m_file->Write(data, static_cast<unsigned>(n));
    }
    // The bytes go out as they lie in memory, so the little-endian file layout relies on a
    // little-endian host.
    void U32(uint32_t v) { Bytes(&v, 4); }
    void I32(int32_t v) { Bytes(&v, 4); }
    void Text(const char* s)
    {
        if (m_ok)
            m_ok = m_file->WriteString(s);
    }
    void Zeros(size_t n)
    {
        // One block of zeros serves any length piece by piece: 700 bytes go out as 512 and then
        // 188.
        static const uint8_t zeros[kWaveAlignment] = {};
        while (m_ok && n) {
            size_t piece = n < sizeof zeros ? n : sizeof zeros;
            Bytes(zeros, piece);
            n -= piece;
        }
    }
    // A null blob becomes a lone length word of 0. Otherwise the length is stored twice, as this
    // field and as the blob's first word, and ReadEnvelope checks that they agree.
    void Envelope(const uint8_t* blob)
    {
        uint32_t l = EnvelopeLength(blob);
        U32(l);
        Bytes(blob, l);
    }
    // Loops are written as their memory image, so the layout of LayerLoop is part of the file
    // format; the GetSize methods count 16 bytes for each loop.
    void Loops(uint32_t count, const LayerLoop* loops)
    {
        U32(count);
        Bytes(loops, sizeof(LayerLoop) * size_t(count));
    }
    // The description fields both sample kinds share, from the rate to the loops.
    template<typename SampleInfo> void SampleFields(const SampleInfo& i)
    {
        U32(i.sampleRate);
        U32(i.format);
        U32(i.channels);
        U32(i.frames);
        U32(i.rootKey);
        I32(i.fineTune);
        I32(i.gain);
        Envelope(i.pEnvelope);
        Loops(i.cLayerLoops, i.pLayerLoops);
    }
    void Pars(const StgPars& pars)
    {
        // WriteUnknownParams writes to the file directly and knows nothing of an earlier failure,
        // hence the test here.
        if (m_ok)
            m_ok = WriteUnknownParams(m_file, pars);
    }
    bool Ok() const { return m_ok; }

private:
    CXFile* m_file;
    bool m_ok;
};

bool ReadU32(CXReader& r, uint32_t& v)
{
    return r.Read32(&v);
}

bool ReadI32(CXReader& r, int32_t& v)
{
    return r.Read32(&v);
}

// Expects *blob to be null on entry, which the Clear at the start of Read ensures. A length of 0
// is valid and leaves it null; on failure it is not touched.
bool ReadEnvelope(CXReader& r, uint8_t** blob)
{
    uint32_t l;
    if (!ReadU32(r, l))
        return false;
    if (l == 0)
        return true;
    // The blob counts its own length word, which must repeat the field's length.
    if (l < 4 || l > r.Remaining())
        return false;
    auto* b = static_cast<uint8_t*>(std::malloc(l));
    if (!b)
        return false;
    uint32_t inner;
    if (!r.Read(b, l) || (std::memcpy(&inner, b, 4), inner != l)) {
        std::free(b);
        return false;
    }
    *blob = b;
    return true;
}

// The count is checked against its limit and the bytes left before anything is allocated, in 64
// bits so that the product cannot wrap. The count is set last, so a failure never leaves a count
// without its loops.
bool ReadLoops(CXReader& r, uint32_t& count, LayerLoop** loops)
{
    uint32_t n;
    if (!ReadU32(r, n) || n >= kLoopCountLimit || uint64_t(n) * sizeof(LayerLoop) > r.Remaining())
        return false;
    if (n) {
        auto* l = static_cast<LayerLoop*>(std::malloc(sizeof(LayerLoop) * size_t(n)));
        if (!l)
            return false;
        if (!r.Read(l, static_cast<unsigned>(sizeof(LayerLoop) * n))) {
            std::free(l);
            return false;
        }
        *loops = l;
    }
    count = n;
    return true;
}

void FreeLoops(uint32_t& count, LayerLoop** loops)
{
    std::free(*loops);
    *loops = nullptr;
    count = 0;
}

// The description fields both sample kinds share, from the rate to the loops.
template<typename SampleInfo> bool ReadSampleFields(CXReader& r, SampleInfo& i)
{
    if (!(ReadU32(r, i.sampleRate) && ReadU32(r, i.format) && ReadU32(r, i.channels) && ReadU32(r, i.frames)
            && ReadU32(r, i.rootKey) && ReadI32(r, i.fineTune) && ReadI32(r, i.gain)
            && ReadEnvelope(r, &i.pEnvelope) && ReadLoops(r, i.cLayerLoops, &i.pLayerLoops)))
        return false;
    // Format and channels are not checked here; the callers do that, because they need them to
    // judge the wave.
    i.fineTune = kTuneCentsRange.Hold(i.fineTune);
    return true;
}

// Defaults of an empty sample: 16-bit stereo at 44100. The wave size is not reset here, because
// each sample class does that in SmplMemFree together with the wave.
template<typename SampleInfo> void ResetSampleFields(SampleInfo& i)
{
    i.sampleRate = 44100;
    i.format = 16;
    i.channels = 2;
    i.frames = 0;
    i.rootKey = 0;
    i.fineTune = 0;
    i.gain = 0;
    FreeEnvelope(&i.pEnvelope);
    FreeLoops(i.cLayerLoops, &i.pLayerLoops);
}

// Bytes a text takes in the file, one length byte and at most 255 characters: "Piano" takes 6, a
// text of 300 characters takes 256.
uint32_t TextSize(const char* s)
{
    size_t n = std::strlen(s);
    return 1 + static_cast<uint32_t>(n > 255 ? 255 : n);
}

// Both sample kinds carry the type kSDBSample, so the type byte alone cannot tell them apart. The
// cast gives null for the wrong class, which the Compare methods treat as equal.
template<typename T> T* As(CSDBInterpreter& other)
{
    return dynamic_cast<T*>(&other);
}

// Widening to 64 bits lets signed and unsigned 32-bit fields share this function; a 32-bit
// subtraction could wrap and reverse the order.
int Order(int64_t a, int64_t b)
{
    return (a > b) - (a < b);
}

int CompareNames(const char* a, const char* b)
{
    return CompareString(a, b);
}

// Presets, banks and programs order by number, then by name.
template<typename Record> int CompareNumbered(const Record& self, CSDBInterpreter& other)
{
    auto* o = As<Record>(other);
    if (!o)
        return 0;
    if (int c = Order(self.m_info.number, o->m_info.number))
        return c;
    return CompareNames(self.m_info.name, o->m_info.name);
}

// Samples of the same name order by wave size, rate and format.
template<typename SampleInfo> int CompareWaves(const SampleInfo& a, const SampleInfo& b)
{
    if (int c = Order(a.lWave, b.lWave))
        return c;
    if (int c = Order(a.sampleRate, b.sampleRate))
        return c;
    return Order(a.format, b.format);
}

// A usable sample format: at least 8 bits per sample and at least one channel.
bool UsableFormat(uint32_t format, uint32_t channels)
{
    return BytesPerFrame(format, channels) != 0;
}

// Allocates size bytes of wave, with guard zones of 256 frames around it when guarded;
// false when a wave is already allocated or size is 0.
bool AllocateWave(uint32_t size, bool guarded, uint32_t bytesPerFrame, uint8_t** block, uint8_t** wave)
{
    if (*block || !size)
        return false;
    // A 16-bit stereo frame has 4 bytes, so each zone takes 1024 bytes and the block is 2048 bytes
    // longer than the wave. calloc zeroes the zones. Later only the block pointer may be freed,
    // since the wave pointer lies inside it.
    size_t guard = guarded ? size_t(bytesPerFrame) * kGuardFrames : 0;
    auto* b = static_cast<uint8_t*>(std::calloc(size_t(size) + 2 * guard, 1));
    if (!b)
        return false;
    *block = b;
    *wave = b + guard;
    return true;
}

} // namespace

// The top bit of format does not count towards the size, and bits are rounded down to whole bytes:
// 24 bits in 2 channels give 6, 12 bits in 1 channel give 1. 0 means an unusable format, which
// both sample readers reject. The limits keep the result at 512 or less.
uint32_t BytesPerFrame(uint32_t format, uint32_t channels)
{
    uint32_t bits = format & 0x7FFFFFFFu;
    if (bits < 8 || bits > 64 || channels == 0 || channels > 64)
        return 0;
    return bits / 8 * channels;
}

// Parameter bytes

StgPars::~StgPars()
{
    FreeStgPars(*this);
}

void CopyStgStr(char (&dst)[256], const char* src)
{
    if (!src) {
        dst[0] = 0;
        return;
    }
    size_t n = std::strlen(src);
    if (n > 255)
        n = 255;
    // memmove rather than memcpy, so src may point into dst itself.
    std::memmove(dst, src, n);
    dst[n] = 0;
}

// Leaves the empty state, a null pointer and length 0, so a second call is harmless. A pointer to
// the inline buffer did not come from malloc and must not be freed.
void FreeStgPars(StgPars& pars)
{
    if (pars.pData && pars.pData != pars.inlineBytes)
        std::free(pars.pData);
    pars.pData = nullptr;
    pars.length = 0;
}

// The old contents go first, so data must not point into them, and a failed allocation leaves pars
// empty rather than unchanged.
bool CopyStgPars(StgPars& pars, const void* data, uint32_t length)
{
    FreeStgPars(pars);
    if (!length)
        return true;
    ZV_SAFE_ASSERT_RETURN(data != nullptr, false);
    uint8_t* p = length <= kInlinePars ? pars.inlineBytes : static_cast<uint8_t*>(std::malloc(length));
    if (!p)
        return false;
    std::memcpy(p, data, length);
    pars.pData = p;
    pars.length = length;
    return true;
}

// The length is checked against the bytes left before allocating, so a damaged length cannot ask
// for a huge block. pars takes the buffer only after a complete read; on failure it stays empty.
bool ReadStgPars(StgPars& pars, CXReader& reader, uint32_t length)
{
    FreeStgPars(pars);
    if (!length)
        return true;
    if (length > reader.Remaining())
        return false;
    uint8_t* p = length <= kInlinePars ? pars.inlineBytes : static_cast<uint8_t*>(std::malloc(length));
    if (!p)
        return false;
    if (!reader.Read(p, length)) {
        if (p != pars.inlineBytes)
            std::free(p);
        return false;
    }
    pars.pData = p;
    pars.length = length;
    return true;
}

bool ReadUnknownParams(CXReader& reader, StgPars& pars)
{
    uint32_t length;
    return ReadU32(reader, length) && ReadStgPars(pars, reader, length);
}

bool WriteUnknownParams(CXFile* file, const StgPars& pars)
{
    // A null pointer is written as length 0 whatever the length field says. GetSize adds
    // pars.length directly, so code that sets one of the two must set the other.
    uint32_t length = pars.pData ? pars.length : 0;
    return file && file->Write(&length, 4) && file->Write(pars.pData, length);
}

// Envelope blobs

uint32_t EnvelopeLength(const uint8_t* blob)
{
    if (!blob)
        return 0;
    uint32_t l;
    // Copied out because the length word in a byte block need not be aligned.
    std::memcpy(&l, blob, 4);
    return l;
}

// The old envelope is freed before blob is read, so blob must not be the one *dst holds. A null
// blob just clears the destination. Lengths below 4 are refused because the length word counts
// itself.
bool CopyEnvelope(uint8_t** dst, const uint8_t* blob)
{
    ZV_SAFE_ASSERT_RETURN(dst != nullptr, false);
    FreeEnvelope(dst);
    uint32_t l = EnvelopeLength(blob);
    if (!blob)
        return true;
    ZV_SAFE_ASSERT_RETURN(l >= 4, false);
    auto* b = static_cast<uint8_t*>(std::malloc(l));
    if (!b)
        return false;
    std::memcpy(b, blob, l);
    *dst = b;
    return true;
}

void FreeEnvelope(uint8_t** blob)
{
    std::free(*blob);
    *blob = nullptr;
}

// StgParsCopy

StgParsCopy* StgParsCopy::Create(const StgPars& pars)
{
    // Null stands both for no parameters and for a failed allocation. The copy has its own bytes,
    // so the record may be cleared while references to the copy remain.
    if (!pars.pData || !pars.length)
        return nullptr;
    auto* data = static_cast<uint8_t*>(std::malloc(pars.length));
    if (!data)
        return nullptr;
    auto* copy = new (std::nothrow) StgParsCopy;
    if (!copy) {
        std::free(data);
        return nullptr;
    }
    std::memcpy(data, pars.pData, pars.length);
    copy->m_data = data;
    copy->m_size = pars.length;
    return copy;
}

StgParsCopy::~StgParsCopy()
{
    std::free(m_data);
}

int32_t StgParsCopy::AddRef()
{
    // Relaxed order is enough, because whoever adds a reference already holds one that keeps the
    // object alive.
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t StgParsCopy::Release()
{
    // Acquire-release order makes what other threads did before dropping their references visible
    // to the one that deletes. The count is kept in a local because the object may be gone at the
    // return.
    int32_t n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

// Information record

CSDBIInfo::CSDBIInfo(uint32_t id, uint32_t parentId)
    : CSDBIRecord(kSDBInfo, id, parentId)
{
    // Clear frees the parameters before any were allocated, so it relies on the pointer starting
    // out null.
    Clear();
}

void CSDBIInfo::Clear()
{
    m_info.name[0] = 0;
    m_info.description[0] = 0;
    m_info.value1 = m_info.value2 = m_info.value3 = m_info.value4 = 0;
    FreeStgPars(m_info.pars);
}

bool CSDBIInfo::Read(CXFile* file, unsigned length)
{
    Clear();
    if (!file)
        return false;
    CXFileReadBuff r(file, length);
    // The chain stops at the first short read. Fields decoded up to then keep their new values, so
    // after a failure the object holds only part of a record.
    return r.IsValid() && r.ReadString(&m_info.name) && r.ReadString(&m_info.description)
        && ReadU32(r, m_info.value1) && ReadU32(r, m_info.value2) && ReadU32(r, m_info.value3)
        && ReadU32(r, m_info.value4) && ReadUnknownParams(r, m_info.pars);
}

bool CSDBIInfo::Write(CXFile* file)
{
    FieldWriter w(file);
    w.Text(m_info.name);
    w.Text(m_info.description);
    w.U32(m_info.value1);
    w.U32(m_info.value2);
    w.U32(m_info.value3);
    w.U32(m_info.value4);
    w.Pars(m_info.pars);
    return w.Ok();
}

unsigned CSDBIInfo::GetSize()
{
    // 20 covers four values and the parameter length, 4 bytes each. A name "Lead" with no
    // description and no parameters gives 20 + 5 + 1 = 26.
    return 20 + TextSize(m_info.name) + TextSize(m_info.description) + m_info.pars.length;
}

// Judged by the description text alone; Read decodes the record the same way in either case.
bool CSDBIInfo::IsBigEndian() const
{
    return CompareString(m_info.description, "MAC Version") == 0;
}

// Empty texts, zero values and empty parameters are left out, so whoever reads the chunks must
// take a missing item as empty or 0. With only value3 set, FIR3 is the single item written.
bool CSDBIInfo::PutData(OutputChunkData* out)
{
    ZV_SAFE_ASSERT_RETURN(out != nullptr, false);
    bool ok = out->CreateList(ChunkId("LFLD"), ChunkId("ZVDF")) && out->CreateList(ChunkId("FLDT"));
    if (ok && m_info.name[0])
        ok = out->PutItem(ChunkId("FSNM"), String(m_info.name));
    if (ok && m_info.description[0])
        ok = out->PutItem(ChunkId("FSDS"), String(m_info.description));
    const uint32_t values[4] = {m_info.value1, m_info.value2, m_info.value3, m_info.value4};
    const uint32_t ids[4] = {ChunkId("FIR1"), ChunkId("FIR2"), ChunkId("FIR3"), ChunkId("FIR4")};
    for (int i = 0; ok && i < 4; ++i) {
        if (values[i])
            ok = out->PutItem(ids[i], values[i]);
    }
    if (ok && m_info.pars.length)
        ok = out->PutItem(ChunkId("FVRD"), m_info.pars.pData, m_info.pars.length);
    // One Close for each of the two nested lists. After a failed item neither is called, so the
    // output is then incomplete.
    return ok && out->Close() && out->Close();
}

// Preset

CSDBIPreset::CSDBIPreset(uint32_t id, uint32_t parentId)
    : CSDBIRecord(kSDBPreset, id, parentId)
{
    Clear();
}

void CSDBIPreset::Clear()
{
    m_info.name[0] = 0;
    m_info.number = 0;
    FreeStgPars(m_info.pars);
}

bool CSDBIPreset::Read(CXFile* file, unsigned length)
{
    Clear();
    if (!file)
        return false;
    CXFileReadBuff r(file, length);
    return r.IsValid() && r.ReadString(&m_info.name) && ReadU32(r, m_info.number)
        && ReadUnknownParams(r, m_info.pars);
}

bool CSDBIPreset::Write(CXFile* file)
{
    FieldWriter w(file);
    w.Text(m_info.name);
    w.U32(m_info.number);
    w.Pars(m_info.pars);
    return w.Ok();
}

unsigned CSDBIPreset::GetSize()
{
    // 8 covers the number and the parameter length.
    return 8 + TextSize(m_info.name) + m_info.pars.length;
}

int CSDBIPreset::Compare(CSDBInterpreter& other)
{
    return CompareNumbered(*this, other);
}

// Bank

CSDBIBank::CSDBIBank(uint32_t id, uint32_t parentId)
    : CSDBIRecord(kSDBBank, id, parentId)
{
    Clear();
}

void CSDBIBank::Clear()
{
    m_info.name[0] = 0;
    m_info.number = 0;
    m_info.flag = 0;
    FreeStgPars(m_info.pars);
}

bool CSDBIBank::Read(CXFile* file, unsigned length)
{
    Clear();
    if (!file)
        return false;
    CXFileReadBuff r(file, length);
    return r.IsValid() && r.ReadString(&m_info.name) && ReadU32(r, m_info.number) && ReadU32(r, m_info.flag)
        && ReadUnknownParams(r, m_info.pars);
}

bool CSDBIBank::Write(CXFile* file)
{
    FieldWriter w(file);
    w.Text(m_info.name);
    w.U32(m_info.number);
    w.U32(m_info.flag);
    w.Pars(m_info.pars);
    return w.Ok();
}

unsigned CSDBIBank::GetSize()
{
    // 12 covers the number, the flag and the parameter length.
    return 12 + TextSize(m_info.name) + m_info.pars.length;
}

int CSDBIBank::Compare(CSDBInterpreter& other)
{
    return CompareNumbered(*this, other);
}

// Program

CSDBIProgram::CSDBIProgram(uint32_t id, uint32_t parentId)
    : CSDBIRecord(kSDBProgram, id, parentId)
{
    Clear();
}

void CSDBIProgram::Clear()
{
    m_info.name[0] = 0;
    m_info.number = 0;
    m_info.flag = 0;
    // The one numeric field of a program whose default is not 0.
    m_info.third = 1;
    FreeStgPars(m_info.pars);
}

bool CSDBIProgram::Read(CXFile* file, unsigned length)
{
    Clear();
    if (!file)
        return false;
    CXFileReadBuff r(file, length);
    return r.IsValid() && r.ReadString(&m_info.name) && ReadU32(r, m_info.number) && ReadU32(r, m_info.flag)
        && ReadU32(r, m_info.third) && ReadUnknownParams(r, m_info.pars);
}

bool CSDBIProgram::Write(CXFile* file)
{
    FieldWriter w(file);
    w.Text(m_info.name);
    w.U32(m_info.number);
    w.U32(m_info.flag);
    w.U32(m_info.third);
    w.Pars(m_info.pars);
    return w.Ok();
}

unsigned CSDBIProgram::GetSize()
{
    // 16 covers the three numeric fields and the parameter length.
    return 16 + TextSize(m_info.name) + m_info.pars.length;
}

int CSDBIProgram::Compare(CSDBInterpreter& other)
{
    return CompareNumbered(*this, other);
}

// Region

CSDBIRegion::CSDBIRegion(uint32_t id, uint32_t parentId)
    : CSDBIRecord(kSDBRegion, id, parentId)
{
    Clear();
}

void CSDBIRegion::Clear()
{
    m_info.name[0] = 0;
    FreeStgPars(m_info.pars);
    // The defaults span keys 0 to 255 and velocities 1 to 127.
    m_info.lowKey = 0;
    m_info.highKey = 255;
    m_info.lowVelocity = 1;
    m_info.highVelocity = 127;
}

bool CSDBIRegion::Read(CXFile* file, unsigned length)
{
    Clear();
    if (!file)
        return false;
    CXFileReadBuff r(file, length);
    return r.IsValid() && r.ReadString(&m_info.name) && ReadI32(r, m_info.lowKey)
        && ReadI32(r, m_info.highKey) && ReadI32(r, m_info.lowVelocity) && ReadI32(r, m_info.highVelocity)
        && ReadUnknownParams(r, m_info.pars);
}

bool CSDBIRegion::Write(CXFile* file)
{
    FieldWriter w(file);
    w.Text(m_info.name);
    w.I32(m_info.lowKey);
    w.I32(m_info.highKey);
    w.I32(m_info.lowVelocity);
    w.I32(m_info.highVelocity);
    w.Pars(m_info.pars);
    return w.Ok();
}

unsigned CSDBIRegion::GetSize()
{
    // 20 covers the four range limits and the parameter length.
    return 20 + TextSize(m_info.name) + m_info.pars.length;
}

// Key limits decide before velocity limits, and the name comes last: a region starting at key 36
// precedes one starting at 48 whatever their velocities.
int CSDBIRegion::Compare(CSDBInterpreter& other)
{
    auto* o = As<CSDBIRegion>(other);
    if (!o)
        return 0;
    if (int c = Order(m_info.lowKey, o->m_info.lowKey))
        return c;
    if (int c = Order(m_info.highKey, o->m_info.highKey))
        return c;
    if (int c = Order(m_info.lowVelocity, o->m_info.lowVelocity))
        return c;
    if (int c = Order(m_info.highVelocity, o->m_info.highVelocity))
        return c;
    return CompareNames(m_info.name, o->m_info.name);
}

// Layer

CSDBILayer::CSDBILayer(uint32_t id, uint32_t parentId)
    : CSDBIRecord(kSDBLayer, id, parentId)
{
    Clear();
}

CSDBILayer::~CSDBILayer()
{
    // Releases the envelope, which is a bare pointer. The StgPars destructor frees the parameters
    // once more afterwards, harmlessly, because Clear left them empty.
    Clear();
}

void CSDBILayer::Clear()
{
    FreeStgPars(m_info.pars);
    m_info.gain = 0;
    m_info.pan = 64;
    m_info.flags = 1;
    m_info.time = 0;
    FreeEnvelope(&m_info.pEnvelope);
    // Refers to no sample, since kSDBNone is never an id.
    m_info.sampleId = kSDBNone;
}

bool CSDBILayer::Read(CXFile* file, unsigned length)
{
    Clear();
    if (!file)
        return false;
    CXFileReadBuff r(file, length);
    if (!(r.IsValid() && ReadI32(r, m_info.gain) && ReadU32(r, m_info.pan) && ReadU32(r, m_info.flags)
            && ReadU32(r, m_info.time) && ReadEnvelope(r, &m_info.pEnvelope) && ReadU32(r, m_info.sampleId)
            && ReadUnknownParams(r, m_info.pars)))
        return false;
    // Applied on reading only; Write stores the pan as it stands.
    m_info.pan = kLayerPanRange.Hold(m_info.pan);
    return true;
}

bool CSDBILayer::Write(CXFile* file)
{
    FieldWriter w(file);
    w.I32(m_info.gain);
    w.U32(m_info.pan);
    w.U32(m_info.flags);
    w.U32(m_info.time);
    w.Envelope(m_info.pEnvelope);
    w.U32(m_info.sampleId);
    w.Pars(m_info.pars);
    return w.Ok();
}

unsigned CSDBILayer::GetSize()
{
    // 28 is seven words: gain, pan, flags, time, envelope length, sample id and parameter length.
    return 28 + EnvelopeLength(m_info.pEnvelope) + m_info.pars.length;
}

int CSDBILayer::Compare(CSDBInterpreter& other)
{
    auto* o = As<CSDBILayer>(other);
    // Layers that share a sample compare equal, so a CSDBInterpreterSet keeps them in insertion
    // order.
    return o ? Order(m_info.sampleId, o->m_info.sampleId) : 0;
}

// Installed sample

CSDBISampleEU::CSDBISampleEU(uint32_t id, uint32_t parentId, LOADTYPE load)
    : CSDBIRecord(kSDBSample, id, parentId)
    , m_loadType(load)
{
    Clear();
}

CSDBISampleEU::~CSDBISampleEU()
{
    Clear();
}

void CSDBISampleEU::Clear()
{
    m_info.name[0] = 0;
    FreeStgPars(m_info.pars);
    ResetSampleFields(m_info);
    m_info.wavePos = 0;
    SmplMemFree();
}

// Takes its size from lWave and the guard size from format and channels, so all three must be set
// before the call. Only kWave gets guard zones.
bool CSDBISampleEU::SmplMemAlloc()
{
    return AllocateWave(m_info.lWave, m_loadType == kWave, BytesPerFrame(m_info.format, m_info.channels),
        &m_pBlock, &m_info.pWave);
}

void CSDBISampleEU::SmplMemFree()
{
    std::free(m_pBlock);
    m_pBlock = nullptr;
    m_info.pWave = nullptr;
    m_info.lWave = 0;
}

bool CSDBISampleEU::Read(CXFile* file, unsigned length)
{
    Clear();
    if (!file)
        return false;
    CXFileReader r(file, length);
    uint32_t waveSize;
    if (!r.ReadString(&m_info.name) || !ReadSampleFields(r, m_info) || !ReadU32(r, waveSize))
        return false;
    // The checks below multiply and add in 64 bits: 0x40000000 frames of 4 bytes would wrap to 0
    // in 32 bits and pass as fitting. The extra 4 is the parameter length word behind the second
    // gap.
    uint32_t bpf = BytesPerFrame(m_info.format, m_info.channels);
    // The wave, both gaps and the parameter length must all be in the payload, and the
    // frames must lie inside the wave, or the voices would read past it.
    if (!bpf || !kSampleChannelRange.Holds(m_info.channels) || !waveSize || uint64_t(m_info.frames) * bpf > waveSize
        || uint64_t(waveSize) + kWaveAlignment + 4 > r.Remaining())
        return false;
    unsigned long long p;
    if (!r.GetCurrentPos(p))
        return false;
    // The first gap is 1 to 512 bytes, never 0. At position 1000 it is 24, the wave starts at 1024
    // and the gap behind it is 488; at 1024 it is a full 512 and the second gap is empty. Write
    // must use the same rule.
    uint32_t before = kWaveAlignment - static_cast<uint32_t>(p % kWaveAlignment);
    m_info.wavePos = p + before;
    if (m_loadType == kWave) {
        // Set before the allocation, which takes its size from it.
        m_info.lWave = waveSize;
        if (!SmplMemAlloc() || !r.Skip(before) || !r.Read(m_info.pWave, waveSize)
            || !r.Skip(kWaveAlignment - before))
            return false;
    } else {
        // The two gaps total 512 at any position, so one skip covers them and the wave. pWave
        // stays null, while lWave still gives the size that Compare uses.
        if (!r.Skip(waveSize + kWaveAlignment))
            return false;
        m_info.lWave = waveSize;
    }
    return ReadUnknownParams(r, m_info.pars);
}

bool CSDBISampleEU::Write(CXFile* file)
{
    // A sample read as a description has no wave in memory and cannot be written back. An empty
    // wave is refused too, as Read would reject it.
    if (!m_info.pWave || !m_info.lWave)
        return false;
    FieldWriter w(file);
    w.Text(m_info.name);
    w.SampleFields(m_info);
    w.U32(m_info.lWave);
    unsigned long long p;
    // Ok() comes first because it is false for a null file. The position is taken only here, as
    // the gap depends on the length of every field before it.
    if (!w.Ok() || !file->GetCurrentPos(p))
        return false;
    uint32_t before = kWaveAlignment - static_cast<uint32_t>(p % kWaveAlignment);
    w.Zeros(before);
    w.Bytes(m_info.pWave, m_info.lWave);
    w.Zeros(kWaveAlignment - before);
    w.Pars(m_info.pars);
    // Set only after a complete write, so a failure keeps the former position.
    if (w.Ok())
        m_info.wavePos = p + before;
    return w.Ok();
}

unsigned CSDBISampleEU::GetSize()
{
    // 557 is 1 byte of name length, 28 for seven description fields, 4 each for the envelope
    // length, loop count, wave size and parameter length, and 512 for the gaps. Because the gaps
    // have a fixed sum, the size does not depend on where the record lands.
    return 557 + (TextSize(m_info.name) - 1) + EnvelopeLength(m_info.pEnvelope) + 16 * m_info.cLayerLoops
        + m_info.lWave + m_info.pars.length;
}

int CSDBISampleEU::Compare(CSDBInterpreter& other)
{
    auto* o = As<CSDBISampleEU>(other);
    if (!o)
        return 0;
    if (int c = CompareNames(m_info.name, o->m_info.name))
        return c;
    return CompareWaves(m_info, o->m_info);
}

bool CSDBISampleEUWave::AllocWave(uint32_t size)
{
    // The old wave is freed first because SmplMemFree zeroes lWave and SmplMemAlloc refuses to
    // replace a block. Format and channels must already be set when guard zones are wanted.
    SmplMemFree();
    m_info.lWave = size;
    if (!SmplMemAlloc()) {
        m_info.lWave = 0;
        return false;
    }
    return true;
}

// Data must not point into the present wave, which is freed before the copy. Size 0 also drops
// that wave and returns false.
bool CSDBISampleEUWave::CopyWave(const void* data, uint32_t size)
{
    ZV_SAFE_ASSERT_RETURN(data != nullptr || size == 0, false);
    if (!AllocWave(size))
        return false;
    std::memcpy(m_info.pWave, data, size);
    return true;
}

// Source sample

CSDBISample::CSDBISample(uint32_t id, uint32_t parentId, LOADTYPE load)
    : CSDBIRecord(kSDBSample, id, parentId)
    , m_loadType(load)
{
    Clear();
}

CSDBISample::~CSDBISample()
{
    Clear();
}

void CSDBISample::Clear()
{
    m_info.name[0] = 0;
    m_info.file[0] = 0;
    ResetSampleFields(m_info);
    FreeStgPars(m_info.pars);
    SmplMemFree();
}

void CSDBISample::SetBankPath(const char* bankPath)
{
    m_folder = bankPath ? UnifiedPathFolderPart(bankPath).c_str() : "";
    // A bank path without a folder part gives ".", so an empty folder means that no bank path is
    // set.
    if (bankPath && m_folder.empty())
        m_folder = ".";
}

bool CSDBISample::SmplMemAlloc()
{
    return AllocateWave(m_info.lWave, m_loadType == kWaveGuarded,
        BytesPerFrame(m_info.format, m_info.channels), &m_pBlock, &m_info.pWave);
}

void CSDBISample::SmplMemFree()
{
    std::free(m_pBlock);
    m_pBlock = nullptr;
    m_info.pWave = nullptr;
    m_info.lWave = 0;
    // The compressed size belongs to the wave and is dropped with it; ReadIntWave and SetWave save
    // the sizes they still need.
    m_info.lCompr = 0;
}

bool CSDBISample::SetWave(const uint8_t* data, uint32_t size)
{
    // Saved across SmplMemFree, which zeroes it, so a wave just expanded from a record keeps its
    // stored size.
    uint32_t compr = m_info.lCompr;
    SmplMemFree();
    m_info.lWave = size;
    m_info.lCompr = compr;
    if (!SmplMemAlloc())
        return false;
    std::memcpy(m_info.pWave, data, size);
    return true;
}

// The bytes the wave takes in the record, used by both GetSize and Write so that they agree. Until
// CalcCompressSize has run, lCompr is 0 and the raw size counts.
uint32_t CSDBISample::StoredSize() const
{
    if (!m_info.pWave || !m_info.lWave)
        return 0;
    return m_info.lCompr ? m_info.lCompr : m_info.lWave;
}

// Must run again after the wave changes, because WriteIntWave compares the size found here with
// the stream it makes. For a wave of 1000 bytes a stream of 999 is kept and one of 1000 is not:
// ReadIntWave takes equal sizes to mean raw data.
bool CSDBISample::CalcCompressSize()
{
    if (!m_info.pWave || !m_info.lWave) {
        m_info.lCompr = m_info.lWave;
        return false;
    }
    size_t size = 0;
    try {
        StreamBuffer in;
        in.Write(m_info.pWave, m_info.lWave); // the filter works in place
        StreamBuffer out;
        CRawCompress compress(&in, &out, m_info.format);
        size = compress.GetSize();
    } catch (...) {
        size = 0;
    }
    // A stream no shorter than the wave gains nothing: the wave is stored raw.
    if (size == 0 || size >= m_info.lWave) {
        m_info.lCompr = m_info.lWave;
        return false;
    }
    m_info.lCompr = static_cast<uint32_t>(size);
    return true;
}

bool CSDBISample::WriteIntWave(CXFile* file)
{
    uint32_t stored = StoredSize();
    if (!file || !stored)
        return false;
    if (stored == m_info.lWave)
        return file->Write(m_info.pWave, m_info.lWave);
    try {
        StreamBuffer in;
        in.Write(m_info.pWave, m_info.lWave);
        StreamBuffer out;
        CRawCompress compress(&in, &out, m_info.format);
        // The size was already written in front of the wave, so a stream of another length would
        // make the record unreadable.
        if (compress.GetSize() != stored)
            return false;
        return file->Write(out.GetBuffer(), stored);
    } catch (...) {
        return false;
    }
}

bool CSDBISample::ReadIntWave(CXReader& reader)
{
    // Local copies, because SetWave resets both members through SmplMemFree. The caller must have
    // set them from the record.
    const uint32_t stored = m_info.lCompr;
    const uint32_t raw = m_info.lWave;
    if (!stored || !raw || stored > reader.Remaining())
        return false;
    // Equal sizes mark a raw wave, which is read straight into its final block.
    if (stored == raw)
        return SmplMemAlloc() && reader.Read(m_info.pWave, raw);
    try {
        auto* bytes = static_cast<uint8_t*>(std::malloc(stored));
        if (!bytes)
            return false;
        bool ok = reader.Read(bytes, stored);
        StreamBuffer out;
        if (ok) {
            // The output grows only as far as the stream really expands, never past the
            // raw size, so a damaged raw size costs no memory.
            StreamBuffer in(bytes, stored);
            CRawExpand expand(&in, &out, m_info.format, raw);
            ok = expand.IsDone() && out.GetSize() == raw;
        }
        std::free(bytes);
        return ok && SetWave(static_cast<const uint8_t*>(out.GetBuffer()), raw);
    } catch (...) {
        return false;
    }
}

bool CSDBISample::Read(CXFile* file, unsigned length)
{
    Clear();
    // The folder must be known before the external file is looked up at the end. Without a bank
    // path the folder set earlier stays.
    if (m_pBankPath)
        SetBankPath(m_pBankPath);
    if (!file)
        return false;
    uint32_t stored, raw;
    {
        CXFileReader r(file, length);
        if (!r.ReadString(&m_info.name) || !r.ReadString(&m_info.file) || !ReadSampleFields(r, m_info)
            || !ReadU32(r, stored) || !ReadU32(r, raw))
            return false;
        // A stored wave needs a raw size, but a raw size without a stored wave is accepted. The 4
        // bytes are the parameter length that follows the wave.
        if (!UsableFormat(m_info.format, m_info.channels) || (raw == 0 && stored != 0)
            || uint64_t(stored) + 4 > r.Remaining())
            return false;
        if (stored) {
            if (m_loadType == kDescription) {
                if (!r.Skip(stored))
                    return false;
                // Only the sizes are kept: pWave remains null, so StoredSize gives 0 for such an
                // object.
                m_info.lWave = raw;
                m_info.lCompr = stored;
            } else {
                m_info.lWave = raw;
                m_info.lCompr = stored;
                if (!ReadIntWave(r))
                    return false;
            }
        } else {
            m_info.lWave = raw;
        }
        if (!ReadUnknownParams(r, m_info.pars))
            return false;
    }
    if (stored || !m_info.file[0])
        return true;
    // No wave of its own: the external file describes (and holds) it.
    if (!GetExtFileInfo())
        return false;
    // Only kWaveGuarded loads the external wave itself; the other load types stop at its
    // description.
    if (m_loadType == kWaveGuarded && m_info.frames)
        return GetExtFileData();
    return true;
}

bool CSDBISample::Write(CXFile* file)
{
    // Taken once and used for both the size field and the decision to write a wave. Any wave in
    // memory is embedded, even when the record also names an external file.
    uint32_t stored = StoredSize();
    FieldWriter w(file);
    w.Text(m_info.name);
    w.Text(m_info.file);
    w.SampleFields(m_info);
    w.U32(stored);
    w.U32(m_info.lWave);
    if (!w.Ok() || (stored && !WriteIntWave(file)))
        return false;
    w.Pars(m_info.pars);
    return w.Ok();
}

unsigned CSDBISample::GetSize()
{
    // 50 is two text length bytes, 28 for seven description fields, and 4 each for the envelope
    // length, loop count, stored size, raw size and parameter length. CalcCompressSize must not
    // run between this call and Write, as it can change the stored size.
    return 50 + (TextSize(m_info.name) - 1) + (TextSize(m_info.file) - 1) + EnvelopeLength(m_info.pEnvelope)
        + 16 * m_info.cLayerLoops + StoredSize() + m_info.pars.length;
}

int CSDBISample::Compare(CSDBInterpreter& other)
{
    auto* o = As<CSDBISample>(other);
    if (!o)
        return 0;
    if (int c = CompareNames(m_info.name, o->m_info.name))
        return c;
    // Samples of the same name are told apart by their external file before the wave sizes count.
    if (int c = CompareNames(m_info.file, o->m_info.file))
        return c;
    return CompareWaves(m_info, o->m_info);
}

} // namespace Zorvanta
