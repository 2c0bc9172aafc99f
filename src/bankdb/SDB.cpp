/*
 * Keeps a tree of typed records in one file: a tag, a 16-byte identity, then records back to back,
 * each a header with its payload. A key table in memory links the headers in file order, by parent
 * and by id, and lookups go through it. A change appends a version flagged as added and flags the
 * old one as deleted, so pending work can still be kept or dropped; ProcessFile settles it by
 * writing the surviving records to a new file and renaming that over the bank. A read-only open
 * may take the table from a leading index, whose entries are compared with the file before their
 * payloads are read.
 */
#include "bankdb/SDB.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <new>
#include <random>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Assert.h"
#include "base/Path.h"

namespace Zorvanta {

// Numbers are copied between memory and file without swapping bytes.
static_assert(std::endian::native == std::endian::little, "bank files are little-endian");

namespace {

// Payloads are copied between files in pieces of this size.
constexpr size_t kCopyPiece = 64 * 1024;
// Also the sum of the two gaps around an installed wave, which is why moving the wave leaves the
// payload length unchanged.
constexpr uint32_t kWaveAlignment = 512;

// Copies byte by byte, because header fields start at odd places such as offsets 2, 6 and 10,
// where a direct 32-bit access could be misaligned.
uint32_t GetU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void PutU32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

uint64_t GetU64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void PutU64(uint8_t* p, uint64_t v)
{
    std::memcpy(p, &v, 8);
}

// Flags and type take one byte each, then id, parent id and payload length take four each. The
// position is not stored, so the caller has to set it.
void ParseHeader(const uint8_t* b, SDBNOTE& h)
{
    h.flags = b[0];
    h.type = b[1];
    h.id = GetU32(b + 2);
    h.parentId = GetU32(b + 6);
    h.length = GetU32(b + 10);
}

// The record headers of a walk through a file, read in pieces of kCopyPiece straight from
// its descriptor: a seek per header would cost a call to the system each, even where the
// stream holds the bytes already.
class HeaderWalk {
public:
    HeaderWalk(CXFile& file, uint64_t size)
        : m_file(file)
        , m_size(size)
    {
    }
    // The header at pos, position included; false when fewer than its bytes lie there.
    bool Read(uint64_t pos, SDBNOTE& h)
    {
        // The first test keeps the unsigned subtraction in the second from wrapping.
        if (pos > m_size || m_size - pos < kSDBHeaderSize)
            return false;
        // A header that straddles the end of the loaded piece also causes a reload. The new piece
        // starts at the header itself, so afterwards the header lies wholly inside.
        if (pos < m_start || pos + kSDBHeaderSize > m_start + m_piece.size()) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kCopyPiece, m_size - pos));
            m_piece.resize(n);
            if (!m_file.ReadAtPos(pos, m_piece.data(), static_cast<unsigned>(n))) {
                // An emptied piece makes the next call load again, instead of taking half-read
                // bytes for those at the old start.
                m_piece.clear();
                return false;
            }
            m_start = pos;
        }
        ParseHeader(m_piece.data() + (pos - m_start), h);
        h.position = pos;
        return true;
    }

private:
    CXFile& m_file;
    const uint64_t m_size;
    uint64_t m_start = 0;
    std::vector<uint8_t> m_piece;
};

void FormatHeader(const SDBNOTE& h, uint8_t* b)
{
    b[0] = h.flags;
    b[1] = h.type;
    PutU32(b + 2, h.id);
    PutU32(b + 6, h.parentId);
    PutU32(b + 10, h.length);
}

// Position is left out because Checked takes it from the entry itself, where it would match in any
// case.
bool SameHeader(const SDBNOTE& a, const SDBNOTE& b)
{
    return a.flags == b.flags && a.type == b.type && a.id == b.id && a.parentId == b.parentId
        && a.length == b.length;
}

// "<thread id>: <message> error <errno>: <text>", one line of at most 1024 characters.
void ReportFileError(const char* format, ...)
{
    // Saved first, since the formatting calls below may change errno.
    int err = errno;
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::string line = std::to_string(static_cast<long>(gettid()));
    line.append(": ").append(message).append(" error ").append(std::to_string(err)).append(": ");
    line.append(std::strerror(err));
    if (line.size() > 1022)
        line.resize(1022);
    line.push_back('\n');
    std::fputs(line.c_str(), stderr);
}

uint32_t RandomWord()
{
    uint32_t v = 0;
    // Just an interrupted call is worth repeating; with any other failure the next source takes
    // over.
    for (int tries = 0; tries < 4; ++tries) {
        if (getrandom(&v, sizeof v, 0) == static_cast<ssize_t>(sizeof v))
            return v;
        if (errno != EINTR)
            break;
    }
    try {
        std::random_device device;
        return device();
    } catch (...) {
    }
    // No random source at all: at least differ between calls and processes.
    static std::atomic<uint32_t> counter {0};
    timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<uint32_t>(t.tv_nsec) ^ static_cast<uint32_t>(getpid()) * 2654435761u
        ^ counter.fetch_add(0x9E3779B9u);
}

uint32_t TickCount()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Counts in sixtieths of a second: 2.5 s gives 120 + 29 = 149, as the division rounds down.
    return static_cast<uint32_t>(
        static_cast<uint64_t>(t.tv_sec) * 60 + static_cast<uint64_t>(t.tv_nsec) / 16666667);
}

bool WriteZeros(CXFile& file, uint64_t n)
{
    static const uint8_t zeros[4096] = {};
    while (n) {
        unsigned piece = static_cast<unsigned>(std::min<uint64_t>(n, sizeof zeros));
        if (!file.Write(zeros, piece))
            return false;
        n -= piece;
    }
    return true;
}

// Where the wave-size field of an installed sample payload ends (the point P of its
// alignment), found from the payload's first bytes; false when the payload is not laid
// out like an installed sample.
bool FindInstalledWave(const uint8_t* p, uint32_t length, uint32_t& waveSizeEnd, uint32_t& waveSize)
{
    // Steps over a one-byte count with that many bytes, 28 fixed bytes, a counted blob, and a
    // counted list of 16-byte loops, to reach the wave size. The offset has 64 bits, so a damaged
    // count pushes it past the length instead of wrapping back inside.
    uint64_t at = 0;
    auto need = [&](uint64_t n) { return at + n <= length; };
    if (!need(1))
        return false;
    at += 1 + p[0];
    if (!need(28 + 4))
        return false;
    at += 28;
    uint32_t blob = GetU32(p + at);
    at += 4;
    if (blob) {
        if (!need(blob))
            return false;
        at += blob;
    }
    if (!need(4))
        return false;
    uint32_t loops = GetU32(p + at);
    at += 4 + 16ull * loops;
    if (!need(4))
        return false;
    waveSize = GetU32(p + at);
    at += 4;
    // After the size come 512 bytes of gap, split before and behind the wave, the wave itself, and
    // at least four more bytes.
    if (!waveSize || at + kWaveAlignment + waveSize + 4 > length)
        return false;
    waveSizeEnd = static_cast<uint32_t>(at);
    return true;
}

