/*
 * Round-trips the bank's record types and feeds them damaged input. Helpers at the top build
 * payloads, WAV files and small banks as raw bytes, and the tests pass them through a record's
 * Write and Read, through CSDB, or through the WAV export and import. Expected sizes and offsets
 * are written out by hand, so a change of the stored layout shows up even when reader and writer
 * still agree with each other. The allocation watch is shared state: a test resets it just before
 * the read it measures and looks at the largest request straight after.
 */
#include "bankdb/SDBRecords.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "BankKit.h"
#include "MallocWatch.h"
#include "bankdb/RawCompress.h"
#include "bankdb/RegionTable.h"
#include "base/ChunkData.h"

using namespace Zorvanta;
using namespace kvtest;

namespace {

std::string Le32(uint32_t v)
{
    // The four bytes must exist before PokeU32 overwrites them in place at offset 0.
    std::string s(4, '\0');
    PokeU32(s, 0, v);
    return s;
}

std::string Le16(uint16_t v)
{
    std::string s(2, '\0');
    // Low byte first whatever the host's byte order: 0x0102 becomes 02 01.
    s[0] = static_cast<char>(v & 0xFF);
    s[1] = static_cast<char>(v >> 8);
    return s;
}

std::string Bytes(const uint8_t* p, size_t n)
{
    // A null pointer becomes an empty string, because building a std::string from null with a
    // length is undefined. A wave or blob that was not loaded then fails a comparison instead of
    // crashing the test.
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}

// Checked where this build can watch the allocator.
void ExpectLargestAllocationBelow(size_t limit)
{
    if (MallocWatchAvailable()) {
        EXPECT_LT(MallocWatchLargest(), limit);
    }
}

std::string Params(const StgPars& p)
{
    return Bytes(p.pData, p.length);
}

// An envelope blob with the given body (its first word is its length).
uint8_t* MakeEnvelope(const std::string& body)
{
    // The length counts its own four bytes: "adsr" gives 8, followed by the four letters. The
    // block comes from malloc and the tests hand it to a record's pEnvelope without freeing it
    // themselves.
    uint32_t l = static_cast<uint32_t>(body.size() + 4);
    auto* b = static_cast<uint8_t*>(std::malloc(l));
    std::memcpy(b, &l, 4);
    std::memcpy(b + 4, body.data(), body.size());
    return b;
}

// Writes the interpreter at offset into a fresh file and returns the file's bytes.
std::string WriteAt(CSDBInterpreter& record, const std::string& path, uint64_t offset = 0)
{
    CXFile file;
    EXPECT_TRUE(file.Create(path.c_str()));
    // The padding moves the record to the wanted file position, which matters for records whose
    // layout depends on where they land. With offset 0 this is a write of zero bytes, which has to
    // succeed too. The returned bytes include the padding, so callers subtract the offset when
    // they compare sizes.
    std::string pad(offset, '\0');
    EXPECT_TRUE(file.Write(pad.data(), static_cast<unsigned>(pad.size())));
    EXPECT_TRUE(record.Write(&file));
    file.Close();
    return ReadFileBytes(path);
}

// Decodes length bytes at offset of a file.
bool ReadAt(CSDBInterpreter& record, const std::string& path, uint64_t offset, unsigned length)
{
    CXFile file;
    // False can mean a failed open or seek as well as a refused payload, so a test that expects a
    // refusal should also show that the undamaged bytes decode.
    return file.Open(path.c_str(), 0) && file.SeekToPos(offset) && record.Read(&file, length);
}

// Writes the bytes as a file and decodes them as one payload.
bool Decode(CSDBInterpreter& record, const TempDir& dir, const std::string& payload)
{
    std::string path = dir.file("payload.bin");
    WriteFileBytes(path, payload);
    // The length passed on is the payload's real size, so a size field inside it that claims more
    // points past the end. The same file name is reused, and each call replaces the bytes of the
    // one before.
    return ReadAt(record, path, 0, static_cast<unsigned>(payload.size()));
}

void FillSample(CSDBISampleEUWave& s, const std::string& wave)
{
    CopyStgStr(s.m_info.name, "Sample");
    s.m_info.sampleRate = 48000;
    s.m_info.format = 16;
    s.m_info.channels = 1;
    // Two bytes a frame, since the format is 16-bit mono; 600 bytes of wave give 300 frames.
    s.m_info.frames = static_cast<uint32_t>(wave.size() / 2);
    s.m_info.rootKey = 64;
    s.m_info.fineTune = -12;
    s.m_info.gain = 77;
    s.m_info.pEnvelope = MakeEnvelope("adsr");
    s.m_info.pLayerLoops = static_cast<LayerLoop*>(std::malloc(sizeof(LayerLoop)));
    // The order is identifier, start, end, play count. The array is a malloc block, and
    // cLayerLoops has to match the number of entries in it.
    s.m_info.pLayerLoops[0] = LayerLoop {9, 1, 2, 3};
    s.m_info.cLayerLoops = 1;
    // A fatal assertion in a helper returns from the helper alone; a caller that must stop as well
    // wraps the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(s.CopyWave(wave.data(), static_cast<uint32_t>(wave.size())));
    CopyStgPars(s.m_info.pars, "sp", 2);
}

// The smallest installed sample: "S", 16-bit mono, four frames "abcdefgh".
void FillTinySample(CSDBISampleEUWave& s)
{
    CopyStgStr(s.m_info.name, "S");
    s.m_info.format = 16;
    s.m_info.channels = 1;
    // Four 16-bit mono frames take exactly the 8 bytes copied below, so one frame more already
    // exceeds the wave.
    s.m_info.frames = 4;
    ASSERT_TRUE(s.CopyWave("abcdefgh", 8));
}

// A source bank beside a WAV file; the sample record names the file.
struct SourceBank {
    TempDir dir;
    std::string bank;

