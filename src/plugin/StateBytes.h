#pragma once
// A state's bytes held in memory and read in either byte order. The state readers decode
// a whole state from one of these before they apply any of it, and keep the sub-blocks
// they checked as byte slices, which are read again by the blocks' owners when the state
// is applied.
//
// Thread roles: [control]; one reader is used by one thread.
#include "base/Stream.h"
#include "base/StreamBuffer.h"

#include <cstddef>
#include <string>

namespace plugin {

class ByteReader {
public:
    // Over size bytes at data, which must outlive the reader. swapped: the data is of the
    // other byte order.
    ByteReader(const char* data, size_t size, bool swapped = false);
    explicit ByteReader(const std::string& bytes, bool swapped = false)
        : ByteReader(bytes.data(), bytes.size(), swapped)
    {
    }
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // The typed reader; a read past the end raises Zorvanta::StreamBufferException.
    Zorvanta::InputRandomAccessStream& In();
    size_t Tell();
    size_t Left();
    bool Swapped() const { return mSwapped; }
    // The bytes from start to the position.
    std::string From(size_t start);
    const char* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    const char* mData;
    size_t mSize;
    bool mSwapped;
    Zorvanta::StreamBuffer mBuffer;
    Zorvanta::MemoryStream mMemory;
    Zorvanta::SwapByteOrderInputRandomAccessStream mSwap;
};

// The bytes of in from its position to its end, the position left where it was. False
// when the stream cannot tell its end or the bytes cannot be read (in's exceptions are
// caught).
bool ReadRest(Zorvanta::InputRandomAccessStream& in, std::string& bytes);

} // namespace plugin
