/*
 * Over-allocates with malloc and returns the first suitably aligned address behind a small header,
 * from which aligned_free recovers the pointer that malloc gave.
 */
#include "base/AlignedMemory.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace Zorvanta {

namespace {
constexpr size_t kMinAlignment = 16;
constexpr size_t kHeader = 2 * sizeof(void*) > 16 ? 2 * sizeof(void*) : 16;
} // namespace

void* aligned_malloc(size_t size, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    if (alignment < kMinAlignment)
        alignment = kMinAlignment;
    if (size > SIZE_MAX - alignment - kHeader) {
        errno = ENOMEM;
        return nullptr;
    }
    size_t total = size + alignment + kHeader;
    void* raw = std::malloc(total);
    if (!raw)
        return nullptr;
    uintptr_t first = reinterpret_cast<uintptr_t>(raw) + kHeader;
    // Rounds up past the header. With alignment 64 and raw at 0x1010, first is 0x1020 and aligned
    // is 0x1040, so the two header words lie at 0x1030 and 0x1038, still inside the block.
    uintptr_t aligned = (first + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
    reinterpret_cast<void**>(aligned)[-2] = raw;
    reinterpret_cast<size_t*>(aligned)[-1] = total;
    return reinterpret_cast<void*>(aligned);
}

void aligned_free(void* block)
{
    if (!block)
        return;
    std::free(static_cast<void**>(block)[-2]);
}

} // namespace Zorvanta