    // Writes just the bank. The WAV is up to the test, which puts it in place through File()
    // before it calls Read().
    explicit SourceBank(const std::string& externalFile)
    {
        FixBankFile f;
        f.tag = FourCC("WVDB");
        f.identity = {0x51, 0x52, 0x53, 0x54};
        FixSample s;
        s.name = "Ext";
        s.externalFile = externalFile;
        f.samples.push_back(s);
        bank = WriteFixture(dir, "Source.zvd", f);
    }
    std::string File(const std::string& name) const { return dir.file(name); }
    // Reads the sample record (id 2) with the load type.
    bool Read(CSDBISample& sample)
    {
        // The database is gone when this returns, so whatever a test checks afterwards has to be
        // held by the sample itself.
        CSDB db;
        return db.Open(bank.c_str(), kSDBTagSource, false) && db.ReadNote(&sample);
    }
};

std::string Chunk(const char* id, const std::string& body)
{
    // The size field holds the body's size without the pad byte: a body of "odd" stores 3 but
    // takes 4 bytes, keeping the next chunk on an even offset.
    std::string c = std::string(id, 4) + Le32(static_cast<uint32_t>(body.size())) + body;
    if (body.size() & 1)
        c.push_back('\0');
    return c;
}

std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    // Bytes per frame, with whole bytes per sample: 2 channels of 24 bits give 6. Zero channels or
    // zero bits give 0, which the malformed cases rely on being able to write.
    uint16_t align = static_cast<uint16_t>(channels * (bits / 8));
    return Chunk(
        "fmt ", Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits));
}

std::string Smpl(uint32_t rootKey, uint32_t fraction, const std::vector<LayerLoop>& loops, uint32_t count)
{
    // Nine words come before the loops, with the root key fourth, the fraction fifth and the loop
    // count eighth. The count is a separate argument so that a test can claim more loops than the
    // 24-byte entries that follow.
    std::string b = Le32(0) + Le32(0) + Le32(0) + Le32(rootKey) + Le32(fraction) + Le32(0) + Le32(0)
        + Le32(count) + Le32(0);
    for (const LayerLoop& l : loops)
        b += Le32(l.identifier) + Le32(0) + Le32(l.start) + Le32(l.end) + Le32(0) + Le32(l.playCount);
    return Chunk("smpl", b);
}

std::string Riff(const std::string& chunks)
{
    // The RIFF size covers the "WAVE" word and the chunks but not the first eight bytes, hence the
    // 4.
    return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// A WAV file cut short, its RIFF size matching the cut.
std::string Cut(std::string wav, size_t size)
{
    wav.resize(size);
    // With the outer size corrected, the only thing left wrong is the inner chunk that now runs
    // past the end.
    PokeU32(wav, 4, static_cast<uint32_t>(size - 8));
    return wav;
}

} // namespace

