/*
 * Checks the compressor and expander for recorded waves in three ways: round trips, decoding by
 * the plain bzip2 library, and damaged input. Wave makes repeatable samples, Compress and Expand
 * each run one object over stream buffers, and StandardDecode puts back the four header bytes that
 * the stored form leaves out. Filtered states the delta filter a second time, so a mistake made
 * alike in compressing and expanding still shows.
 */
#include "bankdb/RawCompress.h"

#include <gtest/gtest.h>

#include <bzlib.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using Zorvanta::Allocator;
using Zorvanta::CRawCompress;
using Zorvanta::CRawExpand;
using Zorvanta::StreamBuffer;

namespace {

using Bytes = std::vector<unsigned char>;

// The low 31 bits hold the width, here 0x20 = 32, and the top bit sets the float form apart, so
// the tests mask with 0x7FFFFFFF to get the width.
constexpr unsigned kFloat32 = 0x80000020u;
const unsigned char kBlockSignature[6] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};

// A wave of size bytes: a decaying tone with some noise, as recorded samples look.
Bytes Wave(size_t size, unsigned seed = 1)
{
    Bytes w(size);
    uint32_t noise = seed;
    for (size_t i = 0; i < size; ++i) {
        noise = noise * 1664525u + 1013904223u;
        double tone
            = 90.0 * std::sin(static_cast<double>(i) * 0.05) * std::exp(-static_cast<double>(i) / 200000.0);
        // The top three bits add 0 to 7 to a tone between -90 and 90; a negative sum wraps to a
        // high byte, as -5 becomes 251.
        w[i] = static_cast<unsigned char>(static_cast<int>(tone) + static_cast<int>(noise >> 29));
    }
    return w;
}

// The filter as the stored form defines it, written out plainly from the unfiltered wave.
Bytes Filtered(const Bytes& wave, unsigned bits)
{
    Bytes f = wave;
    size_t unit = bits / 8;
    size_t n = wave.size() / unit;
    if (n < 2)
        return f;
    if (bits == 24) {
        for (size_t b = 0; b < 3; ++b)
            f[b] = 0;
        // The last frame stays unfiltered and the first was zeroed, so with two frames the loop
        // does not run at all.
        for (size_t k = 1; k + 1 < n; ++k) {
            for (size_t b = 0; b < 3; ++b)
                f[3 * k + b] = static_cast<unsigned char>(wave[3 * k + b] - wave[3 * (k - 1) + b]);
        }
        return f;
    }
    for (size_t k = 1; k < n; ++k) {
        // Both start at zero because only unit bytes are copied in; on a little-endian machine the
        // low bytes of d are then the difference modulo the sample width.
        uint64_t cur = 0, prev = 0;
        std::memcpy(&cur, &wave[k * unit], unit);
        std::memcpy(&prev, &wave[(k - 1) * unit], unit);
        uint64_t d = cur - prev;
        std::memcpy(&f[k * unit], &d, unit);
    }
    return f;
}

Bytes Contents(const StreamBuffer& b)
{
    auto* p = static_cast<const unsigned char*>(b.GetBuffer());
    return Bytes(p, p + b.GetSize());
}

// Compresses a scratch copy of wave; empty when nothing was compressed.
Bytes Compress(const Bytes& wave, unsigned format)
{
    Bytes scratch = wave;
    StreamBuffer in(scratch.data(), scratch.size());
    StreamBuffer out;
    CRawCompress c(&in, &out, format);
    c.Clear();
    // The reported size must still match the output after Clear.
    EXPECT_EQ(c.GetSize(), out.GetSize());
    return Contents(out);
}

// Expands stored bytes; empty when the expansion failed.
Bytes Expand(const Bytes& stored, unsigned format, unsigned long rawSize)
{
    StreamBuffer in(stored.data(), stored.size());
    StreamBuffer out;
    CRawExpand e(&in, &out, format, rawSize);
    e.Clear();
    EXPECT_EQ(e.IsDone(), out.GetSize() != 0);
    return Contents(out);
}

// What a standard decoder makes of the stored bytes behind the implied header.
Bytes StandardDecode(const Bytes& stored, size_t capacity)
{
    Bytes stream = {'B', 'Z', 'h', '9'};
    stream.insert(stream.end(), stored.begin(), stored.end());
    // One spare byte lets a stream that decodes one byte too long come back whole and fail the
    // caller's comparison.
    Bytes out(capacity + 1);
    unsigned outSize = static_cast<unsigned>(out.size());
    int ret = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &outSize,
        reinterpret_cast<char*>(stream.data()), static_cast<unsigned>(stream.size()), 0, 0);
    EXPECT_EQ(ret, BZ_OK);
    out.resize(ret == BZ_OK ? outSize : 0);
    return out;
}

