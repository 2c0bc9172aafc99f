// A packed chord-type image read into records, as an image supplied in place of the
// built-in table would be: every whole 208-byte record of the input is converted in place,
// and the records must hold exactly the little-endian fields of their bytes.
#include "guitar/ChordTypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t count = std::min<size_t>(size / sizeof(ChordTypeT), kChordTableLen);
    std::vector<uint8_t> image(data, data + count * sizeof(ChordTypeT));
    convertUnpackedChordTable(image.data(), static_cast<int>(count));
    for (size_t t = 0; t < count; ++t) {
        const uint8_t* in = data + t * sizeof(ChordTypeT);
        ChordTypeT r;
        std::memcpy(&r, image.data() + t * sizeof(ChordTypeT), sizeof r);
        auto le16 = [&](size_t at) { return static_cast<uint16_t>(in[at] | in[at + 1] << 8); };
        auto le32 = [&](size_t at) {
            return static_cast<int32_t>(static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8
                | static_cast<uint32_t>(in[at + 2]) << 16 | static_cast<uint32_t>(in[at + 3]) << 24);
        };
        if (std::memcmp(r.name, in, sizeof r.name) != 0 || r.typeCode1 != le32(64) || r.typeCode2 != le32(68)
            || r.typeCode3 != le16(72) || r.rootBassFlag != le16(106))
            std::abort();
        for (int k = 0; k < 8; ++k)
            if (r.tones[k] != le16(32 + 2 * k) || r.degrees[k] != le16(48 + 2 * k))
                std::abort();
        for (int k = 0; k < 7; ++k)
            if (r.steps[k] != le16(76 + 2 * k) || r.optional[k] != le16(90 + 2 * k))
                std::abort();
        for (int row = 0; row < 7; ++row)
            for (int k = 0; k < 7; ++k)
                if (r.voicings[row][k] != le16(108 + 14 * row + 2 * k))
                    std::abort();
    }
    return 0;
}
