/*
 * Prints a failed check with its place to stderr; one function then aborts, while the other
 * returns so that the caller can run its fallback.
 */
#include "base/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace Zorvanta {

void AssertFailed(const char* function, const char* file, int line, const char* expression)
{
    std::fprintf(stderr, "assertion failed in %s (%s:%d): %s\n", function, file, line, expression);
    std::fflush(stderr);
    std::abort();
}

void SafeAssertFailed(const char* function, const char* file, int line, const char* expression)
{
    std::fprintf(stderr, "check failed in %s (%s:%d): %s\n", function, file, line, expression);
}

} // namespace Zorvanta
