/*
 * Checks that banks can be read, changed, committed and copied through CSDB and its record
 * interpreters. The usual path is to build a bank from RichBank, write it into a temporary
 * directory, work on it through a CSDB, then compare the result with the fixture or with
 * ParseBank, which reads the raw bytes without CSDB. Offsets rest on one layout: 20 bytes of file
 * header, then records, each a 14-byte header followed by its payload. Without a quick-load index
 * the fixture's records have ids 1 to 7 at layout positions 0 to 6. An index takes position 0 and
 * moves the others up by one, but leaves their ids alone. Changes stay pending, marked by record
 * flags, until a commit such as Close(true) or Save.
 */
#include "bankdb/SDB.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "BankKit.h"

#include <sys/stat.h>
#include "bankdb/SDBRecords.h"

using namespace Zorvanta;
using namespace kvtest;

namespace {

const uint8_t kTypesInOrder[]
    = {kSDBInfo, kSDBBank, kSDBProgram, kSDBRegion, kSDBLayer, kSDBSample, kSDBPreset};

// Copies exactly length bytes, so zero bytes inside the parameters survive the comparison. A null
// pData gives an empty string and its length is not looked at.
std::string Params(const StgPars& p)
{
    return p.pData ? std::string(reinterpret_cast<const char*>(p.pData), p.length) : std::string();
}

// The length at the start of the blob counts its own four bytes, so they are skipped and
// subtracted: the 13 characters of "env-of-layer!" come from a blob of length 17. A length of 0
// gives an empty string.
std::string Envelope(const uint8_t* blob)
{
    uint32_t l = EnvelopeLength(blob);
    return l ? std::string(reinterpret_cast<const char*>(blob) + 4, l - 4) : std::string();
}

// Takes lWave as a count of bytes, not of frames: 64 mono frames of 16 bits make a string of 128
// bytes.
std::string Wave(const StgSampleEUInfo& s)
{
    return std::string(reinterpret_cast<const char*>(s.pWave), s.lWave);
}

// Reads every record of a RichBank through its interpreter and checks each field.
void ExpectRichBankContents(CSDB& db, const FixBankFile& f, uint64_t sampleHeader)
{
    CSDBIInfo info(1);
    ASSERT_TRUE(db.ReadNote(&info));
    EXPECT_STREQ(info.m_info.name, "Electric Test");
    EXPECT_STREQ(info.m_info.description, "PC Version");
    EXPECT_EQ(info.m_info.value1, 44100u);
    EXPECT_EQ(info.m_info.value3, 7u);
    EXPECT_EQ(info.m_info.value4, 9u);
    EXPECT_EQ(Params(info.m_info.pars), "info-params");
    EXPECT_EQ(info.m_parentId, kSDBNone);

    CSDBIBank bank(2);
    ASSERT_TRUE(db.ReadNote(&bank));
    EXPECT_STREQ(bank.m_info.name, "Bank One");
    EXPECT_EQ(bank.m_info.number, 3u);
    EXPECT_EQ(bank.m_info.flag, 1u);

    CSDBIProgram program(3);
    ASSERT_TRUE(db.ReadNote(&program));
    EXPECT_EQ(program.m_parentId, 2u);
    EXPECT_STREQ(program.m_info.name, "Prog");
    EXPECT_EQ(program.m_info.number, 12u);
    EXPECT_EQ(program.m_info.flag, 2u);
    EXPECT_EQ(program.m_info.third, 5u);
    ASSERT_EQ(program.m_info.pars.length, 48u);
    // Only the four leading characters are compared, while the assertion above pins the whole
    // block to 48 bytes.
    EXPECT_EQ(Params(program.m_info.pars).substr(0, 4), "ZVDF");

    CSDBIRegion region(4);
    ASSERT_TRUE(db.ReadNote(&region));
    EXPECT_EQ(region.m_parentId, 3u);
    EXPECT_EQ(region.m_info.lowKey, 40);
    EXPECT_EQ(region.m_info.highKey, 80);
    EXPECT_EQ(region.m_info.lowVelocity, 10);
    EXPECT_EQ(region.m_info.highVelocity, 100);
    EXPECT_EQ(Params(region.m_info.pars), "region-params");

    CSDBILayer layer(5);
    ASSERT_TRUE(db.ReadNote(&layer));
    EXPECT_EQ(layer.m_parentId, 4u);
    EXPECT_EQ(layer.m_info.gain, 5);
    EXPECT_EQ(layer.m_info.pan, 20u);
    EXPECT_EQ(layer.m_info.flags, 0u);
    EXPECT_EQ(layer.m_info.time, 250u);
    EXPECT_EQ(Envelope(layer.m_info.pEnvelope), "env-of-layer!");
    EXPECT_EQ(layer.m_info.sampleId, 6u);
    EXPECT_EQ(Params(layer.m_info.pars), "layer-params");

    // The wave has to be asked for with kWave, since the checks below compare its bytes and its
    // position in the file.
    CSDBISampleEU sample(6, kSDBNone, CSDBISampleEU::kWave);
    ASSERT_TRUE(db.ReadNote(&sample));
    const StgSampleEUInfo& s = sample.m_info;
    EXPECT_STREQ(s.name, "S");
    EXPECT_EQ(s.sampleRate, 44100u);
    EXPECT_EQ(s.format, 16u);
    EXPECT_EQ(s.channels, 1u);
    EXPECT_EQ(s.frames, 64u);
    EXPECT_EQ(s.rootKey, 60u);
    EXPECT_EQ(s.fineTune, -7);
    EXPECT_EQ(s.gain, -100);
    EXPECT_EQ(Envelope(s.pEnvelope), "env-of-sample");
    // Has to stop the helper on a mismatch, because the lines below index the second loop.
    ASSERT_EQ(s.cLayerLoops, 2u);
    EXPECT_EQ(s.pLayerLoops[1].identifier, 5u);
    EXPECT_EQ(s.pLayerLoops[1].start, 10u);
    EXPECT_EQ(s.pLayerLoops[1].end, 20u);
    EXPECT_EQ(s.pLayerLoops[1].playCount, 3u);
    EXPECT_EQ(Wave(s), f.samples[0].wave);
    EXPECT_EQ(Params(s.pars), "sample-params");
    // The wave's position: right after the wave-size field, rounded up past it to 512.
    uint64_t p = sampleHeader + 14 + 2 + 28 + 4 + 13 + 4 + 4 + 32 + 4;
    // A position that is already a multiple of 512 still moves on by a full block: 1000 becomes
    // 1024, but 1024 becomes 1536.
    EXPECT_EQ(s.wavePos, p + 512 - p % 512);
    EXPECT_EQ(s.wavePos % 512, 0u);

    CSDBIPreset preset(7);
    ASSERT_TRUE(db.ReadNote(&preset));
    EXPECT_STREQ(preset.m_info.name, "Test");
    EXPECT_EQ(preset.m_info.number, 4u);
    EXPECT_EQ(Params(preset.m_info.pars), MinimalSamplerPreset());
}

// Lowers one of the process's soft resource limits for the length of a scope. The limits found at
// construction are put back by the destructor, so leaving the scope early through a failed
// assertion restores them too.
class ResourceLimit {
public:
    ResourceLimit(int resource, rlim_t soft)
        : m_resource(resource)
    {
        getrlimit(resource, &m_saved);
        // Starting from the saved values keeps the hard limit as it was. An unprivileged process
        // cannot raise a hard limit again, so lowering that one as well would make the restore in
        // the destructor fail.
        rlimit l = m_saved;
        l.rlim_cur = soft;
        setrlimit(resource, &l);
    }
    ~ResourceLimit() { setrlimit(m_resource, &m_saved); }

private:
    int m_resource;
    rlimit m_saved;
};

// Counts the direct entries of the folder, subfolders included, without descending into them.
// Comparing the count before and after an operation reveals temporary files left behind.
size_t FilesIn(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

} // namespace

// Runs the same checks on a bank with and without an index, then opens the file once more for
// writing and expects the walk to find the same ids, positions and lengths.
TEST(BankFile, FixtureBankReadsBackFieldByFieldWithAndWithoutTheQuickLoadIndex)
{
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "walked");
        TempDir dir;
        FixBankFile f = RichBank();
        f.quickLoadIndex = indexed;
        std::vector<FixRecord> layout;
        std::string path = WriteFixture(dir, "Kavel4_0AC44.zvn", f, &layout);

