#pragma once
// Flat chunks: a four-byte identifier, a signed 32-bit length (the bytes that follow the
// length field), then the body; no padding, no nesting. The stream forms of the sampler's
// state ("ZVWv"), presets ("Prst") and their channel and parameter records ("Chan",
// "GSpr", ...) are sequences of these; a body may hold further flat chunks, each read
// and written through an object of its own.
//
// Identifiers are given as four characters in file order ("GSpr"); only the first four
// characters of the text are used.
//
// A length read from the data is trusted only when 0 <= length <= the bytes that follow:
// anything else is damage. The reader then reports it the way its stream reports a
// damaged length (InputStream::RejectLength: a memory stream raises
// StreamBufferException, as for a read past its end; other streams make OpenChunk return
// false). It never seeks backwards over damage nor past the end of the data.
//
// Thread roles: [any], one thread at a time per object and stream; no allocation.

#include <cstddef>

#include "base/Stream.h"

namespace Zorvanta {

class InputChunk {
public:
    // expectedId: the identifier OpenChunk compares with when it is given none.
    explicit InputChunk(InputRandomAccessStream& stream, const char* expectedId = nullptr);
    InputChunk(const InputChunk&) = delete;
    InputChunk& operator=(const InputChunk&) = delete;

    // Reads the chunk header at the position and leaves the stream at the body; size
    // receives the length. True when the identifier is id (or, with no id, the expected
    // identifier). A damaged header or length gives size 0, IsDamaged() and false, with
    // the stream back at the chunk's start.
    bool OpenChunk(size_t& size, const char* id = nullptr);
    // skip: moves past the chunk (past the end of the data when it was damaged);
    // otherwise back to its identifier, so that it can be read again. Returns the new
    // position; the recorded length is cleared.
    size_t CloseChunk(bool skip);

    // True when the last OpenChunk found no well-formed chunk.
    bool IsDamaged() const noexcept { return m_damaged; }
    // Position of the last chunk's identifier, and of its body.
    size_t GetStart() const noexcept { return m_start; }
    size_t GetDataPos() const noexcept { return m_dataPos; }

private:
    bool Damaged(size_t& size);

    InputRandomAccessStream& m_stream;
    char m_expected[4] = {0, 0, 0, 0};
    size_t m_start = 0;
    size_t m_length = 0;
    size_t m_dataPos = 0;
    bool m_damaged = false;
};

class OutputChunk {
public:
    // defaultId: the identifier OpenChunk writes when it is given none (four zero bytes
    // when there is none).
    explicit OutputChunk(OutputRandomAccessStream& stream, const char* defaultId = nullptr);
    OutputChunk(const OutputChunk&) = delete;
    OutputChunk& operator=(const OutputChunk&) = delete;

    // Writes the identifier and the placeholder length -1 (0xFFFFFFFF), which readers
    // refuse until CloseChunk replaces it. False when the stream took less.
    bool OpenChunk(const char* id = nullptr);
    // Writes the bytes written since OpenChunk into the length field, returns to the end
    // and returns that length; 0 and nothing written when no chunk is open or the body
    // outgrew 31 bits.
    size_t CloseChunk();

private:
    OutputRandomAccessStream& m_stream;
    char m_default[4] = {0, 0, 0, 0};
    size_t m_lengthPos = 0;
    bool m_open = false;
};

} // namespace Zorvanta