// Records the largest block a buffer asks for.
class PeakAllocator final : public Allocator {
public:
    int32_t AddRef() override { return ++m_refs; }
    int32_t Release() override { return --m_refs; }
    void* Alloc(size_t size) override { return Realloc(nullptr, size); }
    // Alloc comes through here too, so peak sees both kinds of request, and it is raised even when
    // realloc then fails.
    void* Realloc(void* block, size_t size) override
    {
        if (size > peak)
            peak = size;
        return std::realloc(block, size);
    }
    void Free(void* block) override { std::free(block); }

    size_t peak = 0;

private:
    // Starts at one for the test's own hold; Release never deletes, because the object lives on
    // the stack.
    int32_t m_refs = 1;
};

struct WaveCase {
    const char* what;
    unsigned format;
    size_t size;
};

// The sizes sit on the filter's edges: 4001 leaves one byte over after 2000 samples, 4003 leaves
// three after 1000, and a million bytes pass the 900,000 that a level 9 block takes.
const WaveCase kRoundTrips[] = {
    {"16-bit", 16, 4000},
    {"16-bit, odd byte count", 16, 4001},
    {"16-bit, one sample", 16, 2},
    {"16-bit, two samples", 16, 4},
    {"32-bit", 32, 4000},
    {"32-bit float, ragged end", kFloat32, 4003},
    {"24-bit, first frame zero", 24, 3000},
    {"24-bit, two frames", 24, 6},
    {"24-bit, one non-zero frame", 24, 3},
    {"16-bit over two coder blocks", 16, 1000000},
};

Bytes WaveFor(const WaveCase& c)
{
    Bytes w = Wave(c.size);
    // The compressor turns down a longer 24-bit wave whose first frame is not zero, so these get a
    // zero frame; the 3-byte case keeps its non-zero one, as a lone frame is not filtered.
    if ((c.format & 0x7FFFFFFF) == 24 && c.size >= 6)
        w[0] = w[1] = w[2] = 0;
    return w;
}

} // namespace

TEST(RawCompress, WavesComeBackExactlyAndCompressTheSameTwice)
{
    for (const WaveCase& c : kRoundTrips) {
        Bytes wave = WaveFor(c);
        Bytes stored = Compress(wave, c.format);
        ASSERT_GE(stored.size(), sizeof kBlockSignature) << c.what;
        EXPECT_EQ(std::memcmp(stored.data(), kBlockSignature, sizeof kBlockSignature), 0) << c.what;
        EXPECT_EQ(Compress(wave, c.format), stored) << c.what;
        EXPECT_EQ(Expand(stored, c.format, wave.size()), wave) << c.what;
    }
}

TEST(RawCompress, BehindTheImpliedHeaderLiesAStandardStreamOfTheFilteredWave)
{
    for (const WaveCase& c : kRoundTrips) {
        Bytes wave = WaveFor(c);
        Bytes filtered = Filtered(wave, c.format & 0x7FFFFFFF);
        EXPECT_EQ(StandardDecode(Compress(wave, c.format), wave.size()), filtered) << c.what;
    }

    // The form's corner cases, spelled out.
    Bytes two16 = {0x10, 0x00, 0x05, 0x00};
    // The second sample becomes 5 - 16 = -11, or 0xFFF5, stored low byte first as F5 FF.
    EXPECT_EQ(StandardDecode(Compress(two16, 16), 4), (Bytes {0x10, 0x00, 0xF5, 0xFF}));
    Bytes frames24 = {0, 0, 0, 1, 2, 3, 9, 9, 9, 7, 7, 7};
    // Byte by byte, 9 9 9 less 1 2 3 gives 8 7 6, while the last frame keeps its 7 7 7.
    EXPECT_EQ(StandardDecode(Compress(frames24, 24), 12), (Bytes {0, 0, 0, 1, 2, 3, 8, 7, 6, 7, 7, 7}));
}