        CSDB db;
        ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, false));
        EXPECT_EQ(db.UsesQuickLoad(), indexed);
        EXPECT_EQ(db.GetID().words[0], 0x0A0A0A0Au);
        EXPECT_EQ(db.GetID().words[3], 0x0D0D0D0Du);
        std::vector<SDBNOTE> notes = LiveNotes(db);
        // Stops on a mismatch because the loop indexes both lists together. With an index both
        // hold 8 entries, the index record being one of them; without it both hold 7.
        ASSERT_EQ(notes.size(), layout.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].type, layout[i].type) << i;
            EXPECT_EQ(notes[i].id, layout[i].id) << i;
            EXPECT_EQ(notes[i].parentId, layout[i].parent) << i;
            EXPECT_EQ(notes[i].length, layout[i].length) << i;
            EXPECT_EQ(notes[i].position, layout[i].headerOffset) << i;
            EXPECT_EQ(notes[i].flags, 0) << i;
        }
        // The index record sits at position 0 of the layout, which moves the sample from 5 to 6.
        ExpectRichBankContents(db, f, layout[indexed ? 6 : 5].headerOffset);
        // A sound index stays in use after every record was checked against it.
        EXPECT_EQ(db.UsesQuickLoad(), indexed);

        // Walking the same file gives the same table.
        CSDB walked;
        ASSERT_TRUE(walked.Open(path.c_str(), kSDBTagInstalled, true));
        // The walk is forced by opening for writing: the file still has its index in the second
        // round, yet a writable bank does not use it.
        EXPECT_FALSE(walked.UsesQuickLoad());
        std::vector<SDBNOTE> walkedNotes = LiveNotes(walked);
        ASSERT_EQ(walkedNotes.size(), notes.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(walkedNotes[i].id, notes[i].id);
            EXPECT_EQ(walkedNotes[i].position, notes[i].position);
            EXPECT_EQ(walkedNotes[i].length, notes[i].length);
        }
        EXPECT_FALSE(walked.HasUncommitted());
    }
}

