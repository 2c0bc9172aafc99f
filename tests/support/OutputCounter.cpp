/*
 * Wraps the C library's output calls so that those made on a counted thread add to one
 * process-wide counter, while the output itself still goes through the library's own functions.
 * Wrappers either count and forward to the next definition, or, for the variadic ones, pass a
 * va_list to the vfprintf wrapper, which does both. Tests reset the counter before the code they
 * watch and read it afterwards; under a sanitizer there are no wrappers and it stays 0.
 */
#include "OutputCounter.h"

#include "CountedThread.h"
#include "Interposer.h"

#include <atomic>

#define KV_COUNT_OUTPUT (!KV_UNDER_SANITIZER)

namespace {
std::atomic<std::size_t> gAudioOutput {0};
}

#if KV_COUNT_OUTPUT

#include <sys/uio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace {

using kvtest::NextSymbol;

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
// Same signature as fputc but a slot of its own, since a slot holds the address of one function
// only.
std::atomic<FputcFn> gPutc {nullptr};
std::atomic<PutcharFn> gPutchar {nullptr};
std::atomic<WriteFn> gWrite {nullptr};
std::atomic<WritevFn> gWritev {nullptr};

} // namespace

extern "C" int vfprintf(FILE* f, const char* format, va_list args)
{
    CountIfAudio();
    return NextSymbol(gVfprintf, "vfprintf")(f, format, args);
}

extern "C" int vprintf(const char* format, va_list args)
{
    CountIfAudio();
    // Calls the library's vfprintf directly; going through the wrapper above would count this call
    // twice.
    return NextSymbol(gVfprintf, "vfprintf")(stdout, format, args);
}

extern "C" int fprintf(FILE* f, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The wrapper counts this call, so there is no CountIfAudio here: one fprintf adds 1, not 2.
    const int n = vfprintf(f, format, args);
    va_end(args);
    return n;
}

extern "C" int printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vfprintf(stdout, format, args);
    va_end(args);
    return n;
}

extern "C" size_t fwrite(const void* data, size_t size, size_t count, FILE* f)
{
    CountIfAudio();
    return NextSymbol(gFwrite, "fwrite")(data, size, count, f);
}

extern "C" int fputs(const char* text, FILE* f)
{
    CountIfAudio();
    return NextSymbol(gFputs, "fputs")(text, f);
}

extern "C" int puts(const char* text)
{
    CountIfAudio();
    return NextSymbol(gPuts, "puts")(text);
}

extern "C" int fputc(int c, FILE* f)
{
    CountIfAudio();
    return NextSymbol(gFputc, "fputc")(c, f);
}

extern "C" int putc(int c, FILE* f)
{
    CountIfAudio();
    return NextSymbol(gPutc, "putc")(c, f);
}

extern "C" int putchar(int c)
{
    CountIfAudio();
    return NextSymbol(gPutchar, "putchar")(c);
}

// Counts calls, not bytes: writing 4096 bytes in one call adds 1.
extern "C" ssize_t write(int fd, const void* data, size_t n)
{
    CountIfAudio();
    return NextSymbol(gWrite, "write")(fd, data, n);
}

extern "C" ssize_t writev(int fd, const struct iovec* parts, int count)
{
    CountIfAudio();
    return NextSymbol(gWritev, "writev")(fd, parts, count);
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

// Lets a test tell a count of 0 that means no output from one that means nothing was counted.
bool CountsOutputCalls()
{
    return KV_COUNT_OUTPUT != 0;
}

} // namespace kvtest