// An installed sample payload laid out for payload start oldStart, moved to newStart:
// the two gaps around the wave change so that the wave stays 512-aligned. False (out
// untouched) when nothing needs to move.
bool RealignInstalledWave(
    const uint8_t* payload, uint32_t length, uint64_t oldStart, uint64_t newStart, std::vector<uint8_t>& out)
{
    // Both starts are file offsets of the payload, after the record header. The gap before the
    // wave runs from 1 to 512, so a field ending exactly on a boundary gets 512 and not 0.
    uint32_t q, waveSize;
    if (!FindInstalledWave(payload, length, q, waveSize))
        return false;
    // If the size field ends at file offset 1000 the gap is 24 and the wave starts at 1024; if it
    // lands at 1100 the gap becomes 436 and the wave starts at 1536.
    uint32_t oldGap = kWaveAlignment - static_cast<uint32_t>((oldStart + q) % kWaveAlignment);
    uint32_t newGap = kWaveAlignment - static_cast<uint32_t>((newStart + q) % kWaveAlignment);
    if (oldGap == newGap)
        return false;
    out.assign(payload, payload + length);
    // Clears both gaps and the old wave, then places the wave from the untouched source payload,
    // so an overlap of old and new places does no harm.
    std::memset(out.data() + q, 0, kWaveAlignment + waveSize);
    std::memcpy(out.data() + q + newGap, payload + q + oldGap, waveSize);
    return true;
}

// A new file beside target, created exclusively with the given permissions; -1 on failure.
int CreateFileBeside(const char* target, mode_t mode, std::string& path)
{
    // The name extends the target's own path, so both files share a folder and the later rename
    // stays within one file system. Another suffix is tried just when the name is taken.
    for (int tries = 0; tries < 16; ++tries) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".tmp%08x", RandomWord());
        path.assign(target);
        path.append(suffix);
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    path.clear();
    return -1;
}

// Makes a rename in the folder of path durable.
void SyncFolderOf(const char* path)
{
    // A bare file name has no folder part, and its folder is then the current one. A failure here
    // is not reported, since the rename has already happened.
    std::string folder = UnifiedPathFolderPart(path).c_str();
    if (folder.empty())
        folder = ".";
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

// SDBNOTE

bool SDBNOTE::Read(CXFile* file)
{
    // The position is taken before the read, so it names the start of the header. On success the
    // stream stands at the payload, and on failure the object is unchanged.
    uint8_t b[kSDBHeaderSize];
    unsigned long long pos;
    if (!file || !file->GetCurrentPos(pos) || !file->Read(b, sizeof b))
        return false;
    ParseHeader(b, *this);
    position = pos;
    return true;
}

bool SDBNOTE::Write(CXFile* file) const
{
    uint8_t b[kSDBHeaderSize];
    FormatHeader(*this, b);
    return file && file->Write(b, sizeof b);
}

// DBUID

void DBUID::CreateDBUID(const char* name)
{
    // The first word starts from the clock and the last from the name; random words are then added
    // to all four.
    words[0] = TickCount();
    words[1] = 0;
    words[2] = 0;
    uint32_t sum = 1;
    if (name) {
        // Each character is weighted by its place plus 3: "ab" gives 1 + 3 * 97 + 4 * 98 = 684.
        // The cast through signed char makes bytes above 127 count as negative on each platform
        // alike.
        for (uint32_t i = 0; name[i]; ++i)
            sum += (i + 3) * static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[i])));
    }
    words[3] = sum;
    // Repeats until the word is not zero, so a finished identity has no zero word.
    for (uint32_t& w : words) {
        do
            w += RandomWord();
        while (w == 0);
    }
}

bool DBUID::GetDBUID(const char* path)
{
    // Sixteen bytes: a descriptor and one read, no stream and its buffer.
    if (!path)
        return false;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    uint8_t b[16];
    ssize_t got;
    // Reads at offset 4, behind the tag, and repeats when a signal interrupts. A file too short to
    // hold the identity gives a short read and so false, with the words left as they were.
    do
        got = ::pread(fd, b, sizeof b, 4);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof b))
        return false;
    for (int i = 0; i < 4; ++i)
        words[i] = GetU32(b + 4 * i);
    return true;
}

bool DBUID::WriteToDB(CXFile* file) const
{
    // Leaves the stream at offset 20, right where the first record belongs. It does not flush; the
    // callers do.
    if (!file || !file->SeekToPos(4))
        return false;
    uint8_t b[16];
    for (int i = 0; i < 4; ++i)
        PutU32(b + 4 * i, words[i]);
    return file->Write(b, sizeof b);
}

// CSDBInterpreter

CSDBInterpreter::CSDBInterpreter(uint8_t type, uint32_t id, uint32_t parentId)
    : m_type(type)
    , m_id(id)
    , m_parentId(parentId)
{
}

CSDBInterpreter::~CSDBInterpreter() = default;

bool CSDBInterpreter::Read(CXFile* file, unsigned length, int)
{
    return Read(file, length);
}

bool CSDBInterpreter::Write(CXFile* file, int)
{
    return Write(file);
}

IData* CSDBInterpreter::GetParametersCopy()
{
    return nullptr;
}

int CSDBInterpreter::Compare(CSDBInterpreter&)
{
    // Calling all records equal makes CSDBInterpreterSet::Insert keep them in the order of
    // insertion.
    return 0;
}

// CSDBInterpreterSet

bool CSDBInterpreterSet::Insert(CSDBInterpreter* interpreter, int order)
{
    ZV_SAFE_ASSERT_RETURN(interpreter != nullptr, false);
    // The first element fixes the type of the set. After a refusal the caller still owns the
    // interpreter; once inserted, it is deleted by Clear.
    if (m_pFirst && m_pFirst->m_type != interpreter->m_type)
        return false;
    // Walking the links instead of the nodes lets the head be replaced like any other place in the
    // list.
    CSDBInterpreter** link = &m_pFirst;
    while (*link) {
        int c = (*link)->Compare(*interpreter);
        // With order 1 the new element goes before the first whose comparison with it is negative,
        // otherwise before the first where it is positive. Equal ones do not stop the walk, so the
        // new one lands behind them.
        if (order == 1 ? c < 0 : c > 0)
            break;
        link = &(*link)->m_pNext;
    }
    interpreter->m_pNext = *link;
    *link = interpreter;
    ++m_count;
    return true;
}

void CSDBInterpreterSet::Clear()
{
    while (m_pFirst) {
        // Read before the delete, because the link lives in the object being deleted.
        CSDBInterpreter* next = m_pFirst->m_pNext;
        delete m_pFirst;
        m_pFirst = next;
    }
    m_count = 0;
}

// The key table: entries in file order, with indexes by id and by parent beside it.

struct CSDB::Entry : SDBNOTE {
    Entry* nextInFile = nullptr;
    Entry* nextSibling = nullptr; // next entry with the same parent id
    Entry* nextSameId = nullptr;
    // False while the header at position has not been compared with an index entry.
    bool verified = true;
};

struct CSDB::KeyTable {
    // Keeping the last entry lets Append extend a chain without walking it, and leaves each chain
    // in file order.
    struct Chain {
        Entry* first = nullptr;
        Entry* last = nullptr;
    };

    std::deque<Entry> entries; // stable addresses
    std::unordered_map<uint32_t, Chain> children;
    std::unordered_map<uint32_t, Chain> byId;
    bool fromIndex = false;
    // Tells an empty table from one whose largest id is 0.
    bool anyId = false;
    uint32_t maxId = 0;
    // Tables replaced while entries of them may still be held (lazy index checks, commit).
    std::vector<std::unique_ptr<KeyTable>> retired;

    Entry* First() { return entries.empty() ? nullptr : &entries.front(); }
};

CSDB::CSDB()
    : m_keys(std::make_unique<KeyTable>())
{
}

CSDB::~CSDB()
{
    // Destroying an open bank commits its pending changes, just as Close(true) does.
    Close(true);
}

void CSDB::Clear()
{
    // Resets the fields alone. Close has to deal with the file first, because it needs the mode
    // and the path that are cleared here.
    m_mode = 0;
    m_identity = DBUID {};
    m_tag = 0;
    m_nextId = 0;
    m_path.clear();
    m_armed = false;
    m_device = m_inode = 0;
}