// Sends each record through an interpreter into a new bank and compares whole files. Equality
// therefore covers field order, padding before the wave, ids, identity and cleared flags at once.
TEST(BankFile, RecordsCopiedThroughTheInterpretersGiveTheIndependentWritersBytes)
{
    TempDir dir;
    FixBankFile f = RichBank();
    std::string source = WriteFixture(dir, "source.zvn", f);
    std::string expected = ReadFileBytes(source);

    CSDB in;
    ASSERT_TRUE(in.Open(source.c_str(), kSDBTagInstalled, false));
    CSDBIInfo info(1);
    CSDBIBank bank(2);
    CSDBIProgram program(3);
    CSDBIRegion region(4);
    CSDBILayer layer(5);
    CSDBISampleEUWave sample(6);
    CSDBIPreset preset(7);
    // Parents come before their children, because AddNewNote refuses a record whose parent is not
    // live in the target bank.
    CSDBInterpreter* records[] = {&info, &bank, &program, &region, &layer, &sample, &preset};
    for (CSDBInterpreter* r : records)
        ASSERT_TRUE(in.ReadNote(r)) << int(r->m_type);

    std::string copy = dir.file("copy.zvn");
    CSDB out;
    ASSERT_TRUE(out.Create(copy.c_str(), kSDBTagInstalled));
    // The identity is stored in the file, so without taking it over the two files would differ
    // even with equal records.
    DBUID identity = in.GetID();
    ASSERT_TRUE(out.UpdateDBUID(&identity));
    uint32_t unused;
    ASSERT_TRUE(out.GetNewID(&unused)); // the fixture's ids start at 1
    for (CSDBInterpreter* r : records) {
        // AddNewNote writes the id it assigns into m_id, so the old one is kept for comparison.
        // The ids must come out equal, as the parent ids read from the source are carried over
        // unchanged.
        uint32_t oldId = r->m_id;
        ASSERT_TRUE(out.AddNewNote(r)) << int(r->m_type);
        EXPECT_EQ(r->m_id, oldId);
    }
    EXPECT_TRUE(out.HasUncommitted());
    ASSERT_TRUE(out.Close(true));
    EXPECT_EQ(ReadFileBytes(copy), expected);
}

// Follows the order an index needs: reserve room while the bank is empty, add exactly the reserved
// number of records, then fill the index in. The bytes are then checked without CSDB, and finally
// the file is opened to see that the index is accepted.
TEST(BankFile, QuickLoadIndexBuiltLikeTheBankManagerDoesDescribesTheFile)
{
    TempDir dir;
    std::string path = dir.file("built.zvn");
    FixBankFile f = RichBank();
    std::string source = WriteFixture(dir, "source.zvn", f);
    CSDB in;
    ASSERT_TRUE(in.Open(source.c_str(), kSDBTagInstalled, false));
    CSDBIInfo info(1);
    CSDBISampleEUWave sample(6);
    ASSERT_TRUE(in.ReadNote(&info));
    ASSERT_TRUE(in.ReadNote(&sample));

    CSDB out;
    ASSERT_TRUE(out.Create(path.c_str(), kSDBTagInstalled));
    out.Lock();
    // The count leaves out the index itself. Two records reserve three entries of 16 bytes, which
    // is the payload length of 48 checked further down.
    ASSERT_TRUE(out.ReserveQuickLoad(2));
    EXPECT_FALSE(out.ReserveQuickLoad(2)); // only on a bank without records
    ASSERT_TRUE(out.AddNewNote(&info));
    EXPECT_FALSE(out.CreateQuickLoad()); // one record short of the reserved count
    ASSERT_TRUE(out.AddNewNote(&sample));
    ASSERT_TRUE(out.CreateQuickLoad());
    out.Unlock();
    ASSERT_TRUE(out.Close(true));

    // Read independently: the index lists every record, itself first.
    std::string bytes = ReadFileBytes(path);
    std::vector<FixRecord> records = ParseBank(bytes);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, kSDBQuickLoad);
    ASSERT_EQ(records[0].length, 3u * 16);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].flags, 0) << i;
        // Entries follow the 20-byte file header and the index record's own 14-byte header. Entry
        // 0 starts at 34 and entry 2 at 66, each made of type, id, parent and length in four bytes
        // apiece.
        size_t e = 20 + 14 + 16 * i;
        EXPECT_EQ(PeekU32(bytes, e), records[i].type) << i;
        EXPECT_EQ(PeekU32(bytes, e + 4), records[i].id) << i;
        EXPECT_EQ(PeekU32(bytes, e + 8), records[i].parent) << i;
        EXPECT_EQ(PeekU32(bytes, e + 12), records[i].length) << i;
    }
    EXPECT_EQ(records[2].type, kSDBSample);
    EXPECT_EQ(records[2].length, sample.GetSize());

    CSDB db;
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, false));
    EXPECT_TRUE(db.UsesQuickLoad());
    // Uses the id assigned by AddNewNote, which need not be the 6 the sample had in the source
    // bank.
    CSDBISampleEU back(sample.m_id, kSDBNone, CSDBISampleEU::kWave);
    ASSERT_TRUE(db.ReadNote(&back));
    EXPECT_EQ(Wave(back.m_info), f.samples[0].wave);
    EXPECT_EQ(back.m_info.wavePos % 512, 0u);
    EXPECT_TRUE(db.UsesQuickLoad());
}

