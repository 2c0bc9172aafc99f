/*
 * Turns a sample bank into an installed bank at a chosen sample rate, with the long work done by
 * two functions of one worker thread. SetSrcFile opens the source and signals the analysis, which
 * builds the sample table, the record counts and the marks of keys that need their own copy. Once
 * the state is idle again, Prediction estimates a size from that table and CreateDB opens a
 * temporary file and signals the creation. The creation writes the samples before the tree,
 * because layers must name the new sample ids, then renames the finished file over the target. The
 * state decides who may touch the shared members, while the names and the callback have a lock of
 * their own.
 */
#include "bankmanager/DBEUCreate.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "bankdb/SDBRecords.h"
#include "bankmanager/Resampler.h"
#include "base/PortableHelpers.h"
#include "base/XFile.h"
#include "platform/FileSystem.h"
#include "platform/StandardFolders.h"
#include "sampler/PitchTables.h"

namespace Zorvanta {

namespace cfg = bankmanager::config;

namespace {

constexpr int kPriorityBelowCaller = 2;
constexpr uint64_t kMegabyte = 1u << 20;

bool IsEmptyText(const char* s)
{
    return !s || !*s;
}

bool RateInRange(unsigned rate)
{
    // Both ends are included, and the rate need not be a listed one: 50000 passes here although
    // RateIndex gives -1 for it.
    return rate >= cfg::kLowestRate && rate <= cfg::kHighestRate;
}

// The index follows the order of kRates, which is also the order of the array GetExisting fills.
int RateIndex(unsigned rate)
{
    for (int i = 0; i < cfg::kRateCount; ++i) {
        if (cfg::kRates[i] == rate)
            return i;
    }
    return -1;
}

uint32_t RoundUpToMegabytes(uint64_t bytes)
{
    // Adding one byte less than a megabyte before the shift rounds up: 0 bytes give 0, 1 byte
    // gives 1, and 1048577 bytes give 2.
    return static_cast<uint32_t>((bytes + kMegabyte - 1) >> 20);
}

char Lower(char c)
{
    // Changes ASCII letters alone, so the result does not depend on the locale and bytes of UTF-8
    // names pass through as they are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Does not look for a terminator: both texts must hold at least n characters.
bool SameTextNoCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// For a file name of the base name's installed bank: the rate index and 'n' or 'r';
// -1 for any other name.
int ParseInstalledName(const std::string& file, const std::string& base, char* kind)
{
    // The ten extra characters are '_', five hex digits, ".zv" and the kind letter, as in
    // "_0AC44.zvn". Testing the length first keeps the fixed offsets below inside the name.
    if (file.size() != base.size() + 10 || file[base.size()] != '_' || !SameTextNoCase(file.data(), base.data(), base.size()))
        return -1;
    unsigned rate = 0;
    for (size_t i = base.size() + 1; i < base.size() + 6; ++i) {
        const int d = HexDigit(file[i]);
        if (d < 0)
            return -1;
        // Five digits stay below 2^20, so this cannot overflow. "0AC44" runs through 0, 10, 172
        // and 2756 to 44100.
        rate = rate * 16 + static_cast<unsigned>(d);
    }
    if (!SameTextNoCase(file.data() + base.size() + 6, ".zv", 3))
        return -1;
    const char k = Lower(file.back());
    if (k != 'n' && k != 'r')
        return -1;
    *kind = k;
    // A well-formed name with an unlisted rate also gives -1, by then with the kind already set,
    // so the caller has to test the index before using the kind.
    return RateIndex(rate);
}

bool HasBankExtension(const std::string& file)
{
    const size_t dot = file.rfind('.');
    // Exactly four characters must follow from the last dot on, the dot included, which leaves out
    // the ".part" files a creation writes.
    if (dot == std::string::npos || file.size() - dot != 4)
        return false;
    return SameTextNoCase(file.data() + dot, ".zvn", 4) || SameTextNoCase(file.data() + dot, ".zvr", 4);
}

// Flushes a closed file, or a folder, to the disk.
bool SyncPath(const std::string& path, bool folder)
{
    // With O_DIRECTORY the open fails if the path is not a folder. Read access is enough here,
    // since nothing is written through this descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // The slash is kept so that a file directly under the root gives "/" and not an empty path.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Sample words of a "MAC Version" bank are big-endian: reverse each one in place.
void SwapSampleWords(uint8_t* wave, uint32_t bytes, uint32_t format)
{
    // The float flag is masked off to leave the bits per sample: 24 gives a width of 3 bytes.
    // Samples of one byte have no order to reverse.
    const uint32_t width = (format & ~kFormatFloat) / 8;
    if (width < 2 || !wave)
        return;
    // A cut-off word at the end of the wave is left as it is, because reversing it would reach
    // past the buffer.
    for (uint32_t at = 0; at + width <= bytes; at += width)
        std::reverse(wave + at, wave + at + width);
}

// A sample read with its wave, whichever record class holds it.
struct SourceSample {
    // Owns what the pointers below refer to, so they are valid just as long as this record is.
    std::unique_ptr<CSDBInterpreter> record;
    const char* name = "";
    const StgPars* pars = nullptr;
    uint32_t rate = 0, format = 0, channels = 0, frames = 0, rootKey = 0;
    int32_t fineTune = 0, gain = 0;
    const uint8_t* envelope = nullptr;
    uint32_t loopCount = 0;
    const LayerLoop* loops = nullptr;
    uint8_t* wave = nullptr;
    uint32_t waveBytes = 0;

    // A template because the two record classes have separate info types with the same field
    // names. It takes over pointers and copies no wave, loop or envelope data.
    template<class Info> void Take(Info& i)
    {
        name = i.name;
        pars = &i.pars;
        rate = i.sampleRate;
        format = i.format;
        channels = i.channels;
        frames = i.frames;
        rootKey = i.rootKey;
        fineTune = i.fineTune;
        gain = i.gain;
        envelope = i.pEnvelope;
        loopCount = i.cLayerLoops;
        loops = i.pLayerLoops;
        wave = i.pWave;
        waveBytes = i.lWave;
    }
    uint32_t FrameSize() const { return BytesPerFrame(format, channels); }
    // Frames the wave really holds, whatever the record claims.
    uint32_t UsableFrames() const
    {
        // The division drops a partial last frame. A record claiming 1000 frames of 4 bytes with a
        // 3000-byte wave gives 750, and a frame size of 0 gives 0.
        const uint32_t size = FrameSize();
        return size ? std::min(frames, waveBytes / size) : 0;
    }
    // The resampler knows 16- and 24-bit integer samples, mono or stereo.
    bool Resamplable() const
    {
        return !(format & kFormatFloat) && (format == 16 || format == 24) && (channels == 1 || channels == 2);
    }
};

// Bytes a sample's wave takes in its bank file.
uint32_t StoredBytes(const StgSampleInfo& i)
{
    // For this kind the size in the file is lCompr and differs from the wave size in lWave.
    // Analyse subtracts the stored size from the file's length, while Prediction scales lWave.
    return i.lCompr;
}
uint32_t StoredBytes(const StgSampleEUInfo& i)
{
    return i.lWave;
}

// A sample's description, through the record class of its bank's kind. An installed
// sample is mono or stereo with a wave of its own; anything else would make a bank no
// reader takes, so it fails the analysis.
template<class Record> int Describe(CSDB& src, uint32_t id, auto& entry, uint32_t& stored)
{
    Record s(id);
    if (!src.ReadNote(&s))
        return CDBEUCreate::kCannotRead;
    if (!kSampleChannelRange.Holds(s.m_info.channels) || BytesPerFrame(s.m_info.format, s.m_info.channels) == 0
        || s.m_info.lWave == 0)
        return CDBEUCreate::kInconsistent;
    stored = StoredBytes(s.m_info);
    entry.waveBytes = s.m_info.lWave;
    entry.rate = s.m_info.sampleRate;
    entry.rootKey = s.m_info.rootKey;
    return CDBEUCreate::kOk;
}

// A sample with its wave, through the record class of its bank's kind.
template<class Record> bool Load(CSDB& src, uint32_t id, SourceSample& s)
{
    auto record = std::make_unique<Record>(id);
    if (!src.ReadNote(record.get()))
        return false;
    // Must come before the move below, which leaves the local pointer empty. The record itself
    // stays at its address, so the pointers taken here remain good.
    s.Take(record->m_info);
    s.record = std::move(record);
    return true;
}

} // namespace

// The worker's side of one analysis or creation: the callback taken at its start, the
// step count, and the records it reads and writes.
class CDBEUCreate::Work {
public:
    explicit Work(CDBEUCreate& c)
        : m_c(c)
    {
        // The callback and its user value are taken once, under the lock SetCallback writes them
        // with, and serve the whole job.
        std::lock_guard<std::mutex> hold(c.m_namesLock);
        m_callback = c.m_callback;
        m_user = c.m_user;
    }

    // False when the callback answered 0 or the creator is being destroyed.
    bool Report(int code, long value)
    {
        // Stopping is tested first, so a creator being destroyed gets no further calls and the job
        // ends at its next report.
        if (m_c.m_thread.IsStopping())
            return false;
        return !m_callback || m_callback(code, value, m_user) != 0;
    }
    bool Start(long steps) { return Report(kReportStart, steps); }
    // Counts from 1 up towards the total given to Start, so that total has to match the number of
    // Step calls of a complete run.
    bool Step() { return Report(kReportStep, ++m_steps); }
    void End(int result)
    {
        // The callback's answer is ignored, as there is nothing left to cancel.
        if (!m_c.m_thread.IsStopping() && m_callback)
            m_callback(kReportEnd, result, m_user);
    }

    int Analyse();
    int Create();

private:
    int AnalyseRegions();
    int WriteSamples();
    int WriteCopy(SourceSample& s, double factor, uint32_t rootKey, uint32_t* id);
    int WriteTree();
    int WriteRegion(CSDBIRegion& region, uint32_t newProgram, const SDBNOTE* source, int key);
    int WriteLayers(const SDBNOTE* region, uint32_t newRegion, int key);
    int ReadLayer(CSDBILayer& layer, SampleEntry*& entry);
    int ReadSample(uint32_t id, SourceSample& s);
    int Add(CSDBInterpreter& record);

    CDBEUCreate& m_c;
    Callback m_callback = nullptr;
    void* m_user = nullptr;
    long m_steps = 0;
    // Set by Create from the information record before the first sample is read; ReadSample
    // depends on it.
    bool m_bigEndian = false;
};

// ---- Analysis

int CDBEUCreate::Work::Analyse()
{
    CSDB& src = m_c.m_src;
    // Old results go first, so a failure anywhere below leaves m_analysed false and the table is
    // not used by Prediction or CreateDB.
    m_c.m_samples.clear();
    m_c.m_sampleIndex.clear();
    m_c.m_analysed = false;
    m_c.m_recordCount = 0;
    m_c.m_reducedRecordCount = 0;
    unsigned long long size = 0;
    if (!src.GetFile()->GetFileSize(size))
        return kCannotRead;
    // Starts as the length of the whole file; the sample loop then takes off each stored wave. A
    // file of 10,000,000 bytes with 9,500,000 bytes of waves ends at 500,000.
    m_c.m_nonWaveBytes = size;

    // Records the copy will hold: the first information record, the presets, the samples
    // and the tree under the banks. The quick-load index of the copy is sized from this.
    uint64_t records = src.GetNoteByType(nullptr, kSDBInfo) ? 1 : 0;
    uint64_t samples = 0, regions = 0;
    for (const SDBNOTE* n = src.GetNoteByType(nullptr, kSDBPreset); n; n = src.GetNoteByType(n, kSDBPreset))
        ++records;
    for (const SDBNOTE* n = src.GetNoteByType(nullptr, kSDBSample); n; n = src.GetNoteByType(n, kSDBSample))
        ++samples;
    for (const SDBNOTE* b = src.GetNoteByType(nullptr, kSDBBank); b; b = src.GetNoteByType(b, kSDBBank)) {
        ++records;
        for (const SDBNOTE* p = src.GetFirstNote(b->id, kSDBProgram); p; p = src.GetNextNote(p, kSDBProgram)) {
            ++records;
            for (const SDBNOTE* r = src.GetFirstNote(p->id, kSDBRegion); r; r = src.GetNextNote(r, kSDBRegion)) {
                ++records;
                ++regions;
                for (const SDBNOTE* l = src.GetFirstNote(r->id, kSDBLayer); l; l = src.GetNextNote(l, kSDBLayer))
                    ++records;
            }
        }
    }
    records += samples;
    // Keeps sixteen times the count within 32 bits, which also makes the narrowing below lossless.
    // Create applies the same limit to the count it uses.
    if (records >= 0xFFFFFFFFu / 16)
        return kInconsistent;
    m_c.m_recordCount = static_cast<uint32_t>(records);
    // One step follows for each sample below and one for each region in AnalyseRegions, which
    // makes up this total.
    if (!Start(static_cast<long>(regions + samples)))
        return kCancelled;
    if (samples == 0)
        return kInconsistent;

    try {
        m_c.m_samples.reserve(samples);
        for (const SDBNOTE* n = src.GetNoteByType(nullptr, kSDBSample); n; n = src.GetNoteByType(n, kSDBSample)) {
            SampleEntry e;
            uint32_t stored = 0;
            // The source kind picks the record class; reading a bank through the class of the
            // other kind would not fit its records.
            if (const int r = m_c.m_sourceKind == 0 ? Describe<CSDBISampleInfo>(src, n->id, e, stored)
                                                    : Describe<CSDBISampleEUInfo>(src, n->id, e, stored))
                return r;
            if (!Step())
                return kCancelled;
            // Limited to what is left, because the unsigned count would wrap round if the records
            // claimed more wave bytes than the file holds.
            m_c.m_nonWaveBytes -= std::min<uint64_t>(stored, m_c.m_nonWaveBytes);
            e.id = n->id;
            std::fill(std::begin(e.keys), std::end(e.keys), kSDBNone);
            // The size before the push is the position the entry is about to take. Positions are
            // stored instead of addresses, so they do not depend on where the vector keeps its
            // entries.
            m_c.m_sampleIndex.emplace(e.id, m_c.m_samples.size());
            m_c.m_samples.push_back(e);
        }
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }

    // Begins with the records that are not samples. AnalyseRegions adds the extra regions and
    // layers made per key, and the loop after it adds the sample copies, for which the marks must
    // be complete.
    m_c.m_reducedRecordCount = records - samples;
    if (const int r = AnalyseRegions())
        return r;
    // A sample marked for 61 keys becomes 61 records. An unmarked one still counts 1, since
    // WriteSamples copies it once at its own root key.
    for (const SampleEntry& e : m_c.m_samples)
        m_c.m_reducedRecordCount += std::max<size_t>(e.marked.count(), 1);
    m_c.m_analysed = true;
    return kOk;
}

namespace {

// A program takes the reduced form when its second value is 0 and its third is not.
bool TakesReducedForm(const CSDBIProgram& program)
{
    return program.m_info.flag == 0 && program.m_info.third != 0;
}

bool KeysUsable(const CSDBIRegion& region)
{
    // The values are signed, so a negative key is refused as well. What passes lies within 0 to
    // 255 and gives at least one key, which the bit set and the key table rely on.
    const int32_t low = region.m_info.lowKey, high = region.m_info.highKey;
    return low >= 0 && high < cfg::kKeyCount && low <= high;
}

} // namespace

int CDBEUCreate::Work::AnalyseRegions()
{
    CSDB& src = m_c.m_src;
    for (const SDBNOTE* b = src.GetNoteByType(nullptr, kSDBBank); b; b = src.GetNoteByType(b, kSDBBank)) {
        for (const SDBNOTE* p = src.GetFirstNote(b->id, kSDBProgram); p; p = src.GetNextNote(p, kSDBProgram)) {
            CSDBIProgram program(p->id);
            if (!src.ReadNote(&program))
                return kCannotRead;
            const bool reduced = TakesReducedForm(program);
            for (const SDBNOTE* r = src.GetFirstNote(p->id, kSDBRegion); r; r = src.GetNextNote(r, kSDBRegion)) {
                // Reported ahead of the test for the reduced form, because the total given to
                // Start counts the regions of both kinds of program.
                if (!Step())
                    return kCancelled;
                if (!reduced)
                    continue;
                CSDBIRegion region(r->id);
                if (!src.ReadNote(&region))
                    return kCannotRead;
                // Keys index the per-key table and count records: refuse any it cannot hold.
                if (!KeysUsable(region))
                    return kInconsistent;
                const int low = region.m_info.lowKey, high = region.m_info.highKey;
                uint64_t layers = 0;
                for (const SDBNOTE* l = src.GetFirstNote(r->id, kSDBLayer); l; l = src.GetNextNote(l, kSDBLayer)) {
                    CSDBILayer layer(l->id);
                    SampleEntry* e = nullptr;
                    // This r is an error code and hides the region note of the same name within
                    // the if statement; the loop around it still uses the note.
                    if (const int r = ReadLayer(layer, e))
                        return r;
                    // Regions that overlap set the same bits, so layers that name one sample for
                    // the same key share a single copy.
                    for (int k = low; k <= high; ++k)
                        e->marked.set(static_cast<size_t>(k));
                    ++layers;
                }
                if (layers == 0)
                    return kInconsistent;
                // The region and its layers were counted once already, so just the further keys
                // add records. Keys 60 to 71 with 2 layers make 12 groups of 3 records, of which
                // 11 * 3 = 33 are added.
                m_c.m_reducedRecordCount += (layers + 1) * static_cast<uint64_t>(high - low);
            }
        }
    }
    return kOk;
}

// ---- Creation

int CDBEUCreate::Work::Add(CSDBInterpreter& record)
{
    // After a successful add, the record's m_id is used as the new note's id, and children take it
    // as their parent.
    if (!m_c.m_dst.AddNewNote(&record))
        return kCannotWrite;
    return Step() ? kOk : kCancelled;
}

int CDBEUCreate::Work::Create()
{
    CSDB& src = m_c.m_src;
    const uint64_t count = m_c.m_reduced ? m_c.m_reducedRecordCount : m_c.m_recordCount;
    // The room for the quick-load index is reserved before the first record is added, from the
    // count the analysis made for the chosen variant.
    if (count >= 0xFFFFFFFFu / 16 || !m_c.m_dst.ReserveQuickLoad(static_cast<uint32_t>(count)))
        return kCannotWrite;
    // Each record added reports one step, through Add or WriteCopy, so the record count is also
    // the step total.
    if (!Start(static_cast<long>(count)))
        return kCancelled;
    // Copies of an earlier creation belong to another bank.
    for (SampleEntry& e : m_c.m_samples) {
        e.copy = kSDBNone;
        std::fill(std::begin(e.keys), std::end(e.keys), kSDBNone);
    }

    const SDBNOTE* infoNote = src.GetNoteByType(nullptr, kSDBInfo);
    if (!infoNote)
        return kInconsistent;
    CSDBIInfo info(infoNote->id);
    if (!src.ReadNote(&info))
        return kCannotRead;
    // Asked while the record still holds the source's description, which the next line replaces.
    m_bigEndian = info.IsBigEndian();
    CopyStgStr(info.m_info.description, "PC Version");
    info.m_info.value1 = m_c.m_rate;
    info.m_info.value2 = m_c.m_reduced ? 1 : 0;
    info.m_parentId = kSDBNone;
    if (const int r = Add(info))
        return r;

    for (const SDBNOTE* n = src.GetNoteByType(nullptr, kSDBPreset); n; n = src.GetNoteByType(n, kSDBPreset)) {
        CSDBIPreset preset(n->id);
        if (!src.ReadNote(&preset))
            return kCannotRead;
        preset.m_parentId = kSDBNone;
        if (const int r = Add(preset))
            return r;
    }
    // Has to run before the tree: WriteLayers looks up the ids of the new samples in the table
    // this fills.
    if (const int r = WriteSamples())
        return r;
    if (const int r = WriteTree())
        return r;
    return m_c.m_dst.CreateQuickLoad() ? kOk : kNoFrames;
}

int CDBEUCreate::Work::ReadSample(uint32_t id, SourceSample& s)
{
    try {
        const bool read = m_c.m_sourceKind == 0 ? Load<CSDBISampleWave>(m_c.m_src, id, s)
                                                : Load<CSDBISampleEUWave>(m_c.m_src, id, s);
        if (!read)
            return kCannotRead;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    // The copy says "PC Version": its words are little-endian.
    if (m_bigEndian)
        SwapSampleWords(s.wave, s.waveBytes, s.format);
    return kOk;
}

int CDBEUCreate::Work::WriteSamples()
{
    const bool reducedBank = m_c.m_reduced != 0;
    for (SampleEntry& e : m_c.m_samples) {
        SourceSample s;
        if (const int r = ReadSample(e.id, s))
            return r;
        // The factor is the number of source frames per output frame: 96000 to 48000 gives 2.0 and
        // a copy of about half the frames.
        const double rateFactor = static_cast<double>(s.rate) / m_c.m_rate;
        if (!reducedBank || e.marked.none()) {
            // One copy at the sample's own root key does for a normal bank, and in a reduced bank
            // for a sample that no reduced program uses.
            if (const int r = WriteCopy(s, rateFactor, s.rootKey, &e.copy))
                return r;
            continue;
        }
        for (int k = 0; k < cfg::kKeyCount; ++k) {
            if (!e.marked.test(static_cast<size_t>(k)))
                continue;
            // Builds the transposition into the wave. With root key 60, key 72 doubles the factor,
            // and the copy then gets 72 as its root key.
            const double factor = rateFactor * midiSemitonesToFactor(k - static_cast<int>(s.rootKey));
            if (const int r = WriteCopy(s, factor, static_cast<uint32_t>(k), &e.keys[k]))
                return r;
        }
    }
    return kOk;
}

int CDBEUCreate::Work::WriteCopy(SourceSample& s, double factor, uint32_t rootKey, uint32_t* id)
{
    CSDBISampleEUWave copy;
    CopyStgStr(copy.m_info.name, s.name);
    if (s.pars && !CopyStgPars(copy.m_info.pars, s.pars->pData, s.pars->length))
        return kNoMemory;
    if (!CopyEnvelope(&copy.m_info.pEnvelope, s.envelope))
        return kNoMemory;
    copy.m_info.sampleRate = m_c.m_rate;
    copy.m_info.format = s.format;
    copy.m_info.channels = s.channels;
    copy.m_info.rootKey = rootKey;
    copy.m_info.fineTune = s.fineTune;
    copy.m_info.gain = s.gain;
    if (s.loopCount) {
        // The copy needs a loop array of its own: resampling rewrites the loop points below, and
        // the source's array is read again for the next key.
        auto* loops = static_cast<LayerLoop*>(std::malloc(sizeof(LayerLoop) * size_t(s.loopCount)));
        if (!loops)
            return kNoMemory;
        std::memcpy(loops, s.loops, sizeof(LayerLoop) * size_t(s.loopCount));
        copy.m_info.pLayerLoops = loops;
        copy.m_info.cLayerLoops = s.loopCount;
    }

    // An installed sample needs a frame size and never claims more frames than its wave.
    if (s.FrameSize() == 0)
        return kInconsistent;
    if (!s.wave || !s.waveBytes)
        return kNoFrames;
    // Equal rates without transposition give exactly 1.0. The wave is then taken over unchanged
    // with its loop points, which also works for formats the resampler does not take.
    if (factor == 1.0) {
        if (!copy.CopyWave(s.wave, s.waveBytes))
            return kNoMemory;
        copy.m_info.frames = s.UsableFrames();
    } else {
        if (!s.Resamplable())
            return kNoFrames;
        const uint32_t frameSize = s.FrameSize();
        const uint32_t frames = s.UsableFrames();
        // Kept in 64 bits so that the size test below sees the true product: 800,000,000 frames of
        // 6 bytes are 4,800,000,000 bytes, which would wrap in 32 bits.
        const uint64_t newFrames = Resampler::GetReciprocalEstimatedSize64(frames, factor);
        if (newFrames == 0)
            return kNoFrames;
        // The record holds the wave's size in 32 bits.
        if (newFrames * frameSize > 0xFFFFFFFFu)
            return kCannotWrite;
        const auto bytes = static_cast<uint32_t>(newFrames * frameSize);
        if (!copy.AllocWave(bytes))
            return kNoMemory;
        long written = 0;
        // The unnamed object does its work within this statement, so the number of frames written
        // can be tested right after it.
        Resampler(factor, s.wave, static_cast<long>(frames), copy.m_info.pWave, static_cast<long>(newFrames),
            static_cast<int>(frameSize), m_c.m_quality, &written);
        if (written < 1)
            return kNoFrames;
        copy.m_info.frames = static_cast<uint32_t>(newFrames);
        for (uint32_t i = 0; i < copy.m_info.cLayerLoops; ++i) {
            LayerLoop& loop = copy.m_info.pLayerLoops[i];
            for (uint32_t* at : {&loop.start, &loop.end}) {
                // Loop points shrink or grow with the wave and are rounded to the nearest frame:
                // at factor 2.0, 1001 becomes 500.5 + 0.5 = 501. The limits keep the conversion to
                // 32 bits defined and the point no further than the end of the new wave.
                const double scaled = std::clamp(std::trunc(*at / factor + 0.5), 0.0, 4294967295.0);
                *at = static_cast<uint32_t>(std::min<double>(scaled, static_cast<double>(newFrames)));
            }
        }
    }
    // Adding gives the copy its new id, which goes into the sample's entry for WriteLayers to
    // find.
    if (!m_c.m_dst.AddNewNote(&copy))
        return kCannotWrite;
    *id = copy.m_id;
    return Step() ? kOk : kCancelled;
}

int CDBEUCreate::Work::WriteTree()
{
    CSDB& src = m_c.m_src;
    for (const SDBNOTE* b = src.GetNoteByType(nullptr, kSDBBank); b; b = src.GetNoteByType(b, kSDBBank)) {
        CSDBIBank bank(b->id);
        if (!src.ReadNote(&bank))
            return kCannotRead;
        bank.m_parentId = kSDBNone;
        if (const int r = Add(bank))
            return r;
        for (const SDBNOTE* p = src.GetFirstNote(b->id, kSDBProgram); p; p = src.GetNextNote(p, kSDBProgram)) {
            CSDBIProgram program(p->id);
            if (!src.ReadNote(&program))
                return kCannotRead;
            // The same test as in the analysis, so the programs split per key here are the ones
            // whose keys were marked there.
            const bool perKey = m_c.m_reduced && TakesReducedForm(program);
            // The bank was added just before, so its m_id is already the id in the new file. This
            // is why parents are written ahead of their children.
            program.m_parentId = bank.m_id;
            if (const int r = Add(program))
                return r;
            for (const SDBNOTE* n = src.GetFirstNote(p->id, kSDBRegion); n; n = src.GetNextNote(n, kSDBRegion)) {
                CSDBIRegion region(n->id);
                if (!src.ReadNote(&region))
                    return kCannotRead;
                if (!perKey) {
                    // The key -1 keeps the region's own key range and makes its layers use the
                    // sample's single copy.
                    if (const int r = WriteRegion(region, program.m_id, n, -1))
                        return r;
                    continue;
                }
                if (!KeysUsable(region))
                    return kInconsistent;
                // Held in locals because WriteRegion narrows the range in this same object to one
                // key; a loop reading it from the record would stop too early.
                const int low = region.m_info.lowKey, high = region.m_info.highKey;
                for (int k = low; k <= high; ++k) {
                    if (const int r = WriteRegion(region, program.m_id, n, k))
                        return r;
                }
            }
        }
    }
    return kOk;
}

// Writes the region (for one key when key >= 0) and its layers.
int CDBEUCreate::Work::WriteRegion(CSDBIRegion& region, uint32_t newProgram, const SDBNOTE* source, int key)
{
    if (key >= 0) {
        region.m_info.lowKey = key;
        region.m_info.highKey = key;
    }
    region.m_parentId = newProgram;
    // The same object is added again for each key and still carries the id of the last copy, so
    // the id is cleared first.
    region.m_id = kSDBNone;
    if (const int r = Add(region))
        return r;
    return WriteLayers(source, region.m_id, key);
}

// Reads the layer and finds the source sample it names: 9 unreadable, 11 none.
int CDBEUCreate::Work::ReadLayer(CSDBILayer& layer, SampleEntry*& entry)
{
    if (!m_c.m_src.ReadNote(&layer))
        return kCannotRead;
    auto found = m_c.m_sampleIndex.find(layer.m_info.sampleId);
    if (layer.m_info.sampleId == kSDBNone || found == m_c.m_sampleIndex.end())
        return kInconsistent;
    // Points into the sample table, which does not grow after the analysis has filled it, so the
    // address stays valid for the caller. On an error the entry is not set.
    entry = &m_c.m_samples[found->second];
    return kOk;
}

int CDBEUCreate::Work::WriteLayers(const SDBNOTE* region, uint32_t newRegion, int key)
{
    CSDB& src = m_c.m_src;
    for (const SDBNOTE* l = src.GetFirstNote(region->id, kSDBLayer); l; l = src.GetNextNote(l, kSDBLayer)) {
        CSDBILayer layer(l->id);
        SampleEntry* found = nullptr;
        if (const int r = ReadLayer(layer, found))
            return r;
        const SampleEntry& e = *found;
        uint32_t copy = kSDBNone;
        if (key < 0) {
            copy = e.copy;
        } else {
            // The key's own copy, else the nearest lower, else the nearest higher.
            for (int k = key; k >= 0 && copy == kSDBNone; --k)
                copy = e.keys[k];
            // Does nothing once a lower copy was found, as the condition then fails at once. With
            // copies at 60 and 72, key 65 takes 60 from the loop above, and key 50 takes 60 from
            // this one.
            for (int k = key + 1; k < cfg::kKeyCount && copy == kSDBNone; ++k)
                copy = e.keys[k];
        }
        if (copy == kSDBNone)
            return kInconsistent;
        layer.m_info.sampleId = copy;
        layer.m_parentId = newRegion;
        if (const int r = Add(layer))
            return r;
    }
    return kOk;
}

// ---- The creator

CDBEUCreate::CDBEUCreate()
{
    // The numbers returned here are those later given to Signal: 1 starts a creation and 2 an
    // analysis. Changing the order of registration would swap the two jobs, so the thread is not
    // started unless the numbers match.
    const bool functions = m_thread.AddFunction(&CDBEUCreate::CreateProc, 0) == 1
        && m_thread.AddFunction(&CDBEUCreate::AnalyseProc, 0) == 2;
    m_thread.SetName("BankCreator");
    m_threadRuns = functions && m_thread.Create(this, GetCurrentPriority() - kPriorityBelowCaller);
    if (!m_threadRuns)
        m_error.store(kNoThread, std::memory_order_release);
}

CDBEUCreate::~CDBEUCreate()
{
    // The order matters: the mark makes Report answer false, so a running job gives up at its next
    // step, and the thread is ended before the files it works on are closed.
    m_thread.MarkStopping();
    m_thread.Destroy();
    m_dst.Close(false);
    // Still set if a creation was begun and CreateProc did not finish it; CreateProc clears the
    // name when it has renamed or deleted the file.
    if (!m_temporary.empty())
        DeleteThisFile(m_temporary.c_str());
    m_src.Close(false);
}

int CDBEUCreate::SetCallback(Callback callback, void* user)
{
    // Both values change under the lock that Work's constructor takes, so a job cannot pair one
    // callback with the user value of another.
    std::lock_guard<std::mutex> hold(m_namesLock);
    if (GetState() != kIdle)
        return kBusy;
    m_callback = callback;
    m_user = user;
    return kOk;
}

CDBEUCreate::Names CDBEUCreate::GetNames()
{
    std::lock_guard<std::mutex> hold(m_namesLock);
    // Returns a copy, so callers go on with a matching pair of base name and folder after the lock
    // is released.
    return m_names;
}

bool CDBEUCreate::IsSource(const std::string& path)
{
    return m_src.IsOpen() && m_src.SameFile(path.c_str());
}

int CDBEUCreate::SetSrcFile(const char* path)
{
    if (GetState() != kIdle)
        return kBusy;
    if (IsEmptyText(path))
        return kBadArgument;
    const std::string p(path);
    const size_t slash = p.find_last_of("\\/");
    const std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
    // The base name ends at the first dot: "Piano.v2.zvn" gives "Piano". A name that begins with a
    // dot has no base and is refused.
    const size_t dot = file.find('.');
    if (dot == std::string::npos || dot == 0)
        return kBadArgument;
    std::string base = file.substr(0, dot);

    if (!m_threadRuns)
        return kNoThread;
    // The old source is closed before the new one is tried, so a failed open leaves the creator
    // without a source.
    m_src.Close(false);
    if (m_src.Open(path, kSDBTagInstalled, false)) {
        m_sourceKind = 1;
        // An installed bank's name carries its rate after the last underscore: "Grand_Piano_0AC44"
        // becomes "Grand_Piano", the base the new names are built from.
        const size_t underscore = base.rfind('_');
        if (underscore != std::string::npos)
            base.resize(underscore);
    } else if (m_src.Open(path, kSDBTagSource, false)) {
        m_sourceKind = 0;
    } else {
        std::lock_guard<std::mutex> hold(m_namesLock);
        // Without a base name, GetExisting and the RemoveDB that takes a rate answer kNotReady and
        // do not work with the name of an earlier source.
        m_names.base.clear();
        m_error.store(kCannotOpen, std::memory_order_release);
        return kCannotOpen;
    }
    {
        std::lock_guard<std::mutex> hold(m_namesLock);
        m_names.base = base;
    }
    // State and error are stored ahead of the signal. Stored after it, they could overwrite what a
    // quick worker has already left, and the state would stay busy.
    m_state.store(kAnalysing, std::memory_order_release);
    m_error.store(kOk, std::memory_order_release);
    m_thread.Signal(2);
    return kOk;
}

int CDBEUCreate::SetDstDir(const char* path)
{
    std::lock_guard<std::mutex> hold(m_namesLock);
    // Allowed during an analysis, which does not use the folder, but refused while a creation is
    // running.
    if (GetState() == kCreating)
        return kBusy;
    if (IsEmptyText(path))
        return kBadArgument;
    try {
        m_names.dst = path;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    return kOk;
}

// Folder "/banks", base "Piano" and 48000 give "/banks/Piano_0BB80.zvn". ParseInstalledName reads
// this form back, so the two must change together. For rates in range the tail is ten characters
// and its terminator, which fits the buffer.
std::string CDBEUCreate::BankPath(const std::string& folder, const std::string& base, unsigned rate, bool reduced)
{
    char tail[16];
    std::snprintf(tail, sizeof tail, "_%05X.zv%c", rate, reduced ? 'r' : 'n');
    return folder + '/' + base + tail;
}

// "/banks/Piano_0BB80.zvn" becomes "/banks/.Piano_0BB80.zvn.part". Staying in the same folder lets
// the final rename replace the target in one step, and GetExisting passes over the ending.
std::string CDBEUCreate::TemporaryPath(const std::string& finalPath)
{
    const size_t slash = finalPath.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    return finalPath.substr(0, name) + "." + finalPath.substr(name) + ".part";
}

int CDBEUCreate::GetExisting(int* rates, unsigned int* megabytes)
{
    if (!rates)
        return kBadArgument;
    const Names names = GetNames();
    if (names.base.empty() || names.dst.empty())
        return kNotReady;
    // The caller's array must have room for kRateCount entries; a rate without a bank stays 0.
    std::fill(rates, rates + cfg::kRateCount, 0);
    std::string folder = names.dst;
    if (folder.back() != '/')
        folder += '/';
    platform::FolderIterator list;
    if (!list.Open(folder.c_str()))
        return kCannotOpen;
    uint64_t total = 0;
    platform::FolderEntry entry;
    while (list.Next(entry)) {
        if (entry.folder)
            continue;
        const size_t slash = entry.path.rfind('/');
        const std::string file = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
        if (!HasBankExtension(file))
            continue;
        char kind = 0;
        const int index = ParseInstalledName(file, names.base, &kind);
        if (index < 0)
            continue;
        // Bit 1 stands for the normal bank and bit 2 for the reduced one, so 3 means both.
        // RemoveDB takes the same bits as its kind.
        rates[index] |= kind == 'n' ? 1 : 2;
        if (megabytes) {
            CXFile f;
            unsigned long long length = 0;
            // Files are opened just for their length, when a total is wanted. One that cannot be
            // read fails the call, with the rates filled up to that point.
            if (!f.Open(entry.path.c_str(), 0) || !f.SeekToEnd(length))
                return kCannotOpen;
            total += length;
        }
    }
    if (megabytes)
        *megabytes = RoundUpToMegabytes(total);
    return kOk;
}

int CDBEUCreate::Prediction(unsigned int rate, int reduced, unsigned int& megabytes)
{
    if (const int error = GetError())
        return error;
    // The worker builds the table while analysing and writes copy ids into it while
    // creating.
    if (GetState() != kIdle)
        return kBusy;
    if (!RateInRange(rate))
        return kBadArgument;
    if (!m_analysed)
        return kNotReady;
    const double records = static_cast<double>(m_reducedRecordCount);
    double size = 16.0 * records;
    // For a reduced bank the bytes outside the waves grow with the number of records: 500,000
    // bytes and a rise from 1,000 to 3,000 records count as 1,500,000. The test of m_recordCount
    // avoids a division by zero.
    size += reduced && m_recordCount ? static_cast<double>(m_nonWaveBytes) * records / m_recordCount
                                     : static_cast<double>(m_nonWaveBytes);
    for (const SampleEntry& e : m_samples) {
        // A sample without a rate keeps its size: it is copied, never resampled.
        const double bytes = e.rate ? static_cast<double>(e.waveBytes) * rate / e.rate : e.waveBytes;
        if (!reduced || e.marked.none()) {
            size += bytes;
            continue;
        }
        for (int k = 0; k < cfg::kKeyCount; ++k) {
            // Follows the factor WriteSamples uses: a copy 12 keys above the root takes half the
            // bytes, one 12 keys below takes double.
            if (e.marked.test(static_cast<size_t>(k)))
                size += bytes / midiSemitonesToFactor(k - static_cast<int>(e.rootKey));
        }
    }
    megabytes = RoundUpToMegabytes(static_cast<uint64_t>(size));
    return kOk;
}

int CDBEUCreate::CreateDB(unsigned int rate, int reduced, int quality)
{
    if (GetState() != kIdle)
        return kBusy;
    if (const int error = GetError())
        return error;
    if (!RateInRange(rate) || quality < 0 || quality > 7)
        return kBadArgument;
    const Names names = GetNames();
    if (names.base.empty() || names.dst.empty() || !m_analysed)
        return kNotReady;
    // The worker reads these three without a lock, which works because they are written while the
    // state is idle and before the signal.
    m_quality = quality;
    m_rate = rate;
    m_reduced = reduced ? 1 : 0;

    std::string target, temporary;
    try {
        target = BankPath(names.dst, names.base, rate, m_reduced != 0);
        temporary = TemporaryPath(target);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    if (IsSource(target)) {
        // The bank asked for is the source itself: it stays; the other variant goes.
        RemoveDB(BankPath(names.dst, names.base, rate, m_reduced == 0).c_str());
        return kOk;
    }
    if (platform::MakeFolders(names.dst.c_str(), 0777) != 0 || !m_dst.Create(temporary.c_str(), kSDBTagInstalled))
        return kCannotCreate;
    // Stored only after the file was created, so a failed creation leaves the destructor no name
    // to delete.
    m_target = target;
    m_temporary = temporary;
    m_other = BankPath(names.dst, names.base, rate, m_reduced == 0);
    // Comes after the paths the worker reads and before the signal. From here on SetSrcFile,
    // Prediction and a further CreateDB answer kBusy until CreateProc stores kIdle.
    m_state.store(kCreating, std::memory_order_release);
    m_thread.Signal(1);
    return kOk;
}

int CDBEUCreate::RemoveDB(unsigned int rate, int kind)
{
    // A kind of 0 is accepted and removes nothing. The results of the deletions are not passed on,
    // so kOk does not tell that a file was there.
    if (kind < 0 || kind > 3 || !RateInRange(rate))
        return kBadArgument;
    const Names names = GetNames();
    if (names.base.empty() || names.dst.empty())
        return kNotReady;
    if (kind & 2)
        RemoveDB(BankPath(names.dst, names.base, rate, true).c_str());
    if (kind & 1)
        RemoveDB(BankPath(names.dst, names.base, rate, false).c_str());
    return kOk;
}

int CDBEUCreate::RemoveDB(const char* path)
{
    // The open source is refused here, which also protects it when CreateDB or CreateProc removes
    // the other variant.
    if (IsEmptyText(path) || IsSource(path))
        return kBadArgument;
    DeleteThisFile(path);
    return kOk;
}

int CDBEUCreate::AnalyseProc(void* self)
{
    auto& c = *static_cast<CDBEUCreate*>(self);
    Work work(c);
    c.m_src.Lock();
    const int result = work.Analyse();
    c.m_src.Unlock();
    // The result is stored before kIdle, so that the idle state does not show ahead of the error
    // that belongs to it.
    c.m_error.store(result, std::memory_order_release);
    c.m_state.store(kIdle, std::memory_order_release);
    // Reported when the state is already idle, so a callback that calls Prediction or CreateDB is
    // not turned away as busy.
    work.End(result);
    return 1;
}

int CDBEUCreate::CreateProc(void* self)
{
    auto& c = *static_cast<CDBEUCreate*>(self);
    Work work(c);
    c.m_src.Lock();
    c.m_dst.Lock();
    // The result of a creation reaches the caller through the callback alone. The stored error
    // remains that of the analysis, so CreateDB can be called again after a failure.
    int result = work.Create();
    c.m_dst.Unlock();
    c.m_src.Unlock();
    const std::string target = c.m_target, temporary = c.m_temporary;
    if (result == kOk) {
        // Committed and on the disk under the temporary name before it replaces anything.
        if (!c.m_dst.Close(true) || !SyncPath(temporary, false) || ::rename(temporary.c_str(), target.c_str()) != 0)
            result = kCannotWrite;
    } else {
        c.m_dst.Close(false);
    }
    if (result != kOk) {
        // The partial file goes, while a bank already under the target name is untouched, as the
        // rename is the last step that can fail.
        DeleteThisFile(temporary.c_str());
        c.m_temporary.clear();
        work.End(result);
        c.m_state.store(kIdle, std::memory_order_release);
        return 1;
    }
    c.m_temporary.clear();
    // Syncing the folder makes the rename itself last through a power loss. The result is not
    // used, since the bank is already in place.
    SyncPath(FolderOf(target), true);
    // Left until the new bank has its final name, so a failed creation does not cost the user the
    // other variant.
    c.RemoveDB(c.m_other.c_str());
    c.m_state.store(kIdle, std::memory_order_release);
    work.End(kOk);
    return 1;
}

} // namespace Zorvanta