TEST(RawCompress, A24BitWaveThatDoesNotStartAtZeroIsLeftForRawStorage)
{
    Bytes wave = Wave(3000);
    wave[0] = 0;
    wave[1] = 0;
    // One non-zero byte in the first frame is enough: the filtered form writes zeros there, so
    // expanding could not bring it back.
    wave[2] = 1;
    Bytes scratch = wave;
    StreamBuffer in(scratch.data(), scratch.size());
    StreamBuffer out;
    CRawCompress c(&in, &out, 24);
    EXPECT_EQ(c.GetSize(), 0u);
    EXPECT_EQ(out.GetSize(), 0u);
    EXPECT_EQ(scratch, wave) << "nothing was filtered";
}

TEST(RawCompress, UnsupportedWidthsAndEmptyInputGiveNothing)
{
    Bytes wave = Wave(400);
    for (unsigned format : {0u, 8u, 20u, 64u, 0x80000008u})
        EXPECT_TRUE(Compress(wave, format).empty()) << format;
    EXPECT_TRUE(Compress(Bytes {}, 16).empty());

    Bytes stored = Compress(wave, 16);
    EXPECT_TRUE(Expand(stored, 8, wave.size()).empty());
    EXPECT_TRUE(Expand(stored, 16, 0).empty());
    EXPECT_TRUE(Expand(Bytes {}, 16, wave.size()).empty());
}

TEST(RawExpand, DamagedStreamsAreRefusedAndLeaveNothing)
{
    Bytes wave = Wave(20000);
    Bytes stored = Compress(wave, 16);
    ASSERT_FALSE(stored.empty());

    struct Damage {
        const char* what;
        Bytes bytes;
        unsigned long rawSize;
    };
    Bytes trailing = stored;
    trailing.push_back(0);
    // A bzip2 stream ends in a checksum padded to a whole byte, so losing the last byte leaves it
    // unfinished.
    Bytes cut(stored.begin(), stored.end() - 1);
    Bytes flipped = stored;
    flipped[flipped.size() / 2] ^= 0x10;
    Bytes headed = {'B', 'Z', 'h', '9'};
    headed.insert(headed.end(), stored.begin(), stored.end());
    Bytes twice = stored;
    twice.insert(twice.end(), headed.begin(), headed.end());
    const Damage cases[] = {
        {"one trailing byte", trailing, wave.size()},
        {"a second stream behind", twice, wave.size()},
        {"the last byte missing", cut, wave.size()},
        {"a flipped bit", flipped, wave.size()},
        {"the header stored too", headed, wave.size()},
        {"raw size one short", stored, wave.size() - 1},
        {"raw size one long", stored, wave.size() + 1},
    };
    for (const Damage& d : cases)
        EXPECT_TRUE(Expand(d.bytes, 16, d.rawSize).empty()) << d.what;
    EXPECT_EQ(Expand(stored, 16, wave.size()), wave) << "the undamaged stream still expands";
}

TEST(RawExpand, AStreamThatExpandsFarBeyondTheRawSizeStopsBeforeTheBufferGrows)
{
    // Eight megabytes of silence compress to a few dozen bytes.
    Bytes silence(8 << 20, 0);
    Bytes stored = Compress(silence, 16);
    ASSERT_FALSE(stored.empty());
    ASSERT_LT(stored.size(), 1000u);

    // The allowed peaks are 1500 and 300,000 bytes, far below the 8,388,608 the stream would give.
    for (unsigned long rawSize : {1000ul, 200000ul}) {
        PeakAllocator allocator;
        {
            StreamBuffer in(stored.data(), stored.size());
            StreamBuffer out(allocator);
            CRawExpand e(&in, &out, 16, rawSize);
            EXPECT_FALSE(e.IsDone());
            EXPECT_EQ(out.GetSize(), 0u);
        }
        // The buffer keeps up to half its size as spare room; beyond that nothing grows.
        EXPECT_LE(allocator.peak, rawSize + rawSize / 2) << rawSize;
    }
}

TEST(RawCompressThreads, ObjectsOnSeveralThreadsWorkIndependently)
{
    // results gets its four elements before the threads start, so each thread writes only its own
    // element and the vector never moves.
    std::vector<Bytes> waves, results(4);
    for (unsigned i = 0; i < 4; ++i)
        waves.push_back(Wave(50000 + 1000 * i, i + 1));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < waves.size(); ++i) {
        // i is captured by value, since the loop changes it while earlier threads run.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round)
                results[i] = Expand(Compress(waves[i], 16), 16, waves[i].size());
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(results, waves);
}