// An index without entries does not describe even itself. Such a bank still opens, and its record
// count is 0 although the file contains the index record.
TEST(BankFile, IndexOfLengthZeroOpensAsAnEmptyBank)
{
    TempDir dir;
    std::string bytes = WriteBank(FixBankFile {});
    bytes.resize(20);
    // The explicit 14, the size of one record header, is needed because the bytes contain zeros.
    // Without it the string would end at the first one and be empty.
    bytes += std::string("\0\xFE\x01\0\0\0\xFF\xFF\xFF\xFF\0\0\0\0", 14);
    std::string path = dir.file("empty.zvn");
    WriteFileBytes(path, bytes);
    CSDB db;
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, false));
    EXPECT_EQ(db.GetNoteCount(), 0u);
    EXPECT_EQ(db.GetNoteByType(nullptr, kSDBAnyType), nullptr);
}

// Damaged quick-load indexes: each must end up read correctly, by walking the file.
TEST(BankFile, StaleQuickLoadIndexFallsBackToWalkingBeforeAnyRecordIsMisread)
{
    struct Case {
        const char* what;
        size_t entry; // index entry patched (0 = the index itself)
        int field; // 0 type, 3 length
        int delta; // added to the field
        // Moving the difference to another entry keeps the sum of the lengths unchanged, so
        // records after that entry are still located correctly and the end of the file still fits.
        size_t compensate; // entry whose length takes -delta (0 = none)
        bool trustedAtOpen; // still taken at open (the damage only shows at a header)
    };
    const Case cases[] = {
        {"one record's position shifted", 4, 3, -2, 5, true}, // region shorter, layer longer
        {"a listed type that is not the record's", 3, 0, -1, 0, true}, // program listed as a bank
        {"records pushed past the end of the file", 6, 3, 100000, 0, false},
        {"an index that does not describe itself", 0, 3, 16, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FixBankFile f = RichBank();
        f.quickLoadIndex = true;
        std::vector<FixRecord> layout;
        std::string bytes = WriteBank(f, &layout);
        // For the region's length, entry 4 and field 3, this is 34 + 64 + 12 = 110.
        size_t at = 20 + 14 + 16 * c.entry + 4 * c.field;
        PokeU32(bytes, at, PeekU32(bytes, at) + c.delta);
        if (c.compensate) {
            size_t back = 20 + 14 + 16 * c.compensate + 12;
            PokeU32(bytes, back, PeekU32(bytes, back) - c.delta);
        }
        std::string path = dir.file("stale.zvn");
        WriteFileBytes(path, bytes);

        CSDB db;
        ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, false));
        EXPECT_EQ(db.UsesQuickLoad(), c.trustedAtOpen);
        ExpectRichBankContents(db, f, layout[6].headerOffset);
        EXPECT_FALSE(db.UsesQuickLoad());
        // The table rebuilt by walking still counts the index record, so all 8 entries are
        // expected.
        EXPECT_EQ(db.GetNoteCount(), layout.size());
    }
}

// Cuts a bank of 7 records at different places. Opening must succeed each time and list the
// records before the cut, without one whose header or payload is incomplete.
TEST(BankFile, TruncatedBankKeepsTheRecordsThatLieWhollyInsideTheFile)
{
    std::vector<FixRecord> layout;
    const std::string full = WriteBank(RichBank(), &layout);
    struct Case {
        const char* what;
        size_t size;
        size_t records;
    };
    const Case cases[] = {
        {"inside the last payload", full.size() - 10, 6},
        {"inside the sample's wave", layout[5].headerOffset + 600, 5},
        {"inside a header", layout[3].headerOffset + 5, 3},
        {"right after a record", layout[2].headerOffset, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string path = dir.file("cut.zvn");
        WriteFileBytes(path, full.substr(0, c.size));
        CSDB db;
        ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, false));
        std::vector<SDBNOTE> notes = LiveNotes(db);
        ASSERT_EQ(notes.size(), c.records);
        for (const SDBNOTE& n : notes) {
            SDBNOTE h;
            // ReadNote hands over a buffer that the caller releases with std::free. Starting from
            // null keeps that call harmless if the read fails, since EXPECT does not stop the
            // loop.
            void* payload = nullptr;
            EXPECT_TRUE(db.ReadNote(n.id, &h, &payload));
            std::free(payload);
        }
        // A record beyond the cut is simply absent.
        CSDBIPreset preset(7);
        EXPECT_FALSE(db.ReadNote(&preset));
    }
}

