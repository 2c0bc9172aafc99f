#pragma once
// Input streams over test bytes that report a short read at the end instead of raising,
// like a file stream. ByteInput knows how much remains; BlindInput, like a pipe, cannot
// tell.

#include "base/Stream.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kvtest {

class ByteInput : public Zorvanta::InputStream {
public:
    using Zorvanta::InputStream::Read;
    explicit ByteInput(std::string bytes)
        : mBytes(std::move(bytes))
    {
    }
    size_t Read(void* data, size_t count) override
    {
        const size_t n = std::min(count, mBytes.size() - mPos);
        std::memcpy(data, mBytes.data() + mPos, n);
        mPos += n;
        return n;
    }
    size_t Remaining() override { return mBytes.size() - mPos; }

private:
    std::string mBytes;
    size_t mPos = 0;
};

class BlindInput : public ByteInput {
public:
    using ByteInput::ByteInput;
    size_t Remaining() override { return kRemainingUnknown; }
};

} // namespace kvtest
