#pragma once
// Zorvanta::IData: a reference-counted byte container handed across a library boundary,
// holding a chunk list (base/ChunkData.h) that the bank storage fills for the sampler.
// The holder of a reference may read the bytes until it releases it.
//
// The virtual operations are in a fixed slot order (AddRef, Release, GetSize, GetBuffer)
// that separately built code relies on: add new ones only at the end.
//
// Thread roles: counting is [any]; the bytes are read by one thread at a time [any].

#include <cstdint>

#include "base/StreamBuffer.h" // IRefCounter

namespace Zorvanta {

class IData : public IRefCounter {
public:
    // [any] Number of bytes in the container.
    virtual uint32_t GetSize() const = 0;
    // [any] The first byte; null only when the container is empty.
    virtual const uint8_t* GetBuffer() const = 0;

protected:
    ~IData() = default;
};

} // namespace Zorvanta