// Performs one deletion, one change and one addition, then closes with and without committing.
// Rolling back must give the original file byte for byte. Committing must leave just live records
// with cleared flags, and a sample whose wave has been aligned again.
TEST(BankFile, CommitKeepsOnlyLiveRecordsAndRollBackRestoresTheOriginal)
{
    // Two programs; the first, which lies before the sample, is deleted, so committing
    // moves the sample by a distance that is not a multiple of 512.
    FixBankFile f = RichBank();
    FixProgram second = f.banks[0].programs[0];
    second.name = "Second";
    second.number = 13;
    f.banks[0].programs.push_back(second);
    std::vector<FixRecord> layout;
    const std::string original = WriteBank(f, &layout);
    // Ids: info 1, bank 2, program 3 (region 4, layer 5), program 6 (region 7, layer 8),
    // sample 9, preset 10.

    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "roll back");
        TempDir dir;
        std::string path = dir.file("bank.zvn");
        WriteFileBytes(path, original);
        int callbacks = 0;
        {
            CSDB db;
            ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, true));
            db.SetCallback([](CSDB*, void* user) { ++*static_cast<int*>(user); }, &callbacks);
            // While the bank is locked, changes are collected: the three below lead to a single
            // callback at Unlock instead of one each.
            db.Lock();
            ASSERT_TRUE(db.DeleteNoteByID(3));
            CSDBIBank bank(2);
            ASSERT_TRUE(db.ReadNote(&bank));
            CopyStgStr(bank.m_info.name, "Renamed");
            ASSERT_TRUE(db.ChangeNote(&bank));
            // An interpreter without an id gets one from AddNewNote. The highest id in the file is
            // 10, so it becomes 11.
            CSDBIPreset preset(kSDBNone);
            CopyStgStr(preset.m_info.name, "Added");
            ASSERT_TRUE(db.AddNewNote(&preset));
            EXPECT_EQ(preset.m_id, 11u);
            EXPECT_EQ(callbacks, 0);
            db.Unlock();
            EXPECT_EQ(callbacks, 1);
            EXPECT_TRUE(db.HasUncommitted());
            // Live view before closing: the deleted program's whole branch is gone.
            EXPECT_EQ(db.GetNoteByID(4), nullptr);
            EXPECT_EQ(db.GetNoteByID(5), nullptr);
            ASSERT_NE(db.GetNoteByID(2), nullptr);
            // Children are found by parent id and type. With program 3 deleted, program 6 is the
            // first under the bank, and no other program follows it.
            EXPECT_EQ(db.GetFirstNote(2, kSDBProgram)->id, 6u);
            EXPECT_EQ(db.GetNextNote(db.GetFirstNote(2, kSDBProgram), kSDBProgram), nullptr);
            ASSERT_TRUE(db.Close(commit));
        }
        std::string bytes = ReadFileBytes(path);
        if (!commit) {
            EXPECT_EQ(bytes, original);
            continue;
        }
        std::vector<FixRecord> records = ParseBank(bytes);
        std::vector<uint32_t> ids;
        for (const FixRecord& r : records) {
            EXPECT_EQ(r.flags, 0);
            ids.push_back(r.id);
        }
        // Ids 3, 4 and 5 are gone with the deleted branch. The changed bank 2 now comes after the
        // untouched records, with the added preset 11 last. A parent can therefore lie behind its
        // children in a file, as bank 2 does here behind program 6.
        EXPECT_EQ(ids, (std::vector<uint32_t> {1, 6, 7, 8, 9, 10, 2, 11}));
        // The last record must end exactly at the end of the file, so nothing from the longer
        // original is left over.
        EXPECT_EQ(records.back().headerOffset + 14 + records.back().length, bytes.size());

        CSDB db;
        ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, true));
        EXPECT_FALSE(db.HasUncommitted());
        CSDBIBank bank(2);
        ASSERT_TRUE(db.ReadNote(&bank));
        EXPECT_STREQ(bank.m_info.name, "Renamed");
        EXPECT_EQ(db.GetFirstNote(2, kSDBProgram)->id, 6u);
        // The sample moved, and its wave with it, still on a 512-byte boundary.
        CSDBISampleEU sample(9, kSDBNone, CSDBISampleEU::kWave);
        ASSERT_TRUE(db.ReadNote(&sample));
        EXPECT_EQ(Wave(sample.m_info), f.samples[0].wave);
        EXPECT_EQ(sample.m_info.wavePos % 512, 0u);
        // Proves that the sample really moved. Otherwise the alignment check would pass without
        // the wave having been placed anew.
        EXPECT_NE(db.GetNoteByID(9)->position, layout[8].headerOffset);
        EXPECT_EQ(bytes.substr(sample.m_info.wavePos, 128), f.samples[0].wave);
    }
}

// Makes a commit fail halfway by limiting the file size, then lifts the limit and commits the same
// pending deletion successfully. A failed commit must therefore leave the object usable as well as
// the file intact.
TEST(BankFile, CommitThatCannotBeWrittenLeavesTheBankAndItsChangesAsTheyWere)
{
    TempDir dir;
    std::string path = WriteFixture(dir, "bank.zvn", RichBank());
    CSDB db;
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, true));
    ASSERT_TRUE(db.DeleteNoteByID(7)); // the preset: committing must drop it
    const std::string before = ReadFileBytes(path);
    const size_t files = FilesIn(dir.path());
    {
        // The new file cannot grow past 600 bytes.
        std::signal(SIGXFSZ, SIG_IGN);
        // The new file is sure to exceed 600 bytes: the sample's wave starts at a multiple of 512,
        // so at 512 or later, and its 128 bytes reach at least 640.
        ResourceLimit limit(RLIMIT_FSIZE, 600);
        // Calls the commit step directly, so the object is still open for the checks that follow.
        EXPECT_FALSE(db.ProcessFile(kSDBDeleted));
    }
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.HasUncommitted());
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FilesIn(dir.path()), files); // no half-written file left behind
    EXPECT_EQ(db.GetNoteByID(7), nullptr);
    // The scope above has ended and the old limit is back, so this second attempt can write the
    // whole file.
    ASSERT_TRUE(db.Close(true));
    EXPECT_EQ(ParseBank(ReadFileBytes(path)).size(), 6u);
}

