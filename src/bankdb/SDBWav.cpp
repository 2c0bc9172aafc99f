// WAV import and export of source samples: "fmt ", "data" and "smpl" are read, every
// other chunk is skipped.
#include "bankdb/SDBRecords.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Zorvanta {

namespace {

constexpr uint32_t kFullCircle = 0xFFFFFFFFu; // pitch fraction of one semitone

// Copies through memcpy because p may have any alignment. The bytes are taken in the host's order,
// so the result matches the little-endian WAV fields on a little-endian host; U16At and WavWriter
// rely on the same.
uint32_t U32At(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t U16At(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Fills all n bytes or fails. pread may deliver less than asked, so the loop advances by what came
// and asks for the rest; a call interrupted by a signal is repeated, while end of file counts as
// failure. The descriptor's own offset is neither used nor moved.
bool ReadAt(int fd, uint64_t pos, void* data, size_t n)
{
    auto* p = static_cast<uint8_t*>(data);
    while (n) {
        ssize_t got = pread(fd, p, n, static_cast<off_t>(pos));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        pos += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

// What a WAV file says about its sample.
struct WavFacts {
    bool fmt = false, data = false, smpl = false;
    // Bits per sample, with kFormatFloat added for float samples.
    uint32_t format = 0; // the bank's format word
    uint32_t channels = 0;
    uint32_t rate = 0;
    // File offset of the first wave byte; GetExtFileData reads the wave from here.
    uint64_t dataPos = 0;
    uint32_t dataSize = 0;
    uint32_t rootKey = 0;
    uint32_t fraction = 0;
    std::vector<LayerLoop> loops;
};

// Reads the chunks of a WAV file. False for anything malformed: no RIFF/WAVE header, a
// RIFF size beyond the file, a second "fmt ", "data" or "smpl", "data" before "fmt ", a
// format other than 16, 24 or 32-bit integer or 32-bit float with one or two channels,
// a data chunk that runs past the end of the file, or more loops than the "smpl" chunk
// holds. True when "fmt " and "data" were found.
bool ParseWav(int fd, WavFacts& w)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 12)
        return false;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint8_t head[12];
    // The 12-byte minimum above keeps size - 8 from wrapping. The RIFF size leaves out the first 8
    // bytes, so a 144-byte file may announce at most 136.
    if (!ReadAt(fd, 0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 || U32At(head + 4) > size - 8
        || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    uint64_t pos = 12;
    // Ends once all three chunks are known or fewer than 8 bytes are left for a chunk header.
    // Positions are 64-bit, so adding a 32-bit length cannot wrap, and a skipped chunk that claims
    // to reach past the end just ends the walk.
    while (pos + 8 <= size && !(w.fmt && w.data && w.smpl)) {
        uint8_t chunk[8];
        if (!ReadAt(fd, pos, chunk, sizeof chunk))
            return false;
        const uint32_t length = U32At(chunk + 4);
        const uint64_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t f[16];
            if (w.fmt || length < 16 || !ReadAt(fd, body, f, sizeof f))
                return false;
            uint16_t tag = U16At(f);
            uint16_t channels = U16At(f + 2);
            uint32_t rate = U32At(f + 4);
            uint16_t bits = U16At(f + 14);
            bool integer = tag == 1 && (bits == 16 || bits == 24 || bits == 32);
            bool real = tag == 3 && bits == 32;
            if (!(integer || real) || channels < 1 || channels > 2 || rate == 0)
                return false;
            w.fmt = true;
            w.format = bits | (real ? kFormatFloat : 0);
            w.channels = channels;
            w.rate = rate;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The loop condition guarantees body <= size, so size - body cannot wrap.
            if (w.data || !w.fmt || length < 2 || length > size - body)
                return false;
            w.data = true;
            w.dataPos = body;
            w.dataSize = length;
        } else if (std::memcmp(chunk, "smpl", 4) == 0) {
            uint8_t s[36];
            if (w.smpl || length < 36 || !ReadAt(fd, body, s, sizeof s))
                return false;
            // The check divides the room in the chunk instead of multiplying count, which could
            // overflow 32 bits. A length of 84 holds (84 - 36) / 24 = 2 loops, so a count of 3 is
            // refused before a buffer is sized by it.
            uint32_t count = U32At(s + 28);
            // The loops must fit the chunk that announces them.
            if (count > (length - 36) / 24 || count >= kLoopCountLimit)
                return false;
            std::vector<uint8_t> l(size_t(count) * 24);
            if (count && !ReadAt(fd, body + 36, l.data(), l.size()))
                return false;
            w.smpl = true;
            w.rootKey = U32At(s + 12);
            w.fraction = U32At(s + 16);
            w.loops.resize(count);
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* e = l.data() + 24 * size_t(i);
                // Offsets 0, 8, 12 and 20 are where WriteWav puts the identifier, start, end and
                // play count; the words at 4 and 16 are dropped.
                w.loops[i] = LayerLoop {U32At(e), U32At(e + 8), U32At(e + 12), U32At(e + 20)};
            }
        }
        // Chunks start at even offsets: an odd length is followed by a pad byte that the length
        // leaves out, so a body of 5 bytes takes up 6.
        pos = body + length + (length & 1);
    }
    return w.fmt && w.data;
}

// ParseWav, with running out of memory taken as a failure.
bool ParseWavFile(int fd, WavFacts& w)
{
    try {
        return ParseWav(fd, w);
    } catch (...) {
        return false;
    }
}

// Rounds to whole cents and maps the upper half to negative tunes, giving -49 to 50. 0x40000000
// becomes 25; 0xC0000000 becomes 75 and so -25; 0xFFFFFFFF rounds to 100 and so 0.
int FineTuneFromFraction(uint32_t fraction)
{
    int cents = static_cast<int>(double(fraction) * 100.0 / double(kFullCircle) + 0.5);
    return cents > 50 ? cents - 100 : cents;
}

uint32_t FractionFromFineTune(int32_t cents)
{
    // Negative tunes wrap round to the fraction of the semitone below.
    double f = std::trunc(double(cents) * double(kFullCircle) / 100.0 + 0.5);
    // The step through int64_t is needed because converting a negative double straight to an
    // unsigned type is undefined, while int64_t to uint32_t wraps modulo 2^32. -25 cents gives
    // -1073741823, stored as 0xC0000001, which FineTuneFromFraction turns back into -25.
    return static_cast<uint32_t>(static_cast<int64_t>(f));
}

// Writes fields in host byte order and remembers the first failure: after it, further writes do
// nothing, so WriteWav can emit a whole header and test Ok() once.
class WavWriter {
public:
    explicit WavWriter(CXFile& f)
        : m_file(f)
    {
    }
    void Bytes(const void* p, size_t n)
    {
        if (m_ok && n)
            m_ok = n <= 0xFFFFFFFFu && m_file.Write(p, static_cast<unsigned>(n));
    }
    void Id(const char* id) { Bytes(id, 4); }
    void U32(uint32_t v) { Bytes(&v, 4); }
    void U16(uint16_t v) { Bytes(&v, 2); }
    bool Ok() const { return m_ok; }

private:
    CXFile& m_file;
    bool m_ok = true;
};

bool WriteWav(const char* path, uint32_t format, uint32_t channels, uint32_t rate, const uint8_t* wave,
    uint32_t size, uint32_t rootKey, int32_t fineTune, uint32_t loopCount, const LayerLoop* loops)
{
    uint32_t bpf = BytesPerFrame(format, channels);
    // The 0xFFFF limits protect the casts to 16-bit header fields below, and the loop limit is the
    // one ParseWav applies when reading.
    if (!path || !wave || !size || !bpf || channels > 0xFFFF || bpf > 0xFFFF || loopCount >= kLoopCountLimit)
        return false;
    CXFile file;
    if (!file.Create(path))
        return false;
    WavWriter w(file);
    w.Id("RIFF");
    // Placeholder for the RIFF size, which is filled in at the end when the length is known.
    w.U32(0);
    w.Id("WAVE");
    w.Id("fmt ");
    w.U32(16);
    w.U16((format & kFormatFloat) ? 3 : 1);
    w.U16(static_cast<uint16_t>(channels));
    w.U32(rate);
    w.U32(rate * bpf);
    w.U16(static_cast<uint16_t>(bpf));
    w.U16(static_cast<uint16_t>(format & 0x7FFFFFFFu));
    w.Id("data");
    w.U32(size);
    w.Bytes(wave, size);
    // The pad byte keeps the next chunk at an even offset. The data chunk's size does not count
    // it, but the RIFF size does.
    if (size & 1)
        w.Bytes("", 1);
    if (rootKey || loopCount) {
        w.Id("smpl");
        // 36 fixed bytes plus 24 per loop: two loops give 84, which ParseWav accepts as room for
        // exactly two.
        w.U32(36 + 24 * loopCount);
        w.U32(0);
        w.U32(0);
        w.U32(0);
        w.U32(rootKey);
        w.U32(FractionFromFineTune(fineTune));
        w.U32(0);
        w.U32(0);
        w.U32(loopCount);
        w.U32(0);
        for (uint32_t i = 0; i < loopCount; ++i) {
            w.U32(loops[i].identifier);
            w.U32(0);
            w.U32(loops[i].start);
            w.U32(loops[i].end);
            w.U32(0);
            w.U32(loops[i].playCount);
        }
    }
    unsigned long long end;
    // The RIFF size counts what follows its own field, hence end - 8. With 100 wave bytes and no
    // "smpl" chunk the file is 12 + 24 + 8 + 100 = 144 bytes and the field gets 136. A total that
    // does not fit 32 bits fails.
    if (!w.Ok() || !file.GetCurrentPos(end) || end - 8 > 0xFFFFFFFFu || !file.SeekToPos(4))
        return false;
    w.U32(static_cast<uint32_t>(end - 8));
    return w.Ok() && file.Sync();
}

} // namespace

// Returns a read-only descriptor that the caller must close, -1 when the file cannot be found or
// opened, or -2 when the name is refused or is no regular file. GetExtFileInfo depends on the
// difference: it accepts -1 as a sample without a wave.
int OpenInFolder(const char* folder, const char* name)
{
    if (!folder || !*folder || !name || !*name || name[0] == '/')
        return -2;
    // No part of the name may climb out of the folder.
    for (const char* p = name; *p;) {
        const char* e = p;
        while (*e && *e != '/' && *e != '\\')
            ++e;
        // Both slashes separate parts, so "a\..\b" is refused, while "..x" passes because the part
        // is three characters long.
        if (e - p == 2 && p[0] == '.' && p[1] == '.')
            return -2;
        p = *e ? e + 1 : e;
    }
    char realFolder[PATH_MAX];
    char realName[PATH_MAX];
    if (!realpath(folder, realFolder))
        return -1;
    std::string candidate = std::string(folder) + "/" + name;
    if (!realpath(candidate.c_str(), realName))
        return -1;
    // A link inside the folder must not lead out of it.
    size_t n = std::strlen(realFolder);
    // The character after the prefix must be a slash: with folder "/a/b", the file "/a/bc/x"
    // shares the prefix but is outside. A resolved folder of length 1 is the root itself, which
    // contains every absolute path.
    bool inside
        = n == 1 ? realName[0] == '/' : std::strncmp(realName, realFolder, n) == 0 && realName[n] == '/';
    if (!inside)
        return -2;
    // Non-blocking, so a FIFO cannot stall the open; it is refused below.
    int fd = open(realName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // realName was already resolved, so ELOOP means its last part has become a link since then,
    // and it is refused like other links out of place.
    if (fd < 0)
        return errno == ELOOP ? -2 : -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -2;
    }
    return fd;
}

// Refreshes the description from the external file without reading the wave. GetExtFileData later
// relies on the format, channels and frames set here.
bool CSDBISample::GetExtFileInfo()
{
    if (!m_info.file[0])
        return false;
    // Dropped before the file is opened, so every later exit, including failures, leaves pointer
    // and count agreeing.
    std::free(m_info.pLayerLoops);
    m_info.pLayerLoops = nullptr;
    m_info.cLayerLoops = 0;
    int fd = OpenInFolder(m_folder.c_str(), m_info.file);
    if (fd == -2)
        return false;
    if (fd < 0) {
        // A missing file is no error here: the sample simply has no wave.
        SmplMemFree();
        m_info.frames = 0;
        return true;
    }
    WavFacts w;
    bool ok = ParseWavFile(fd, w);
    close(fd);
    if (!ok)
        return false;
    m_info.format = w.format;
    m_info.channels = w.channels;
    m_info.sampleRate = w.rate;
    // A partial frame at the end is dropped: 10 bytes of 24-bit stereo, at 6 bytes per frame,
    // count as 1 frame.
    m_info.frames = w.dataSize / BytesPerFrame(w.format, w.channels);
    if (w.smpl) {
        m_info.rootKey = w.rootKey;
        m_info.fineTune = FineTuneFromFraction(w.fraction);
        if (!w.loops.empty()) {
            size_t bytes = sizeof(LayerLoop) * w.loops.size();
            // Allocated with malloc because the list is released with std::free above.
            m_info.pLayerLoops = static_cast<LayerLoop*>(std::malloc(bytes));
            if (!m_info.pLayerLoops)
                return false;
            std::memcpy(m_info.pLayerLoops, w.loops.data(), bytes);
            m_info.cLayerLoops = static_cast<uint32_t>(w.loops.size());
        }
    }
    return true;
}

// Parses the file again instead of keeping a position from GetExtFileInfo, since it may have
// changed in between. Here a missing file is a failure too.
bool CSDBISample::GetExtFileData()
{
    SmplMemFree();
    int fd = OpenInFolder(m_folder.c_str(), m_info.file);
    if (fd < 0)
        return false;
    WavFacts w;
    bool ok = ParseWavFile(fd, w);
    uint32_t bpf = BytesPerFrame(m_info.format, m_info.channels);
    if (ok && bpf) {
        uint32_t whole = w.dataSize / bpf * bpf;
        // The whole frames in the file must match the stored count. With 4 bytes per frame, 4002
        // data bytes are cut to 4000 and need frames == 1000. The product is 64-bit so that a
        // large count cannot wrap into a match.
        ok = whole && uint64_t(whole) == uint64_t(m_info.frames) * bpf;
        if (ok) {
            // Both lengths are set before SmplMemAlloc, which takes no size argument.
            m_info.lWave = m_info.lCompr = whole;
            ok = SmplMemAlloc() && ReadAt(fd, w.dataPos, m_info.pWave, whole);
        }
    } else {
        ok = false;
    }
    close(fd);
    if (!ok)
        SmplMemFree();
    return ok;
}

bool CSDBISample::ExportToFile(const char* path)
{
    if (!m_info.pWave || !m_info.lWave)
        return false;
    return WriteWav(path, m_info.format, m_info.channels, m_info.sampleRate, m_info.pWave, m_info.lWave,
        m_info.rootKey, m_info.fineTune, m_info.cLayerLoops, m_info.pLayerLoops);
}

// Writes 24-bit samples as 16-bit; samples in other formats are exported unchanged.
bool CSDBISample::ExportToFile24(const char* path)
{
    if (m_info.format != 24)
        return ExportToFile(path);
    if (!m_info.pWave || !m_info.lWave)
        return false;
    // Counts single values over all channels. Fewer than 3 wave bytes give 0, which WriteWav then
    // refuses as an empty wave.
    uint32_t samples = m_info.lWave / 3;
    std::vector<uint8_t> wave16;
    try {
        wave16.resize(size_t(samples) * 2);
    } catch (...) {
        return false;
    }
    for (uint32_t i = 0; i < samples; ++i) {
        // Keeps the upper two of three little-endian bytes: 56 34 12 (0x123456) becomes 34 12
        // (0x1234). The low byte is cut off, not rounded.
        wave16[2 * size_t(i)] = m_info.pWave[3 * size_t(i) + 1];
        wave16[2 * size_t(i) + 1] = m_info.pWave[3 * size_t(i) + 2];
    }
    return WriteWav(path, 16, m_info.channels, m_info.sampleRate, wave16.data(),
        static_cast<uint32_t>(wave16.size()), m_info.rootKey, m_info.fineTune, m_info.cLayerLoops,
        m_info.pLayerLoops);
}

} // namespace Zorvanta
