#include "base/CRC32.h"

#include <array>

namespace Zorvanta {

namespace {

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table {};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

} // namespace

void CRC32::Update(const void* bytes, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; p && i < n; ++i)
        mRegister = kTable[(mRegister ^ p[i]) & 0xFF] ^ (mRegister >> 8);
}

void CRC32::Final(unsigned char out[4])
{
    const uint32_t value = ~mRegister;
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
    mRegister = 0xFFFFFFFFu;
}

} // namespace Zorvanta