// The same flagged file is opened twice. Read-only, the added preset is visible and the file stays
// untouched. Writable, the flag counts as a pending change, and closing without a commit drops the
// preset, leaving 6 of 7 records.
TEST(BankFile, ReopeningAFileWithFlaggedRecordsFindsItUncommittedOnlyWhenWritable)
{
    TempDir dir;
    std::vector<FixRecord> layout;
    std::string bytes = WriteBank(RichBank(), &layout);
    // The flags are the first byte of a record's header, so the header's offset addresses them
    // directly.
    PokeU8(bytes, layout[6].headerOffset, kSDBAdded); // a writer stopped before committing
    std::string path = dir.file("bank.zvn");
    WriteFileBytes(path, bytes);
    {
        CSDB db;
        ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, false));
        EXPECT_NE(db.GetNoteByID(7), nullptr);
        EXPECT_TRUE(db.Close(false));
        EXPECT_EQ(ReadFileBytes(path), bytes);
    }
    CSDB db;
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, true));
    EXPECT_TRUE(db.HasUncommitted());
    ASSERT_TRUE(db.Close(false));
    EXPECT_EQ(ParseBank(ReadFileBytes(path)).size(), 6u);
}

// If 9 were given to a new record, the deleted preset would become its child. New ids must
// therefore avoid parent ids as well as record ids, even when they appear in deleted records only.
TEST(BankFile, IdsUsedAsParentsEvenByDeletedRecordsAreNeverHandedOut)
{
    TempDir dir;
    std::vector<FixRecord> layout;
    std::string bytes = WriteBank(RichBank(), &layout);
    // The preset (id 7) is deleted and names 9 as its parent.
    PokeU8(bytes, layout[6].headerOffset, kSDBDeleted);
    // The parent id lies 6 bytes into the record header.
    PokeU32(bytes, layout[6].headerOffset + 6, 9);
    std::string path = dir.file("bank.zvn");
    WriteFileBytes(path, bytes);
    CSDB db;
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, true));
    uint32_t a, b, c;
    ASSERT_TRUE(db.GetNewID(&a));
    ASSERT_TRUE(db.GetNewID(&b));
    ASSERT_TRUE(db.GetNewID(&c));
    // The highest record id is 7, so numbering goes on with 8, passes over the parent id 9 and
    // continues with 10 and 11. Each call uses up its id, and the preset added below gets 12.
    EXPECT_EQ(a, 8u);
    EXPECT_EQ(b, 10u);
    EXPECT_EQ(c, 11u);
    // The deleted record's own id is not reused either.
    CSDBIPreset preset;
    ASSERT_TRUE(db.AddNewNote(&preset));
    EXPECT_EQ(preset.m_id, 12u);
    // A parent must be a live record.
    CSDBIRegion orphan(kSDBNone, 7);
    EXPECT_FALSE(db.AddNewNote(&orphan));
}

// Builds two programs of equal shape, so a deletion that followed anything other than parent ids
// would show up in the second one.
TEST(BankFile, DeletingAProgramDeletesItsRegionsAndLayersButNothingElse)
{
    FixBankFile f = RichBank();
    FixRegion extra = f.banks[0].programs[0].regions[0];
    extra.layers.push_back(extra.layers[0]);
    f.banks[0].programs[0].regions.push_back(extra);
    // Copied after the second region was added, so both programs have two regions and three
    // layers.
    f.banks[0].programs.push_back(f.banks[0].programs[0]);
    // Ids: bank 2; program 3 (region 4 + layer 5, region 6 + layers 7, 8); program 9
    // (region 10 + 11, region 12 + 13, 14); sample 15; preset 16.
    TempDir dir;
    std::string path = WriteFixture(dir, "bank.zvn", f);
    CSDB db;
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, true));
    ASSERT_TRUE(db.DeleteNoteByID(3));
    for (uint32_t id = 3; id <= 8; ++id)
        EXPECT_EQ(db.GetNoteByID(id), nullptr) << id;
    for (uint32_t id : {1u, 2u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u})
        EXPECT_NE(db.GetNoteByID(id), nullptr) << id;
    EXPECT_FALSE(db.DeleteNoteByID(3)); // no longer live
    ASSERT_TRUE(db.Close(true));
    // Of 16 records the program, its two regions and its three layers are gone, which leaves 10.
    EXPECT_EQ(ParseBank(ReadFileBytes(path)).size(), 10u);
}

// Reuses one object for several attempts. A failed Open also gives up the bank that was open
// before, leaving an empty path and no records, and the object can then open a valid file again.
TEST(BankFile, OpenWithAnotherTagOrOnAMissingFileLeavesTheObjectClosed)
{
    TempDir dir;
    std::string path = WriteFixture(dir, "bank.zvn", RichBank());
    CSDB db;
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, false));
    EXPECT_FALSE(db.Open(path.c_str(), kSDBTagSource, false));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_STREQ(db.GetPath(), "");
    EXPECT_EQ(db.GetNoteCount(), 0u);
    EXPECT_FALSE(db.Open(dir.file("missing.zvn").c_str(), kSDBTagInstalled, false));
    EXPECT_FALSE(db.Open(std::string(300, 'a').c_str(), kSDBTagInstalled, false)); // no such file
    CSDBIInfo info(1);
    EXPECT_FALSE(db.ReadNote(&info));
    // A bank opened read-only refuses every change.
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, false));
    EXPECT_FALSE(db.DeleteNoteByID(1));
    EXPECT_FALSE(db.AddNewNote(&info));
    EXPECT_FALSE(db.Save(nullptr));
}