TEST(BankRecords, EverySizeMatchesWhatIsWrittenAndEveryFieldReadsBack)
{
    TempDir dir;
    std::string path = dir.file("record.bin");
    std::string big(300, 'p'); // beyond the 256 inline parameter bytes

    CSDBIInfo info;
    CopyStgStr(info.m_info.name, std::string(300, 'n').c_str()); // cut at 255
    CopyStgStr(info.m_info.description, "MAC Version");
    info.m_info.value1 = 96000;
    info.m_info.value2 = 1;
    info.m_info.value3 = 3;
    info.m_info.value4 = 4;
    CopyStgPars(info.m_info.pars, big.data(), 300);
    std::string bytes = WriteAt(info, path);
    EXPECT_EQ(bytes.size(), info.GetSize());
    // The fixed 22 bytes are two string length bytes, four 4-byte values and the 4-byte parameter
    // length. The 300-character name counts as 255, the most a single length byte can express.
    EXPECT_EQ(info.GetSize(), 22u + 255 + 11 + 300);
    CSDBIInfo info2;
    ASSERT_TRUE(ReadAt(info2, path, 0, info.GetSize()));
    EXPECT_EQ(std::string(info2.m_info.name), std::string(255, 'n'));
    EXPECT_TRUE(info2.IsBigEndian());
    EXPECT_EQ(info2.m_info.value1, 96000u);
    EXPECT_EQ(info2.m_info.value4, 4u);
    EXPECT_EQ(Params(info2.m_info.pars), big);

    CSDBIPreset preset;
    CopyStgStr(preset.m_info.name, "Preset");
    preset.m_info.number = 17;
    CopyStgPars(preset.m_info.pars, "tree", 4);
    bytes = WriteAt(preset, path);
    EXPECT_EQ(bytes.size(), preset.GetSize());
    CSDBIPreset preset2;
    ASSERT_TRUE(ReadAt(preset2, path, 0, preset.GetSize()));
    EXPECT_STREQ(preset2.m_info.name, "Preset");
    EXPECT_EQ(preset2.m_info.number, 17u);
    EXPECT_EQ(Params(preset2.m_info.pars), "tree");

    CSDBIBank bank;
    CopyStgStr(bank.m_info.name, "");
    bank.m_info.number = 2;
    bank.m_info.flag = 0x80;
    bytes = WriteAt(bank, path);
    EXPECT_EQ(bytes.size(), bank.GetSize());
    // With an empty name: one length byte, the number, the flag and the parameter length, 1 + 4 +
    // 4 + 4.
    EXPECT_EQ(bank.GetSize(), 13u);
    CSDBIBank bank2;
    ASSERT_TRUE(ReadAt(bank2, path, 0, bank.GetSize()));
    EXPECT_EQ(bank2.m_info.flag, 0x80u);

    CSDBIProgram program;
    EXPECT_EQ(program.m_info.third, 1u);
    CopyStgStr(program.m_info.name, "Program");
    program.m_info.number = 5;
    program.m_info.flag = 1;
    // Differs from the default of 1 checked above, so a reader that skipped the field would be
    // caught.
    program.m_info.third = 9;
    bytes = WriteAt(program, path);
    EXPECT_EQ(bytes.size(), program.GetSize());
    CSDBIProgram program2;
    ASSERT_TRUE(ReadAt(program2, path, 0, program.GetSize()));
    EXPECT_EQ(program2.m_info.number, 5u);
    EXPECT_EQ(program2.m_info.flag, 1u);
    EXPECT_EQ(program2.m_info.third, 9u);

    CSDBIRegion region;
    EXPECT_EQ(region.m_info.highKey, 255);
    EXPECT_EQ(region.m_info.lowVelocity, 1);
    CopyStgStr(region.m_info.name, "Region");
    // Keys below 0 and above 255 come back unchanged: the region's read does not hold them to a
    // range, unlike a layer's pan. The high velocity is never set here, so its 127 below is the
    // default making the round trip.
    region.m_info.lowKey = -3;
    region.m_info.highKey = 300;
    CopyStgPars(region.m_info.pars, "RIST", 4);
    bytes = WriteAt(region, path);
    EXPECT_EQ(bytes.size(), region.GetSize());
    CSDBIRegion region2;
    ASSERT_TRUE(ReadAt(region2, path, 0, region.GetSize()));
    EXPECT_EQ(region2.m_info.lowKey, -3);
    EXPECT_EQ(region2.m_info.highKey, 300);
    EXPECT_EQ(region2.m_info.highVelocity, 127);
    EXPECT_EQ(Params(region2.m_info.pars), "RIST");

    CSDBILayer layer;
    // Seven words: gain, pan, flags, time, blob length, sample id and parameter length.
    EXPECT_EQ(layer.GetSize(), 28u); // no blob: a single zero word
    EXPECT_EQ(layer.m_info.sampleId, kSDBNone);
    layer.m_info.gain = -5;
    layer.m_info.pan = 127;
    layer.m_info.flags = 0;
    layer.m_info.time = 1000;
    layer.m_info.pEnvelope = MakeEnvelope("blob-body");
    layer.m_info.sampleId = 42;
    bytes = WriteAt(layer, path);
    EXPECT_EQ(bytes.size(), layer.GetSize());
    // The nine characters of "blob-body" plus the blob's own length word add 13 bytes.
    EXPECT_EQ(layer.GetSize(), 28u + 13);
    CSDBILayer layer2;
    ASSERT_TRUE(ReadAt(layer2, path, 0, layer.GetSize()));
    EXPECT_EQ(layer2.m_info.gain, -5);
    EXPECT_EQ(layer2.m_info.pan, 127u);
    EXPECT_EQ(layer2.m_info.time, 1000u);
    EXPECT_EQ(Bytes(layer2.m_info.pEnvelope, 13), Bytes(layer.m_info.pEnvelope, 13));
    EXPECT_EQ(layer2.m_info.sampleId, 42u);

    // The installed sample, at an offset that is not aligned, read both ways.
    CSDBISampleEUWave sample;
    FillSample(sample, RampWave(300));
    bytes = WriteAt(sample, path, 77);
    EXPECT_EQ(bytes.size() - 77, sample.GetSize());
    // The fixed 557 bytes are the name's length byte, seven values (28), the blob length, loop
    // count, wave size and parameter length (16), and 512 bytes of gap around the wave. The rest
    // is the name, the blob, one 16-byte loop, the wave and the parameters.
    EXPECT_EQ(sample.GetSize(), 557u + 6 + 8 + 16 + 600 + 2);
    for (LOADTYPE load : {CSDBISampleEU::kDescription, CSDBISampleEU::kWave}) {
        // The writing class differs from the reading one: CSDBISampleEUWave carries a wave to be
        // stored, while CSDBISampleEU loads it or just its description, as the load type says.
        CSDBISampleEU back(kSDBNone, kSDBNone, load);
        ASSERT_TRUE(ReadAt(back, path, 77, sample.GetSize()));
        const StgSampleEUInfo& s = back.m_info;
        EXPECT_STREQ(s.name, "Sample");
        EXPECT_EQ(s.sampleRate, 48000u);
        EXPECT_EQ(s.frames, 300u);
        EXPECT_EQ(s.rootKey, 64u);
        EXPECT_EQ(s.fineTune, -12);
        EXPECT_EQ(s.gain, 77);
        EXPECT_EQ(Bytes(s.pEnvelope, 8), Bytes(sample.m_info.pEnvelope, 8));
        ASSERT_EQ(s.cLayerLoops, 1u);
        EXPECT_EQ(s.pLayerLoops[0].identifier, 9u);
        EXPECT_EQ(s.pLayerLoops[0].playCount, 3u);
        EXPECT_EQ(s.lWave, 600u);
        // The position is counted from the start of the file, not of the record. From offset 77
        // the wave size field ends at 148, so a gap of 364 bytes brings the wave to 512.
        EXPECT_EQ(s.wavePos % 512, 0u);
        EXPECT_EQ(bytes.substr(s.wavePos, 600), RampWave(300));
        EXPECT_EQ(Params(s.pars), "sp");
        if (load == CSDBISampleEU::kWave) {
            // This silence belongs to the buffer in memory and is separate from the gaps in the
            // file, whose leading one is just 364 bytes here.
            EXPECT_EQ(Bytes(s.pWave, 600), RampWave(300));
            // 256 frames of silence on either side.
            EXPECT_EQ(Bytes(s.pWave - 512, 512), std::string(512, '\0'));
            EXPECT_EQ(Bytes(s.pWave + 600, 512), std::string(512, '\0'));
        } else {
            EXPECT_EQ(s.pWave, nullptr);
        }
    }

    // A sample without a wave cannot be written.
    CSDBISampleEU empty;
    CXFile file;
    ASSERT_TRUE(file.Create(path.c_str()));
    EXPECT_FALSE(empty.Write(&file));
}