void CSDB::ClearKeyTable()
{
    // The retired tables go with the current one, so record pointers handed out earlier end here.
    m_keys = std::make_unique<KeyTable>();
    m_nextId = 0;
}

size_t CSDB::GetNoteCount() const
{
    return m_keys->entries.size();
}

bool CSDB::UsesQuickLoad() const
{
    return m_keys->fromIndex;
}

// Links one header into three chains: the file, its parent and its id. Calls must come in file
// order, as each chain is extended at its end. Running out of memory shows as std::bad_alloc,
// which the callers turn into false.
CSDB::Entry* CSDB::Append(const SDBNOTE& header, bool verified)
{
    KeyTable& t = *m_keys;
    Entry* prev = t.entries.empty() ? nullptr : &t.entries.back();
    t.entries.emplace_back();
    Entry* e = &t.entries.back();
    static_cast<SDBNOTE&>(*e) = header;
    e->verified = verified;
    if (prev)
        prev->nextInFile = e;
    // The chain is made even when no record has that id, so children that come before their
    // parent, or have none, can still be found by parent id.
    KeyTable::Chain& siblings = t.children[header.parentId];
    if (siblings.last)
        siblings.last->nextSibling = e;
    else
        siblings.first = e;
    siblings.last = e;
    KeyTable::Chain& same = t.byId[header.id];
    if (same.last)
        same.last->nextSameId = e;
    else
        same.first = e;
    same.last = e;
    if (!t.anyId || header.id > t.maxId)
        t.maxId = header.id;
    t.anyId = true;
    return e;
}