// Bank paths used to be cut off at 260 characters, so banks under deep home folders were
// silently not found.
TEST(BankFile, BanksOpenAtPathsOfAnyLength)
{
    TempDir dir;
    std::string folder = dir.path();
    for (int i = 0; i < 6; ++i) {
        folder += "/" + std::string(60, static_cast<char>('a' + i));
        // mkdir creates one level at a time, so every folder must exist before the next is made.
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    std::string path = folder + "/bank.zvn";
    ASSERT_GT(path.size(), 380u);
    WriteFileBytes(path, WriteBank(RichBank()));
    CSDB db;
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, false));
    EXPECT_EQ(std::string(db.GetPath()), path);
    CSDBIInfo info(1);
    EXPECT_TRUE(db.ReadNote(&info));
}

// Saving under another name moves the object over to the new file. The pending deletion is carried
// out there, under a new identity, while the file opened first keeps its records.
TEST(BankFile, SaveAsWritesTheLiveRecordsToANewBankWithANewIdentity)
{
    TempDir dir;
    FixBankFile f = RichBank();
    f.quickLoadIndex = true;
    std::string path = WriteFixture(dir, "bank.zvn", f);
    const std::string original = ReadFileBytes(path);
    std::string target = dir.file("copy.zvn");

    CSDB db;
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, true));
    const DBUID oldId = db.GetID();
    ASSERT_TRUE(db.DeleteNoteByID(3)); // program, region and layer
    ASSERT_TRUE(db.Save(target.c_str()));
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.IsWritable());
    EXPECT_FALSE(db.HasUncommitted());
    EXPECT_TRUE(db.SameFile(target.c_str()));
    EXPECT_FALSE(db.GetID() == oldId);
    for (uint32_t w : db.GetID().words)
        EXPECT_NE(w, 0u);
    ASSERT_TRUE(db.Close(true));

    // The original lost its uncommitted changes and nothing else.
    EXPECT_EQ(ReadFileBytes(path), original);
    // The new bank holds the live records, committed, with a fresh index.
    CSDB copy;
    ASSERT_TRUE(copy.Open(target.c_str(), kSDBTagInstalled, false));
    EXPECT_TRUE(copy.UsesQuickLoad());
    // The original has 8 records counting its index. Without the program, region and layer, 5
    // remain: the new index, info, bank, sample and preset.
    EXPECT_EQ(copy.GetNoteCount(), 5u);
    CSDBISampleEU sample(6, kSDBNone, CSDBISampleEU::kWave);
    ASSERT_TRUE(copy.ReadNote(&sample));
    EXPECT_EQ(Wave(sample.m_info), f.samples[0].wave);
    EXPECT_TRUE(copy.UsesQuickLoad());
}

// The outcome decides what Save does: the same file is committed in place and keeps its path and
// identity, another file becomes a new bank with a new identity. The last part needs a file system
// that distinguishes upper and lower case.
TEST(BankFile, SameFileIsDecidedByTheFileItselfNotByHowItsNameIsSpelled)
{
    TempDir dir;
    std::string path = WriteFixture(dir, "bank.zvn", RichBank());
    std::string linked = dir.file("link.zvn");
    ASSERT_EQ(symlink(path.c_str(), linked.c_str()), 0);
    std::string upper = dir.file("Bank.zvn");

    CSDB db;
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, true));
    EXPECT_TRUE(db.SameFile((dir.path() + "/./bank.zvn").c_str()));
    EXPECT_TRUE(db.SameFile(linked.c_str()));
    EXPECT_FALSE(db.SameFile(upper.c_str()));
    const DBUID id = db.GetID();

    // Another spelling of the same file commits in place.
    ASSERT_TRUE(db.DeleteNoteByID(7));
    ASSERT_TRUE(db.Save(linked.c_str()));
    // The path stays the one given to Open, even though Save was called with the link's name.
    EXPECT_STREQ(db.GetPath(), path.c_str());
    EXPECT_TRUE(db.GetID() == id);
    EXPECT_EQ(ParseBank(ReadFileBytes(path)).size(), 6u);
    EXPECT_FALSE(std::filesystem::is_symlink(path));

    // A name differing only in case is another file on this file system.
    ASSERT_TRUE(db.Save(upper.c_str()));
    EXPECT_TRUE(db.SameFile(upper.c_str()));
    EXPECT_FALSE(db.GetID() == id);
    EXPECT_TRUE(std::filesystem::exists(path));
}

