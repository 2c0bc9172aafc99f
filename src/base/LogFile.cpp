/*
 * Formats diagnostics and sends them to one process-wide log file or to standard error. IOLog and
 * IOLog1 go through messageV, which adds the prefix, IOPrint and IOPrint1 through printV, which
 * does not; both end in writeV, which drops the line when no log is open or the caller is the
 * audio thread. openLog sets the shared prefix and descriptor, and closeLog releases them. No lock
 * guards either, so opening and closing must not overlap with logging on another thread.
 */
#include "base/LogFile.h"

#include "base/PortableHelpers.h"
#include "base/RealTime.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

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

void LogFile::writeV(const char* lead, size_t limit, const char* format, va_list args)
{
    if (fd < 0 || !format || IsAudioThread())
        return;
    // One byte beyond the larger limit leaves room for vsnprintf's terminator even when the lead
    // fills its whole limit.
    char line[std::max(kMaxLineLength, kMaxPrintLength) + 1];
    // The lead is copied as text: formatting it would read arguments for any "%" in it.
    size_t used = 0;
    if (lead) {
        used = std::min(std::strlen(lead), limit);
        std::memcpy(line, lead, used);
    }
    line[used] = 0;
    const int n = std::vsnprintf(line + used, sizeof line - used, format, args);
    if (n < 0)
        return;
    // vsnprintf returns the length the full text would have had, so it must be cut: a 10-character
    // lead and a 300-character text under a limit of 258 give min(310, 258) = 258 bytes.
    const size_t length = std::min(used + static_cast<size_t>(n), limit);
    if (length > 0)
        (void)::write(fd, line, length);
}

void LogFile::messageV(const char* format, va_list args)
{
    writeV(prefix, kMaxLineLength, format, args);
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
    // The pointer is compared, not the text: a prefix other than szDefTitle came from strdup and
    // is freed, even an empty one. The reset keeps a second closeLog from freeing it again.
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

bool TraceToStandardError()
{
    // Read at each call, so that a program's --verbose (which sets it) and a test's own
    // setting count from then on.
    const char* value = std::getenv("KAVELIN_TRACE");
    return value && *value && std::strcmp(value, "0") != 0;
}

void zv_trace(const char* format, ...)
{
    // The audio-thread test is repeated here because the standard error branch does not pass
    // through writeV.
    if (!format || IsAudioThread())
        return;
    va_list args;
    va_start(args, format);
    if (TraceToStandardError())
        std::vfprintf(stderr, format, args);
    else
        __zv_glog.printV(format, args);
    va_end(args);
}

void LogFile::printV(const char* format, va_list args)
{
    writeV(nullptr, kMaxPrintLength, format, args);
}

namespace {

// A folder that only this user can reach: not a link, owned by us, no access for others.
bool PrivateFolder(const std::string& path)
{
    // lstat looks at a link itself, so a link to a suitable folder fails the S_ISDIR test.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 077) == 0;
}

} // namespace

std::string LogFile::RuntimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' && PrivateFolder(runtime))
        return runtime;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    const std::string ours = base + "/kavelin-" + std::to_string(::getuid());
    // EEXIST is accepted because an earlier run may have made the folder; PrivateFolder then
    // decides whether it can be used.
    if (::mkdir(ours.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    return PrivateFolder(ours) ? ours : std::string();
}

bool LogFile::openLog(const char* title, const char* name, int flags, const char* folder)
{
    if (flags & kNoLog)
        return false;
    if (prefix != szDefTitle)
        std::free(const_cast<char*>(prefix));
    prefix = szDefTitle;
    if (title) {
        if (char* copy = ::strdup(title))
            prefix = copy;
    }
    // With neither file flag only the prefix changes, and a log already open stays open.
    if (!(flags & (kFile | kFileAppend)))
        return true;
    // The old log is closed before the new name is checked, so a refusal below does not bring it
    // back.
    if (fd > STDOUT_FILENO) {
        ::close(fd);
        fd = -1;
    }
    const std::string place = (flags & kRuntimeFolder) ? RuntimeFolder() : std::string(folder ? folder : "");
    if (place.empty() || !name || !*name || std::strchr(name, '/'))
        return false;
    const std::string path = place + "/" + name;
    const int opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (opened < 0)
        return false;
    // The open descriptor is examined, not the path, so the file checked is the one written to; fd
    // is set only once it passes.
    struct stat st {};
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(opened);
        return false;
    }
    fd = opened;
    return true;
}

void IOPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    __zv_glog.printV(format, args);
    va_end(args);
}

void IOPrint1(bool flag, const char* format, ...)
{
    if (!flag)
        return;
    va_list args;
    va_start(args, format);
    __zv_glog.printV(format, args);
    va_end(args);
}

bool IOLogOpen(const char* title, const char* name, int flags, const char* folder)
{
    return __zv_glog.openLog(title, name, flags, folder);
}

void IOLogClose() { __zv_glog.closeLog(); }

void LogErrorNumber(const char* text, int error) { pthread_error(text, error); }

} // namespace Zorvanta
