#include "base/LogFile.h"

#include "base/RealTime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace Zorvanta {

const char LogFile::szDefTitle[] = "";

LogFile __zv_glog;

LogFile::~LogFile()
{
    closeLog();
}

void LogFile::messageV(const char* format, va_list args)
{
    if (fd < 0 || !format || IsAudioThread())
        return;
    char line[kMaxLineLength + 1];
    // The prefix is copied as text: formatting it would read arguments for any "%" in it.
    size_t used = 0;
    if (prefix) {
        used = std::min(std::strlen(prefix), static_cast<size_t>(kMaxLineLength));
        std::memcpy(line, prefix, used);
    }
    line[used] = 0;
    int n = std::vsnprintf(line + used, sizeof line - used, format, args);
    if (n < 0)
        return;
    size_t length = std::min(used + static_cast<size_t>(n), static_cast<size_t>(kMaxLineLength));
    if (length > 0)
        (void)::write(fd, line, length);
}

void LogFile::closeLog()
{
    if (fd > STDOUT_FILENO) {
        std::time_t now = std::time(nullptr);
        std::tm local {};
        char when[64] = "";
        if (localtime_r(&now, &local))
            std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &local);
        char line[kMaxLineLength + 1];
        int n = std::snprintf(line, sizeof line, "Unloaded at %s.\n", when);
        if (n > 0)
            (void)::write(fd, line, std::min(static_cast<size_t>(n), sizeof line - 1));
        ::close(fd);
        fd = -1;
    }
    if (prefix != szDefTitle) {
        std::free(const_cast<char*>(prefix));
        prefix = szDefTitle;
    }
}

void IOLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    __zv_glog.messageV(format, args);
    va_end(args);
}

void IOLog1(bool flag, const char* format, ...)
{
    if (!flag)
        return;
    va_list args;
    va_start(args, format);
    __zv_glog.messageV(format, args);
    va_end(args);
}

void zv_trace(const char* format, ...)
{
    if (!format || IsAudioThread())
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

} // namespace Zorvanta