// Serialises a program with its region and layer into memory, inserts it under a bank in another
// file, and copies the sample separately as a raw record. Records get new ids on insertion, so the
// copies are looked up from the returned id downwards.
TEST(BankFile, BranchCopiedToAnotherBankKeepsItsShapeAndItsWaveAligned)
{
    TempDir dir;
    FixBankFile f = RichBank();
    std::string path = WriteFixture(dir, "bank.zvn", f);
    CSDB in;
    ASSERT_TRUE(in.Open(path.c_str(), kSDBTagInstalled, false));
    const SDBNOTE* program = in.GetNoteByID(3);
    ASSERT_NE(program, nullptr);
    // Without a cursor the call returns the bytes needed. With one, as below, it writes the
    // records, moves the cursor past them and returns how many there were.
    size_t bytes = in.GetNotesBranch(program, nullptr);
    EXPECT_EQ(bytes,
        3 * kSDBImageSize + in.GetNoteByID(3)->length + in.GetNoteByID(4)->length
            + in.GetNoteByID(5)->length);
    std::vector<uint8_t> image(bytes);
    uint8_t* cursor = image.data();
    ASSERT_EQ(in.GetNotesBranch(program, &cursor, image.data() + image.size()), 3u);
    EXPECT_EQ(cursor, image.data() + image.size());

    std::string target = dir.file("other.zvn");
    CSDB out;
    ASSERT_TRUE(out.Create(target.c_str(), kSDBTagInstalled));
    // Something first, so that the sample lands at another alignment.
    CSDBIBank bank;
    CopyStgStr(bank.m_info.name, "A longer bank name that shifts what follows");
    ASSERT_TRUE(out.AddNewNote(&bank));
    uint32_t count = 3, first = 0;
    const uint8_t* read = image.data();
    // The count and the read pointer are advanced by the call: the count falls from 3 to 0, and
    // first receives the new id of the branch's root.
    ASSERT_TRUE(out.InsertNotesBranch(bank.m_id, &count, &read, image.data() + image.size(), &first));
    EXPECT_EQ(count, 0u);
    const SDBNOTE* copied = out.GetNoteByID(first);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->type, kSDBProgram);
    EXPECT_EQ(copied->parentId, bank.m_id);
    const SDBNOTE* region = out.GetFirstNote(first, kSDBRegion);
    ASSERT_NE(region, nullptr);
    const SDBNOTE* layer = out.GetFirstNote(region->id, kSDBLayer);
    ASSERT_NE(layer, nullptr);

    // The sample travels as raw bytes with the header it was read with.
    SDBNOTE h;
    void* payload = nullptr;
    const uint64_t oldPosition = in.GetNoteByID(6)->position;
    ASSERT_TRUE(in.ReadNote(6, &h, &payload));
    // The sample hangs under no parent, and the header is passed on with the payload. AddNewNote
    // then updates it with the id and position in the new file.
    h.parentId = kSDBNone;
    ASSERT_TRUE(out.AddNewNote(&h, payload));
    std::free(payload);
    // Guards the test itself: if the distance were a multiple of 512, the old padding would still
    // fit and nothing would have to be realigned. The subtraction is unsigned, but wrapping does
    // not disturb a remainder by 512.
    ASSERT_NE((h.position - oldPosition) % 512, 0u);
    CSDBISampleEU sample(h.id, kSDBNone, CSDBISampleEU::kWave);
    ASSERT_TRUE(out.ReadNote(&sample));
    EXPECT_EQ(Wave(sample.m_info), f.samples[0].wave);
    EXPECT_EQ(sample.m_info.cLayerLoops, 2u);
    ASSERT_TRUE(out.Close(true));

    // A serialisation cut short is refused.
    CSDB again;
    ASSERT_TRUE(again.Open(target.c_str(), kSDBTagInstalled, true));
    // The earlier insertion used up both values, so they are set again. The limit of 40 bytes then
    // cuts the image short, and the refusal must leave the count at 3.
    count = 3;
    read = image.data();
    EXPECT_FALSE(again.InsertNotesBranch(kSDBNone, &count, &read, image.data() + 40, &first));
    EXPECT_EQ(count, 3u);
}

// The name alone does not determine an identity, as equal names must give different ones. The last
// check uses a file of 7 bytes, too short to hold four words of 32 bits.
TEST(BankFile, NewIdentitiesHaveNoZeroWordAndDifferEachTime)
{
    DBUID a, b;
    a.CreateDBUID("same name");
    b.CreateDBUID("same name");
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(a.words[i], 0u);
        EXPECT_NE(b.words[i], 0u);
    }
    EXPECT_FALSE(a == b);
    TempDir dir;
    std::string shortFile = dir.file("short.zvn");
    WriteFileBytes(shortFile, std::string("WVEU\1\2\3", 7));
    EXPECT_FALSE(a.GetDBUID(shortFile.c_str()));
}

// The first interpreter inserted fixes the type of the set, and later ones are placed by key
// range. Clear makes the set usable again, here with the opposite order.
TEST(BankFile, InterpreterSetKeepsItsOrderAndOneType)
{
    CSDBInterpreterSet set;
    auto region = [](int low, int high, const char* name) {
        auto* r = new CSDBIRegion;
        r->m_info.lowKey = low;
        r->m_info.highKey = high;
        CopyStgStr(r->m_info.name, name);
        return r;
    };
    ASSERT_TRUE(set.Insert(region(40, 50, "b"), 0));
    ASSERT_TRUE(set.Insert(region(10, 20, "a"), 0));
    // The name plays no part in the order: "B" would sort before "b" as text, but it stays behind
    // because its keys are equal and it came later.
    ASSERT_TRUE(set.Insert(region(40, 50, "B"), 0)); // equal: after the first
    ASSERT_TRUE(set.Insert(region(-5, 0, "c"), 0));
    auto* bank = new CSDBIBank;
    EXPECT_FALSE(set.Insert(bank, 0));
    // A refused interpreter still belongs to the caller, so it has to be deleted here.
    delete bank;
    std::vector<std::string> names;
    for (CSDBInterpreter* i = set.GetFirst(); i; i = i->m_pNext)
        names.push_back(static_cast<CSDBIRegion*>(i)->m_info.name);
    EXPECT_EQ(names, (std::vector<std::string> {"c", "a", "b", "B"}));
    set.Clear();
    // A second argument of 1 sorts downwards, so the region at key 5 comes before the one at key 1
    // although it was inserted later.
    ASSERT_TRUE(set.Insert(region(1, 1, "x"), 1));
    ASSERT_TRUE(set.Insert(region(5, 5, "y"), 1));
    EXPECT_STREQ(static_cast<CSDBIRegion*>(set.GetFirst())->m_info.name, "y");
}
