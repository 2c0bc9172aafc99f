/*
 * Reads a block of memory in either byte order through one shared position, so what In() has
 * decoded can be cut out again by From(), and copies the rest of another stream.
 */
#include "plugin/StateBytes.h"

namespace plugin {

ByteReader::ByteReader(const char* data, size_t size, bool swapped)
    : mData(data)
    , mSize(size)
    , mSwapped(swapped)
    , mBuffer(data, size)
    , mMemory(mBuffer)
    , mSwap(mMemory)
{
}

Zorvanta::InputRandomAccessStream& ByteReader::In()
{
    if (mSwapped)
        return mSwap;
    return mMemory;
}

size_t ByteReader::Tell()
{
    return mMemory.Seek(0, 1);
}

size_t ByteReader::Left()
{
    const size_t at = Tell();
    // The sizes are unsigned: a position beyond the end must give 0, as the difference would wrap.
    return at < mSize ? mSize - at : 0;
}

std::string ByteReader::From(size_t start)
{
    const size_t at = Tell();
    return start < at ? std::string(mData + start, at - start) : std::string();
}

bool ReadRest(Zorvanta::InputRandomAccessStream& in, std::string& bytes)
{
    try {
        const size_t left = in.Remaining();
        if (left == Zorvanta::InputStream::kRemainingUnknown)
            return false;
        const size_t start = in.Seek(0, 1);
        bytes.resize(left);
        const size_t got = left ? in.Read(bytes.data(), left) : 0;
        // Put back before the count is judged, so a short read also leaves the position unmoved.
        in.Seek(start, 0);
        return got == left;
    } catch (...) {
        return false;
    }
}

} // namespace plugin
