/*
 * Wraps C library and system calls, settling null and empty arguments before the call is made.
 * Both string comparisons run through CompareWith and differ only in the function they hand it.
 * Nothing is kept between calls.
 */
#include "base/PortableHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "base/Assert.h"
#include "base/RealTime.h"

namespace Zorvanta {

namespace {

// Each comparison counts as 1 or 0, so 5 gives 1 - 0 = 1 and -7 gives 0 - 1 = -1. It is needed
// because strcmp and strcasecmp promise only a sign, not a size.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

template<typename Compare> int CompareWith(const char* a, const char* b, Compare compare)
{
    bool emptyA = !a || !*a;
    bool emptyB = !b || !*b;
    if (emptyA || emptyB)
        return emptyA == emptyB ? 0 : (emptyA ? -1 : 1);
    return Sign(compare(a, b));
}

} // namespace

int CompareString(const char* a, const char* b)
{
    return CompareWith(a, b, strcasecmp);
}

int CompareStringCase(const char* a, const char* b)
{
    return CompareWith(a, b, std::strcmp);
}

char* CreateString(const char* s)
{
    if (!s || !*s)
        return nullptr;
    size_t n = std::strlen(s) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, s, n);
    return copy;
}

bool CreateMem(const void* src, unsigned size, void** out, unsigned* outSize)
{
    ZV_SAFE_ASSERT_RETURN(out != nullptr, false);
    *out = nullptr;
    // Cleared before the copy is tried, so a failed malloc leaves the caller with null and 0
    // instead of old values.
    if (outSize)
        *outSize = 0;
    if (!src || !size)
        return true;
    void* copy = std::malloc(size);
    if (!copy)
        return false;
    std::memcpy(copy, src, size);
    *out = copy;
    if (outSize)
        *outSize = size;
    return true;
}

bool DeleteThisFile(const char* path)
{
    return path && unlink(path) == 0;
}

int DeleteThisDir(const char* path)
{
    return path && rmdir(path) == 0 ? 0 : -1;
}

void Convert24to32(void* buf, unsigned n)
{
    ZV_SAFE_ASSERT_RETURN(buf != nullptr || n == 0, );
    auto* bytes = static_cast<unsigned char*>(buf);
    // Backwards, so that no sample is overwritten before it is read.
    for (size_t i = n; i-- > 0;) {
        // All three bytes are read before the first write: for i = 0 source and target start at
        // the same byte, and d[0] = 0 would wipe out b0. The sample 0x123456 becomes 0x12345600.
        unsigned char b0 = bytes[3 * i], b1 = bytes[3 * i + 1], b2 = bytes[3 * i + 2];
        unsigned char* d = bytes + 4 * i;
        d[0] = 0;
        d[1] = b0;
        d[2] = b1;
        d[3] = b2;
    }
}

void pthread_error(const char* call, int err)
{
    if (IsAudioThread())
        return;
    // err is an argument because pthread calls return their error number instead of setting errno.
    const char* text = strerrordesc_np(err);
    if (text)
        std::fprintf(stderr, "%s: %s\n", call ? call : "", text);
    else
        std::fprintf(stderr, "%s: error %d\n", call ? call : "", err);
    std::fflush(stderr);
}

} // namespace Zorvanta
