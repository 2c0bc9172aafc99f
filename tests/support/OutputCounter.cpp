#include "OutputCounter.h"

#include "CountedThread.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_COUNT_OUTPUT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KV_COUNT_OUTPUT 0
#endif
#endif
#ifndef KV_COUNT_OUTPUT
#define KV_COUNT_OUTPUT 1
#endif

namespace {
std::atomic<std::size_t> gAudioOutput {0};
}

#if KV_COUNT_OUTPUT

#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace {

template<class Fn> Fn Next(std::atomic<Fn>& slot, const char* name)
{
    Fn fn = slot.load(std::memory_order_acquire);
    if (!fn) {
        fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        slot.store(fn, std::memory_order_release);
    }
    return fn;
}

void CountIfAudio()
{
    if (kvtest::CountedThread())
        gAudioOutput.fetch_add(1, std::memory_order_relaxed);
}

using VfprintfFn = int (*)(FILE*, const char*, va_list);
using FwriteFn = size_t (*)(const void*, size_t, size_t, FILE*);
using FputsFn = int (*)(const char*, FILE*);
using PutsFn = int (*)(const char*);
using FputcFn = int (*)(int, FILE*);
using PutcharFn = int (*)(int);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using WritevFn = ssize_t (*)(int, const struct iovec*, int);
std::atomic<VfprintfFn> gVfprintf {nullptr};
std::atomic<FwriteFn> gFwrite {nullptr};
std::atomic<FputsFn> gFputs {nullptr};
std::atomic<PutsFn> gPuts {nullptr};
std::atomic<FputcFn> gFputc {nullptr};
std::atomic<FputcFn> gPutc {nullptr};
std::atomic<PutcharFn> gPutchar {nullptr};
std::atomic<WriteFn> gWrite {nullptr};
std::atomic<WritevFn> gWritev {nullptr};

} // namespace

extern "C" int vfprintf(FILE* f, const char* format, va_list args)
{
    CountIfAudio();
    return Next(gVfprintf, "vfprintf")(f, format, args);
}

extern "C" int vprintf(const char* format, va_list args)
{
    CountIfAudio();
    return Next(gVfprintf, "vfprintf")(stdout, format, args);
}

extern "C" int fprintf(FILE* f, const char* format, ...)
{
    CountIfAudio();
    va_list args;
    va_start(args, format);
    const int n = Next(gVfprintf, "vfprintf")(f, format, args);
    va_end(args);
    return n;
}

extern "C" int printf(const char* format, ...)
{
    CountIfAudio();
    va_list args;
    va_start(args, format);
    const int n = Next(gVfprintf, "vfprintf")(stdout, format, args);
    va_end(args);
    return n;
}

extern "C" size_t fwrite(const void* data, size_t size, size_t count, FILE* f)
{
    CountIfAudio();
    return Next(gFwrite, "fwrite")(data, size, count, f);
}

extern "C" int fputs(const char* text, FILE* f)
{
    CountIfAudio();
    return Next(gFputs, "fputs")(text, f);
}

extern "C" int puts(const char* text)
{
    CountIfAudio();
    return Next(gPuts, "puts")(text);
}

extern "C" int fputc(int c, FILE* f)
{
    CountIfAudio();
    return Next(gFputc, "fputc")(c, f);
}

extern "C" int putc(int c, FILE* f)
{
    CountIfAudio();
    return Next(gPutc, "putc")(c, f);
}

extern "C" int putchar(int c)
{
    CountIfAudio();
    return Next(gPutchar, "putchar")(c);
}

extern "C" ssize_t write(int fd, const void* data, size_t n)
{
    CountIfAudio();
    return Next(gWrite, "write")(fd, data, n);
}

extern "C" ssize_t writev(int fd, const struct iovec* parts, int count)
{
    CountIfAudio();
    return Next(gWritev, "writev")(fd, parts, count);
}

#endif

namespace kvtest {

std::size_t AudioThreadOutputCalls()
{
    return gAudioOutput.load(std::memory_order_relaxed);
}

void ResetAudioThreadOutputCalls()
{
    gAudioOutput.store(0, std::memory_order_relaxed);
}

bool CountsOutputCalls()
{
    return KV_COUNT_OUTPUT != 0;
}

} // namespace kvtest