TEST(BankRecords, InstalledWaveGapsDependOnWhereTheWaveSizeFieldEnds)
{
    struct Case {
        uint64_t pModulo;
        size_t before, after;
    };
    // The two gaps together are 512 bytes in each case, which keeps the record's size independent
    // of its position. At remainder 0 the leading gap is a full 512, not 0. At 100 the wave size
    // field ends at 1124, and 412 more bytes put the wave at 1536, three times 512.
    for (const Case c : {Case {0, 512, 0}, Case {100, 412, 100}, Case {511, 1, 511}}) {
        SCOPED_TRACE(c.pModulo);
        TempDir dir;
        CSDBISampleEUWave sample;
        ASSERT_NO_FATAL_FAILURE(FillTinySample(sample));
        // Name 2, seven values 28, no blob 4, no loops 4, wave size 4: P = offset + 42.
        uint64_t offset = 1024 + c.pModulo - 42;
        // The 1024 in the offset keeps it positive after 42 is taken off and leaves the remainder
        // by 512 unchanged.
        std::string bytes = WriteAt(sample, dir.file("s.bin"), offset);
        size_t p = offset + 42;
        EXPECT_EQ(bytes.substr(p, c.before), std::string(c.before, '\0'));
        EXPECT_EQ(bytes.substr(p + c.before, 8), "abcdefgh");
        EXPECT_EQ(bytes.substr(p + c.before + 8, c.after), std::string(c.after, '\0'));
        // The last 4 bytes are the parameter length, which is 0 because the tiny sample has no
        // parameters.
        EXPECT_EQ(bytes.size(), p + c.before + 8 + c.after + 4);
        EXPECT_EQ(sample.m_info.wavePos, p + c.before);
    }
}

// Damaged payloads, each refused without an allocation anywhere near the size it claims.
TEST(BankRecords, DamagedRecordsAreRefusedWithoutHugeAllocations)
{
    if (MallocWatchAvailable()) {
        MallocWatchReset();
        // A request of known size shows that the watch is counting; otherwise the upper limits
        // below would pass without proving anything.
        std::vector<char> probe(5u << 20);
        EXPECT_GE(MallocWatchLargest(), 5u << 20); // the watch sees what the library asks for
    }
    TempDir dir;
    CSDBISampleEUWave good;
    ASSERT_NO_FATAL_FAILURE(FillTinySample(good));
    const std::string sample = WriteAt(good, dir.file("good.bin"));
    // Offsets in that payload: name 0, rate 2, format 6, channels 10, frames 14, blob 30,
    // loop count 34, wave size 38, gap 42 (470 bytes), wave 512, tail 520 (42), params 562.
    ASSERT_EQ(sample.size(), 566u);
    {
        // The untouched payload has to decode, so each refusal below can be put down to the
        // damage.
        CSDBISampleEU back;
        ASSERT_TRUE(Decode(back, dir, sample));
    }

    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // Each case changes one field of the good payload. The huge sizes also catch sums done in 32
    // bits: a wave size of 0xFFFFFF00 plus the 512 gap bytes wraps to 256, and an envelope of
    // 0xFFFFFFF0 bytes starting at 34 would seem to end at 18. Five frames need 10 bytes where the
    // wave has 8, and a cut at 515 leaves 3 of those 8.
    const Case sampleCases[] = {
        {"loop count 1,000,000", [](std::string& p) { PokeU32(p, 34, 1000000); }},
        {"loops beyond the payload", [](std::string& p) { PokeU32(p, 34, 999999); }},
        {"wave size 0", [](std::string& p) { PokeU32(p, 38, 0); }},
        {"wave size beyond the payload", [](std::string& p) { PokeU32(p, 38, 0xFFFFFF00u); }},
        {"frames beyond the wave", [](std::string& p) { PokeU32(p, 14, 5); }},
        {"no channel", [](std::string& p) { PokeU32(p, 10, 0); }},
        {"fewer than 8 bits", [](std::string& p) { PokeU32(p, 6, 4); }},
        {"envelope beyond the payload", [](std::string& p) { PokeU32(p, 30, 0xFFFFFFF0u); }},
        {"envelope shorter than its length word", [](std::string& p) { PokeU32(p, 30, 2); }},
        {"parameters beyond the payload", [](std::string& p) { PokeU32(p, 562, 0x7FFFFFFFu); }},
        {"payload cut inside the wave", [](std::string& p) { p.resize(515); }},
        {"name beyond the payload",
            [](std::string& p) {
                // A single byte remains, and it claims a name of 200 characters.
                p.resize(1);
                p[0] = char(200);
            }},
    };
    for (const Case& c : sampleCases) {
        SCOPED_TRACE(c.what);
        std::string damaged = sample;
        c.damage(damaged);
        // A description load leaves the wave out of memory but must refuse the same damage, so
        // both load types run on each case.
        for (LOADTYPE load : {CSDBISampleEU::kDescription, CSDBISampleEU::kWave}) {
            CSDBISampleEU back(kSDBNone, kSDBNone, load);
            // Reset right before decoding, so that setup is not counted. The payload is at most
            // 566 bytes, which leaves the 1 MiB limit far above honest needs and far below the
            // sizes claimed.
            MallocWatchReset();
            EXPECT_FALSE(Decode(back, dir, damaged));
            ExpectLargestAllocationBelow(1u << 20);
        }
    }

    // The layer's blob must repeat its own length.
    CSDBILayer layer;
    layer.m_info.pEnvelope = MakeEnvelope("abcd");
    // Offsets here: four values up to 16, the blob length at 16, the 8-byte blob from 20 with its
    // own length word first, the sample id at 28 and the parameter length at 32.
    const std::string layerBytes = WriteAt(layer, dir.file("layer.bin"));
    const Case layerCases[] = {
        {"blob whose first word is not its length", [](std::string& p) { PokeU32(p, 20, 9); }},
        {"blob length below 4", [](std::string& p) { PokeU32(p, 16, 3); }},
        {"blob beyond the payload", [](std::string& p) { PokeU32(p, 16, 0x40000000u); }},
        {"parameters beyond the payload", [](std::string& p) { PokeU32(p, 32, 0x40000000u); }},
    };
    for (const Case& c : layerCases) {
        SCOPED_TRACE(c.what);
        std::string damaged = layerBytes;
        c.damage(damaged);
        CSDBILayer back;
        MallocWatchReset();
        EXPECT_FALSE(Decode(back, dir, damaged));
        ExpectLargestAllocationBelow(1u << 20);
    }
}

