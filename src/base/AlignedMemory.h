#pragma once
// Aligned heap blocks for sample, mixing and filter buffers and cache clusters. Each block
// is one allocation: the two machine words in front of the returned address hold the
// address of the underlying allocation and its total size.
//
// Thread roles: [control]; never on the audio thread (they allocate and free).

#include <cstddef>

namespace Zorvanta {

// At least size bytes at a multiple of alignment, or null. An alignment that is not a
// power of two sets errno to EINVAL and gives null; alignments below 16 are raised to 16.
void* aligned_malloc(size_t size, size_t alignment);

// Frees a block from aligned_malloc; null is ignored.
void aligned_free(void* block);

} // namespace Zorvanta