bool CSDB::AddToKeyTable(const SDBNOTE& header)
{
    try {
        Append(header, true);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

CSDB::Entry* CSDB::FindLive(uint32_t id)
{
    auto it = m_keys->byId.find(id);
    if (it == m_keys->byId.end())
        return nullptr;
    // Older versions stay in the chain with their deleted flag, so the walk skips them to reach
    // the current one.
    for (Entry* e = it->second.first; e; e = e->nextSameId) {
        if (e->IsLive())
            return e;
    }
    return nullptr;
}

// Fills an empty key table from the index or by reading each header, and sets the next id to try.
// False means that the size or the index could not be read, or that memory ran out; a damaged tail
// just ends the walk.
bool CSDB::BuildKeyTable(bool useIndex)
{
    m_nextId = 0;
    unsigned long long size;
    if (!m_file.GetFileSize(size))
        return false;
    SDBNOTE h;
    if (!m_file.SeekToPos(kSDBFirstRecord) || !h.Read(&m_file))
        return true; // no record at all
    try {
        // A flagged index belongs to changes that were not committed yet, so the file is walked
        // instead.
        if (useIndex && h.type == kSDBQuickLoad && h.flags == 0 && h.parentId == kSDBNone) {
            if (h.length == 0) {
                m_keys->fromIndex = true;
                return true;
            }
            if (h.length % 16 == 0 && kSDBFirstRecord + kSDBHeaderSize + uint64_t(h.length) <= size) {
                std::vector<uint8_t> index(h.length);
                if (!m_file.Read(index.data(), h.length))
                    return false;
                size_t n = h.length / 16;
                // The index must describe itself, and every record it lists must lie
                // inside the file; else the file is walked.
                bool sound = index[0] == kSDBQuickLoad && GetU32(index.data()) == kSDBQuickLoad
                    && GetU32(index.data() + 4) == h.id && GetU32(index.data() + 8) == h.parentId
                    && GetU32(index.data() + 12) == h.length;
                // Index entries hold no positions: each follows from the one before by adding the
                // header and payload sizes. This first pass only checks, so nothing enters the
                // table from an index that fails halfway.
                uint64_t pos = kSDBFirstRecord;
                for (size_t i = 0; sound && i < n; ++i) {
                    const uint8_t* e = index.data() + 16 * i;
                    uint32_t type = GetU32(e);
                    pos += kSDBHeaderSize + uint64_t(GetU32(e + 12));
                    sound = type <= 0xFF && pos <= size;
                }
                if (sound) {
                    pos = kSDBFirstRecord;
                    for (size_t i = 0; i < n; ++i) {
                        const uint8_t* e = index.data() + 16 * i;
                        SDBNOTE entry;
                        entry.flags = 0;
                        entry.type = static_cast<uint8_t>(GetU32(e));
                        entry.id = GetU32(e + 4);
                        entry.parentId = GetU32(e + 8);
                        entry.length = GetU32(e + 12);
                        entry.position = pos;
                        // Entry 0 is the index record, whose header was just compared; the others
                        // are compared when Checked first meets them.
                        Append(entry, i == 0);
                        pos += kSDBHeaderSize + uint64_t(entry.length);
                    }
                    m_keys->fromIndex = true;
                    // One above the largest id in use. kSDBNone cannot be an id, so reaching it
                    // starts again from 0, and AllocateID then searches for a free one.
                    m_nextId = m_keys->anyId ? m_keys->maxId + 1 : 0;
                    if (m_nextId == kSDBNone)
                        m_nextId = 0;
                    return true;
                }
            }
        }
        // Walk the records; stop at the first header that cannot be read and at a record
        // whose payload would run past the end of the file (a truncated bank).
        HeaderWalk walk(m_file, size);
        uint64_t pos = kSDBFirstRecord;
        for (;;) {
            if (!walk.Read(pos, h))
                break;
            // Summed in 64 bits, so a damaged length near the 32-bit limit is seen to pass the end
            // of the file.
            if (pos + kSDBHeaderSize + uint64_t(h.length) > size)
                break;
            Append(h, true);
            // Flags found in the file count as pending work, so a writable bank left with them is
            // settled at Close even when nothing is changed in this session.
            if (h.flags)
                m_mode |= kModeUncommitted;
            pos += kSDBHeaderSize + uint64_t(h.length);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_nextId = m_keys->anyId ? m_keys->maxId + 1 : 0;
    if (m_nextId == kSDBNone)
        m_nextId = 0;
    return true;
}

bool CSDB::RefreshKeyTable()
{
    if (!IsOpen())
        return false;
    ClearKeyTable();
    // A writable bank is walked, since entries taken from an index carry no flags and would hide
    // pending versions.
    return BuildKeyTable(!IsWritable());
}

void CSDB::RebuildByWalking()
{
    // The old table is kept rather than freed, so callers can go on reading records they hold from
    // it; their links still lead through the old entries.
    auto old = std::move(m_keys);
    m_keys = std::make_unique<KeyTable>();
    // The older retired tables are taken over before their owner joins them, which keeps one flat
    // list instead of a chain of nested ones.
    m_keys->retired = std::move(old->retired);
    m_keys->retired.push_back(std::move(old));
    // A walk that fails part-way keeps what it found.
    BuildKeyTable(false);
}

// Confirms an entry that came from an index before its position is trusted. The result may be a
// different entry, or null, when the whole table had to be rebuilt, so callers must go on with the
// returned pointer and not with the one passed in.
CSDB::Entry* CSDB::Checked(Entry* entry)
{
    if (!entry || entry->verified)
        return entry;
    uint8_t b[kSDBHeaderSize];
    SDBNOTE h;
    // A failed read is treated like a mismatch and leads to the rebuild below.
    if (m_file.ReadAtPos(entry->position, b, sizeof b)) {
        ParseHeader(b, h);
        h.position = entry->position;
        if (SameHeader(h, *entry)) {
            entry->verified = true;
            return entry;
        }
    }
    // The index does not describe this file: trust the file itself from now on.
    uint32_t id = entry->id;
    RebuildByWalking();
    return FindLive(id);
}

// The bank lock

namespace {

// The calling thread's id, asked of the system once per thread: every record read takes
// the bank lock, and gettid is a system call each time.
pid_t ThisThread()
{
    thread_local const pid_t id = gettid();
    return id;
}

} // namespace

void CSDB::Lock()
{
    // Without a created lock, as before any Open, this does nothing.
    if (!m_lock.IsCreated())
        return;
    m_lock.Lock();
    pid_t me = ThisThread();
    // Owner and depth are changed just while the lock is held, so relaxed order is enough. A
    // thread that already owns the lock counts one level more.
    if (m_lockOwner.load(std::memory_order_relaxed) != me) {
        m_lockOwner.store(me, std::memory_order_relaxed);
        m_lockDepth = 1;
    } else {
        ++m_lockDepth;
    }
}

namespace {

// Holds the bank lock for a scope without calling the change callback on release.
class BankLock {
public:
    BankLock(CXLock& lock, std::atomic<pid_t>& owner, int& depth)
        : m_lock(lock)
        , m_owner(owner)
        , m_depth(depth)
    {
        if (!m_lock.IsCreated())
            return;
        m_lock.Lock();
        pid_t me = ThisThread();
        if (m_owner.load(std::memory_order_relaxed) != me) {
            m_owner.store(me, std::memory_order_relaxed);
            m_depth = 1;
        } else {
            ++m_depth;
        }
        // Remembers that a level was taken, so the destructor gives back nothing when the lock did
        // not exist.
        m_held = true;
    }
    ~BankLock()
    {
        if (!m_held)
            return;
        // The owner is cleared before the lock is given up; afterwards another thread may already
        // have stored its own id.
        if (--m_depth == 0)
            m_owner.store(0, std::memory_order_relaxed);
        m_lock.Unlock();
    }
    BankLock(const BankLock&) = delete;
    BankLock& operator=(const BankLock&) = delete;

private:
    CXLock& m_lock;
    std::atomic<pid_t>& m_owner;
    int& m_depth;
    bool m_held = false;
};

} // namespace

void CSDB::Unlock()
{
    // Read without holding the lock, hence the atomic: a thread finds its own id here just when it
    // stored it itself, so an Unlock without a matching Lock releases nothing.
    if (m_lock.IsCreated() && m_lockOwner.load(std::memory_order_relaxed) == ThisThread() && m_lockDepth > 0) {
        if (--m_lockDepth == 0)
            m_lockOwner.store(0, std::memory_order_relaxed);
        m_lock.Unlock();
    }
    // Called after this level of the lock was given back, and also when there was no level to give
    // back. m_armed stays set, so later calls report again until something clears it.
    if (m_armed && m_callback)
        m_callback(this, m_callbackUser);
}

void CSDB::ReleaseHeldLock()
{
    // Gives back each level the calling thread still holds, without the change callback, so that
    // Close can destroy the lock. Levels held by other threads are left alone.
    while (m_lock.IsCreated() && m_lockOwner.load(std::memory_order_relaxed) == ThisThread() && m_lockDepth > 0) {
        if (--m_lockDepth == 0)
            m_lockOwner.store(0, std::memory_order_relaxed);
        m_lock.Unlock();
    }
}

void CSDB::SetCallback(ChangeCallback callback, void* user)
{
    m_callback = callback;
    m_callbackUser = user;
}

void CSDB::Changed()
{
    // Sets two separate marks: the mode bit makes Close settle the file, and m_armed makes Unlock
    // report the change.
    m_mode |= kModeUncommitted;
    m_armed = true;
}

// Opening and closing

bool CSDB::RecordFileIdentity()
{
    // The file opened, whatever its path names by now.
    return m_file.GetFileIdentity(m_device, m_inode);
}

bool CSDB::Open(const char* path, uint32_t tag, bool writable)
{
    // A bank already open in this object is closed first, and its pending changes are rolled back.
    Close(false);
    if (!path || !*path)
        return false;
    m_path = path;
    if (!m_lock.Create()) {
        Close(false);
        return false;
    }
    Lock();
    m_armed = false;
    // Tag and identity from the one descriptor the bank keeps.
    uint8_t b[kSDBFirstRecord];
    // The tag is compared before anything is taken over, so a file of another kind fails without
    // changing the identity.
    bool ok = m_file.Open(path, writable ? 1 : 0) && m_file.SeekToPos(0) && m_file.Read(b, sizeof b)
        && GetU32(b) == tag;
    if (ok) {
        for (int i = 0; i < 4; ++i)
            m_identity.words[i] = GetU32(b + 4 + 4 * i);
        m_tag = tag;
        // Set before the table is built and used by Close later; the index is considered just for
        // read-only opens.
        if (writable)
            m_mode |= kModeWritable;
        ok = RecordFileIdentity() && BuildKeyTable(!writable);
    }
    Unlock();
    if (!ok) {
        // Nothing of a bank that failed to open is processed.
        m_mode = 0;
        Close(false);
    }
    return ok;
}

bool CSDB::Create(const char* path, uint32_t tag)
{
    Close(false);
    if (!path || !*path)
        return false;
    // Identity and path are set after the Close above, which clears both.
    m_identity.CreateDBUID(path);
    m_path = path;
    if (!m_lock.Create()) {
        Close(false);
        return false;
    }
    Lock();
    m_armed = false;
    uint8_t b[4];
    PutU32(b, tag);
    // Four tag bytes and sixteen identity bytes fill offsets 0 to 19, so the first record will
    // start at 20. The flush puts them in the file before the table is built from it.
    bool ok = m_file.Create(path) && m_file.Write(b, 4) && m_identity.WriteToDB(&m_file) && m_file.Flush();
    if (ok) {
        m_tag = tag;
        m_mode |= kModeWritable;
        ok = RecordFileIdentity() && BuildKeyTable(false);
    }
    Unlock();
    if (!ok)
        Close(false);
    return ok;
}

bool CSDB::Close(bool commit)
{
    bool result = true;
    // The mask names the records to drop. Dropping deleted ones keeps the new versions and
    // commits; dropping added ones brings the old versions back and rolls back.
    if (IsOpen() && IsWritable() && HasUncommitted())
        result = ProcessFile(commit ? kSDBDeleted : kSDBAdded);
    m_file.Close();
    // The lock can be destroyed only after this thread's levels are given back, and the table goes
    // after the file that it describes.
    ReleaseHeldLock();
    m_lock.Destroy();
    ClearKeyTable();
    Clear();
    // False reports a commit or rollback that failed; the bank is closed all the same.
    return result;
}

bool CSDB::SameFile(const char* path)
{
    if (!path || !*path || !IsOpen())
        return false;
    // Compares device and inode instead of text, so another spelling of the path or a hard link
    // counts as the same file.
    FSRef ref;
    return FullPathMakeFSRef(path, &ref) == 0 && ref.device == m_device && ref.inode == m_inode;
}

// Reading

bool CSDB::ReadNote(CSDBInterpreter* interpreter)
{
    ZV_SAFE_ASSERT_RETURN(interpreter != nullptr, false);
    if (!IsOpen())
        return false;
    BankLock bank(m_lock, m_lockOwner, m_lockDepth);
    // The payload is handed to the interpreter only if the types agree, since it would read
    // another layout wrongly.
    Entry* e = Checked(FindLive(interpreter->m_id));
    if (!e || e->type != interpreter->m_type)
        return false;
    // Seek and read share one stream position, so the file lock has to span both.
    m_file.Lock();
    bool ok = m_file.SeekToPos(e->position + kSDBHeaderSize);
    if (!ok) {
        ReportFileError(
            "%s seek(%llu)", m_path.c_str(), static_cast<unsigned long long>(e->position + kSDBHeaderSize));
    } else {
        // Parent and bank path are filled in first so that the interpreter's Read can use them.
        // The path is lent for the duration of the call and taken back afterwards.
        interpreter->m_parentId = e->parentId;
        interpreter->m_pBankPath = m_path.c_str();
        ok = interpreter->Read(&m_file, e->length);
        interpreter->m_pBankPath = nullptr;
    }
    m_file.Unlock();
    return ok;
}

bool CSDB::ReadNote(uint32_t id, SDBNOTE* header, void** payload)
{
    ZV_SAFE_ASSERT_RETURN(header != nullptr && payload != nullptr, false);
    *payload = nullptr;
    if (!IsOpen())
        return false;
    BankLock bank(m_lock, m_lockOwner, m_lockDepth);
    Entry* e = Checked(FindLive(id));
    if (!e)
        return false;
    *header = *e;
    // A record without payload is a success with a null payload.
    if (!e->length)
        return true;
    // The caller frees this block. It is already in *payload when the read below fails, so it has
    // to be freed after a false result as well.
    void* data = std::malloc(e->length);
    if (!data)
        return false;
    *payload = data;
    if (!m_file.ReadAtPos(e->position + kSDBHeaderSize, data, e->length)) {
        ReportFileError(
            "%s seek(%llu)", m_path.c_str(), static_cast<unsigned long long>(e->position + kSDBHeaderSize));
        return false;
    }
    return true;
}

namespace {

// What the lookups return: live records of the type asked for (kSDBAnyType: of any).
bool LiveOfType(const SDBNOTE& record, uint8_t type)
{
    return record.IsLive() && (type == kSDBAnyType || record.type == type);
}

} // namespace

// Records at the top level have kSDBNone as their parent, so passing that lists them. The pointer
// belongs to the key table and lasts as long as the table does.
const SDBNOTE* CSDB::GetFirstNote(uint32_t parent, uint8_t type)
{
    auto it = m_keys->children.find(parent);
    if (it == m_keys->children.end())
        return nullptr;
    for (Entry* e = it->second.first; e; e = e->nextSibling) {
        if (LiveOfType(*e, type))
            return e;
    }
    return nullptr;
}

const SDBNOTE* CSDB::GetNextNote(const SDBNOTE* record, uint8_t type)
{
    if (!record)
        return nullptr;
    // The cast needs a record that came from one of these lookups, not a copy of one. A record
    // deleted in the meantime still leads on, because entries are flagged but not unlinked.
    for (Entry* e = static_cast<const Entry*>(record)->nextSibling; e; e = e->nextSibling) {
        if (LiveOfType(*e, type))
            return e;
    }
    return nullptr;
}

const SDBNOTE* CSDB::GetNoteByType(const SDBNOTE* after, uint8_t type)
{
    // Null starts at the first record, so repeated calls with the last result visit the file in
    // order.
    Entry* e = after ? static_cast<const Entry*>(after)->nextInFile : m_keys->First();
    for (; e; e = e->nextInFile) {
        if (LiveOfType(*e, type))
            return e;
    }
    return nullptr;
}

const SDBNOTE* CSDB::GetNoteByID(uint32_t id)
{
    return FindLive(id);
}

// Ids

bool CSDB::AllocateID(uint32_t* id)
{
    if (m_nextId == kSDBNone)
        m_nextId = 0;
    // Searches once around the id range and gives up on returning here, when no id is free. The
    // counter moves on even if the record is not stored later, so a failed add uses up its id.
    const uint32_t start = m_nextId;
    do {
        uint32_t candidate = m_nextId;
        // Steps over kSDBNone, which stands for no parent and so cannot name a record.
        m_nextId = candidate == kSDBNone - 1 ? 0 : candidate + 1;
        // Ids and parent ids of every entry, live or not, are never handed out again.
        if (!m_keys->byId.count(candidate) && !m_keys->children.count(candidate)) {
            *id = candidate;
            return true;
        }
    } while (m_nextId != start);
    return false;
}

bool CSDB::GetNewID(uint32_t* id)
{
    ZV_SAFE_ASSERT_RETURN(id != nullptr, false);
    return IsOpen() && AllocateID(id);
}

// Changes

bool CSDB::AppendRecord(SDBNOTE* header, const void* payload, CSDBInterpreter* interpreter)
{
    unsigned long long pos;
    m_file.Lock();
    // Records are added at the end, so the positions of existing ones stay valid.
    bool ok = m_file.SeekToEnd(pos);
    if (ok) {
        header->position = pos;
        ok = header->Write(&m_file);
        if (ok)
            ok = interpreter ? interpreter->Write(&m_file) : m_file.Write(payload, header->length);
        unsigned long long end;
        // A payload that is not exactly as long as announced would shift every record
        // after it.
        ok = ok && m_file.GetCurrentPos(end) && end == pos + kSDBHeaderSize + header->length;
        // A write the stream only buffered must not be reported as done.
        ok = ok && m_file.Flush();
        // A failed append is cut off again where it began, so that the next record does not follow
        // a partial one.
        if (!ok && m_file.SeekToPos(pos))
            m_file.SetEOF();
    }
    m_file.Unlock();
    return ok;
}

// Appends a payload taken as raw bytes. An installed sample laid out for another file
// position (a header read from another bank carries it) gets its wave gaps recomputed, so
// the wave stays 512-aligned where it lands.
bool CSDB::AppendRawRecord(SDBNOTE* h, const void* payload, uint64_t laidOutAt)
{
    std::vector<uint8_t> moved;
    const void* bytes = payload;
    // A position of 0 says that the payload was not laid out for a known place, and it is then
    // written as it is.
    if (m_tag == kSDBTagInstalled && h->type == kSDBSample && laidOutAt && h->length) {
        unsigned long long end;
        // The payload's place must be known before its gaps can be computed; AppendRecord then
        // seeks to the same end.
        if (!m_file.SeekToEnd(end))
            return false;
        if (RealignInstalledWave(static_cast<const uint8_t*>(payload), h->length, laidOutAt + kSDBHeaderSize,
                end + kSDBHeaderSize, moved))
            bytes = moved.data();
    }
    return AppendRecord(h, bytes, nullptr);
}

namespace {

// The header of a record version appended since the file was opened for writing.
SDBNOTE AddedHeader(uint8_t type, uint32_t id, uint32_t parentId, uint32_t length)
{
    SDBNOTE h;
    h.flags = kSDBAdded;
    h.type = type;
    h.id = id;
    h.parentId = parentId;
    h.length = length;
    return h;
}

} // namespace

bool CSDB::StoreVersion(
    SDBNOTE& h, Entry* old, const void* payload, uint64_t laidOutAt, CSDBInterpreter* interpreter)
{
    try {
        // The new version goes into the file first and the old one is flagged afterwards, so a
        // failed append leaves the old version live. With no old entry this is a plain addition.
        bool appended
            = interpreter ? AppendRecord(&h, nullptr, interpreter) : AppendRawRecord(&h, payload, laidOutAt);
        if (!appended)
            return false;
        if (old && !MarkDeleted(old)) {
            // If the old version cannot be flagged the new one is cut off again, else both would
            // be live under one id. AppendRecord has put the new position into h.
            if (m_file.SeekToPos(h.position))
                m_file.SetEOF();
            return false;
        }
        // The table learns of the record after the file holds it.
        Append(h, true);
    } catch (const std::bad_alloc&) {
        return false;
    }
    Changed();
    return true;
}

bool CSDB::AddNewNote(SDBNOTE* header, const void* payload)
{
    ZV_SAFE_ASSERT_RETURN(header != nullptr, false);
    ZV_SAFE_ASSERT_RETURN(payload != nullptr || header->length == 0, false);
    if (!IsOpen() || !IsWritable())
        return false;
    // A parent must be live, unless the record goes to the top level.
    if (header->parentId != kSDBNone && !FindLive(header->parentId))
        return false;
    uint32_t id;
    if (!AllocateID(&id))
        return false;
    SDBNOTE h = AddedHeader(header->type, id, header->parentId, header->length);
    // The caller's position is read as the place the payload was laid out for. The caller's id is
    // ignored, and on success the header is replaced whole with the new id, flags and position.
    if (!StoreVersion(h, nullptr, payload, header->position, nullptr))
        return false;
    *header = h;
    return true;
}

bool CSDB::AddNewNote(CSDBInterpreter* interpreter)
{
    ZV_SAFE_ASSERT_RETURN(interpreter != nullptr, false);
    if (!IsOpen() || !IsWritable())
        return false;
    if (interpreter->m_parentId != kSDBNone && !FindLive(interpreter->m_parentId))
        return false;
    uint32_t id;
    if (!AllocateID(&id))
        return false;
    // The announced length comes from GetSize, and AppendRecord undoes the record if Write
    // produces any other number of bytes.
    SDBNOTE h = AddedHeader(interpreter->m_type, id, interpreter->m_parentId, interpreter->GetSize());
    if (!StoreVersion(h, nullptr, nullptr, 0, interpreter))
        return false;
    // Set after success, so a failed add leaves the interpreter's id as it was.
    interpreter->m_id = id;
    return true;
}

bool CSDB::MarkDeleted(Entry* entry)
{
    // Other flags are kept: a record added and then deleted before a commit carries both, and so
    // is dropped by commit and rollback alike.
    uint8_t flags = entry->flags | kSDBDeleted;
    m_file.Lock();
    // The flags are the first byte of the header, so one byte at the record's position is enough.
    // The entry in memory follows once the file has it.
    bool ok = m_file.SeekToPos(entry->position) && m_file.Write(&flags, 1) && m_file.Flush();
    m_file.Unlock();
    if (ok)
        entry->flags = flags;
    return ok;
}

bool CSDB::ChangeNote(SDBNOTE* header, const void* payload)
{
    ZV_SAFE_ASSERT_RETURN(header != nullptr, false);
    ZV_SAFE_ASSERT_RETURN(payload != nullptr || header->length == 0, false);
    if (!IsOpen() || !IsWritable())
        return false;
    // Checked first, because the flag is later written at this entry's position, which an
    // unconfirmed index entry might give wrongly.
    Entry* old = Checked(FindLive(header->id));
    if (!old)
        return false;
    if (header->parentId != kSDBNone && !FindLive(header->parentId))
        return false;
    // The new version keeps the id, so children stay attached to it. Its type may differ here,
    // whereas the interpreter variant insists on the same type.
    SDBNOTE h = AddedHeader(header->type, header->id, header->parentId, header->length);
    if (!StoreVersion(h, old, payload, header->position, nullptr))
        return false;
    *header = h;
    return true;
}

bool CSDB::ChangeNote(CSDBInterpreter* interpreter)
{
    ZV_SAFE_ASSERT_RETURN(interpreter != nullptr, false);
    if (!IsOpen() || !IsWritable())
        return false;
    Entry* old = Checked(FindLive(interpreter->m_id));
    if (!old || old->type != interpreter->m_type)
        return false;
    if (interpreter->m_parentId != kSDBNone && !FindLive(interpreter->m_parentId))
        return false;
    SDBNOTE h = AddedHeader(
        interpreter->m_type, interpreter->m_id, interpreter->m_parentId, interpreter->GetSize());
    return StoreVersion(h, old, nullptr, 0, interpreter);
}

bool CSDB::DeleteNoteByID(uint32_t id)
{
    if (!IsOpen() || !IsWritable())
        return false;
    Entry* e = Checked(FindLive(id));
    if (!e)
        return false;
    // The record goes first and its descendants after it; they are found by the id alone, so the
    // deleted parent does not hinder the search.
    if (!MarkDeleted(e))
        return false;
    Changed();
    return DeleteNoteByParentID(id);
}

bool CSDB::DeleteNoteByParentID(uint32_t parent)
{
    if (!IsOpen() || !IsWritable())
        return false;
    auto firstChild = [this](uint32_t p) -> Entry* {
        auto it = m_keys->children.find(p);
        return it == m_keys->children.end() ? nullptr : it->second.first;
    };
    bool ok = true;
    try {
        // Depth first without recursion: a damaged bank may nest records very deeply.
        std::vector<Entry*> next {firstChild(parent)};
        while (!next.empty()) {
            Entry* e = next.back();
            while (e && !e->IsLive())
                e = e->nextSibling;
            if (!e) {
                next.pop_back();
                continue;
            }
            // The level is moved on to the next sibling before the children are pushed, so the
            // walk continues there when they are done.
            next.back() = e->nextSibling;
            // Flagging before descending also ends a cycle of parents, since entries no longer
            // live are skipped. After a failure the ones flagged so far stay flagged.
            if (!MarkDeleted(e)) {
                ok = false;
                break;
            }
            Changed();
            next.push_back(firstChild(e->id));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return ok;
}

// Branch serialisation

size_t CSDB::GetNotesBranch(const SDBNOTE* record, uint8_t** cursor, const uint8_t* end)
{
    if (!record || !IsOpen() || !record->IsLive())
        return 0;
    // With a null cursor the call just returns the bytes needed; otherwise it writes the images
    // and returns how many records they hold.
    ZV_SAFE_ASSERT_RETURN(cursor == nullptr || (*cursor != nullptr && end != nullptr), 0);
    BankLock bank(m_lock, m_lockOwner, m_lockDepth);
    auto firstChild = [this](uint32_t p) -> Entry* {
        auto it = m_keys->children.find(p);
        return it == m_keys->children.end() ? nullptr : it->second.first;
    };
    Entry* root = const_cast<Entry*>(static_cast<const Entry*>(record));
    try {
        // The subtree in serialisation order; each record once, even in a damaged bank
        // whose parents form a cycle.
        std::vector<Entry*> order;
        auto collect = [&]() {
            order.clear();
            std::unordered_set<Entry*> seen {root};
            order.push_back(root);
            std::vector<Entry*> next {firstChild(root->id)};
            while (!next.empty()) {
                Entry* e = next.back();
                while (e && (!e->IsLive() || seen.count(e)))
                    e = e->nextSibling;
                if (!e) {
                    next.pop_back();
                    continue;
                }
                next.back() = e->nextSibling;
                seen.insert(e);
                // Each record comes before its descendants, an order InsertNotesBranch depends on
                // to map parent ids.
                order.push_back(e);
                next.push_back(firstChild(e->id));
            }
        };
        collect();
        // Lengths from an index are used only once the file confirms them; a mismatch
        // rebuilds the table by walking, and the subtree is gathered again from it.
        const uint32_t rootId = root->id;
        for (Entry* e : order) {
            // Any other result means that the table was rebuilt from the file. The new entries are
            // all confirmed, so after gathering once more no further check is needed.
            if (!e->verified && Checked(e) != e) {
                root = FindLive(rootId);
                if (!root)
                    return 0;
                collect();
                break;
            }
        }
        if (!cursor) {
            size_t bytes = 0;
            for (Entry* e : order)
                bytes += kSDBImageSize + e->length;
            return bytes;
        }
        uint8_t* at = *cursor;
        for (Entry* e : order) {
            // Checked for each record against what is left of the buffer, so one that has become
            // too small ends the call instead of being overrun.
            if (static_cast<size_t>(end - at) < kSDBImageSize + size_t(e->length))
                return 0;
            // Also gives the bytes that no field covers, such as 2 and 3, a fixed value.
            std::memset(at, 0, kSDBImageSize);
            at[0] = e->flags;
            at[1] = e->type;
            PutU32(at + 4, e->id);
            PutU32(at + 8, e->parentId);
            PutU32(at + 12, e->length);
            // Carried along so that an insertion into another bank knows which place the wave gaps
            // were computed for.
            PutU64(at + 16, e->position);
            if (e->length && !m_file.ReadAtPos(e->position + kSDBHeaderSize, at + kSDBImageSize, e->length))
                return 0;
            at += kSDBImageSize + e->length;
        }
        *cursor = at;
        // The caller's cursor moves just before this, after the last record, so a failed call
        // leaves it where it was.
        return order.size();
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

bool CSDB::InsertNotesBranch(
    uint32_t parent, uint32_t* count, const uint8_t** cursor, const uint8_t* end, uint32_t* first)
{
    ZV_SAFE_ASSERT_RETURN(count != nullptr && cursor != nullptr && first != nullptr, false);
    ZV_SAFE_ASSERT_RETURN(*count == 0 || (*cursor != nullptr && end != nullptr), false);
    *first = parent;
    if (!IsOpen() || !IsWritable())
        return false;
    bool any = false;
    try {
        // Maps the ids in the images to those given here. Under parent 20, an image with id 7 and
        // an unknown parent goes below 20 and may become 41; a later image whose parent is 7 then
        // goes below 41.
        std::unordered_map<uint32_t, uint32_t> newIds;
        const uint8_t* at = *cursor;
        while (*count) {
            if (end - at < static_cast<ptrdiff_t>(kSDBImageSize))
                return false;
            uint32_t storedId = GetU32(at + 4);
            uint32_t storedParent = GetU32(at + 8);
            SDBNOTE h;
            h.type = at[1];
            h.length = GetU32(at + 12);
            h.position = GetU64(at + 16);
            // The payload length comes from the image, so it is measured against the remaining
            // bytes before anything is read.
            if (static_cast<size_t>(end - at) - kSDBImageSize < h.length)
                return false;
            auto earlier = newIds.find(storedParent);
            h.parentId = earlier != newIds.end() ? earlier->second : parent;
            if (!AddNewNote(&h, at + kSDBImageSize))
                return false;
            if (!any)
                *first = h.id;
            any = true;
            newIds[storedId] = h.id;
            at += kSDBImageSize + h.length;
            *cursor = at;
            // Cursor and count move on with each record stored, so after a failure they tell where
            // the rest begins and how much is left. Records already added stay.
            --*count;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_armed = true;
    return true;
}

// The quick-load index

bool CSDB::ReserveQuickLoad(uint32_t n)
{
    // The index has to be the first record, so it can be reserved just while the table is empty.
    if (!IsOpen() || !IsWritable() || GetNoteCount() != 0)
        return false;
    // Keeps (n + 1) * 16 within 32 bits.
    if (n >= 0xFFFFFFFFu / 16)
        return false;
    uint32_t id;
    if (!AllocateID(&id))
        return false;
    // One entry more than asked for, because the index lists itself too: n = 3 reserves 64 bytes.
    SDBNOTE h = AddedHeader(kSDBQuickLoad, id, kSDBNone, (n + 1) * 16);
    unsigned long long pos;
    m_file.Lock();
    bool ok = m_file.SeekToEnd(pos);
    if (ok) {
        h.position = pos;
        // Zeros hold the place until CreateQuickLoad. They do not pass as an index, since the
        // length in their first entry is 0 and not that of the record.
        ok = h.Write(&m_file) && WriteZeros(m_file, h.length) && m_file.Flush();
        if (!ok && m_file.SeekToPos(pos))
            m_file.SetEOF();
    }
    m_file.Unlock();
    if (!ok || !AddToKeyTable(h))
        return false;
    Changed();
    return true;
}

bool CSDB::CreateQuickLoad()
{
    if (!IsOpen() || !IsWritable())
        return false;
    Entry* index = m_keys->First();
    if (!index || index->type != kSDBQuickLoad || !index->IsLive() || index->position != kSDBFirstRecord)
        return false;
    size_t capacity = index->length / 16;
    // The space reserved must match the table exactly, deleted entries included, since each one
    // takes a slot and readers derive positions from the entries before.
    if (GetNoteCount() != capacity)
        return false;
    try {
        std::vector<uint8_t> b(kSDBHeaderSize + size_t(index->length));
        FormatHeader(*index, b.data());
        uint8_t* at = b.data() + kSDBHeaderSize;
        // File order matters here: the index stores lengths without positions, and BuildKeyTable
        // adds them up from the first record.
        for (Entry* e = index; e; e = e->nextInFile, at += 16) {
            PutU32(at, e->type);
            PutU32(at + 4, e->id);
            PutU32(at + 8, e->parentId);
            PutU32(at + 12, e->length);
        }
        m_file.Lock();
        bool ok = m_file.SeekToPos(kSDBFirstRecord) && m_file.Write(b.data(), static_cast<unsigned>(b.size()))
            && m_file.Flush();
        m_file.Unlock();
        if (!ok)
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    Changed();
    return true;
}

bool CSDB::UpdateDBUID(const DBUID* identity)
{
    if (!IsOpen() || !IsWritable())
        return false;
    DBUID id;
    if (identity)
        id = *identity;
    else
        id.CreateDBUID(m_path.c_str());
    // Written in place, outside the flags, so rolling back does not bring the former identity
    // back.
    m_file.Lock();
    bool ok = id.WriteToDB(&m_file) && m_file.Flush();
    m_file.Unlock();
    // ProcessFile copies this member into the rewritten bank, so it has to follow what the file
    // now holds.
    if (ok)
        m_identity = id;
    return ok;
}

// Commit, roll back and save

namespace {

// Reads the record headers of a bank file from offset 20 until one cannot be read or its
// payload would pass the end of the file. end receives where the last whole record ends.
bool WalkHeaders(CXFile& file, std::vector<SDBNOTE>& out, uint64_t& end)
{
    unsigned long long size;
    if (!file.GetFileSize(size))
        return false;
    uint64_t pos = kSDBFirstRecord;
    uint8_t b[kSDBHeaderSize];
    while (pos + kSDBHeaderSize <= size && file.ReadAtPos(pos, b, sizeof b)) {
        SDBNOTE h;
        ParseHeader(b, h);
        h.position = pos;
        if (pos + kSDBHeaderSize + uint64_t(h.length) > size)
            break;
        out.push_back(h);
        pos += kSDBHeaderSize + uint64_t(h.length);
    }
    // Short of the file size when a damaged or partial record follows; ProcessFile then rewrites
    // the bank without that tail.
    end = pos;
    return true;
}

// Writes records (headers from src, at their positions) to dst from offset 20 on, all
// committed. A leading index is written afresh for the records written; installed-sample
// waves are moved to stay aligned where their records land.
bool WriteRecords(CXFile& src, CXFile& dst, const std::vector<SDBNOTE>& records, bool installed)
{
    if (!dst.SeekToPos(kSDBFirstRecord))
        return false;
    // Tracks where the next record lands in dst, which the wave alignment below depends on.
    uint64_t pos = kSDBFirstRecord;
    size_t i = 0;
    std::vector<uint8_t> piece(kCopyPiece);
    if (!records.empty() && records[0].type == kSDBQuickLoad) {
        SDBNOTE index = records[0];
        index.flags = 0;
        if (records.size() >= 0xFFFFFFFFu / 16)
            return false;
        // The size follows the number of records kept: going from 10 to 8 shrinks the index from
        // 160 to 128 bytes and moves the records behind it.
        index.length = static_cast<uint32_t>(records.size() * 16);
        std::vector<uint8_t> b(kSDBHeaderSize + size_t(index.length));
        FormatHeader(index, b.data());
        uint8_t* at = b.data() + kSDBHeaderSize;
        for (size_t k = 0; k < records.size(); ++k, at += 16) {
            // The first entry must describe the index as written now, with its new length, or a
            // reader would reject it and walk the file.
            const SDBNOTE& r = k ? records[k] : index;
            PutU32(at, r.type);
            PutU32(at + 4, r.id);
            PutU32(at + 8, r.parentId);
            PutU32(at + 12, r.length);
        }
        if (!dst.Write(b.data(), static_cast<unsigned>(b.size())))
            return false;
        pos += b.size();
        i = 1;
    }
    for (; i < records.size(); ++i) {
        SDBNOTE h = records[i];
        h.flags = 0;
        if (!h.Write(&dst))
            return false;
        uint64_t from = h.position + kSDBHeaderSize;
        uint64_t to = pos + kSDBHeaderSize;
        // The difference may wrap when a record moves towards the start, but 512 divides 2^64, so
        // the remainder still tells whether the alignment changes. Records moved by a multiple of
        // 512 take the plain copy.
        if (installed && h.type == kSDBSample && (to - from) % kWaveAlignment != 0) {
            std::vector<uint8_t> payload(h.length), moved;
            if (!src.ReadAtPos(from, payload.data(), h.length))
                return false;
            const std::vector<uint8_t>& out
                = RealignInstalledWave(payload.data(), h.length, from, to, moved) ? moved : payload;
            if (!dst.Write(out.data(), h.length))
                return false;
        } else {
            // Copied piece by piece, so a large payload does not need memory of its own size.
            for (uint32_t done = 0; done < h.length;) {
                unsigned n = static_cast<unsigned>(std::min<size_t>(kCopyPiece, h.length - done));
                if (!src.ReadAtPos(from + done, piece.data(), n) || !dst.Write(piece.data(), n))
                    return false;
                done += n;
            }
        }
        pos = to + h.length;
    }
    return true;
}

// Writes a bank file with the tag, identity and records to a new file beside target and
// renames it over target. mode gives the new file's permissions.
bool WriteBankBeside(CXFile& src, const char* target, uint32_t tag, const DBUID& identity,
    const std::vector<SDBNOTE>& records, mode_t mode, bool keepModeExactly)
{
    std::string temp;
    int fd = CreateFileBeside(target, mode, temp);
    if (fd < 0)
        return false;
    // The mode given at creation is narrowed by the process's umask; this restores the exact
    // permissions when an existing bank is replaced.
    if (keepModeExactly)
        fchmod(fd, mode);
    close(fd);
    CXFile dst;
    bool ok = dst.Open(temp.c_str(), 1);
    if (ok) {
        uint8_t b[4];
        PutU32(b, tag);
        // Synced before the rename, so that the target's name does not come to stand for data not
        // yet on the disk.
        ok = dst.Write(b, 4) && identity.WriteToDB(&dst)
            && WriteRecords(src, dst, records, tag == kSDBTagInstalled) && dst.Sync();
        dst.Close();
    }
    if (ok)
        ok = rename(temp.c_str(), target) == 0;
    // The target has not been touched when this is reached; just the temporary file has to go.
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    SyncFolderOf(target);
    return true;
}

} // namespace

bool CSDB::ProcessFile(uint8_t mask)
{
    // Nothing pending counts as success.
    if (!IsOpen() || !IsWritable() || !HasUncommitted())
        return true;
    Lock();
    m_armed = false;
    bool ok = false;
    bool replaced = false;
    try {
        std::vector<SDBNOTE> all;
        uint64_t end = 0;
        unsigned long long size = 0;
        // The headers are read from the file again rather than taken from the key table, so flags
        // and trailing bytes are judged as they really are there.
        if (WalkHeaders(m_file, all, end) && m_file.GetFileSize(size)) {
            std::vector<SDBNOTE> kept;
            bool flagged = false;
            for (const SDBNOTE& h : all) {
                flagged = flagged || h.flags;
                // A record changed once has an old version flagged deleted and a new one flagged
                // added. The mask kSDBDeleted keeps the new one, and kSDBAdded keeps the old one;
                // WriteRecords clears the flags of whatever is kept.
                if (!(h.flags & mask))
                    kept.push_back(h);
            }
            // With no flags and no bytes behind the last record the file is already in its final
            // form and is not rewritten.
            if (!flagged && end == size) {
                ok = true;
            } else {
                // The committed bank is written beside the old one and renamed over it,
                // so that at every moment one whole bank is there.
                struct stat st;
                // The bank keeps its permissions; 0644 is used if they cannot be read.
                mode_t mode = stat(m_path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
                ok = WriteBankBeside(m_file, m_path.c_str(), m_tag, m_identity, kept, mode, true);
                replaced = ok;
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (replaced) {
        // The old handle still reads the replaced file.
        m_file.Close();
        // The replacement is a different file with another inode, so the identity that SameFile
        // compares must be taken anew.
        if (!m_file.Open(m_path.c_str(), 1) || !RecordFileIdentity())
            ok = false;
    }
    if (ok) {
        // Cleared before the rebuild, which sets it again if it meets a flagged record. If the
        // settling failed the bit stays and the changes remain pending.
        m_mode &= ~kModeUncommitted;
        auto old = std::move(m_keys);
        m_keys = std::make_unique<KeyTable>();
        m_keys->retired = std::move(old->retired);
        // Positions may have changed, so the table is built again, while the old one is kept for
        // callers still holding its records.
        m_keys->retired.push_back(std::move(old));
        if (m_file.IsOpen() && !BuildKeyTable(false))
            ok = false;
    }
    // Armed just before the release, so that Unlock reports to the callback, after failures too.
    m_armed = true;
    Unlock();
    return ok;
}

bool CSDB::Save(const char* path)
{
    if (!IsOpen() || !IsWritable())
        return false;
    // Copied because Close clears the member before the bank is opened again.
    const uint32_t tag = m_tag;
    // No path, or one that names this very file, saves in place: commit, close and open again for
    // writing.
    if (!path || !*path || SameFile(path)) {
        if (!ProcessFile(kSDBDeleted))
            return false;
        // Close clears m_path, so the path has to be copied before it.
        std::string same = m_path;
        Close(true);
        return Open(same.c_str(), tag, true);
    }
    bool ok = false;
    {
        // This scope guard releases the lock without calling the change callback.
        BankLock bank(m_lock, m_lockOwner, m_lockDepth);
        m_armed = false;
        try {
            std::vector<SDBNOTE> live;
            for (Entry* e = m_keys->First(); e; e = e->nextInFile) {
                // Live records include pending additions, so the new file receives the bank as it
                // now stands.
                if (e->IsLive())
                    live.push_back(*e);
            }
            DBUID identity;
            // The copy gets an identity of its own, so the two files can be told apart.
            identity.CreateDBUID(path);
            ok = WriteBankBeside(m_file, path, tag, identity, live, 0666, false);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    // The open bank and its pending changes are left as they were.
    if (!ok)
        return false;
    std::string target = path;
    // The pending changes now live in the new file, so the original returns to its last committed
    // state before this object moves on to the new one.
    ProcessFile(kSDBAdded);
    Close(false);
    return Open(target.c_str(), tag, true);
}

} // namespace Zorvanta