TEST(BankRecords, FieldsTheVoicesUseAreHeldToTheirRangesAsTheyAreRead)
{
    // A layer pan of 0x80000000 once reached the pan law, which computed 127 - pan in int.
    TempDir dir;
    struct LayerCase {
        uint32_t pan, heldPan;
    };
    // 128 is the first value past the range and 0x80000000 would be negative as an int; both come
    // back as 127, and 5 shows that a valid pan is left alone.
    for (const LayerCase& c : {LayerCase {0x80000000u, 127}, LayerCase {128, 127}, LayerCase {5, 5}}) {
        CSDBILayer layer;
        layer.m_info.pan = c.pan;
        CSDBILayer back;
        ASSERT_TRUE(Decode(back, dir, WriteAt(layer, dir.file("layer.bin"))));
        EXPECT_EQ(back.m_info.pan, c.heldPan) << c.pan;
    }

    struct TuneCase {
        int32_t tune, held;
    };
    // The limits are 9600 either way, and the extremes of int32_t are brought to the nearer one
    // rather than refused.
    for (const TuneCase& c : {TuneCase {INT32_MIN, -9600}, TuneCase {INT32_MAX, 9600}, TuneCase {-12, -12}}) {
        CSDBISampleEUWave sample;
        ASSERT_NO_FATAL_FAILURE(FillTinySample(sample));
        sample.m_info.fineTune = c.tune;
        CSDBISampleEU back;
        ASSERT_TRUE(Decode(back, dir, WriteAt(sample, dir.file("sample.bin"))));
        EXPECT_EQ(back.m_info.fineTune, c.held) << c.tune;
    }

    for (uint32_t string : {0u, 6u, 7u, 0xFFFFFFFFu}) {
        const std::string params = RegionStringParams(string, 1, 2);
        // Starting at 99 shows that a result of 0 was really stored by the call and not left over.
        uint32_t rist = 99, rif1 = 0, rif2 = 0;
        ReadRegionStrings(reinterpret_cast<const uint8_t*>(params.data()), static_cast<uint32_t>(params.size()),
            &rist, &rif1, &rif2);
        // A string number above 6 becomes 0 and is not cut to 6: 7 gives 0 while 6 stays. The
        // value after it must still be read correctly.
        EXPECT_EQ(rist, string <= 6 ? string : 0u) << string;
        EXPECT_EQ(rif2, 2u);
    }

    // The wave's layout depends on the channel count: no value mends three.
    CSDBISampleEUWave three;
    ASSERT_NO_FATAL_FAILURE(FillTinySample(three));
    three.m_info.channels = 3;
    // One frame of three 16-bit channels takes 6 of the 8 wave bytes, so the frame count is not
    // what gets this record refused. The writer accepts it; the refusal comes on reading.
    three.m_info.frames = 1;
    CSDBISampleEU refused;
    EXPECT_FALSE(Decode(refused, dir, WriteAt(three, dir.file("three.bin"))));
}

TEST(BankRecords, SourceWavesAreStoredCompressedWhenThatGainsAndRawOtherwise)
{
    TempDir dir;
    std::string path = dir.file("Source.zvd");
    std::string smooth = RampWave(20000);
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 4000; ++i) {
        x = x * 1103515245u + 12345u;
        // Takes bits 23 to 30, because the low bits of a generator of this kind repeat after short
        // periods and could let the noise compress.
        noise.push_back(static_cast<char>(x >> 23));
    }
    uint32_t ids[2];
    {
        CSDB db;
        ASSERT_TRUE(db.Create(path.c_str(), kSDBTagSource));
        const std::string* waves[2] = {&smooth, &noise};
        for (int i = 0; i < 2; ++i) {
            CSDBISampleWave s;
            CopyStgStr(s.m_info.name, i ? "noise" : "smooth");
            s.m_info.format = 16;
            s.m_info.channels = 1;
            s.m_info.frames = static_cast<uint32_t>(waves[i]->size() / 2);
            s.m_info.lWave = static_cast<uint32_t>(waves[i]->size());
            // SmplMemAlloc takes no size, so the format, channels and wave length have to be set
            // before it and the samples copied after it.
            ASSERT_TRUE(s.SmplMemAlloc());
            std::memcpy(s.m_info.pWave, waves[i]->data(), waves[i]->size());
            // The ramp gains from compression and the noise does not; the stored bytes checked
            // further down must agree with this answer.
            EXPECT_EQ(s.CalcCompressSize(), i == 0);
            ASSERT_TRUE(db.AddNewNote(&s));
            // Taken after the record was added, since reading it back later goes by this id.
            ids[i] = s.m_id;
        }
        ASSERT_TRUE(db.Close(true));
    }

    // Independently: stored size K and raw size S, and the bzip2 block signature.
    std::string bytes = ReadFileBytes(path);
    std::vector<FixRecord> records = ParseBank(bytes);
    ASSERT_EQ(records.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        std::string p = PayloadOf(bytes, records[i]);
        // Steps over the name and then the external file name, each a length byte and its
        // characters. For "smooth" with no file that is 7 + 1, and 36 more bytes lead to the
        // stored size at 44, the raw size at 48 and the wave at 52.
        size_t at = 1 + static_cast<uint8_t>(p[0]);
        at += 1 + static_cast<uint8_t>(p[at]);
        at += 28 + 4 + 4; // values, no blob, no loops
        uint32_t stored = PeekU32(p, at), raw = PeekU32(p, at + 4);
        EXPECT_EQ(raw, i ? noise.size() : smooth.size());
        if (i == 0) {
            EXPECT_LT(stored, raw);
            // The data begins directly with the block signature, without the "BZh" header that a
            // .bz2 file has in front of it.
            EXPECT_EQ(p.substr(at + 8, 6), std::string("\x31\x41\x59\x26\x53\x59", 6));
        } else {
            EXPECT_EQ(stored, raw);
            EXPECT_EQ(p.substr(at + 8, raw), noise);
        }
    }

    CSDB db;
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagSource, false));
    for (int i = 0; i < 2; ++i) {
        for (LOADTYPE load : {CSDBISample::kDefault, CSDBISample::kDescription, CSDBISample::kWaveGuarded}) {
            CSDBISample s(ids[i], kSDBNone, load);
            ASSERT_TRUE(db.ReadNote(&s));
            // The raw size is reported even for a description load, where the wave itself stays
            // null.
            EXPECT_EQ(s.m_info.lWave, (i ? noise : smooth).size());
            if (load == CSDBISample::kDescription) {
                EXPECT_EQ(s.m_info.pWave, nullptr);
            } else {
                EXPECT_EQ(Bytes(s.m_info.pWave, s.m_info.lWave), i ? noise : smooth);
            }
        }
    }
}

