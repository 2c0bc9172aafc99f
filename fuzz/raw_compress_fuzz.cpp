// Source banks' stored waves: the input expanded as stored bytes, and compressed as a
// wave, which must expand back to exactly the same bytes.
#include "BzipWorkMemory.h"
#include "FuzzKit.h"

#include "bankdb/RawCompress.h"

#include <cstdlib>
#include <cstring>

using namespace Zorvanta;

namespace {

constexpr unsigned kFormats[] = {16, 24, 32, 8, 0x80000020u};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader input(data, size);
    // The first byte picks the format by remainder: 7 % 5 = 2 gives 32.
    const unsigned format = kFormats[input.Byte() % std::size(kFormats)];
    // The remainder keeps the claimed size below 4 MiB, whatever the four bytes hold.
    const uint32_t rawSize = input.U32() % (4u << 20);
    const std::string_view bytes = input.Rest();
    if (bytes.empty())
        return 0;

    {
        StreamBuffer in(bytes.data(), bytes.size());
        StreamBuffer out;
        CRawExpand expand(&in, &out, format, rawSize);
        expand.Clear();
        // Arbitrary bytes may fail to expand; only a finished expansion must have produced exactly
        // the claimed size.
        if (expand.IsDone() && out.GetSize() != rawSize)
            std::abort();
    }

    // The compressor works on a copy, so bytes stays unchanged for the comparison at the end.
    std::string scratch(bytes);
    StreamBuffer wave(scratch.data(), scratch.size());
    StreamBuffer stored;
    CRawCompress compress(&wave, &stored, format);
    compress.Clear();
    // Nothing was stored for this wave, so there is nothing to expand back.
    if (compress.GetSize() == 0)
        return 0;
    StreamBuffer again(stored.GetBuffer(), stored.GetSize());
    StreamBuffer back;
    // The size given here is the wave's own length, not rawSize, which belongs to the first half
    // alone.
    CRawExpand expand(&again, &back, format, static_cast<unsigned long>(bytes.size()));
    expand.Clear();
    if (!expand.IsDone() || back.GetSize() != bytes.size()
        || std::memcmp(back.GetBuffer(), bytes.data(), bytes.size()) != 0)
        std::abort();
    return 0;
}
