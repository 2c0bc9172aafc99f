/*
 * Carries zlib's running checksum from call to call, so pieces give the same result as one block.
 */
#include "base/CRC32.h"

#include <zlib.h>

namespace Zorvanta {

void CRC32::Update(const void* bytes, size_t n)
{
    // For a null buffer crc32_z returns its start value, which would lose the checksum so far.
    if (bytes && n)
        mValue = static_cast<uint32_t>(crc32_z(mValue, static_cast<const Bytef*>(bytes), n));
}

void CRC32::Final(unsigned char out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(mValue >> (8 * i));
    mValue = 0;
}

} // namespace Zorvanta