TEST(BankRecords, SourceSampleOfTheIndependentWriterReadsBackRawAndCompressed)
{
    std::string wave = RampWave(5000, 3);
    StreamBuffer in;
    in.Write(wave.data(), wave.size());
    StreamBuffer out;
    // The compressor does its work in the constructor, so the output buffer is already filled
    // here. The 16 is the sample width in bits.
    CRawCompress compress(&in, &out, 16);
    ASSERT_GT(compress.GetSize(), 0u);
    std::string stored(static_cast<const char*>(out.GetBuffer()), out.GetSize());

    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "raw");
        TempDir dir;
        FixBankFile f;
        f.tag = FourCC("WVDB");
        FixSample s;
        s.name = "Src";
        s.channels = 1;
        s.wave = wave;
        s.loops = {{1, 10, 4000, 0}};
        s.params = "pp";
        if (compressed)
            s.storedWave = stored;
        f.samples.push_back(s);
        std::string path = WriteFixture(dir, "Source.zvd", f);
        CSDB db;
        ASSERT_TRUE(db.Open(path.c_str(), kSDBTagSource, false));
        CSDBISample sample(2);
        ASSERT_TRUE(db.ReadNote(&sample));
        EXPECT_STREQ(sample.m_info.name, "Src");
        EXPECT_EQ(sample.m_info.frames, 5000u);
        EXPECT_EQ(sample.m_info.lCompr, compressed ? stored.size() : wave.size());
        EXPECT_EQ(Bytes(sample.m_info.pWave, sample.m_info.lWave), wave);
        EXPECT_EQ(sample.m_info.cLayerLoops, 1u);
        EXPECT_EQ(Params(sample.m_info.pars), "pp");
        // The computed size must match the length kept in the bank's directory for a record that
        // CSDB did not write itself, compressed or not.
        EXPECT_EQ(sample.GetSize(), db.GetNoteByID(2)->length);
    }
}

