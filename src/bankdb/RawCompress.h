#pragma once
// Compression of the waves that source banks store: a delta filter over the sample
// words, then one bzip2 stream (block size 9, work factor 150) kept without its 4-byte
// header "BZh9", so the stored bytes begin with the first block's signature 31 41 59 26
// 53 59. The format word is the sample record's: its low 31 bits are the bits per sample
// W, which must be 16, 24 or 32.
//
// The filter, over n = size / (W / 8) whole units (bytes after the last whole unit are
// left alone; nothing is filtered when n < 2), treats interleaved channels as one
// sequence:
//   W = 16, 32  unit k becomes unit k - unit k-1 (mod 2^W) for k >= 1; unit 0 stays.
//   W = 24      each byte of the 3-byte frames on its own, mod 256: frame 0 is stored as
//               zeros, frame k as frame k - frame k-1 for 1 <= k <= n-2, and the last
//               frame as it is. Only waves whose first frame is zero come back from this,
//               so any other 24-bit wave is not compressed (the bank stores it raw).
//
// Compressing the same wave always gives the same bytes; the bank writer relies on it
// when it compresses a wave a second time to write it.
//
// Failures show only as an empty output buffer. A buffer that cannot grow raises
// StreamBufferException, which passes through (the output is emptied first).
//
// Thread roles: [control]. Each object has its own work memory (several MB while it
// works), so objects on different threads do not interfere. Never on the audio thread.

#include <cstddef>
#include <memory>

#include "base/StreamBuffer.h"

namespace Zorvanta {

class CRawCompress {
public:
    // Compresses the whole of in (filtered in place: pass a scratch copy) into out, an
    // empty growable buffer. Nothing is done when in is empty or either buffer is null.
    // Afterwards out holds the stored bytes, or nothing when the wave was not compressed.
    CRawCompress(StreamBuffer* in, StreamBuffer* out, unsigned format);
    ~CRawCompress();
    CRawCompress(const CRawCompress&) = delete;
    CRawCompress& operator=(const CRawCompress&) = delete;

    // Frees the work memory; called after the constructor, whatever the outcome.
    void Clear();
    // The number of stored bytes; 0 when the wave was not compressed.
    size_t GetSize() const { return m_size; }

private:
    std::unique_ptr<unsigned char[]> m_work;
    size_t m_size = 0;
};

class CRawExpand {
public:
    // Expands the stored bytes in in (exactly those) into out, an empty growable buffer,
    // which receives exactly rawSize bytes. It fails, leaving out empty, when the bytes
    // are not one whole bzip2 stream with matching checks, when anything follows the
    // stream, or when the output is not exactly rawSize bytes long; output beyond rawSize
    // stops the expansion before out grows past rawSize. Nothing is done when in is
    // empty, out is null or rawSize is 0.
    CRawExpand(StreamBuffer* in, StreamBuffer* out, unsigned format, unsigned long rawSize);
    ~CRawExpand();
    CRawExpand(const CRawExpand&) = delete;
    CRawExpand& operator=(const CRawExpand&) = delete;

    // Frees the work memory; called after the constructor, whatever the outcome.
    void Clear();
    // True when out now holds the wave.
    bool IsDone() const { return m_done; }

private:
    std::unique_ptr<unsigned char[]> m_work;
    bool m_done = false;
};

} // namespace Zorvanta
