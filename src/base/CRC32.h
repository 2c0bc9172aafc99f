#pragma once
// Zorvanta::CRC32: the standard reflected CRC-32 of zlib and PNG (polynomial 0xEDB88320),
// fed in pieces; zlib computes it.
//
// Thread roles: an object belongs to one thread [any].

#include <cstddef>
#include <cstdint>

namespace Zorvanta {

class CRC32 {
public:
    CRC32() = default;
    void Update(const void* bytes, size_t n);
    // Writes the checksum to four bytes, least significant first, and starts over.
    void Final(unsigned char out[4]);
    // The checksum so far, without starting over.
    uint32_t Value() const { return mValue; }

private:
    uint32_t mValue = 0; // zlib's checksum of no bytes
};

} // namespace Zorvanta