TEST(BankRecords, DamagedSourceWavesAreRefusedWithoutAllocatingTheirClaimedSize)
{
    std::string wave = RampWave(5000, 3);
    StreamBuffer in;
    in.Write(wave.data(), wave.size());
    StreamBuffer out;
    CRawCompress compress(&in, &out, 16);
    std::string stored(static_cast<const char*>(out.GetBuffer()), out.GetSize());

    struct Case {
        const char* what;
        std::string storedWave;
        uint32_t raw; // the raw size claimed
        uint32_t storedClaim; // 0: the stored bytes' own size
    };
    // The real stream unpacks to 10000 bytes. Claims of 0xF0000000, 1000 and 0 each disagree with
    // that, while the case with an oversized stored claim keeps the true raw size so that the
    // stored size alone is at fault.
    const Case cases[] = {
        {"raw size far above what the stream gives", stored, 0xF0000000u, 0},
        {"raw size below what the stream gives", stored, 1000, 0},
        {"stored bytes that are not a stream", std::string(500, 'x'), 0xF0000000u, 0},
        {"stored size beyond the payload", stored, 10000, 0x7FFFFFFFu},
        {"raw size 0 with stored bytes", stored, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FixBankFile f;
        f.tag = FourCC("WVDB");
        FixSample s;
        s.channels = 1;
        s.wave = std::string(10000, 'w');
        s.storedWave = c.storedWave;
        f.samples.push_back(s);
        std::vector<FixRecord> layout;
        std::string bytes = WriteBank(f, &layout);
        // K and S follow name (2), file (1), values (28), blob (4) and loops (4).
        size_t at = layout[1].headerOffset + 14 + 2 + 1 + 28 + 4 + 4;
        PokeU32(bytes, at + 4, c.raw);
        if (c.storedClaim)
            PokeU32(bytes, at, c.storedClaim);
        std::string path = dir.file("Source.zvd");
        WriteFileBytes(path, bytes);
        CSDB db;
        // Opening must still succeed, because the damage lies inside the payload; it is reading
        // the record that has to fail.
        ASSERT_TRUE(db.Open(path.c_str(), kSDBTagSource, false));
        CSDBISample sample(2, kSDBNone, CSDBISample::kWaveGuarded);
        MallocWatchReset();
        EXPECT_FALSE(db.ReadNote(&sample));
        // Far under the 3840 MiB that 0xF0000000 stands for, yet roomier than the 1 MiB used for
        // uncompressed records.
        ExpectLargestAllocationBelow(64u << 20);
    }
}

TEST(BankRecords, WavImportReadsFmtDataAndSmplInAnyOrderAndRefusesMalformedFiles)
{
    const std::string data = Chunk("data", RampWave(100));
    const std::vector<LayerLoop> loops = {{7, 10, 90, 2}};
    struct Case {
        const char* what;
        std::string wav;
        bool ok;
    };
    // The smpl chunk may stand before or after the others, but fmt has to come before data and
    // appear once. The 3-byte LIST chunk also checks that an unknown chunk and its pad byte are
    // skipped. Cutting at 120 leaves 76 of the 200 data bytes, and a RIFF size of 5000 faces 236
    // bytes actually there.
    const Case cases[] = {
        {"smpl before fmt", Riff(Smpl(62, 0, loops, 1) + Chunk("LIST", "odd") + Fmt(1, 1, 22050, 16) + data),
            true},
        {"fmt, data, smpl", Riff(Fmt(1, 1, 22050, 16) + data + Smpl(62, 0, loops, 1)), true},
        {"two fmt chunks", Riff(Fmt(1, 1, 22050, 16) + Fmt(1, 1, 22050, 16) + data), false},
        {"data before fmt", Riff(data + Fmt(1, 1, 22050, 16)), false},
        {"no channel", Riff(Fmt(1, 0, 22050, 16) + data), false},
        {"three channels", Riff(Fmt(1, 3, 22050, 16) + data), false},
        {"zero bits", Riff(Fmt(1, 1, 22050, 0) + data), false},
        {"8 bits", Riff(Fmt(1, 1, 22050, 8) + data), false},
        {"16-bit float", Riff(Fmt(3, 1, 22050, 16) + data), false},
        {"a compressed format", Riff(Fmt(2, 1, 22050, 16) + data), false},
        {"no data", Riff(Fmt(1, 1, 22050, 16)), false},
        {"more loops than the chunk holds", Riff(Fmt(1, 1, 22050, 16) + data + Smpl(62, 0, loops, 4000000)),
            false},
        {"data past the end of the file", Cut(Riff(Fmt(1, 1, 22050, 16) + data), 120), false},
        {"RIFF size past the end of the file", "RIFF" + Le32(5000) + "WAVE" + Fmt(1, 1, 22050, 16) + data,
            false},
        {"not RIFF", "RIFX" + Riff(Fmt(1, 1, 22050, 16) + data).substr(4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceBank bank("take.wav");
        WriteFileBytes(bank.File("take.wav"), c.wav);
        CSDBISample sample(2, kSDBNone, CSDBISample::kWaveGuarded);
        MallocWatchReset();
        // A malformed WAV makes reading the whole record fail, although the bank around it is
        // sound.
        ASSERT_EQ(bank.Read(sample), c.ok);
        ExpectLargestAllocationBelow(1u << 20);
        if (!c.ok)
            continue;
        EXPECT_EQ(sample.m_info.sampleRate, 22050u);
        EXPECT_EQ(sample.m_info.format, 16u);
        EXPECT_EQ(sample.m_info.channels, 1u);
        EXPECT_EQ(sample.m_info.frames, 100u);
        // The root key and loops come from the WAV's smpl chunk; the record in the bank just names
        // the file.
        EXPECT_EQ(sample.m_info.rootKey, 62u);
        ASSERT_EQ(sample.m_info.cLayerLoops, 1u);
        EXPECT_EQ(sample.m_info.pLayerLoops[0].start, 10u);
        EXPECT_EQ(sample.m_info.pLayerLoops[0].end, 90u);
        EXPECT_EQ(sample.m_info.pLayerLoops[0].playCount, 2u);
        EXPECT_EQ(Bytes(sample.m_info.pWave, sample.m_info.lWave), RampWave(100));
        EXPECT_EQ(Bytes(sample.m_info.pWave - 512, 512), std::string(512, '\0'));
    }
}

TEST(BankRecords, FineTunesSurviveAnExportToWavAndAnImportBack)
{
    SourceBank bank("tuned.wav");
    // These hundred values span one semitone, so each pitch has a single key and tune; -50 would
    // name the same pitch as 50 at a neighbouring key. The fraction in a smpl chunk is unsigned,
    // so the import has to restore both the sign and root key 48.
    for (int cents = -49; cents <= 50; ++cents) {
        CSDBISample out;
        out.m_info.format = 24;
        out.m_info.channels = 2;
        out.m_info.sampleRate = 96000;
        out.m_info.rootKey = 48;
        out.m_info.fineTune = cents;
        // At 2 channels of 3 bytes a frame is 6 bytes, so 60 bytes must come back as 10 frames
        // although frames is not set here.
        out.m_info.lWave = 60;
        ASSERT_TRUE(out.SmplMemAlloc());
        std::memset(out.m_info.pWave, 0x11, 60);
        ASSERT_TRUE(out.ExportToFile(bank.File("tuned.wav").c_str()));
        CSDBISample back(2, kSDBNone, CSDBISample::kDescription);
        ASSERT_TRUE(bank.Read(back)) << cents;
        EXPECT_EQ(back.m_info.fineTune, cents);
        EXPECT_EQ(back.m_info.rootKey, 48u);
        EXPECT_EQ(back.m_info.format, 24u);
        EXPECT_EQ(back.m_info.channels, 2u);
        EXPECT_EQ(back.m_info.sampleRate, 96000u);
        EXPECT_EQ(back.m_info.frames, 10u);
    }
    // The 16-bit export keeps the upper two bytes of each 24-bit sample.
    CSDBISample wide;
    wide.m_info.format = 24;
    wide.m_info.channels = 1;
    wide.m_info.lWave = 6;
    ASSERT_TRUE(wide.SmplMemAlloc());
    std::memcpy(wide.m_info.pWave, "\x01\x02\x03\x04\x05\x06", 6);
    // Despite its name, this call writes 16-bit samples from 24-bit ones. The samples are
    // little-endian, so dropping the first byte of 01 02 03 leaves the more significant 02 03.
    ASSERT_TRUE(wide.ExportToFile24(bank.File("tuned.wav").c_str()));
    CSDBISample narrow(2, kSDBNone, CSDBISample::kWaveGuarded);
    ASSERT_TRUE(bank.Read(narrow));
    EXPECT_EQ(narrow.m_info.format, 16u);
    EXPECT_EQ(Bytes(narrow.m_info.pWave, narrow.m_info.lWave), std::string("\x02\x03\x05\x06", 4));
    // Float samples say so in the WAV.
    CSDBISample real;
    // The float flag is combined with the bit width in one format value, and the import has to
    // give back both parts.
    real.m_info.format = kFormatFloat | 32;
    real.m_info.channels = 1;
    real.m_info.lWave = 8;
    ASSERT_TRUE(real.SmplMemAlloc());
    ASSERT_TRUE(real.ExportToFile(bank.File("tuned.wav").c_str()));
    CSDBISample realBack(2, kSDBNone, CSDBISample::kDescription);
    ASSERT_TRUE(bank.Read(realBack));
    EXPECT_EQ(realBack.m_info.format, kFormatFloat | 32);
}

TEST(BankRecords, ExternalWavNamesAreConfinedToTheSourceBanksFolder)
{
    const std::string wav = Riff(Fmt(1, 1, 44100, 16) + Chunk("data", RampWave(10)));
    TempDir outside;
    // A valid WAV, so if a name did reach it the read would succeed with 10 frames and the case
    // would fail visibly, not be refused for bad contents.
    WriteFileBytes(outside.file("secret.wav"), wav);

    struct Case {
        const char* what;
        std::string name; // as stored in the record
        std::function<void(SourceBank&)> prepare;
        bool readable;
        uint32_t frames;
    };
    // A link is judged by where it leads, so one that stays inside the folder is accepted.
    // "sub/../take.wav" is refused although it ends up at a file beside the bank. A missing file
    // is not an error: the record reads with no frames and no wave. The FIFO has no writer, so
    // opening it for reading in the ordinary blocking way would hang the test.
    const Case cases[] = {
        {"a file beside the bank", "take.wav",
            [&](SourceBank& b) { WriteFileBytes(b.File("take.wav"), wav); }, true, 10},
        {"a file in a subfolder", "sub/take.wav",
            [&](SourceBank& b) {
                mkdir(b.File("sub").c_str(), 0755);
                WriteFileBytes(b.File("sub/take.wav"), wav);
            },
            true, 10},
        {"a link to a file inside the folder", "link.wav",
            [&](SourceBank& b) {
                WriteFileBytes(b.File("take.wav"), wav);
                symlink(b.File("take.wav").c_str(), b.File("link.wav").c_str());
            },
            true, 10},
        {"a missing file", "missing.wav", [](SourceBank&) {}, true, 0},
        {"an absolute name", outside.file("secret.wav"), [](SourceBank&) {}, false, 0},
        {"a name climbing out",
            "../" + std::filesystem::path(outside.path()).filename().string() + "/secret.wav",
            [](SourceBank&) {}, false, 0},
        {"a name climbing out and back", "sub/../take.wav",
            [&](SourceBank& b) {
                mkdir(b.File("sub").c_str(), 0755);
                WriteFileBytes(b.File("take.wav"), wav);
            },
            false, 0},
        {"a link leading out", "escape.wav",
            [&](SourceBank& b) { symlink(outside.file("secret.wav").c_str(), b.File("escape.wav").c_str()); },
            false, 0},
        {"a folder", "folder.wav", [](SourceBank& b) { mkdir(b.File("folder.wav").c_str(), 0755); }, false,
            0},
        {"a FIFO", "pipe.wav", [](SourceBank& b) { mkfifo(b.File("pipe.wav").c_str(), 0644); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceBank bank(c.name);
        // Runs after the bank is written and before it is read, because files, links and folders
        // have to be in the bank's own folder by then.
        c.prepare(bank);
        CSDBISample sample(2, kSDBNone, CSDBISample::kWaveGuarded);
        ASSERT_EQ(bank.Read(sample), c.readable);
        if (!c.readable)
            continue;
        EXPECT_EQ(sample.m_info.frames, c.frames);
        EXPECT_EQ(sample.m_info.pWave != nullptr, c.frames != 0);
    }
}

TEST(BankRecords, InfoRecordListsItsFieldsForTheSampler)
{
    CSDBIInfo info;
    CopyStgStr(info.m_info.name, "Electric Test");
    CopyStgStr(info.m_info.description, "PC Version");
    info.m_info.value1 = 44100;
    info.m_info.value3 = 5;
    CopyStgPars(info.m_info.pars, "xy", 2);
    StreamBuffer buffer;
    {
        // The inner scope ends the writer's life before the buffer is read back.
        OutputChunkData writer(&buffer);
        ASSERT_TRUE(info.PutData(&writer));
    }
    const uint32_t zvdf = ChunkId("ZVDF");
    InputChunkData reader(buffer.GetBuffer(), buffer.GetSize());
    ASSERT_TRUE(reader.SetListIds(1, &zvdf));
    // The lists are nested, so they are opened from the outside in: LFLD first, then FLDT, where
    // the items are looked up.
    ASSERT_TRUE(reader.FindOpenList(ChunkId("LFLD"), true));
    ASSERT_TRUE(reader.FindOpenList(ChunkId("FLDT"), true));
    String text;
    uint32_t value = 0;
    EXPECT_TRUE(reader.FindGetItem(ChunkId("FSNM"), text));
    EXPECT_STREQ(text, "Electric Test");
    EXPECT_TRUE(reader.FindGetItem(ChunkId("FSDS"), text));
    EXPECT_STREQ(text, "PC Version");
    EXPECT_TRUE(reader.FindGetItem(ChunkId("FIR1"), value));
    EXPECT_EQ(value, 44100u);
    // The second value was never set in this record, unlike the first and third around it.
    EXPECT_FALSE(reader.FindGetItem(ChunkId("FIR2"), value)); // 0: left out
    EXPECT_TRUE(reader.FindGetItem(ChunkId("FIR3"), value));
    EXPECT_EQ(value, 5u);

    IData* params = info.GetParametersCopy();
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->GetSize(), 2u);
    EXPECT_EQ(std::memcmp(params->GetBuffer(), "xy", 2), 0);
    // The caller owns the copy; a result of 0 shows that this was its last reference and that the
    // record kept none.
    EXPECT_EQ(params->Release(), 0);
    CSDBIBank bank;
    // Without parameters the result is null, not an empty object, so callers have to test it
    // before use.
    EXPECT_EQ(bank.GetParametersCopy(), nullptr);
}
