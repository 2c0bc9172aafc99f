/*
 * Packs sample waves as bzip2 streams and unpacks them again, with all the work done inside the
 * two constructors. Compression filters the input in place, runs the coder over it through a 64
 * KiB staging area and writes each piece to the output; expansion feeds the implied header, then
 * the stored bytes, and undoes the filter once the whole output is there. What has been written
 * stays provisional until the coder reports the end of the stream, and a failure after that first
 * write empties the output again. The outcome is left in m_size or m_done.
 */
#include "bankdb/RawCompress.h"

#include <bit>
#include <bzlib.h>
#include <climits>
#include <cstdint>
#include <cstring>

namespace Zorvanta {

// The filter copies sample bytes straight into native integers, so another byte order would give
// other differences and other stored bytes.
static_assert(std::endian::native == std::endian::little, "sample words are little-endian in the file");

namespace {

// Tied to the last character of kStreamHeader: with another block size the coder writes another
// digit, the header check fails and no wave is compressed.
constexpr int kBlockSize100k = 9;
constexpr int kWorkFactor = 150;
constexpr char kStreamHeader[4] = {'B', 'Z', 'h', '9'};
constexpr size_t kHeaderSize = sizeof kStreamHeader;
// The staging area between the coder and the output buffer.
constexpr size_t kWorkSize = 64 * 1024;

// Bits per sample when the filter knows them, else 0.
unsigned SampleBits(unsigned format)
{
    // The top bit is not part of the width: 0x80000018 gives 24, just as 0x18 does.
    unsigned bits = format & 0x7FFFFFFFu;
    return bits == 16 || bits == 24 || bits == 32 ? bits : 0;
}

// Needs n >= 1, or the start index wraps. In 16 bits the units 5, 7, 4 become 5, 2, 0xFFFD.
template<typename Word> void EncodeWords(unsigned char* data, size_t n)
{
    // From the end, so that each unit still sees the unfiltered one before it.
    Word prev, cur;
    for (size_t k = n - 1; k > 0; --k) {
        std::memcpy(&cur, data + k * sizeof(Word), sizeof(Word));
        std::memcpy(&prev, data + (k - 1) * sizeof(Word), sizeof(Word));
        cur = static_cast<Word>(cur - prev);
        std::memcpy(data + k * sizeof(Word), &cur, sizeof(Word));
    }
}

// Runs forward, because each unit is restored from the restored one before it: 5, 2, 0xFFFD gives
// 5, 7, 4 again.
template<typename Word> void DecodeWords(unsigned char* data, size_t n)
{
    Word prev, cur;
    std::memcpy(&prev, data, sizeof(Word));
    for (size_t k = 1; k < n; ++k) {
        std::memcpy(&cur, data + k * sizeof(Word), sizeof(Word));
        prev = static_cast<Word>(prev + cur);
        std::memcpy(data + k * sizeof(Word), &prev, sizeof(Word));
    }
}

void EncodeFrames24(unsigned char* data, size_t n)
{
    // Starting at n - 2 leaves the last frame as it is. With n = 2 the loop does not run and just
    // frame 0 is zeroed.
    for (size_t k = n - 2; k > 0; --k) {
        for (size_t b = 0; b < 3; ++b)
            data[3 * k + b] = static_cast<unsigned char>(data[3 * k + b] - data[3 * (k - 1) + b]);
    }
    data[0] = data[1] = data[2] = 0;
}

void DecodeFrames24(unsigned char* data, size_t n)
{
    // Doubling leaves a frame of zeros unchanged, and zeros are what the encoder stores here.
    for (size_t b = 0; b < 3; ++b)
        data[b] = static_cast<unsigned char>(data[b] + data[b]);
    // Stops before the last frame, which was stored unfiltered: with n = 4 frames 1 and 2 are
    // summed.
    for (size_t k = 1; k + 1 < n; ++k) {
        for (size_t b = 0; b < 3; ++b)
            data[3 * k + b] = static_cast<unsigned char>(data[3 * k + b] + data[3 * (k - 1) + b]);
    }
}

void Filter(unsigned char* data, size_t size, unsigned bits, bool encode)
{
    // bits must not be 0 here; both constructors return before this when SampleBits gives 0. Seven
    // bytes of 16-bit samples make n = 3, and the seventh byte is left alone.
    size_t n = size / (bits / 8);
    if (n < 2)
        return;
    switch (bits) {
    case 16:
        encode ? EncodeWords<uint16_t>(data, n) : DecodeWords<uint16_t>(data, n);
        break;
    case 32:
        encode ? EncodeWords<uint32_t>(data, n) : DecodeWords<uint32_t>(data, n);
        break;
    case 24:
        encode ? EncodeFrames24(data, n) : DecodeFrames24(data, n);
        break;
    }
}

void Empty(StreamBuffer& buffer)
{
    buffer.Seek(0, 0);
    buffer.EndAtPos();
}

// Ends a coder on every path out, exceptions included.
struct CompressorEnd {
    // Refers to a local of the constructor, so the stream has to be declared before this guard in
    // order to outlive it.
    bz_stream* stream;
    ~CompressorEnd() { BZ2_bzCompressEnd(stream); }
};

struct DecompressorEnd {
    bz_stream* stream;
    ~DecompressorEnd() { BZ2_bzDecompressEnd(stream); }
};

} // namespace

// CRawCompress

CRawCompress::CRawCompress(StreamBuffer* in, StreamBuffer* out, unsigned format)
{
    if (!in || !out || in->GetSize() == 0)
        return;
    Empty(*out);
    unsigned bits = SampleBits(format);
    size_t size = in->GetSize();
    auto* data = static_cast<unsigned char*>(in->GetBuffer());
    // The coder counts its input in an unsigned int, so a longer wave could not be handed over in
    // one go.
    if (!bits || size > UINT_MAX)
        return;
    // Stored frame 0 is always zero, so a 24-bit wave that starts elsewhere would not
    // come back.
    if (bits == 24 && size >= 6 && (data[0] | data[1] | data[2]) != 0)
        return;

    // From here on the input no longer holds the wave, whether or not the compression succeeds.
    Filter(data, size, bits, true);

    m_work.reset(new unsigned char[kWorkSize]);
    // Zeroed allocator fields make bzip2 use malloc and free.
    bz_stream stream {};
    if (BZ2_bzCompressInit(&stream, kBlockSize100k, 0, kWorkFactor) != BZ_OK)
        return;
    CompressorEnd end {&stream};
    stream.next_in = reinterpret_cast<char*>(data);
    stream.avail_in = static_cast<unsigned>(size);

    size_t produced = 0; // stream bytes so far, header included
    bool ok = false;
    try {
        // The whole input is announced up front, so each call asks to finish; BZ_FINISH_OK means
        // that more output is waiting for a fresh staging area.
        for (;;) {
            stream.next_out = reinterpret_cast<char*>(m_work.get());
            stream.avail_out = static_cast<unsigned>(kWorkSize);
            int ret = BZ2_bzCompress(&stream, BZ_FINISH);
            if (ret != BZ_FINISH_OK && ret != BZ_STREAM_END)
                break;
            size_t got = kWorkSize - stream.avail_out;
            // The header is implied by the stored form: drop it, after checking it.
            size_t skip = 0;
            bool header = true;
            // Indexed by the position in the whole stream, so a header split over two pieces would
            // still be checked. Normally the first piece of 65536 bytes yields 65532 to write, and
            // later pieces skip nothing.
            for (; produced + skip < kHeaderSize && skip < got; ++skip)
                header = header && static_cast<char>(m_work[skip]) == kStreamHeader[produced + skip];
            if (!header)
                break;
            if (got > skip)
                out->Write(m_work.get() + skip, got - skip);
            produced += got;
            if (ret == BZ_STREAM_END) {
                ok = stream.avail_in == 0;
                break;
            }
        }
    } catch (...) {
        Empty(*out);
        throw;
    }
    if (ok)
        m_size = out->GetSize();
    else
        Empty(*out);
}

CRawCompress::~CRawCompress()
{
    Clear();
}

void CRawCompress::Clear()
{
    m_work.reset();
}

// CRawExpand

CRawExpand::CRawExpand(StreamBuffer* in, StreamBuffer* out, unsigned format, unsigned long rawSize)
{
    if (!in || !out || in->GetSize() == 0 || rawSize == 0)
        return;
    Empty(*out);
    unsigned bits = SampleBits(format);
    size_t storedSize = in->GetSize();
    if (!bits || storedSize > UINT_MAX)
        return;

    m_work.reset(new unsigned char[kWorkSize]);
    bz_stream stream {};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return;
    DecompressorEnd end {&stream};
    // The coder just reads through next_in; the cast is needed because the field is not const.
    stream.next_in = const_cast<char*>(kStreamHeader);
    stream.avail_in = kHeaderSize;
    bool headerFed = false;

    size_t produced = 0;
    bool ok = false;
    try {
        for (;;) {
            // Switching the input after the four header bytes joins the two parts without copying
            // the stored bytes.
            if (stream.avail_in == 0 && !headerFed) {
                stream.next_in = static_cast<char*>(in->GetBuffer());
                stream.avail_in = static_cast<unsigned>(storedSize);
                headerFed = true;
            }
            // Room for one byte more than may still come, so that an overlong stream
            // shows at once and nothing beyond rawSize reaches out.
            size_t room = rawSize - produced + 1;
            // With rawSize 100000 the first room is 65536; then 34464 bytes are due and the room
            // is 34465.
            if (room > kWorkSize)
                room = kWorkSize;
            stream.next_out = reinterpret_cast<char*>(m_work.get());
            stream.avail_out = static_cast<unsigned>(room);
            int ret = BZ2_bzDecompress(&stream);
            if (ret != BZ_OK && ret != BZ_STREAM_END)
                break;
            size_t got = room - stream.avail_out;
            // The spare byte was used, so the stream is longer than the wave; stopping here keeps
            // this piece out of the output.
            if (got > rawSize - produced)
                break;
            if (got)
                out->Write(m_work.get(), got);
            produced += got;
            if (ret == BZ_STREAM_END) {
                // Every stored byte consumed, and exactly the wave.
                ok = headerFed && stream.avail_in == 0 && produced == rawSize;
                break;
            }
            // Out of input with room to spare: the stream was cut short.
            if (headerFed && stream.avail_in == 0 && stream.avail_out > 0)
                break;
        }
    } catch (...) {
        Empty(*out);
        throw;
    }
    if (!ok) {
        Empty(*out);
        return;
    }
    // Each unit depends on the one before it, across piece borders too, so the filter runs over
    // the complete output and not piece by piece.
    Filter(static_cast<unsigned char*>(out->GetBuffer()), out->GetSize(), bits, false);
    m_done = true;
}

CRawExpand::~CRawExpand()
{
    Clear();
}

void CRawExpand::Clear()
{
    m_work.reset();
}

} // namespace Zorvanta
