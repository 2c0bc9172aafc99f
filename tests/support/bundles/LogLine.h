#pragma once
// What the fake libraries write of each call: one line appended to the file an
// environment variable names, so that a test can watch a program that loads them.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kvtest {

__attribute__((format(printf, 2, 0))) inline void AppendLogLine(const char* variable, const char* format, va_list args)
{
    const char* path = std::getenv(variable);
    if (!path || !*path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::vfprintf(f, format, args);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

} // namespace kvtest
