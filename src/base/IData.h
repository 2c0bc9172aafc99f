#pragma once
// Zorvanta::IData: a reference-counted block of bytes handed across a library boundary,
// typically a chunk tree (base/ChunkData.h) that the bank storage fills for the sampler.
// The holder of a reference may read the bytes until it releases it.
//
// The virtual operations are in a fixed slot order (AddRef, Release, GetSize, GetBuffer)
// that separately built code relies on: add new ones only at the end.
//
// Thread roles: counting is [any]; the bytes are read by one thread at a time [any].

#include <cstddef>

#include "base/StreamBuffer.h"

namespace Zorvanta {

class IData : public IRefCounter {
public:
    // Number of bytes in the block.
    virtual size_t GetSize() const = 0;
    // The first byte; null only when the block is empty.
    virtual void* GetBuffer() const = 0;

protected:
    ~IData() = default;
};

} // namespace Zorvanta
