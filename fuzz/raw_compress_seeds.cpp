// Waves of each width with their stored form compressed by the bank's own compressor
// (format selector, the raw size, the bytes).
#include "BankSeeds.h"
#include "FuzzKit.h"

#include "bankdb/RawCompress.h"

namespace {

std::string Le32(uint32_t v)
{
    return std::string {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
        static_cast<char>(v >> 24)};
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    const struct {
        const char* name;
        uint8_t selector;
        unsigned format;
        int bytes;
    } kinds[] = {{"w16", 0, 16, 2}, {"w24", 1, 24, 3}, {"w32", 2, 32, 4}};
    for (const auto& k : kinds) {
        std::string wave = Wave(600, k.bytes, 2);
        if (k.bytes == 3)
            wave.replace(0, 6, 6, '\0'); // 24-bit waves compress only from a silent first frame
        seeds.Add(std::string(k.name) + "_wave", std::string(1, static_cast<char>(k.selector)) + Le32(0) + wave);
        std::string scratch = wave;
        Zorvanta::StreamBuffer in(scratch.data(), scratch.size());
        Zorvanta::StreamBuffer out;
        Zorvanta::CRawCompress compress(&in, &out, k.format);
        compress.Clear();
        seeds.Add(std::string(k.name) + "_stored",
            std::string(1, static_cast<char>(k.selector)) + Le32(static_cast<uint32_t>(wave.size()))
                + BytesOf(out));
    }
}
