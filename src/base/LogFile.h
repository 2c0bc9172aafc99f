#pragma once
// Two diagnostic channels. The trace log (LogFile, reached through IOLog) writes to a log
// file only when one has been opened; the engine never opens it, so its lines are dropped
// there. zv_trace prints straight to standard error and is the engine's channel.
//
// Thread roles: [control]. Both channels drop their lines on the audio thread, which must
// never do I/O.

#include <cstdarg>

namespace Zorvanta {

class LogFile {
public:
    static const char szDefTitle[]; // the default prefix: empty
    static constexpr int kMaxLineLength = 258;

    LogFile() = default;
    // Closes the log as when the module unloads.
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Prefix followed by the formatted text, cut to kMaxLineLength characters, written in
    // one call when a log file is open.
    void messageV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    // When a log file other than standard input or output is open, writes "Unloaded at"
    // with the local time and closes it; frees a prefix other than the default.
    void closeLog();

    int fd = -1; // the open log file, -1 when none
    const char* prefix = szDefTitle; // from malloc unless it is szDefTitle
};

// The process-wide trace log.
extern LogFile __zv_glog;

void IOLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void IOLog1(bool flag, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One formatted diagnostic on standard error: no prefix, no length limit.
void zv_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Zorvanta
