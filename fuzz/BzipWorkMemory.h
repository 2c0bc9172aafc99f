#pragma once
// Include in exactly one source file of a target whose inputs compress or expand waves:
// bzip2's work arrays (some 7.5 MB to compress, 3.6 MB to expand) come from blocks kept
// for the whole run instead of a new allocation each time. Under ASan every such
// allocation is an mmap whose shadow is poisoned, faulted in and released again: hundreds
// of page faults for each wave, and the kernel's share of the run near 40%. The arrays
// are touched only inside libbz2, which is not instrumented, so ASan watches nothing in
// them either way; the callers' own buffers stay ordinary allocations.
//
// It works by defining bzip2's two init functions here, which the executable's calls
// reach first: each gives a stream that brings no allocator of its own the kept blocks,
// then calls libbz2's own init.
#include <bzlib.h>
#include <dlfcn.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>

namespace kvfuzz::bzipwork {

// A block for each distinct size asked for at once: a stream takes four at most, and a
// wave read while another is written takes the decoder's two more.
struct Block {
    size_t size = 0;
    void* memory = nullptr;
    bool used = false;
};

struct Kept {
    std::mutex mutex;
    Block blocks[16];
};

inline Kept& Blocks()
{
    static Kept* kept = new Kept; // never destroyed: a stream may end during exit
    return *kept;
}

inline void* Allocate(void*, int items, int size)
{
    if (items <= 0 || size <= 0)
        return nullptr;
    const size_t bytes = static_cast<size_t>(items) * static_cast<size_t>(size);
    Kept& kept = Blocks();
    std::lock_guard<std::mutex> lock(kept.mutex);
    Block* empty = nullptr;
    for (Block& block : kept.blocks) {
        if (!block.used && block.size == bytes) {
            block.used = true;
            return block.memory;
        }
        if (!empty && !block.memory)
            empty = &block;
    }
    if (!empty)
        return std::malloc(bytes);
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    *empty = {bytes, memory, true};
    return memory;
}

inline void Free(void*, void* memory)
{
    Kept& kept = Blocks();
    {
        std::lock_guard<std::mutex> lock(kept.mutex);
        for (Block& block : kept.blocks) {
            if (block.memory == memory) {
                block.used = false;
                return;
            }
        }
    }
    std::free(memory);
}

template<typename Init> Init Real(const char* name)
{
    return reinterpret_cast<Init>(dlsym(RTLD_NEXT, name));
}

inline void UseKeptBlocks(bz_stream* stream)
{
    if (stream && !stream->bzalloc && !stream->bzfree) {
        stream->bzalloc = &Allocate;
        stream->bzfree = &Free;
    }
}

} // namespace kvfuzz::bzipwork

extern "C" int BZ2_bzCompressInit(bz_stream* stream, int blockSize100k, int verbosity, int workFactor)
{
    using Init = int (*)(bz_stream*, int, int, int);
    static const Init real = kvfuzz::bzipwork::Real<Init>("BZ2_bzCompressInit");
    if (!real)
        return BZ_CONFIG_ERROR;
    kvfuzz::bzipwork::UseKeptBlocks(stream);
    return real(stream, blockSize100k, verbosity, workFactor);
}

extern "C" int BZ2_bzDecompressInit(bz_stream* stream, int verbosity, int small)
{
    using Init = int (*)(bz_stream*, int, int);
    static const Init real = kvfuzz::bzipwork::Real<Init>("BZ2_bzDecompressInit");
    if (!real)
        return BZ_CONFIG_ERROR;
    kvfuzz::bzipwork::UseKeptBlocks(stream);
    return real(stream, verbosity, small);
}
